// The heap blocks come from the C runtime's heap; the host's buffer procedures are not asked.
#include "base/HeapBlocks.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>

// A block of whole huge pages is aligned to them and advised for them: the full tiles of 16-bit
// and float images are, and the first write to each small page of fresh memory costs a fault,
// which for hundreds of megabytes took longer than filling them.
static constexpr size_t kHugePageBytes = size_t(2) << 20;
#endif

void* BlockAlloc(int32_t size, intptr_t* tokenSlot, BufferProcs*)
{
    if (tokenSlot)
        *tokenSlot = kHeapBlockToken;
    if (size <= 0)
        return nullptr;
#if defined(__linux__)
    if (size_t(size) % kHugePageBytes == 0) {
        void* block = std::aligned_alloc(kHugePageBytes, size_t(size));
        // Only advice: without huge pages the block works the same.
        if (block)
            madvise(block, size_t(size), MADV_HUGEPAGE);
        return block;
    }
#endif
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
