// The thin platform layer of the host frame: moveable memory, the module instance, making a
// file's written bytes durable, and opening files without following links.
#pragma once

#include <cstdint>
#include <cstdio>

void* PlatformMoveableAlloc(int32_t size);
void PlatformMoveableFree(void* pointer);
// The module's instance: every resource load goes through it.
void* PlatformModuleInstance();
// Hands the stream's flushed bytes to the disk; false when the system reports a failure.
bool PlatformFileSync(std::FILE* stream);
// A new, empty file open for writing and reading, private to its owner (mode 0600 on POSIX, the
// user's default security on Windows), or null when the name exists in any form (a file, a
// folder, a link, a dangling link): nothing already there is opened, followed or cut.
std::FILE* PlatformCreateNewFile(const char* path);
// The file open for reading, or null when it cannot be opened or the name is a link.
std::FILE* PlatformOpenUnlessLink(const char* path);
