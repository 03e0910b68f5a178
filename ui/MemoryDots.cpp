// The memory dots' slots and looks.
#include "ui/MemoryDots.h"

#include "host/TempStores.h"

MemoryDotSlots gMemoryDots = {{}, -1, -1};

int32_t MemoryDotBitmaps(int32_t state, bool saved, bool highlighted)
{
    switch (state) {
    case kDotFilled:
        return saved ? (highlighted ? 216 : 215) : (highlighted ? 214 : 213);
    case kDotSelected:
        return saved ? (highlighted ? 212 : 208) : (highlighted ? 211 : 202);
    default:
        return highlighted ? 210 : 203;
    }
}

bool MemoryDotSaved(int32_t slot)
{
    return slot >= 0 && slot < kMemoryDotSlots && gMemoryDotMap[slot] != 0;
}

void SetMemoryDotSaved(int32_t slot, bool saved)
{
    if (slot >= 0 && slot < kMemoryDotSlots)
        gMemoryDotMap[slot] = saved ? 1 : 0;
}
