// The heap blocks come from the C runtime's heap; the host's buffer procedures are not asked.
#include "base/HeapBlocks.h"

#include <cstdlib>

#if defined(__linux__)
#include <iterator>
#include <map>
#include <mutex>
#include <sys/mman.h>

// A block of whole huge pages is aligned to them and advised for them: the full tiles of 16-bit
// and float images are, and the first write to each small page of fresh memory costs a fault,
// which for hundreds of megabytes took longer than filling them.
static constexpr size_t kHugePageBytes = size_t(2) << 20;
static constexpr size_t kHalfHugePageBytes = kHugePageBytes / 2;

namespace {

// Blocks of half a huge page (the full tiles of 8-bit images) are served two to a huge page: a
// page is taken when no half is free and given back when both of its halves are. The pages are
// kept by address, under a lock, for blocks are allocated and freed from more than one thread.
struct HalfPagePool {
    std::mutex lock;
    std::map<uintptr_t, uint8_t> pages;  // page address -> halves in use (bit 0 first, bit 1 second)
};

HalfPagePool& HalfPages()
{
    static HalfPagePool pool;
    return pool;
}

void* HugePagesAlloc(size_t size)
{
    void* block = std::aligned_alloc(kHugePageBytes, size);
    // Only advice: without huge pages the block works the same.
    if (block)
        madvise(block, size, MADV_HUGEPAGE);
    return block;
}

void* HalfPageAlloc()
{
    HalfPagePool& pool = HalfPages();
    std::lock_guard<std::mutex> hold(pool.lock);
    for (auto& [address, used] : pool.pages) {
        if (used != 3) {
            const uint8_t half = (used & 1) ? 2 : 1;
            used |= half;
            return reinterpret_cast<void*>(address + (half == 2 ? kHalfHugePageBytes : 0));
        }
    }
    void* page = HugePagesAlloc(kHugePageBytes);
    if (!page)
        return nullptr;
    try {
        pool.pages.emplace(reinterpret_cast<uintptr_t>(page), uint8_t(1));
    } catch (...) {
        std::free(page);
        return nullptr;
    }
    return page;
}

// Frees the block when it is half of a pooled page; false when it is not.
bool HalfPageFree(void* block)
{
    HalfPagePool& pool = HalfPages();
    std::lock_guard<std::mutex> hold(pool.lock);
    const uintptr_t at = reinterpret_cast<uintptr_t>(block);
    auto next = pool.pages.upper_bound(at);
    if (next == pool.pages.begin())
        return false;
    auto page = std::prev(next);
    if (at - page->first >= kHugePageBytes)
        return false;
    page->second &= uint8_t(at - page->first < kHalfHugePageBytes ? ~1u : ~2u);
    if (page->second == 0) {
        std::free(reinterpret_cast<void*>(page->first));
        pool.pages.erase(page);
    }
    return true;
}

}  // namespace
#endif

void* BlockAlloc(int32_t size, intptr_t* tokenSlot, BufferProcs*)
{
    if (tokenSlot)
        *tokenSlot = kHeapBlockToken;
    if (size <= 0)
        return nullptr;
#if defined(__linux__)
    if (size_t(size) % kHugePageBytes == 0)
        return HugePagesAlloc(size_t(size));
    if (size_t(size) == kHalfHugePageBytes)
        return HalfPageAlloc();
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
#if defined(__linux__)
        if (!HalfPageFree(*pointerSlot))
#endif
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
