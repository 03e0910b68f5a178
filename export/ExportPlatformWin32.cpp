// The exports' platform layer on Windows: FindFirstFileA over "*.*", and the shell's "open".
#include "export/ExportPlatform.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

bool PlatformListFolderFiles(const char* folder, void (*visit)(void* context, const char* name), void* context)
{
    std::string pattern = folder;
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/')
        pattern += '\\';
    pattern += "*.*";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            visit(context, found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return true;
}

bool PlatformOpenInShell(const char* path)
{
    // ShellExecute reports success with a value above 32.
    return reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", path, nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}
