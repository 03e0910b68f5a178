// The stand-in host's operating-system layer on POSIX systems.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "hostsim/HostPlatform.h"

void* HostLibraryLoad(const std::string& path, std::string* error)
{
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        *error = reason ? reason : "cannot load the library";
    }
    return library;
}

void* HostLibraryFind(void* library, const char* name)
{
    return dlsym(library, name);
}

bool HostModuleLoad(const std::string& path, HostModule* module, std::string* error)
{
    void* library = HostLibraryLoad(path, error);
    if (!library)
        return false;
    void* entry = HostLibraryFind(library, "PluginMain");
    if (!entry) {
        dlclose(library);
        *error = "the module has no PluginMain";
        return false;
    }
    module->library = library;
    module->entry = reinterpret_cast<PluginMainProc>(entry);
    return true;
}

void HostModuleUnload(HostModule* module)
{
    if (module->library)
        dlclose(module->library);
    module->library = nullptr;
    module->entry = nullptr;
}

std::string HostExecutableFolder()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.parent_path().string();
}

namespace {

// Hands a file's or a folder's written data to the disk.
bool SyncPath(const std::string& path, int flags)
{
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    const int saved = errno;
    close(fd);
    errno = saved;
    return synced;
}

}  // namespace

bool HostFileReplace(const std::string& source, const std::string& target, std::string* error)
{
    // The data reaches the disk before the name does: a crash then leaves the old file or the
    // whole new one, never a short file under the target's name.
    if (!SyncPath(source, O_RDONLY) || std::rename(source.c_str(), target.c_str()) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    std::filesystem::path folder = std::filesystem::path(target).parent_path();
    SyncPath(folder.empty() ? "." : folder.string(), O_RDONLY | O_DIRECTORY);
    return true;
}

namespace {

// Read by the handler, which may only call async-signal-safe functions.
char gInterruptPath[4096];
volatile sig_atomic_t gInterruptArmed = 0;

void OnInterrupt(int signal)
{
    if (gInterruptArmed)
        unlink(gInterruptPath);
    // Ends the program as the signal would have, so that the caller sees how it ended.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    raise(signal);
}

}  // namespace

void HostRemoveOnInterrupt(const std::string& path)
{
    static bool installed = false;
    if (!installed) {
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
        installed = true;
    }
    gInterruptArmed = 0;
    if (path.empty() || path.size() >= sizeof gInterruptPath)
        return;
    std::memcpy(gInterruptPath, path.c_str(), path.size() + 1);
    gInterruptArmed = 1;
}

void HostDisplayDraw(const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, void*)
{
}
