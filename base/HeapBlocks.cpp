// The heap blocks come from the C runtime's heap, and on Linux the huge-page blocks straight from
// the system; the host's buffer procedures are not asked.
#include "base/HeapBlocks.h"

#include <cstdlib>

#if defined(__linux__)
#include <iterator>
#include <map>
#include <mutex>
#include <sys/mman.h>

// A block of whole huge pages is mapped aligned to them and advised for them: the full tiles of
// 16-bit and float images are, and the first write to each small page of fresh memory costs a
// fault, which for hundreds of megabytes took longer than filling them. Blocks of half a huge
// page (the full tiles of 8-bit images) are served two to a page. Such blocks are mapped from
// the system themselves, so that no allocator header takes a small page beside each one.
static constexpr size_t kHugePageBytes = size_t(2) << 20;
static constexpr size_t kHalfHugePageBytes = kHugePageBytes / 2;

namespace {

// The mapped blocks by address, under a lock, for blocks are allocated and freed from more than
// one thread. A shared page records which of its halves serve (bit 0 the first, bit 1 the
// second) and is unmapped when neither does.
struct MappedBlock {
    size_t bytes;
    bool shared;
    uint8_t halvesInUse;
};

struct MappedBlocks {
    std::mutex lock;
    std::map<uintptr_t, MappedBlock> blocks;
};

MappedBlocks& Mapped()
{
    static MappedBlocks mapped;
    return mapped;
}

// Maps `bytes` (whole huge pages) at a huge-page boundary: more is mapped and the ends cut off.
void* MapAligned(size_t bytes)
{
    const size_t span = bytes + kHugePageBytes;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t first = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t start = (first + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    if (start > first)
        munmap(raw, start - first);
    const size_t tail = span - (start - first) - bytes;
    if (tail > 0)
        munmap(reinterpret_cast<void*>(start + bytes), tail);
    return reinterpret_cast<void*>(start);
}

// Records a fresh mapping; unmaps it when it cannot be recorded.
bool Remember(MappedBlocks& mapped, void* block, const MappedBlock& record)
{
    try {
        mapped.blocks.emplace(reinterpret_cast<uintptr_t>(block), record);
        return true;
    } catch (...) {
        munmap(block, record.bytes);
        return false;
    }
}

void* HugePagesAlloc(size_t bytes)
{
    void* block = MapAligned(bytes);
    if (!block)
        return nullptr;
    // Only advice: without huge pages the block works the same.
    madvise(block, bytes, MADV_HUGEPAGE);
    MappedBlocks& mapped = Mapped();
    std::lock_guard<std::mutex> hold(mapped.lock);
    return Remember(mapped, block, MappedBlock{bytes, false, 0}) ? block : nullptr;
}

void* HalfPageAlloc()
{
    MappedBlocks& mapped = Mapped();
    std::lock_guard<std::mutex> hold(mapped.lock);
    for (auto& [address, block] : mapped.blocks) {
        if (block.shared && block.halvesInUse != 3) {
            const uint8_t half = (block.halvesInUse & 1) ? 2 : 1;
            block.halvesInUse |= half;
            // Advised once both halves serve: a huge page behind a lone half would hold a
            // megabyte that nothing uses.
            if (block.halvesInUse == 3)
                madvise(reinterpret_cast<void*>(address), kHugePageBytes, MADV_HUGEPAGE);
            return reinterpret_cast<void*>(address + (half == 2 ? kHalfHugePageBytes : 0));
        }
    }
    void* page = MapAligned(kHugePageBytes);
    if (!page)
        return nullptr;
    return Remember(mapped, page, MappedBlock{kHugePageBytes, true, 1}) ? page : nullptr;
}

// Frees the block when it was mapped here; false when it came from the C runtime's heap.
bool MappedFree(void* pointer)
{
    MappedBlocks& mapped = Mapped();
    std::lock_guard<std::mutex> hold(mapped.lock);
    const uintptr_t at = reinterpret_cast<uintptr_t>(pointer);
    auto next = mapped.blocks.upper_bound(at);
    if (next == mapped.blocks.begin())
        return false;
    auto found = std::prev(next);
    MappedBlock& block = found->second;
    const uintptr_t offset = at - found->first;
    if (offset >= block.bytes)
        return false;
    if (block.shared) {
        block.halvesInUse &= uint8_t(offset < kHalfHugePageBytes ? ~1u : ~2u);
        if (block.halvesInUse != 0)
            return true;
    }
    munmap(reinterpret_cast<void*>(found->first), block.bytes);
    mapped.blocks.erase(found);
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
        if (!MappedFree(*pointerSlot))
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
