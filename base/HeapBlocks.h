// Large blocks from the process heap, each paired with a release that clears the caller's
// pointer slot.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

// The token value of a block that did not come from the host.
constexpr intptr_t kHeapBlockToken = -1;

void* BlockAlloc(int32_t size, intptr_t* tokenSlot, BufferProcs* bufferProcs);
// A block of zeros: fresh pages from the system come zeroed and are not written a second time.
void* BlockAllocZeroed(int32_t size, intptr_t* tokenSlot);
void BlockFree(void** pointerSlot, intptr_t* tokenSlot, BufferProcs* bufferProcs);
void* MemAlloc(int32_t size);
void MemFreeAndNull(void** pointerSlot);

// Typed conveniences over the untyped slots.
template <typename T>
inline void BlockFreeTyped(T** pointerSlot, intptr_t* tokenSlot)
{
    void* p = *pointerSlot;
    BlockFree(&p, tokenSlot, nullptr);
    *pointerSlot = static_cast<T*>(p);
}
