// The heap blocks come from the C runtime's heap; the host's buffer procedures are not asked.
#include "base/HeapBlocks.h"

#include <cstdlib>

void* BlockAlloc(int32_t size, intptr_t* tokenSlot, BufferProcs*)
{
    if (tokenSlot)
        *tokenSlot = kHeapBlockToken;
    if (size <= 0)
        return nullptr;
    return std::malloc(size_t(size));
}

void* BlockAllocZeroed(int32_t size, intptr_t* tokenSlot)
{
    if (tokenSlot)
        *tokenSlot = kHeapBlockToken;
    if (size <= 0)
        return nullptr;
    return std::calloc(size_t(size), 1);
}

void BlockFree(void** pointerSlot, intptr_t* tokenSlot, BufferProcs*)
{
    if (tokenSlot)
        *tokenSlot = kHeapBlockToken;
    if (pointerSlot && *pointerSlot) {
        std::free(*pointerSlot);
        *pointerSlot = nullptr;
    }
}

void* MemAlloc(int32_t size)
{
    return size > 0 ? std::malloc(size_t(size)) : nullptr;
}

void MemFreeAndNull(void** pointerSlot)
{
    if (pointerSlot && *pointerSlot) {
        std::free(*pointerSlot);
        *pointerSlot = nullptr;
    }
}
