// The value of every control of the main dialog in one store indexed by control id, the
// operations that set and read a control by its kind, the number fields of the sliders, and the
// transfer between the controls and the settings.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"
#include "ui/ControlTable.h"

struct WorkState;

constexpr int32_t kRerenderTimer = 8064;
constexpr int32_t kRerenderDelayMs = 1000;
constexpr int32_t kItemTextChars = 256;
// Bit of a memory dot's value: pressed with the pointer over it.
constexpr int32_t kDotHighlightBit = 2;

struct ControlValueStore {
    int32_t value[kControlIdCount];
    int32_t minimum[kControlIdCount];
    int32_t maximum[kControlIdCount];
    int32_t trackBitmap[kControlIdCount];
    int32_t labelIndex[kControlIdCount];
    int32_t iconId[kControlIdCount];
    RGBColor color[kControlIdCount];
    void* itemWindow[kControlIdCount];
};

extern ControlValueStore gControlValues;

// Copies the table's track bitmap, label index and icon id of every id into the store.
void StoreControlTableColumns();
void SetSliderRanges();
void SetControlRange(int32_t id, int32_t minimum, int32_t maximum);

void SetControlValue(void* window, int32_t id, float value);
double GetControlValue(void* window, int32_t id);
// Stores and, with a window, redraws the control.
void SetStoredValue(void* window, int32_t id, int32_t value);
int32_t GetStoredValue(int32_t id);
RGBColor GetControlColor(int32_t id);
void SetControlColor(void* window, int32_t id, RGBColor color);

// The shortest decimal text that reads back as the same float.
void FormatNumberFieldValue(float value, char* text, int32_t size);
// A decimal text as the runtime's conversion reads it; text that is no number, or not a finite
// one, reads as 0.
double ParseNumberFieldText(const char* text);
// Writes the value and stops the re-render timer that the write's own edit notice started.
void SetNumberFieldValue(void* window, int32_t id, float value);
double GetNumberFieldValue(void* window, int32_t id);
// The edit notice of a number field: the knob follows the clamped value and the re-render
// timer starts again.
void ApplyNumberFieldEdit(void* window, int32_t id);

// Integers of the export option dialogs. A typed number beyond 32 bits reads as the nearest
// 32-bit value.
void SetItemInt(void* window, int32_t id, int32_t value);
int32_t GetItemInt(void* window, int32_t id);

void TransferSettingsToControls(WorkState* workState, void* window);
void TransferControlsToSettings(void* window, WorkState* workState);
// Reads the auto-preview box into the settings; true when it is on.
bool IsAutoPreviewOn(void* window, WorkState* workState);
