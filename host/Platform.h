// The thin platform layer of the host frame: moveable memory and the module instance.
#pragma once

#include <cstdint>

void* PlatformMoveableAlloc(int32_t size);
void PlatformMoveableFree(void* pointer);
// The module's instance: every resource load goes through it.
void* PlatformModuleInstance();
