// The thin platform layer of the exports: listing the files of a folder, and showing a written
// page in the system's viewer.
#pragma once

#include <cstdint>

// Calls visit with the name of every file (not folder) in the folder, in the system's order;
// false when the folder cannot be listed.
bool PlatformListFolderFiles(const char* folder, void (*visit)(void* context, const char* name), void* context);
// Asks the system's shell to open the file, shown normally and without owner; false where there
// is no shell to ask or it refused.
bool PlatformOpenInShell(const char* path);
