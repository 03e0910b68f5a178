// What the stand-in host needs of the operating system: loading a module and finding its entry,
// the folder of the running program, and replacing a file in one step.
#pragma once

#include <string>

#include "protocol/FilterProtocol.h"

struct HostModule {
    void* library = nullptr;
    PluginMainProc entry = nullptr;
};

// Loads the module at path and finds PluginMain; on failure a short reason in *error.
bool HostModuleLoad(const std::string& path, HostModule* module, std::string* error);
void HostModuleUnload(HostModule* module);

// The folder that holds the running program, or an empty string when it cannot be told.
std::string HostExecutableFolder();

// Replaces target by source (a rename over an existing file).
bool HostFileReplace(const std::string& source, const std::string& target, std::string* error);

// While a path is set, an interrupt (SIGINT or SIGTERM; Ctrl+C, Ctrl+Break or the console
// closing on Windows) removes that file before the program ends, so that a half-written file is
// never left behind. An empty path clears it.
void HostRemoveOnInterrupt(const std::string& path);
