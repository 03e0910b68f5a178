// What the stand-in host needs of the operating system: loading a module and finding its entry,
// the folder of the running program, and replacing a file in one step.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/FilterProtocol.h"

struct HostModule {
    void* library = nullptr;
    PluginMainProc entry = nullptr;
};

// Loads a shared library; null with the system's reason in *error when it cannot.
void* HostLibraryLoad(const std::string& path, std::string* error);
// An entry point of a loaded library, or null.
void* HostLibraryFind(void* library, const char* name);

// Loads the module at path and finds PluginMain; on failure a short reason in *error.
bool HostModuleLoad(const std::string& path, HostModule* module, std::string* error);
void HostModuleUnload(HostModule* module);

// The folder that holds the running program, or an empty string when it cannot be told.
std::string HostExecutableFolder();

// Draws pixels a module handed to displayPixels into the platform context (a device context on
// Windows): width x height pixels of `planes` interleaved bytes (1 grey, 3 RGB) at (column, row).
// Nothing where the platform has no screen.
void HostDisplayDraw(const uint8_t* pixels, int32_t width, int32_t height, int32_t planes, int32_t column,
                     int32_t row, void* platformContext);

// Replaces target by source (a rename over an existing file) once source's data is on the disk.
bool HostFileReplace(const std::string& source, const std::string& target, std::string* error);

// While a path is set, an interrupt (SIGINT or SIGTERM; Ctrl+C, Ctrl+Break or the console
// closing on Windows) removes that file before the program ends, so that a half-written file is
// never left behind. An empty path clears it.
void HostRemoveOnInterrupt(const std::string& path);
