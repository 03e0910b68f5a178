// The stand-in host's operating-system layer on POSIX systems.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "hostsim/HostPlatform.h"

namespace {

// The signals that end the program and can be caught. An abort and a crash are among them: a
// library that ends the program so (OpenImageIO's thread pool crashes when memory is too short
// to start its threads) leaves no half-written file either.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS};

}  // namespace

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
        for (const int signal : kEndingSignals)
            std::signal(signal, SIG_DFL);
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

bool HostModuleLoad(const std::string& path, HostModule* module, std::string* error)
{
    void* library = HostLibraryLoad(path, error);
    if (!library)
        return false;
    void* entry = HostModuleFindEntry(library);
    if (!entry) {
        dlclose(library);
        *error = "the module has no PluginMain or ENTRYPOINT";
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

bool HostAddressSpaceLimited()
{
    struct rlimit limit {};
    return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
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

std::string HostExecutableFolder()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.parent_path().string();
}

bool HostFileCommit(std::FILE* stream, const std::string& created, const std::string& target,
                    std::string* error)
{
    // The data reaches the disk before the name does: a crash then leaves the old file or the
    // whole new one, never a short file under the target's name.
    errno = 0;
    int failure = 0;
    if (std::ferror(stream) || std::fflush(stream) != 0 || fsync(fileno(stream)) != 0)
        failure = errno != 0 ? errno : EIO;
    errno = 0;
    if (std::fclose(stream) != 0 && failure == 0)
        failure = errno != 0 ? errno : EIO;
    if (failure == 0 && std::rename(created.c_str(), target.c_str()) != 0)
        failure = errno;
    if (failure != 0) {
        *error = std::strerror(failure);
        return false;
    }
    // And the new name reaches it too.
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
    return true;
}

bool HostFileWriteAt(std::FILE* stream, uint64_t offset, const void* bytes, size_t count, std::string* error)
{
    errno = 0;
    if (offset > uint64_t(INT64_MAX) || fseeko(stream, off_t(offset), SEEK_SET) != 0 ||
        std::fwrite(bytes, 1, count, stream) != count) {
        *error = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

void HostFileStartWriteBack(std::FILE* stream, uint64_t offset, uint64_t count)
{
#if defined(__linux__)
    // What the stream still buffers is not asked for; the commit's fsync takes it.
    if (offset <= uint64_t(INT64_MAX) && count <= uint64_t(INT64_MAX))
        sync_file_range(fileno(stream), off_t(offset), off_t(count), SYNC_FILE_RANGE_WRITE);
#else
    (void)stream;
    (void)offset;
    (void)count;
#endif
}

std::FILE* HostFileCreateBeside(const std::string& target, std::string* created, std::string* error)
{
    // A name taken (by chance, or by a link planted there) is passed over for another.
    constexpr int kTries = 8;
    int fd = -1;
    for (int attempt = 0; attempt < kTries && fd < 0; ++attempt) {
        uint64_t random = 0;
        if (getrandom(&random, sizeof random, 0) != ssize_t(sizeof random)) {
            *error = std::strerror(errno);
            return nullptr;
        }
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "~%016llx", static_cast<unsigned long long>(random));
        *created = target + suffix;
        // The file is registered before an interrupt can find it made: no ending signal comes
        // between the two.
        sigset_t ending, before;
        sigemptyset(&ending);
        for (const int signal : kEndingSignals)
            sigaddset(&ending, signal);
        pthread_sigmask(SIG_BLOCK, &ending, &before);
        fd = open(created->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        const int saved = errno;
        if (fd >= 0)
            HostRemoveOnInterrupt(*created);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        errno = saved;
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        *error = std::strerror(errno);
        return nullptr;
    }
    std::FILE* stream = fdopen(fd, "wb");
    if (!stream) {
        *error = std::strerror(errno);
        close(fd);
        unlink(created->c_str());
        HostKeepOnInterrupt(*created);
    }
    return stream;
}

namespace {

// Read by the handler, which may only call async-signal-safe functions: a slot's path is written
// before the slot is armed.
struct InterruptSlot {
    char path[4096];
    volatile sig_atomic_t armed;
};
InterruptSlot gInterruptSlots[4];


void OnInterrupt(int signal)
{
    for (InterruptSlot& slot : gInterruptSlots)
        if (slot.armed)
            unlink(slot.path);
    // Ends the program as the signal would have, so that the caller sees how it ended.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    raise(signal);
}

}  // namespace

bool HostRemoveOnInterrupt(const std::string& path)
{
    static bool installed = false;
    if (!installed) {
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        for (const int signal : kEndingSignals)
            sigaddset(&action.sa_mask, signal);
        for (const int signal : kEndingSignals)
            sigaction(signal, &action, nullptr);
        installed = true;
    }
    if (path.empty() || path.size() >= sizeof gInterruptSlots[0].path)
        return false;
    for (InterruptSlot& slot : gInterruptSlots) {
        if (slot.armed)
            continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.armed = 1;
        return true;
    }
    return false;
}

void HostKeepOnInterrupt(const std::string& path)
{
    for (InterruptSlot& slot : gInterruptSlots)
        if (slot.armed && path == slot.path)
            slot.armed = 0;
}

void HostDisplayDraw(const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, void*)
{
}
