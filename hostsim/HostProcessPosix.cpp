// The stand-in host's operating-system layer on POSIX systems: loading the module, and what the
// process may have and holds (its memory, its processors, its threads' stacks, its own folder).
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/sysinfo.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <thread>

#include "hostsim/HostPlatform.h"
#include "hostsim/HostPlatformPosix.h"

void* HostLibraryLoad(const std::string& path, std::string* error)
{
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        *error = reason ? reason : "cannot load the library";
    }
    return library;
}

bool HostLibraryLoadsInChild(const std::string& path, double seconds, std::string* error)
{
    const pid_t child = fork();
    if (child < 0) {
        *error = std::strerror(errno);
        return false;
    }
    if (child == 0) {
        // The child removes none of the files the program is writing, whatever ends it, says
        // nothing, and goes nowhere but its end.
        HostDisarmInterruptSlots();
        const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (quiet >= 0)
            dup2(quiet, STDERR_FILENO);
        try {
            _exit(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) ? 0 : 1);
        } catch (...) {
            _exit(1);
        }
    }
    // A library whose start-up waits on threads that never started (log4cplus's pool, loaded
    // with OpenImageIO, does so when memory is short) would keep the child, and so the program,
    // waiting for ever: past the bound the child is ended.
    int status = 0;
    bool hung = false;
    constexpr long kPauseNanoseconds = 5000000;
    for (double waited = 0.0;; waited += double(kPauseNanoseconds) * 1e-9) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR))
            break;
        if (waited >= seconds) {
            hung = true;
            kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        const timespec pause{0, kPauseNanoseconds};
        nanosleep(&pause, nullptr);
    }
    if (hung) {
        char bound[32];
        std::snprintf(bound, sizeof bound, "%g", seconds);
        *error = std::string("it had not finished loading after ") + bound + " s, as it hangs when memory is short";
        return false;
    }
    if (WIFSIGNALED(status)) {
        *error = std::string("it ends the program as it loads (") + strsignal(WTERMSIG(status)) +
                 "), as it does when memory is short";
        return false;
    }
    // A library that cannot be loaded says why when the program loads it.
    return true;
}

void* HostLibraryFind(void* library, const char* name)
{
    return dlsym(library, name);
}

void HostLibraryFree(void* library)
{
    dlclose(library);
}

bool HostMemoryLimited()
{
    const HostMemoryLimits limits = HostMemoryLimitsNow();
    return limits.addressSpace != UINT64_MAX || limits.data != UINT64_MAX;
}

HostMemoryLimits HostMemoryLimitsNow()
{
    HostMemoryLimits limits;
#if defined(__linux__)
    struct sysinfo info {};
    if (sysinfo(&info) == 0)
        limits.machine = (uint64_t(info.totalram) + uint64_t(info.totalswap)) * uint64_t(info.mem_unit);
#endif
    struct rlimit own {};
    if (getrlimit(RLIMIT_AS, &own) == 0 && own.rlim_cur != RLIM_INFINITY)
        limits.addressSpace = uint64_t(own.rlim_cur);
    if (getrlimit(RLIMIT_DATA, &own) == 0 && own.rlim_cur != RLIM_INFINITY)
        limits.data = uint64_t(own.rlim_cur);
    return limits;
}

HostMemoryInUse HostMemoryInUseNow()
{
    HostMemoryInUse inUse;
#if defined(__linux__)
    // In pages: the address space, the resident pages, the shared ones, the code, 0, the data
    // and stack.
    std::FILE* statm = std::fopen("/proc/self/statm", "re");
    if (!statm)
        return inUse;
    unsigned long long pages[6] = {};
    const long pageBytes = sysconf(_SC_PAGESIZE);
    if (std::fscanf(statm, "%llu %llu %llu %llu %llu %llu", &pages[0], &pages[1], &pages[2], &pages[3], &pages[4],
                    &pages[5]) == 6 &&
        pageBytes > 0) {
        inUse.addressSpace = uint64_t(pages[0]) * uint64_t(pageBytes);
        inUse.resident = uint64_t(pages[1]) * uint64_t(pageBytes);
        inUse.data = uint64_t(pages[5]) * uint64_t(pageBytes);
    }
    std::fclose(statm);
#endif
    return inUse;
}

int32_t HostProcessorCount()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return int32_t(CPU_COUNT(&set));
#endif
    return int32_t(std::max(1u, std::thread::hardware_concurrency()));
}

size_t HostDefaultThreadStack()
{
    size_t bytes = 0;
    pthread_attr_t attributes;
    if (pthread_getattr_default_np(&attributes) != 0)
        return 0;
    if (pthread_attr_getstacksize(&attributes, &bytes) != 0)
        bytes = 0;
    pthread_attr_destroy(&attributes);
    return bytes;
}

void HostUseOneHeap()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

void HostSetEnvironment(const char* name, const char* value)
{
    setenv(name, value, 0);
}

void HostSetDefaultThreadStack(size_t bytes)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return;
    if (pthread_attr_setstacksize(&attributes, bytes) == 0)
        pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
}

namespace {

// The folder of the program's file by the path it was started by, its links followed; empty
// where that path names no folder (a program found through PATH).
std::string gStartedFolder;

}  // namespace

void HostNoteProgramPath(const char* started)
{
    gStartedFolder.clear();
    if (!started || !std::strchr(started, '/'))
        return;
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::canonical(started, ec);
    if (!ec)
        gStartedFolder = program.parent_path().string();
}

std::string HostExecutableFolder()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? gStartedFolder : self.parent_path().string();
}

void HostDisplayDraw(const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, void*)
{
}
