// The thin platform layer of the host frame: moveable memory, the module instance, and making
// a file's written bytes durable.
#pragma once

#include <cstdint>
#include <cstdio>

void* PlatformMoveableAlloc(int32_t size);
void PlatformMoveableFree(void* pointer);
// The module's instance: every resource load goes through it.
void* PlatformModuleInstance();
// Hands the stream's flushed bytes to the disk; false when the system reports a failure.
bool PlatformFileSync(std::FILE* stream);
