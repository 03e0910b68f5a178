// The main dialog's two code-held tables: what each control is, and where it sits.
#include "ui/ControlTable.h"

namespace {

// A slider and its number field share one range, which bounds the slider and clamps typed field
// values.
struct SliderPair {
    uint16_t slider;
    uint16_t field;
    int32_t minimum;
    int32_t maximum;
};

// Both the slider id and the field id of a row must not appear in any other row, because
// FindSliderPair returns the first row matching either id.
constexpr SliderPair kSliders[] = {
    {kIdLatitudeSlider, kIdLatitudeField, -90, 90},
    {kIdLongitudeSlider, kIdLongitudeField, -180, 180},
    {kIdSpinSlider, kIdSpinField, -180, 180},
    {kIdFovSlider, kIdFovField, 0, 180},
    {kIdTabsSlider, kIdTabsField, 0, 100},
    {kIdSharpenSlider, kIdSharpenField, 0, 100},
};

// Every row but the sliders': id, kind, label index or icon, alignment.
struct PlainRow {
    // For label rows the minimum column holds the alignment rather than a numeric minimum.
    uint16_t id;
    int32_t kind;
    int32_t labelIndex;
    int32_t iconId;
    int32_t minimum;
};

// Rows with numeric ids are labels without named ids; lookup is a linear scan where the first row
// with a matching id wins.
constexpr PlainRow kRows[] = {
    // Labels: the caption's index and its alignment.
    {36, kKindLabel, 11, -1, kAlignRight},
    {56, kKindLabel, 28, -1, kAlignRight},
    {38, kKindLabel, 12, -1, kAlignRight},
    {kIdFovLabel, kKindLabel, 6, -1, kAlignRight},
    {kIdTabsLabel, kKindLabel, 18, -1, kAlignRight},
    {82, kKindLabel, 20, -1, kAlignRight},
    {60, kKindLabel, 19, -1, kAlignRight},
    {62, kKindLabel, 22, -1, kAlignRight},
    {53, kKindLabel, 4, -1, kAlignRight},
    {41, kKindLabel, 7, -1, kAlignRight},
    {22, kKindLabel, 9, -1, kAlignRight},
    {50, kKindLabel, 17, -1, kAlignRight},
    {kIdGlueLabel, kKindLabel, 13, -1, kAlignRight},
    {49, kKindLabel, 3, -1, kAlignLeft},
    {116, kKindLabel, 10, -1, kAlignLeft},
    {kIdFacesLabel, kKindLabel, 5, -1, kAlignLeft},
    {84, kKindLabel, 14, -1, kAlignLeft},
    {23, kKindLabel, 21, -1, kAlignLeft},
    {79, kKindLabel, 24, -1, kAlignLeft},
    {117, kKindLabel, 8, -1, kAlignLeft},
    {31, kKindLabel, 2, -1, kAlignLeft},
    {kIdSettingsName, kKindLabel, 0, -1, kAlignCentre},
    // Check boxes.
    {kIdFlip, kKindCheckBox, 0, -1, 0},
    {kIdTransparentGaps, kKindCheckBox, 0, -1, 0},
    {kIdFaces, kKindCheckBox, 0, -1, 0},
    {kIdDehalo, kKindCheckBox, 0, -1, 0},
    {kIdIndicatrix, kKindCheckBox, 0, -1, 0},
    {kIdAnamorphosis, kKindCheckBox, 0, -1, 0},
    {kIdEdges, kKindCheckBox, 0, -1, 0},
    {kIdAutoPreview, kKindCheckBox, 0, -1, 0},
    // Push buttons.
    {kIdCancel, kKindPushButton, 0, -1, 0},
    {kIdOk, kKindPushButton, 0, -1, 0},
    // Icon buttons: the icon that replaces the caption.
    {kIdZoomOut, kKindIconButton, 0, 169, 0},
    {kIdZoomIn, kKindIconButton, 0, 5, 0},
    {kIdLoad, kKindIconButton, 0, 240, 0},
    {kIdSave, kKindIconButton, 0, 241, 0},
    {kIdUndo, kKindIconButton, 0, 242, 0},
    {kIdDice, kKindIconButton, 0, 237, 0},
    {kIdConstrained, kKindIconButton, 0, 229, 0},
    {kIdReset, kKindIconButton, 0, 225, 0},
    {kIdLittlePlanet, kKindIconButton, 0, 247, 0},
    {kIdPsdWithSize, kKindIconButton, 0, 232, 0},
    {kIdCubeMap, kKindIconButton, 0, 233, 0},
    {kIdBrickSphere, kKindIconButton, 0, 230, 0},
    {kIdFacesExport, kKindIconButton, 0, 234, 0},
    {kIdPresetsPage, kKindIconButton, 0, 236, 0},
    {kIdInfo, kKindIconButton, 0, 235, 0},
    {kIdCycleQuality, kKindIconButton, 0, 231, 0},
    {kIdCycleGrid, kKindIconButton, 0, 231, 0},
    {kIdCycleInput, kKindIconButton, 0, 231, 0},
    {kIdCycleOutput, kKindIconButton, 0, 231, 0},
    {kIdCycleBlend, kKindIconButton, 0, 231, 0},
    // Colour swatches: the label is the colour chooser's prompt.
    {kIdTabColor, kKindColorSwatch, 35, -1, 0},
    {kIdBackdropColor, kKindColorSwatch, 36, -1, 0},
    // Pop-up lists.
    {kIdQualityList, kKindPopupList, 0, -1, 0},
    {kIdGridList, kKindPopupList, 0, -1, 0},
    {kIdInputList, kKindPopupList, 0, -1, 0},
    {kIdOutputList, kKindPopupList, 0, -1, 0},
    {kIdBlendList, kKindPopupList, 0, -1, 0},
    {kIdLogo, kKindLogo, 0, -1, 0},
    {kIdDotPreview, kKindDotPreview, 0, -1, 0},
};

struct PlacedRect {
    uint16_t id;
    ControlRect rect;
};

// Client rectangles (left, top, right, bottom) of every control with a layout.
constexpr PlacedRect kRects[] = {
    {kIdClient, {0, 0, kClientWidth, kClientHeight}},
    {kIdLatitudeSlider, {61, 20, 301, 32}},
    {kIdLongitudeSlider, {61, 45, 301, 57}},
    {kIdSpinSlider, {61, 69, 301, 81}},
    {kIdFovSlider, {61, 94, 301, 106}},
    {kIdTabsSlider, {61, 154, 301, 166}},
    {kIdSharpenSlider, {61, 179, 301, 191}},
    {kIdLatitudeField, {310, 18, 333, 34}},
    {kIdLongitudeField, {310, 43, 333, 59}},
    {kIdSpinField, {310, 67, 333, 83}},
    {kIdFovField, {310, 92, 333, 108}},
    {kIdTabsField, {309, 152, 333, 168}},
    {kIdSharpenField, {309, 177, 333, 193}},
    {36, {1, 20, 53, 36}},
    {56, {1, 45, 53, 61}},
    {38, {1, 69, 53, 85}},
    {kIdFovLabel, {2, 94, 53, 110}},
    {kIdTabsLabel, {1, 154, 53, 170}},
    {82, {1, 178, 53, 194}},
    {60, {2, 221, 54, 237}},
    {62, {165, 221, 276, 237}},
    {53, {7, 335, 53, 351}},
    {41, {7, 366, 53, 381}},
    {22, {4, 421, 53, 438}},
    {50, {4, 449, 53, 466}},
    {kIdGlueLabel, {5, 478, 53, 495}},
    {49, {82, 123, 147, 139}},
    {116, {80, 269, 172, 285}},
    {kIdFacesLabel, {196, 269, 258, 285}},
    {84, {281, 269, 343, 285}},
    {23, {80, 299, 172, 315}},
    {79, {197, 299, 259, 315}},
    {117, {281, 299, 338, 315}},
    {31, {751, 504, 829, 521}},
    {kIdSettingsName, {483, 548, 854, 566}},
    {kIdFlip, {61, 123, 75, 137}},
    {kIdTransparentGaps, {61, 268, 75, 282}},
    {kIdFaces, {177, 268, 191, 282}},
    {kIdDehalo, {262, 268, 276, 282}},
    {kIdIndicatrix, {61, 298, 75, 312}},
    {kIdAnamorphosis, {177, 298, 191, 312}},
    {kIdEdges, {262, 298, 276, 312}},
    {kIdAutoPreview, {732, 503, 746, 517}},
    {kIdCancel, {635, 602, 697, 630}},
    {kIdOk, {786, 602, 848, 630}},
    {kIdZoomOut, {626, 501, 643, 518}},
    {kIdZoomIn, {689, 501, 706, 518}},
    {kIdLoad, {239, 414, 301, 442}},
    {kIdSave, {239, 463, 301, 491}},
    {kIdUndo, {239, 510, 301, 538}},
    {kIdDice, {239, 556, 301, 584}},
    {kIdConstrained, {147, 556, 209, 584}},
    {kIdReset, {56, 556, 118, 584}},
    {kIdLittlePlanet, {56, 510, 118, 538}},
    {kIdPsdWithSize, {147, 510, 209, 538}},
    {kIdCubeMap, {56, 601, 118, 630}},
    {kIdBrickSphere, {147, 602, 209, 630}},
    {kIdFacesExport, {239, 602, 301, 630}},
    {kIdPresetsPage, {832, 502, 848, 518}},
    {kIdInfo, {483, 504, 507, 528}},
    {kIdCycleQuality, {151, 330, 168, 348}},
    {kIdCycleGrid, {151, 360, 168, 378}},
    {kIdCycleInput, {202, 416, 219, 434}},
    {kIdCycleOutput, {202, 444, 219, 462}},
    {kIdCycleBlend, {202, 473, 219, 491}},
    {kIdTabColor, {61, 217, 81, 237}},
    {kIdBackdropColor, {281, 217, 301, 237}},
    {kIdQualityList, {60, 330, 149, 347}},
    {kIdGridList, {60, 361, 149, 378}},
    {kIdInputList, {61, 416, 195, 433}},
    {kIdOutputList, {61, 444, 195, 461}},
    {kIdBlendList, {61, 473, 195, 490}},
    {kIdLogo, {12, 605, 36, 629}},
    {kIdDotPreview, {348, 505, 444, 601}},
    {kIdPreview, {347, 0, 863, 488}},
    {kIdZoomPercent, {648, 500, 683, 518}},
};

// Top-left corners of the 12 x 12 memory dots, in slot order.
constexpr int16_t kDotCorners[kMemoryDotSlots][2] = {
    {330, 494}, {333, 506}, {333, 518}, {329, 531}, {325, 544}, {321, 557}, {321, 570},
    {325, 582}, {333, 593}, {341, 603}, {352, 611}, {364, 620}, {377, 626}, {392, 630},
    {407, 630}, {421, 626}, {434, 620}, {446, 611}, {455, 599}, {461, 586}, {465, 571},
    {465, 556}, {461, 542}, {455, 529}, {446, 517},
};
// Each dot's rectangle is its corner plus 12 in both directions; slot 0, with corner (330, 494),
// gives {330, 494, 342, 506}.
constexpr int32_t kDotSide = 12;

struct LabelText {
    int32_t index;
    const char* text;
};

// An index not listed here makes GetLabelText return its fallback text.
constexpr LabelText kLabelTexts[] = {
    {2, "Auto preview"}, {3, "Flip"}, {4, "Preview"}, {5, "Faces"}, {6, "FOV"}, {7, "Grid"},
    {8, "Edges "}, {9, "Input"}, {10, "Transparent gaps"}, {11, "Latitude"}, {12, "Spin"},
    {13, "Glue"}, {14, "De-halo"}, {17, "Output"}, {18, "Tabs"}, {19, "Tab color"},
    {20, "Sharpen"}, {21, "Indicatrix"}, {22, "Background color"}, {24, "Anamorph"},
    {28, "Longitude"}, {35, "Choose the tab color."}, {36, "Choose the backdrop color."},
};

// Matches a pair by either its slider id or its field id, so both ids resolve to the same row.
const SliderPair* FindSliderPair(int32_t id)
{
    for (const SliderPair& pair : kSliders)
        if (pair.slider == id || pair.field == id)
            return &pair;
    return nullptr;
}

}  // namespace

// Slot order indexes both this table and kDotCorners, so the two must stay in step; none of these
// ids is a slider or field id, which LookupControlTable checks first.
const uint16_t kMemoryDotControlIds[kMemoryDotSlots] = {10, 47, 113, 112, 111, 108, 80, 78, 27,
                                                        6,  29, 20,  68,  66,  42,  87, 77, 44,
                                                        24, 88, 95,  89,  19,  14,  16};

// Lookup precedence is slider pairs, then memory dots, then plain rows. An id found nowhere, or a
// negative id, gets the default row: kind kKindNone, controlId kNoControl and range 0 to 100. For
// example, kIdFovField (104) yields controlId 103, numberFieldId 104, kind slider and range 0 to
// 180.
ControlTableRow LookupControlTable(int32_t id)
{
    ControlTableRow row;
    if (id < 0)
        return row;
    if (const SliderPair* pair = FindSliderPair(id)) {
        row.numberFieldId = pair->field;
        row.controlId = pair->slider;
        row.kind = kKindSlider;
        row.trackBitmap = kBitmapTrack;
        // Every slider row carries label index 1 and the track bitmap, whichever id of the pair
        // was asked for.
        row.labelIndex = 1;
        row.minimum = pair->minimum;
        row.maximum = pair->maximum;
        return row;
    }
    // A memory-dot row fills only the id and kind; every other column keeps its default.
    if (MemoryDotSlotOfControl(id) >= 0) {
        row.controlId = uint16_t(id);
        row.kind = kKindMemoryDot;
        return row;
    }
    for (const PlainRow& plain : kRows) {
        if (plain.id != id)
            continue;
        row.controlId = plain.id;
        row.kind = plain.kind;
        row.labelIndex = plain.labelIndex;
        row.iconId = plain.iconId;
        row.minimum = plain.minimum;
        return row;
    }
    return row;
}

// The shared slider row is split here by which id was asked for: 103 gives kKindSlider and 104
// gives kKindNumberField.
int32_t GetControlKind(int32_t id)
{
    const ControlTableRow row = LookupControlTable(id);
    if (row.kind == kKindSlider && row.numberFieldId == id)
        return kKindNumberField;
    return row.kind;
}

// The int32 column is narrowed to int16; for label rows the value returned is the alignment.
int16_t GetControlMinimum(int32_t id)
{
    return int16_t(LookupControlTable(id).minimum);
}

int16_t GetControlLabelIndex(int32_t id)
{
    return int16_t(LookupControlTable(id).labelIndex);
}

// The "none" results differ: SliderOfPair returns -1, while NumberFieldOfPair returns kNoControl
// (65535).
int32_t SliderOfPair(int32_t id)
{
    const SliderPair* pair = id >= 0 ? FindSliderPair(id) : nullptr;
    return pair ? pair->slider : -1;
}

int32_t NumberFieldOfPair(int32_t id)
{
    const SliderPair* pair = id >= 0 ? FindSliderPair(id) : nullptr;
    return pair ? pair->field : kNoControl;
}

// Each predicate performs a full table lookup, which is a linear scan over the tables.
bool IsSliderControl(int32_t id) { return GetControlKind(id) == kKindSlider; }
bool IsCheckBoxControl(int32_t id) { return GetControlKind(id) == kKindCheckBox; }
bool IsPushButtonControl(int32_t id) { return GetControlKind(id) == kKindPushButton; }
bool IsIconButtonControl(int32_t id) { return GetControlKind(id) == kKindIconButton; }
bool IsColorSwatchControl(int32_t id) { return GetControlKind(id) == kKindColorSwatch; }
bool IsPopupListControl(int32_t id) { return GetControlKind(id) == kKindPopupList; }
bool IsMemoryDotControl(int32_t id) { return GetControlKind(id) == kKindMemoryDot; }

// Number fields report kKindNumberField rather than kKindSlider, so they are not draggable even
// though they share a slider row.
bool IsDraggableControl(int32_t id)
{
    const int32_t kind = GetControlKind(id);
    return kind == kKindSlider || kind == kKindLogo || kind == kKindMemoryDot || kind == kKindDotPreview;
}

bool IsClickableControl(int32_t id)
{
    const int32_t kind = GetControlKind(id);
    return kind == kKindCheckBox || kind == kKindPushButton || kind == kKindIconButton ||
           kind == kKindColorSwatch || kind == kKindPopupList;
}

const char* GetLabelText(int32_t index)
{
    for (const LabelText& label : kLabelTexts)
        if (label.index == index)
            return label.text;
    return "-undef string-";
}

ControlRect GetControlRect(int32_t id)
{
    // Ids 119 and above always get the empty rectangle, even if a table lists them.
    if (id < 0 || id >= kLayoutIdLimit)
        return ControlRect{0, 0, 0, 0};
    // Memory dots take their rectangles from kDotCorners and never reach kRects.
    const int32_t slot = MemoryDotSlotOfControl(id);
    if (slot >= 0) {
        const int32_t x = kDotCorners[slot][0];
        const int32_t y = kDotCorners[slot][1];
        return ControlRect{x, y, x + kDotSide, y + kDotSide};
    }
    for (const PlacedRect& placed : kRects)
        if (placed.id == id)
            return placed.rect;
    // An empty rectangle never contains a point, because ControlRectContains needs left < x <
    // right.
    return ControlRect{0, 0, 0, 0};
}

int32_t MemoryDotSlotOfControl(int32_t id)
{
    for (int32_t slot = 0; slot < kMemoryDotSlots; ++slot)
        if (kMemoryDotControlIds[slot] == id)
            return slot;
    return -1;
}

// Out-of-range slots are clamped instead of rejected: -3 gives slot 0's id (10), and 40 gives slot
// 24's id (16).
int32_t MemoryDotControlId(int32_t slot)
{
    if (slot < 0)
        slot = 0;
    if (slot >= kMemoryDotSlots)
        slot = kMemoryDotSlots - 1;
    return kMemoryDotControlIds[slot];
}

// Ids are scanned in ascending order and the first hit is returned, so where rectangles overlap
// the lower id wins. A null `enabled` lets every id through; otherwise it must hold at least 200
// entries.
int32_t HitTestControls(int32_t x, int32_t y, const int32_t* enabled,
                        bool (*itemRect)(int32_t id, ControlRect* rect, void* context), void* context)
{
    for (int32_t id = 0; id < kControlIdCount; ++id) {
        if (enabled && !enabled[id])
            continue;
        if (id != kIdPreview && !IsDraggableControl(id))
            continue;
        ControlRect rect;
        if (itemRect(id, &rect, context) && ControlRectContains(rect, x, y))
            return id;
    }
    return -1;
}
