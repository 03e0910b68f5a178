// The control value store, the number fields, and the transfer of the settings in one order.
#include "ui/ControlValues.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/SettingsRecord.h"
#include "host/StringUtils.h"
#include "host/WorkState.h"
#include "ui/ControlEnabling.h"
#include "ui/DialogPlatform.h"

// Holds the per-id values, ranges, colours and table columns, indexed by control id 0 to 199.
ControlValueStore gControlValues;

namespace {

bool ValidId(int32_t id)
{
    return id >= 0 && id < kControlIdCount;
}

// Returns 0 for NaN, INT32_MIN for anything at or below -2^31, and INT32_MAX for anything at or
// above 2147483647; everything else truncates toward zero, so -2.7 becomes -2.
int32_t TruncateToInt(double value)
{
    if (!(value > -2147483648.0))
        return value != value ? 0 : INT32_MIN;
    if (value >= 2147483647.0)
        return INT32_MAX;
    return int32_t(value);
}

// Compares against the row's own minimum and maximum, so for a slider row it uses the pair's
// range, for example -90 to 90 for latitude.
double ClampToRange(double value, const ControlTableRow& row)
{
    if (value < row.minimum)
        return row.minimum;
    if (value > row.maximum)
        return row.maximum;
    return value;
}

// One step of the transfer: a control and the settings field it shows.
enum FieldType { kFieldInt, kFieldFloat, kFieldColor };

// Exactly one of the three member pointers is set, matching `type`; the other two are null.
struct TransferStep {
    int32_t control;
    FieldType type;
    int32_t SettingsFields::*intField;
    float SettingsFields::*floatField;
    RGBColor SettingsFields::*colorField;
};

constexpr TransferStep IntStep(int32_t control, int32_t SettingsFields::*field)
{
    return TransferStep{control, kFieldInt, field, nullptr, nullptr};
}
constexpr TransferStep FloatStep(int32_t control, float SettingsFields::*field)
{
    return TransferStep{control, kFieldFloat, nullptr, field, nullptr};
}
constexpr TransferStep ColorStep(int32_t control, RGBColor SettingsFields::*field)
{
    return TransferStep{control, kFieldColor, nullptr, nullptr, field};
}

// The grid list stands twice: toward the settings both grid fields take its selection, toward
// the controls the second write wins.
constexpr TransferStep kTransferSteps[] = {
    IntStep(kIdAutoPreview, &SettingsFields::autoPreview),
    IntStep(kIdFlip, &SettingsFields::flip),
    IntStep(kIdQualityList, &SettingsFields::previewQuality),
    IntStep(kIdFaces, &SettingsFields::showFaces),
    IntStep(kIdTransparentGaps, &SettingsFields::transparentGaps),
    IntStep(kIdIndicatrix, &SettingsFields::indicatrix),
    IntStep(kIdEdges, &SettingsFields::showEdges),
    IntStep(kIdAnamorphosis, &SettingsFields::anamorphosis),
    ColorStep(kIdTabColor, &SettingsFields::tabColor),
    ColorStep(kIdBackdropColor, &SettingsFields::backdropColor),
    IntStep(kIdInputList, &SettingsFields::inputProjection),
    FloatStep(kIdLatitudeSlider, &SettingsFields::latitude),
    FloatStep(kIdLongitudeSlider, &SettingsFields::longitude),
    FloatStep(kIdSpinSlider, &SettingsFields::spin),
    FloatStep(kIdFovSlider, &SettingsFields::fov),
    FloatStep(kIdTabsSlider, &SettingsFields::tabs),
    FloatStep(kIdSharpenSlider, &SettingsFields::sharpen),
    IntStep(kIdOutputList, &SettingsFields::outputProjection),
    IntStep(kIdGridList, &SettingsFields::oldGrid),
    IntStep(kIdBlendList, &SettingsFields::glueMode),
    IntStep(kIdDehalo, &SettingsFields::dehalo),
    IntStep(kIdGridList, &SettingsFields::gridSpacing),
};

// The whole-degree mirrors of the view angles follow their floats, so that nothing that reads
// the integers (the stream, the descriptor) sees a stale angle.
void KeepViewMirrors(SettingsRecord* s)
{
    // Called after the floats are read back, so the mirrors are always set from the values just
    // taken from the controls.
    SetLatitude(s->latitude);
    SetLongitude(s->longitude);
    SetSpin(s->spin);
}

}  // namespace

// Copies the columns for every id 0 to 199; an id with no row gets the defaults of -1 bitmap,
// label 0 and -1 icon.
void StoreControlTableColumns()
{
    for (int32_t id = 0; id < kControlIdCount; ++id) {
        const ControlTableRow row = LookupControlTable(id);
        gControlValues.trackBitmap[id] = row.trackBitmap;
        gControlValues.labelIndex[id] = row.labelIndex;
        gControlValues.iconId[id] = row.iconId;
    }
}

void SetSliderRanges()
{
    for (int32_t id = 0; id < kControlIdCount; ++id) {
        // Only ids of kind kKindSlider pass, so each range is stored once, under the slider id and
        // never under its number field.
        if (!IsSliderControl(id))
            continue;
        const ControlTableRow row = LookupControlTable(id);
        SetControlRange(id, row.minimum, row.maximum);
    }
}

void SetControlRange(int32_t id, int32_t minimum, int32_t maximum)
{
    if (!ValidId(id))
        return;
    gControlValues.minimum[id] = minimum;
    gControlValues.maximum[id] = maximum;
}

// For a slider or number field, the stored integer goes under the slider id, while the field shows
// the exact float: FOV 90.5 stores 90 under 103 and shows "90.5" in 104. A popup is stored 1-based
// but selected 0-based, so 3 selects list item 2.
void SetControlValue(void* window, int32_t id, float value)
{
    const int32_t kind = GetControlKind(id);
    const int32_t whole = TruncateToInt(value);
    switch (kind) {
    case kKindSlider:
    case kKindNumberField: {
        const ControlTableRow row = LookupControlTable(id);
        SetStoredValue(window, row.controlId, whole);
        SetNumberFieldValue(window, row.numberFieldId, value);
        break;
    }
    case kKindCheckBox:
        gControlValues.value[id] = whole;
        DlgSetCheck(window, id, whole != 0);
        break;
    case kKindPopupList:
        gControlValues.value[id] = whole;
        DlgListSelect(window, id, whole - 1);
        break;
    default:
        SetStoredValue(window, id, whole);
        break;
    }
}

// A slider or field is read from the field's text, not from the stored integer, and clamped to the
// pair's range; an out-of-range entry is written back, so typing 200 in the FOV field returns 180
// and shows "180". Check boxes and popups refresh the store from the window.
double GetControlValue(void* window, int32_t id)
{
    switch (GetControlKind(id)) {
    case kKindSlider:
    case kKindNumberField: {
        const ControlTableRow row = LookupControlTable(id);
        const double typed = GetNumberFieldValue(window, row.numberFieldId);
        const double clamped = ClampToRange(typed, row);
        if (clamped != typed)
            SetNumberFieldValue(window, row.numberFieldId, float(clamped));
        return clamped;
    }
    case kKindCheckBox:
        gControlValues.value[id] = DlgGetCheck(window, id) ? 1 : 0;
        return gControlValues.value[id];
    case kKindPopupList:
        gControlValues.value[id] = DlgListSelection(window, id) + 1;
        return gControlValues.value[id];
    default:
        return GetStoredValue(id);
    }
}

void SetStoredValue(void* window, int32_t id, int32_t value)
{
    if (!ValidId(id))
        return;
    gControlValues.value[id] = value;
    if (window)
        DlgRedrawControl(window, id);
}

int32_t GetStoredValue(int32_t id)
{
    return ValidId(id) ? gControlValues.value[id] : 0;
}

RGBColor GetControlColor(int32_t id)
{
    return ValidId(id) ? gControlValues.color[id] : RGBColor{0, 0, 0};
}

void SetControlColor(void* window, int32_t id, RGBColor color)
{
    if (!ValidId(id))
        return;
    gControlValues.color[id] = color;
    if (window)
        DlgRedrawControl(window, id);
}

// Nine significant digits are enough to round-trip any float, so the loop always ends with a value
// that reads back exactly. For example, 1234567.0f prints as "1.23457e+06" at 6 digits, reads back
// as 1234570 and fails, so 7 digits give "1234567".
void FormatNumberFieldValue(float value, char* text, int32_t size)
{
    // Six digits, as people read them, unless the text would come back as another float: an
    // angle must survive being shown and read back.
    for (int32_t digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, size_t(size), "%.*g", int(digits), double(value));
        if (float(std::strtod(text, nullptr)) == value)
            return;
    }
}

double ParseNumberFieldText(const char* text)
{
    // Infinite or NaN text gives 0, just as text strtod cannot parse does.
    const double value = std::strtod(text, nullptr);
    return std::isfinite(value) ? value : 0.0;
}

void SetNumberFieldValue(void* window, int32_t id, float value)
{
    if (!window || id == kNoControl)
        return;
    char text[32];
    FormatNumberFieldValue(value, text, int32_t(sizeof text));
    DlgSetItemText(window, id, text);
    // Setting a field from code cancels any rerender that ApplyNumberFieldEdit started for a typed
    // edit.
    DlgStopTimer(window, kRerenderTimer);
}

double GetNumberFieldValue(void* window, int32_t id)
{
    if (!window || id == kNoControl)
        return 0.0;
    char text[kItemTextChars + 1];
    DlgGetItemText(window, id, text, int32_t(sizeof text));
    return ParseNumberFieldText(text);
}

// Accepts either id of a pair, since the lookup resolves both to the slider row; other kinds are
// ignored. The clamped value is stored truncated under the slider id, but the field's text is left
// as typed.
void ApplyNumberFieldEdit(void* window, int32_t id)
{
    const ControlTableRow row = LookupControlTable(id);
    if (row.kind != kKindSlider)
        return;
    const double value = ClampToRange(GetNumberFieldValue(window, row.numberFieldId), row);
    SetStoredValue(window, row.controlId, TruncateToInt(value));
    DlgStartTimer(window, kRerenderTimer, kRerenderDelayMs);
}

void SetItemInt(void* window, int32_t id, int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(value));
    DlgSetItemText(window, id, text);
}

// The text is passed through StrKeepInteger, then parsed and truncated, so out-of-range text
// saturates instead of wrapping.
int32_t GetItemInt(void* window, int32_t id)
{
    if (!window || id == kNoControl)
        return 0;
    char text[kItemTextChars + 1];
    DlgGetItemText(window, id, text, int32_t(sizeof text));
    StrKeepInteger(text);
    return TruncateToInt(ParseNumberFieldText(text));
}

void TransferSettingsToControls(WorkState*, void* window)
{
    SettingsRecord* s = gSettings;
    // The steps run in table order, so the grid list ends up showing gridSpacing, the later of its
    // two steps.
    for (const TransferStep& step : kTransferSteps) {
        switch (step.type) {
        case kFieldInt:
            SetControlValue(window, step.control, float(s->*step.intField));
            break;
        case kFieldFloat:
            SetControlValue(window, step.control, s->*step.floatField);
            break;
        case kFieldColor:
            SetControlColor(window, step.control, s->*step.colorField);
            break;
        }
    }
    // Enabling follows the values, so the controls reflect the output just shown.
    ApplyOutputControlEnabling(s->outputProjection, window);
}

void TransferControlsToSettings(void* window, WorkState*)
{
    SettingsRecord* s = gSettings;
    // Float fields come back already clamped through GetControlValue, while colours come from the
    // store rather than from a window.
    for (const TransferStep& step : kTransferSteps) {
        switch (step.type) {
        case kFieldInt:
            s->*step.intField = TruncateToInt(GetControlValue(window, step.control));
            break;
        case kFieldFloat:
            s->*step.floatField = float(GetControlValue(window, step.control));
            break;
        case kFieldColor:
            s->*step.colorField = GetControlColor(step.control);
            break;
        }
    }
    KeepViewMirrors(s);
    ApplyOutputControlEnabling(s->outputProjection, window);
}

bool IsAutoPreviewOn(void* window, WorkState*)
{
    // Besides answering, this writes the check box's current state into the settings.
    gSettings->autoPreview = TruncateToInt(GetControlValue(window, kIdAutoPreview));
    return gSettings->autoPreview != 0;
}
