// The main dialog's control model: every control id's kind, slider pairing and range, bitmaps,
// icon and caption, and its rectangle in client pixels. Every other part of the dialog asks
// these tables; the dialog resource only supplies the windows.
#pragma once

#include <cstdint>

// Control ids shared by the dialog resource, the tables and the command handlers.
enum ControlId : int32_t {
    kIdClient = 0,
    kIdCancel = 2,
    kIdOk = 3,
    kIdDehalo = 4,
    kIdTabColor = 7,
    kIdBackdropColor = 8,
    kIdLittlePlanet = 9,
    kIdInputList = 12,
    kIdCycleGrid = 13,
    kIdPresetsPage = 15,
    kIdPreview = 18,
    kIdGridList = 21,
    kIdLogo = 25,
    kIdSave = 26,
    kIdAnamorphosis = 28,
    kIdAutoPreview = 30,
    kIdZoomIn = 32,
    kIdZoomOut = 33,
    kIdZoomPercent = 34,
    kIdLoad = 35,
    kIdLatitudeSlider = 37,
    kIdSpinSlider = 39,
    kIdPsdWithSize = 40,
    kIdConstrained = 46,
    kIdFlip = 48,
    kIdOutputList = 51,
    kIdQualityList = 52,
    kIdFacesLabel = 54,
    kIdLongitudeSlider = 57,
    kIdTabsLabel = 58,
    kIdTabsSlider = 59,
    kIdSharpenSlider = 61,
    kIdBrickSphere = 64,
    kIdCubeMap = 65,
    kIdGlueLabel = 70,
    kIdIndicatrix = 71,
    kIdDice = 72,
    kIdBlendList = 73,
    kIdUndo = 74,
    kIdReset = 75,
    kIdSettingsName = 76,
    kIdCycleBlend = 81,
    kIdFacesExport = 83,
    kIdSpinField = 85,
    kIdLatitudeField = 86,
    kIdTransparentGaps = 90,
    kIdLongitudeField = 91,
    kIdTabsField = 92,
    kIdSharpenField = 93,
    kIdCycleOutput = 94,
    kIdCycleInput = 97,
    kIdDotPreview = 98,
    kIdInfo = 99,
    kIdFovLabel = 102,
    kIdFovSlider = 103,
    kIdFovField = 104,
    kIdFaces = 105,
    kIdCycleQuality = 110,
    kIdEdges = 118,
};

constexpr int32_t kControlIdCount = 200;      // ids 0 to 199 take part in drawing and hit tests
constexpr int32_t kLayoutIdLimit = 119;       // ids with a layout rectangle: 0 to 118
constexpr uint16_t kNoControl = 65535;
constexpr int32_t kClientWidth = 865;
constexpr int32_t kClientHeight = 644;
constexpr int32_t kPopupDropHeight = 644;     // how far an opened list may reach

enum ControlKind : int32_t {
    kKindNone = -1,
    kKindSlider = 0,
    kKindLabel = 1,
    kKindNumberField = 2,
    kKindCheckBox = 3,
    kKindPushButton = 4,
    kKindIconButton = 7,
    kKindColorSwatch = 8,
    kKindPopupList = 13,
    kKindLogo = 18,
    kKindMemoryDot = 25,
    kKindDotPreview = 26,
};

// Label alignment, as the minimum column of a label row holds it.
enum LabelAlign : int32_t {
    kAlignRight = 0,
    kAlignLeft = 1,
    kAlignCentre = 2,
};

// Bitmap and icon resources of the main dialog.
enum DialogBitmap : int32_t {
    kBitmapKnob = 120,
    kBitmapLogo = 165,
    kBitmapTrack = 177,
    kBitmapDotFrame = 217,
    kBitmapBackground = 239,
};

struct ControlTableRow {
    uint16_t numberFieldId = kNoControl;
    uint16_t controlId = kNoControl;
    int32_t kind = kKindNone;
    int32_t trackBitmap = -1;
    int32_t iconId = -1;
    int32_t labelIndex = 0;
    int32_t minimum = 0;  // labels: the alignment
    int32_t maximum = 100;
};

// A rectangle in client pixels; left <= x < right, top <= y < bottom.
struct ControlRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

inline bool ControlRectContains(const ControlRect& r, int32_t x, int32_t y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// A slider row is found by the slider's id and by its number field's id alike.
ControlTableRow LookupControlTable(int32_t id);
// The row's kind; 2 for the number field of a slider pair.
int32_t GetControlKind(int32_t id);
int16_t GetControlMinimum(int32_t id);
int16_t GetControlLabelIndex(int32_t id);
// The slider of a pair given either id; -1 for any other id.
int32_t SliderOfPair(int32_t id);
// The number field of a pair given either id; kNoControl for any other id.
int32_t NumberFieldOfPair(int32_t id);

bool IsSliderControl(int32_t id);
bool IsCheckBoxControl(int32_t id);
bool IsPushButtonControl(int32_t id);
bool IsIconButtonControl(int32_t id);
bool IsColorSwatchControl(int32_t id);
bool IsPopupListControl(int32_t id);
bool IsMemoryDotControl(int32_t id);
// The kinds that take the mouse capture when pressed.
bool IsDraggableControl(int32_t id);
// The kinds whose windows take clicks themselves.
bool IsClickableControl(int32_t id);

// The caption of a label index; "-undef string-" for an index without one.
const char* GetLabelText(int32_t index);
// The layout rectangle of ids 0 to 118; an empty rectangle for any other id.
ControlRect GetControlRect(int32_t id);

// The memory dots in slot order.
constexpr int32_t kMemoryDotSlots = 25;
extern const uint16_t kMemoryDotControlIds[kMemoryDotSlots];
// The slot of a memory-dot control id, -1 for another id.
int32_t MemoryDotSlotOfControl(int32_t id);
// A slot below 0 is taken as 0, above 24 as 24.
int32_t MemoryDotControlId(int32_t slot);

// The control a press lands on: the first id 0..199, enabled and the preview or of a draggable
// kind, whose item rectangle holds the point; -1 when none. `itemRect` gives an item window's
// rectangle and returns false for an id without a window.
int32_t HitTestControls(int32_t x, int32_t y, const int32_t* enabled,
                        bool (*itemRect)(int32_t id, ControlRect* rect, void* context), void* context);
