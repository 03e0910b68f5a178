// What the stand-in host needs of the operating system: loading a module and finding its entry,
// the folder of the running program, and writing a file beside its target that then replaces it
// in one step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "protocol/FilterProtocol.h"

struct HostModule {
    void* library = nullptr;
    PluginMainProc entry = nullptr;
};

// Loads a shared library; null with the system's reason in *error when it cannot.
void* HostLibraryLoad(const std::string& path, std::string* error);
// Whether a child process loads the library within the seconds given without being ended by it
// (a library whose start-up crashes or hangs when memory is short); false with the reason in
// *error. The child is the program as it is, one thread: call it before other threads start.
bool HostLibraryLoadsInChild(const std::string& path, double seconds, std::string* error);
// An entry point of a loaded library, or null.
void* HostLibraryFind(void* library, const char* name);

// The filter entry of a loaded module, by either name it may have, or null.
inline void* HostModuleFindEntry(void* library)
{
    for (const char* name : {"PluginMain", "ENTRYPOINT"})
        if (void* entry = HostLibraryFind(library, name))
            return entry;
    return nullptr;
}

// Loads the module at path and finds its entry: PluginMain, which the 64-bit module exports, or
// ENTRYPOINT, the 32-bit module's; on failure a short reason in *error.
bool HostModuleLoad(const std::string& path, HostModule* module, std::string* error);
void HostModuleUnload(HostModule* module);

// Whether the process runs under a limit on its address space (ulimit -v).
bool HostAddressSpaceLimited();
// Sets a variable of the process's environment unless it is set already.
void HostSetEnvironment(const char* name, const char* value);
// The stack size of threads started later without one of their own.
void HostSetDefaultThreadStack(size_t bytes);

// The folder that holds the running program, or an empty string when it cannot be told.
std::string HostExecutableFolder();

// Draws pixels a module handed to displayPixels into the platform context (a device context on
// Windows): width x height pixels of `planes` interleaved bytes (1 grey, 3 RGB) at (column, row).
// Nothing where the platform has no screen.
void HostDisplayDraw(const uint8_t* pixels, int32_t width, int32_t height, int32_t planes, int32_t column,
                     int32_t row, void* platformContext);

// A new file in target's folder, named target's name, "~" and sixteen random hexadecimal digits
// that nobody can guess, created exclusively: whatever is at a name already (a file, a folder, a
// link, a dangling link) is passed over, never opened or followed. It has the permissions of any
// new file of the user's, and is registered to be removed on an interrupt (HostRemoveOnInterrupt)
// before an interrupt can find it. Null, with the system's reason in *error, when none can be
// made; else the stream open for writing, and its name in *created.
std::FILE* HostFileCreateBeside(const std::string& target, std::string* created, std::string* error);
// Hands the stream's data to the disk, closes it and renames created over target: a link at
// target's name is replaced, not followed, and a crash leaves the old file or the whole new one.
// The stream is closed whatever the result; on failure created is left for the caller to remove.
bool HostFileCommit(std::FILE* stream, const std::string& created, const std::string& target,
                    std::string* error);

// Writes count bytes at offset of the stream's file (one thread at a time); false, with the system's
// reason in *error, when they cannot all be written.
bool HostFileWriteAt(std::FILE* stream, uint64_t offset, const void* bytes, size_t count, std::string* error);
// Asks the system to start handing [offset, offset + count) of the stream's file, written through
// HostFileWriteAt, to the disk, without waiting for it; where it cannot be asked, nothing.
void HostFileStartWriteBack(std::FILE* stream, uint64_t offset, uint64_t count);

// While a path is registered, an interrupt (SIGINT, SIGTERM, SIGHUP or SIGQUIT, an abort or a
// crash; Ctrl+C, Ctrl+Break or the console closing on Windows) removes that file before the
// program ends, so that a half-written file is never left behind. A few paths may be registered
// at once; false when all places are taken or the path is too long (the file is then not removed).
bool HostRemoveOnInterrupt(const std::string& path);
// Forgets a registered path.
void HostKeepOnInterrupt(const std::string& path);
