// The exports' platform layer without a windowing system: folders listed through the C
// library; no viewer is started.
#include "export/ExportPlatform.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>

bool PlatformListFolderFiles(const char* folder, void (*visit)(void* context, const char* name), void* context)
{
    DIR* dir = opendir(folder);
    if (!dir)
        return false;
    const std::string base = folder;
    while (const dirent* entry = readdir(dir)) {
        struct stat info;
        if (stat((base + "/" + entry->d_name).c_str(), &info) == 0 && S_ISREG(info.st_mode))
            visit(context, entry->d_name);
    }
    closedir(dir);
    return true;
}

bool PlatformOpenInShell(const char*)
{
    return false;
}
