// The stand-in host's handles and buffers. New memory is filled with a non-zero pattern, as a
// real host leaves it uninitialised, so that a module that relies on zeroed memory shows it
// (buffers unless the configuration says otherwise).
#include <algorithm>

#include "hostsim/HostSession.h"

// Keeps the host's handles and buffers as heap records in maps, each keyed by its own record's
// address, which is also the Handle or BufferID handed out. Erasing a map entry frees its record.
// Each record counts its locks: a lock returns the address of the record's bytes, and a handle
// cannot be resized while it is locked. Counters record successes and bad calls, such as an
// unknown id or an unlock without a lock. A configured call index makes that call and every later
// one fail, and buffer bytes are charged against the configured buffer space.
constexpr uint8_t kFreshMemoryPattern = 0xA5;

HostHandleRecord* HostSession::FindHandle(Handle handle) const
{
    const auto found = handles_.find(handle);
    return found == handles_.end() ? nullptr : found->second.get();
}

HostBufferRecord* HostSession::FindBuffer(BufferID id) const
{
    const auto found = buffers_.find(id);
    return found == buffers_.end() ? nullptr : found->second.get();
}

Handle HostSession::MakeHandle(const std::vector<uint8_t>& bytes)
{
    auto record = std::make_unique<HostHandleRecord>();
    record->bytes.reserve(std::max<size_t>(bytes.size(), 1));
    record->bytes = bytes;
    const Handle handle = reinterpret_cast<Handle>(record.get());
    handles_[handle] = std::move(record);
    return handle;
}

Handle HostSession::HandleNew(int32_t size)
{
    // The index advances on every call, failed ones included: with failHandleNewFrom at 2, calls 0
    // and 1 succeed and calls 2 onward return nullptr.
    const int32_t call = counters_.handleNewCalls++;
    if (size < 0 || (config_.failHandleNewFrom >= 0 && call >= config_.failHandleNewFrom))
        return nullptr;
    ++counters_.handlesMade;
    return MakeHandle(std::vector<uint8_t>(size_t(size), kFreshMemoryPattern));
}

void HostSession::HandleDispose(Handle handle)
{
    const auto found = handles_.find(handle);
    if (found == handles_.end()) {
        ++counters_.badCalls;
        return;
    }
    ++counters_.handlesDisposed;
    handles_.erase(found);
}

int32_t HostSession::HandleGetSize(Handle handle)
{
    const HostHandleRecord* record = FindHandle(handle);
    if (!record) {
        ++counters_.badCalls;
        return 0;
    }
    return int32_t(record->bytes.size());
}

// A locked handle does not move: resizing one fails, as it would where memory cannot move.
OSErr HostSession::HandleSetSize(Handle handle, int32_t size)
{
    HostHandleRecord* record = FindHandle(handle);
    if (!record) {
        ++counters_.badCalls;
        return kFilterBadParameters;
    }
    if (size < 0 || record->locks > 0)
        return kMemFullErr;
    // Growing fills the new bytes with the pattern and shrinking keeps the leading bytes. Either
    // can move the bytes, which is why a locked handle is refused above.
    record->bytes.resize(size_t(size), kFreshMemoryPattern);
    return kNoErr;
}

Ptr HostSession::HandleLock(Handle handle)
{
    HostHandleRecord* record = FindHandle(handle);
    if (!record) {
        ++counters_.badCalls;
        return nullptr;
    }
    // Unlike HandleNew, this index advances only for known handles. A lock that fails here leaves
    // the record's lock count unchanged.
    const int32_t call = handleLockCalls_++;
    if (config_.failHandleLockFrom >= 0 && call >= config_.failHandleLockFrom)
        return nullptr;
    ++record->locks;
    ++counters_.handleLocks;
    return reinterpret_cast<Ptr>(record->bytes.data());
}

void HostSession::HandleUnlock(Handle handle)
{
    HostHandleRecord* record = FindHandle(handle);
    // An unlock without a matching lock is counted as a bad call, so the lock count never drops
    // below zero.
    if (!record || record->locks == 0) {
        ++counters_.badCalls;
        return;
    }
    --record->locks;
    ++counters_.handleUnlocks;
}

int32_t HostSession::LiveHandleCount() const
{
    return int32_t(handles_.size());
}

int32_t HostSession::LockedHandleCount() const
{
    // Counts handles that hold any lock, not the total number of locks.
    return int32_t(std::count_if(handles_.begin(), handles_.end(),
                                 [](const auto& entry) { return entry.second->locks > 0; }));
}

int32_t HostSession::HandleLockCount(Handle handle) const
{
    const HostHandleRecord* record = FindHandle(handle);
    // Returns -1 for an unknown handle, so it can be told apart from a known handle with no locks
    // (0).
    return record ? record->locks : -1;
}

bool HostSession::HandleBytes(Handle handle, std::vector<uint8_t>* bytes) const
{
    const HostHandleRecord* record = FindHandle(handle);
    if (!record)
        return false;
    *bytes = record->bytes;
    return true;
}

OSErr HostSession::BufferAllocate(int32_t size, BufferID* id)
{
    // The index advances before the null check, so a call with a null id still uses up an index.
    const int32_t call = counters_.bufferAllocateCalls++;
    if (!id)
        return kFilterBadParameters;
    *id = nullptr;
    // With bufferSpace 1000 and 600 bytes lent, asking for 500 gives 1100, which exceeds the
    // space, so the call fails with kMemFullErr.
    if (size < 0 || lentBufferBytes_ + size > config_.bufferSpace ||
        (config_.failBufferAllocateFrom >= 0 && call >= config_.failBufferAllocateFrom))
        return kMemFullErr;
    auto record = std::make_unique<HostBufferRecord>();
    // Reserving at least one byte means a zero-size buffer still has storage, so BufferLock
    // returns a non-null pointer.
    record->bytes.reserve(std::max<size_t>(size_t(size), 1));
    record->bytes.resize(size_t(size));
    // Without this step, resize leaves the new bytes zeroed.
    if (config_.markFreshBuffers)
        std::fill(record->bytes.begin(), record->bytes.end(), kFreshMemoryPattern);
    *id = reinterpret_cast<BufferID>(record.get());
    buffers_[*id] = std::move(record);
    lentBufferBytes_ += size;
    ++counters_.buffersAllocated;
    return kNoErr;
}

Ptr HostSession::BufferLock(BufferID id)
{
    HostBufferRecord* record = FindBuffer(id);
    if (!record) {
        ++counters_.badCalls;
        return nullptr;
    }
    const int32_t call = bufferLockCalls_++;
    if (config_.failBufferLockFrom >= 0 && call >= config_.failBufferLockFrom)
        return nullptr;
    ++record->locks;
    ++counters_.bufferLocks;
    return reinterpret_cast<Ptr>(record->bytes.data());
}

void HostSession::BufferUnlock(BufferID id)
{
    HostBufferRecord* record = FindBuffer(id);
    if (!record || record->locks == 0) {
        ++counters_.badCalls;
        return;
    }
    --record->locks;
    ++counters_.bufferUnlocks;
}

void HostSession::BufferFree(BufferID id)
{
    const auto found = buffers_.find(id);
    if (found == buffers_.end()) {
        ++counters_.badCalls;
        return;
    }
    // Buffers are never resized, so their size is exactly what was charged when they were
    // allocated.
    lentBufferBytes_ -= int64_t(found->second->bytes.size());
    buffers_.erase(found);
    ++counters_.buffersFreed;
}

int32_t HostSession::BufferSpace()
{
    // With bufferSpace 1000 and 600 bytes lent, this returns 400. The result is clamped so it is
    // never negative.
    return int32_t(std::max<int64_t>(config_.bufferSpace - lentBufferBytes_, 0));
}

int32_t HostSession::LiveBufferCount() const
{
    return int32_t(buffers_.size());
}

int32_t HostSession::LockedBufferCount() const
{
    return int32_t(std::count_if(buffers_.begin(), buffers_.end(),
                                 [](const auto& entry) { return entry.second->locks > 0; }));
}
