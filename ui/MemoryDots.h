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
