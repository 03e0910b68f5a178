// Per-piece buffers from the host's buffer procedures, with moveable memory when the host has
// none, each paired with a release that clears the caller's pointer slot; the heap blocks beside
// them come from base/.
#pragma once

#include <cstdint>

#include "base/HeapBlocks.h"
#include "protocol/FilterProtocol.h"

void* HostBufferAlloc(int32_t size, intptr_t* tokenSlot);
void HostBufferFree(void** pointerSlot, intptr_t* tokenSlot);
void* GlobalBlockAlloc(int32_t size);
void GlobalBlockFree(void* pointer);

