// The main dialog's 25 memory dots: each slot's state, whether it comes back in later runs, the
// slot whose thumbnail the memory-dot preview shows, and the store, recall and preview operations.
#pragma once

#include <cstdint>

#include "ui/ControlTable.h"

struct WorkState;

enum MemoryDotState : uint16_t {
    kDotEmpty = 0,
    kDotFilled = 1,
    kDotSelected = 2,  // filled, and the one last stored or recalled
};

struct MemoryDotSlots {
    uint16_t state[kMemoryDotSlots];
    int32_t previewedSlot;  // -1 none
    int32_t currentSlot;    // -1 none
};

extern MemoryDotSlots gMemoryDots;

// The bitmap of a dot by its state, saved flag and highlight.
int32_t MemoryDotBitmaps(int32_t state, bool saved, bool highlighted);
// Whether slot's settings come back filled in later runs (the memory-dot map).
bool MemoryDotSaved(int32_t slot);
void SetMemoryDotSaved(int32_t slot, bool saved);

void RedrawMemoryDot(void* dialog, int32_t slot);
// All slots empty, nothing previewed; with a dialog the preview picture goes and 98 is redrawn.
void ClearMemoryDots(WorkState* workState, void* dialog);
// Slots saved for later runs become filled; every dot is redrawn.
void RefreshMemoryDots(void* dialog, WorkState* workState);
void UnselectMemoryDots(WorkState* workState, void* dialog);
// The first slot not saved for later runs; -1 when all are.
int32_t FindFreeMemoryDot(WorkState* workState);
void StoreMemoryDot(WorkState* workState, void* dialog, int32_t slot);
void StoreFirstFreeMemoryDot(void* dialog, WorkState* workState);
// Loads the slot's settings, names them "dot N" and sets the re-render request.
void RecallMemoryDot(WorkState* workState, void* dialog, int32_t slot, bool* request);
void ShowMemoryDotPreview(WorkState* workState, int32_t slot, void* dialog);
void SelectMemoryDot(WorkState* workState, void* dialog, int32_t slot);
void ClearMemoryDotPreview(WorkState* workState, void* dialog);
void HoverMemoryDot(WorkState* workState, void* dialog, bool filled, int32_t slot);
