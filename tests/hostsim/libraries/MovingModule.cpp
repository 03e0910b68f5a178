// A module that moves the current folder as the filtering starts, as a module's file dialog does
// when the user exports into another folder, and otherwise plays the module it stands for: the
// one at the path in TARVOLA_TEST_MODULE, moving to the folder in TARVOLA_TEST_MOVE_TO.
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "protocol/FilterProtocol.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

PluginMainProc LoadPlayed()
{
    const char* path = std::getenv("TARVOLA_TEST_MODULE");
    if (!path)
        return nullptr;
#if defined(_WIN32)
    const HMODULE library = LoadLibraryA(path);
    void* entry = library ? reinterpret_cast<void*>(GetProcAddress(library, "PluginMain")) : nullptr;
    return reinterpret_cast<PluginMainProc>(entry);
#else
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    return library ? reinterpret_cast<PluginMainProc>(dlsym(library, "PluginMain")) : nullptr;
#endif
}

}  // namespace

TV_EXPORT void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result)
{
    static const PluginMainProc played = LoadPlayed();
    if (!played) {
        *result = kFilterBadParameters;
        return;
    }
    if (selector == kSelectorStart)
        if (const char* folder = std::getenv("TARVOLA_TEST_MOVE_TO")) {
            std::error_code failure;
            std::filesystem::current_path(folder, failure);
            if (failure) {
                *result = kFileNotFoundErr;
                return;
            }
        }
    played(selector, record, data, result);
}
