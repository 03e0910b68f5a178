// Host buffers and the moveable-memory fallback for hosts without buffers.
#include "host/MemoryBlocks.h"

#include <cstdlib>
#include <cstring>

#include "host/HostAccess.h"
#include "host/Platform.h"

// The token slot records where the block came from: a nonzero value is the host's BufferID, and 0
// marks a moveable block. HostBufferFree reads the slot to choose the matching release. An
// allocation that succeeds but yields a null id falls back to a moveable block.
void* HostBufferAlloc(int32_t size, intptr_t* tokenSlot)
{
    BufferProcs* procs = HostGetBufferProcs();
    if (tokenSlot && procs) {
        BufferID id = nullptr;
        if (procs->allocateProc(size, &id) == kNoErr && id) {
            Ptr p = procs->lockProc(id, true);
            if (p) {
                *tokenSlot = reinterpret_cast<intptr_t>(id);
                return p;
            }
            // A buffer that cannot be locked is given back before falling back.
            procs->freeProc(id);
        }
    }
    if (tokenSlot)
        *tokenSlot = 0;
    return GlobalBlockAlloc(size);
}

void HostBufferFree(void** pointerSlot, intptr_t* tokenSlot)
{
    // A null slot or a null pointer does nothing. Because the pointer is cleared at the end, a
    // second call on the same slot is a no-op.
    if (!pointerSlot || !*pointerSlot)
        return;
    BufferProcs* procs = HostGetBufferProcs();
    if (tokenSlot && procs) {
        if (*tokenSlot == 0) {
            GlobalBlockFree(*pointerSlot);
        } else {
            BufferID id = reinterpret_cast<BufferID>(*tokenSlot);
            procs->unlockProc(id);
            procs->freeProc(id);
        }
        *tokenSlot = 0;
    } else {
        GlobalBlockFree(*pointerSlot);
    }
    *pointerSlot = nullptr;
}

void* GlobalBlockAlloc(int32_t size)
{
    return PlatformMoveableAlloc(size);
}

void GlobalBlockFree(void* pointer)
{
    PlatformMoveableFree(pointer);
}
