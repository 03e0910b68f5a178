// The stand-in host's operating-system layer on POSIX systems.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/magic.h>
#include <sys/sysinfo.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "host/EndingSignalsPosix.h"
#include "hostsim/HostPlatform.h"

namespace {

// The signals whose default action ends the program and that can be caught (SIGXFSZ aside, which
// is ignored): those sent from outside, and the faults of the program's own code. An abort and a
// crash are among them: a library that ends the program so (OpenImageIO's thread pool crashes
// when memory is too short to start its threads) leaves no half-written file either.
sigset_t EndingSignals()
{
    sigset_t ending = EndingSignalsFromOutside();
    for (const int fault : {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS})
        sigaddset(&ending, fault);
    return ending;
}

void DisarmInterruptSlots();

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
        DisarmInterruptSlots();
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

std::string HostExecutableFolder()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.parent_path().string();
}

namespace {

// Read by the handler, which may only call async-signal-safe functions: a slot's folder and name
// are written before the slot is armed, and the slot is disarmed before its folder is closed.
struct InterruptSlot {
    int folder;
    char name[NAME_MAX + 1];
    volatile sig_atomic_t armed;
};
InterruptSlot gInterruptSlots[4];
// The signals sent from outside: set before the handler is installed.
sigset_t gFromOutside;

void OnInterrupt(int signal)
{
#if defined(__linux__)
    // One sent to the program reaches any of its threads that does not hold it: another thread
    // hands it to the main one, which holds these while it puts files in their places (and the
    // module while it writes a store there) and takes it after.
    if (sigismember(&gFromOutside, signal) == 1 && syscall(SYS_gettid) != getpid()) {
        const int saved = errno;
        const bool handed = syscall(SYS_tgkill, getpid(), getpid(), signal) == 0;
        errno = saved;
        if (handed)
            return;
    }
#endif
    for (InterruptSlot& slot : gInterruptSlots)
        if (slot.armed)
            unlinkat(slot.folder, slot.name, 0);
    // Ends the program as the signal would have, so that the caller sees how it ended.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    raise(signal);
}

void DisarmInterruptSlots()
{
    for (InterruptSlot& slot : gInterruptSlots)
        slot.armed = 0;
}

// Whether a signal is handled as the system does by default: a signal the program was started
// with ignored (SIGHUP under nohup, SIGINT in a script's background job) stays ignored, and a
// handler of a library's own stays.
bool AtDefault(int signal)
{
    struct sigaction now {};
    return sigaction(signal, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_DFL;
}

// Has an interrupt remove the file of that name in the folder. A few files can be so at once;
// one more is not removed.
void RemoveOnInterrupt(int folder, const std::string& name)
{
    HostInstallInterruptHandler();
    if (name.empty() || name.size() >= sizeof gInterruptSlots[0].name)
        return;
    for (InterruptSlot& slot : gInterruptSlots) {
        if (slot.armed)
            continue;
        slot.folder = folder;
        std::memcpy(slot.name, name.c_str(), name.size() + 1);
        slot.armed = 1;
        return;
    }
}

void KeepOnInterrupt(int folder, const std::string& name)
{
    for (InterruptSlot& slot : gInterruptSlots)
        if (slot.armed && slot.folder == folder && name == slot.name)
            slot.armed = 0;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A duplicate of a held descriptor, or -1.
int Duplicate(intptr_t fd)
{
    return fd >= 0 ? fcntl(int(fd), F_DUPFD_CLOEXEC, 0) : -1;
}

// Opens the named file in the folder its name led to when it was taken; -1 with the reason when
// it cannot.
int OpenNamed(const HostFileName& file, int flags, std::string* error)
{
    const int fd = file.folder >= 0 && !file.name.empty() ? openat(int(file.folder), file.name.c_str(), flags) : -1;
    if (fd < 0)
        *error = file.folder < 0      ? std::strerror(file.folderError)
                 : file.name.empty() ? "it names no file"
                                     : std::strerror(errno);
    return fd;
}

}  // namespace

void HostInstallInterruptHandler()
{
    static bool installed = false;
    if (installed)
        return;
    gFromOutside = EndingSignalsFromOutside();
    const sigset_t ending = EndingSignals();
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    action.sa_mask = ending;
    for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(&ending, signal) == 1 && AtDefault(signal))
            sigaction(signal, &action, nullptr);
    if (AtDefault(SIGXFSZ)) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, nullptr);
    }
    installed = true;
}

HostFileName::HostFileName(const std::string& given) : path(given)
{
    if (given.empty())
        return;
    const std::filesystem::path split(given);
    name = split.filename().string();
    if (name == "." || name == "..")
        name.clear();
    folderPath = split.parent_path().string();
    if (folderPath.empty())
        folderPath = ".";
    // Held without being read: a folder the user may only pass through is held too.
    if (split.is_relative())
        taken = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    folder = openat(taken >= 0 ? int(taken) : AT_FDCWD, folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    folderError = folder < 0 ? errno : 0;
}

HostFileName::HostFileName(const HostFileName& other)
    : path(other.path), full(other.full), folderError(other.folderError), folderPath(other.folderPath),
      name(other.name)
{
    folder = Duplicate(other.folder);
    if (other.folder >= 0 && folder < 0)
        folderError = errno;
    taken = Duplicate(other.taken);
    inPlace = Duplicate(other.inPlace);
}

HostFileName::HostFileName(HostFileName&& other) noexcept
    : path(std::move(other.path)), full(std::move(other.full)), folder(std::exchange(other.folder, -1)),
      folderError(other.folderError), folderPath(std::move(other.folderPath)), name(std::move(other.name)),
      taken(std::exchange(other.taken, -1)), inPlace(std::exchange(other.inPlace, -1))
{
}

HostFileName::~HostFileName()
{
    if (folder >= 0)
        close(int(folder));
    if (taken >= 0)
        close(int(taken));
    if (inPlace >= 0)
        close(int(inPlace));
}

namespace {

// Whether a folder is one of the process file system's (/proc), whose links the kernel alone
// follows: /proc/self/fd/N leads to what descriptor N is open on, a pipe or a deleted file too.
bool OnProcFileSystem(int folder)
{
#if defined(__linux__)
    struct statfs facts {};
    return fstatfs(folder, &facts) == 0 && facts.f_type == PROC_SUPER_MAGIC;
#else
    (void)folder;
    return false;
#endif
}

// Follows the links at a name one at a time, never opening what is there, to the name where they
// end: *folder (a descriptor of its own, which it closes as it moves) and *name are moved there,
// *facts tell what that is and *followed whether a link led there. Stops at a link of the process
// file system, which names a descriptor: *descriptor is then set. False where nothing is at the
// end (a dangling link, a loop or a folder that cannot be reached).
bool FollowLinks(int* folder, std::string* name, struct stat* facts, bool* followed, bool* descriptor)
{
    constexpr int kMostLinks = 40;
    for (int link = 0; link < kMostLinks; ++link) {
        if (fstatat(*folder, name->c_str(), facts, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        if (!S_ISLNK(facts->st_mode))
            return true;
        *followed = true;
        if (OnProcFileSystem(*folder)) {
            *descriptor = true;
            return true;
        }
        char text[PATH_MAX];
        const ssize_t length = readlinkat(*folder, name->c_str(), text, sizeof text - 1);
        if (length <= 0)
            return false;
        const std::filesystem::path to(std::string(text, size_t(length)));
        const std::string last = to.filename().string();
        // A link to a folder's path ("..", "box/") ends at that folder.
        if (last.empty() || last == "." || last == "..")
            return fstatat(*folder, name->c_str(), facts, 0) == 0;
        const std::string parent = to.parent_path().string();
        const int next = openat(*folder, parent.empty() ? "." : parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0)
            return false;
        close(*folder);
        *folder = next;
        *name = last;
    }
    return false;
}

// Whether the folder is the one that lists this process's own descriptors.
bool IsOwnDescriptorFolder(int folder)
{
    struct stat held {}, own {};
    return fstat(folder, &held) == 0 && stat("/proc/self/fd", &own) == 0 && SameFile(held, own);
}

// Opens for writing what a descriptor's link names: the program's own descriptor that is open for
// writing is taken as it is, so that the bytes go where it stands (at its place in a file, or at
// the end of one it appends to, as a shell set it up); any other is opened through the link.
int OpenNamedDescriptor(int folder, const std::string& name)
{
    if (IsOwnDescriptorFolder(folder) && !name.empty() && name.size() < 10 &&
        name.find_first_not_of("0123456789") == std::string::npos) {
        const int number = std::atoi(name.c_str());
        const int flags = fcntl(number, F_GETFL);
        if (flags >= 0 && (flags & O_PATH) == 0 && (flags & O_ACCMODE) != O_RDONLY)
            return fcntl(number, F_DUPFD_CLOEXEC, 0);
    }
    return openat(folder, name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

// Whether a file of this kind is written where it is, not replaced.
bool WrittenInPlace(mode_t mode)
{
    return S_ISCHR(mode) || S_ISFIFO(mode);
}

// Whether a file of this kind, at a target's name and not written in place, may be replaced;
// false with why in *error where it is refused.
bool MayReplace(mode_t mode, std::string* error)
{
    const char* refused = S_ISBLK(mode)    ? "it is a block device"
                          : S_ISSOCK(mode) ? "it is a socket"
                          : S_ISDIR(mode)  ? std::strerror(EISDIR)
                                           : nullptr;
    if (refused)
        *error = refused;
    return !refused;
}

}  // namespace

bool HostFileOpenTarget(HostFileName* target, std::string* error)
{
    // A name that names no file, or a folder that cannot be reached, is told when the file is made.
    if (target->folder < 0 || target->name.empty() || target->inPlace >= 0)
        return true;
    int folder = Duplicate(target->folder);
    if (folder < 0) {
        *error = std::strerror(errno);
        return false;
    }
    std::string name = target->name;
    struct stat facts {};
    bool followed = false;
    bool descriptor = false;
    // Nothing at the end of the name: a file is made beside it.
    if (!FollowLinks(&folder, &name, &facts, &followed, &descriptor)) {
        close(folder);
        return true;
    }
    // Anything else than a device or a pipe: a regular file is replaced, and so is a link at the
    // name, not followed, whatever it leads to.
    if (!descriptor && !WrittenInPlace(facts.st_mode)) {
        close(folder);
        return followed || MayReplace(facts.st_mode, error);
    }
    // A pipe's open waits for its reader.
    const int fd = descriptor ? OpenNamedDescriptor(folder, name)
                              : openat(folder, name.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    const int reason = errno;
    close(folder);
    if (fd < 0) {
        *error = std::strerror(reason);
        return false;
    }
    // What was opened is what is written: a name changed between the look and the open leads to a
    // regular file, replaced as any other, or to a node refused as above.
    if (!descriptor && (fstat(fd, &facts) != 0 || !WrittenInPlace(facts.st_mode))) {
        close(fd);
        return MayReplace(facts.st_mode, error);
    }
    target->inPlace = fd;
    return true;
}

void HostInputFile::Close()
{
    if (handle_ >= 0)
        close(int(handle_));
    handle_ = -1;
}

bool HostInputFile::Open(const HostFileName& file, std::string* error)
{
    // Without waiting: opening a pipe would wait for its writer, for ever if none comes.
    const int fd = OpenNamed(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, error);
    if (fd < 0)
        return false;
    struct stat facts {};
    if (fstat(fd, &facts) != 0) {
        *error = std::strerror(errno);
        close(fd);
        return false;
    }
    // Reads wait as on any open file: a pipe's for its bytes.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    Adopt(fd, S_ISREG(facts.st_mode), S_ISFIFO(facts.st_mode), uint64_t(facts.st_size));
    return true;
}

int64_t HostInputFile::ReadAt(uint64_t offset, void* bytes, size_t count) const
{
    size_t done = 0;
    while (done < count) {
        if (offset + done > uint64_t(INT64_MAX))
            return -1;
        const ssize_t got = pread(int(handle_), static_cast<uint8_t*>(bytes) + done, count - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += size_t(got);
    }
    return int64_t(done);
}

int64_t HostInputFile::ReadStream(void* bytes, size_t count)
{
    for (;;) {
        // A pipe opened before its writer came would read as ended: its first bytes, or its
        // end after a writer has come, are waited for.
        if (pipe_) {
            pollfd ready{int(handle_), POLLIN, 0};
            if (poll(&ready, 1, -1) < 0 && errno != EINTR)
                return -1;
        }
        const ssize_t got = read(int(handle_), bytes, count);
        if (got >= 0)
            return got;
        if (errno != EINTR && errno != EAGAIN)
            return -1;
    }
}

namespace {

// The most of a target's name that the name of the file made beside it keeps, so that a target may
// have any name its file system takes: the file's name is what it keeps, "~" and 16 digits.
constexpr size_t kBesideNameKept = 64;

std::string BesideNameStem(const std::string& name)
{
    if (name.size() <= kBesideNameKept)
        return name;
    // Cut where a character ends, not within the bytes of one.
    size_t end = kBesideNameKept;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

// An unnamed file in the temporary folder, to write and read back, that goes with its stream
// whatever ends the program; one in memory where that folder's file system makes none. Null with
// errno where neither can be made.
std::FILE* OpenUnnamedTemporary()
{
#if defined(__linux__)
    // The temporary folder as the module finds it for its stores.
    std::error_code unknown;
    const std::string folder = std::filesystem::temp_directory_path(unknown).string();
    int fd = open(unknown || folder.empty() ? "/tmp" : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int reason = errno;
        fd = memfd_create("tarvola-host", MFD_CLOEXEC);
        if (fd < 0)
            errno = reason;
    }
    std::FILE* stream = fd >= 0 ? fdopen(fd, "w+b") : nullptr;
    if (fd >= 0 && !stream)
        close(fd);
    return stream;
#else
    return std::tmpfile();
#endif
}

}  // namespace

bool HostFileCreateBeside(const HostFileName& target, HostCreatedFile* file, std::string* error)
{
    HostCreatedFile made;
    made.target = target;
    if (target.inPlace >= 0) {
        made.path = target.path;
        made.stream = OpenUnnamedTemporary();
        if (!made.stream) {
            *error = std::strerror(errno);
            return false;
        }
        *file = std::move(made);
        return true;
    }
    if (target.name.empty()) {
        *error = "it names no file";
        return false;
    }
    if (target.folder < 0) {
        *error = std::strerror(target.folderError);
        return false;
    }
    // The file is made, written, renamed and removed through a hold on its folder, the one its
    // name led to when taken: the folder may be renamed meanwhile, and an interrupt must still
    // find the file. The hold is one that reads it, so that the rename can be synced.
    const int folder = openat(int(target.folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        *error = std::strerror(errno);
        return false;
    }
    made.folder = folder;
    const sigset_t ending = EndingSignals();
    // A name taken (by chance, or by a link planted there) is passed over for another.
    constexpr int kTries = 8;
    int fd = -1;
    for (int attempt = 0; attempt < kTries && fd < 0; ++attempt) {
        uint64_t random = 0;
        if (getrandom(&random, sizeof random, 0) != ssize_t(sizeof random)) {
            *error = std::strerror(errno);
            close(folder);
            return false;
        }
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "~%016llx", static_cast<unsigned long long>(random));
        made.name = BesideNameStem(target.name) + suffix;
        made.path = target.path.substr(0, target.path.size() - target.name.size()) + made.name;
        // The file is registered before a signal can find it made: no ending signal comes
        // between the two.
        sigset_t before;
        pthread_sigmask(SIG_BLOCK, &ending, &before);
        fd = openat(folder, made.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        const int saved = errno;
        if (fd >= 0)
            RemoveOnInterrupt(folder, made.name);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        errno = saved;
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        *error = std::strerror(errno);
        close(folder);
        return false;
    }
    made.stream = fdopen(fd, "wb");
    if (!made.stream) {
        *error = std::strerror(errno);
        close(fd);
        HostFileDiscard(&made);
        return false;
    }
    *file = std::move(made);
    return true;
}

bool HostFileSettle(HostCreatedFile* file, std::string* error)
{
    errno = 0;
    // The bytes for a target written in place wait in an unnamed file, which no crash leaves
    // anywhere: they need not reach the disk.
    const bool waiting = file->target.inPlace >= 0;
    if (!file->stream || std::ferror(file->stream) || std::fflush(file->stream) != 0 ||
        (!waiting && fsync(fileno(file->stream)) != 0)) {
        *error = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

namespace {

// How a file came to its target's name, for taking it back while the files committed with it
// cannot follow: exchanged with the old file, moved where nothing was, or renamed over the old
// file (by a file system that cannot exchange two names).
enum class Placing { kNone, kExchanged, kMoved, kOver };

struct Committing {
    HostCreatedFile* file;
    struct stat written;
    Placing placing;
};

// Whether the name in the file's folder leads to the file written, not followed if a link.
bool HoldsWritten(const HostCreatedFile& file, const std::string& name, const struct stat& written)
{
    struct stat named {};
    return fstatat(int(file.folder), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(named, written);
}

// Hands the file's data to the disk, notes which file it is and closes its stream.
bool CommitReady(Committing* c, std::string* error)
{
    HostCreatedFile& file = *c->file;
    if (!HostFileSettle(&file, error))
        return false;
    int failure = fstat(fileno(file.stream), &c->written) != 0 ? errno : 0;
    errno = 0;
    if (std::fclose(file.stream) != 0 && failure == 0)
        failure = errno != 0 ? errno : EIO;
    file.stream = nullptr;
    if (failure != 0) {
        *error = std::strerror(failure);
        return false;
    }
    return true;
}

// Whether the file may take its target's place: its folder is still at the target's path and the
// file at its name is the one written.
bool CommitMayPlace(const Committing& c, std::string* error)
{
    const HostCreatedFile& file = *c.file;
    // The target is the name the user gave, seen from where it was given: a folder moved away
    // from it (or replaced) is not where the file was asked for.
    const HostFileName& target = file.target;
    struct stat held {}, there {};
    if (fstat(int(file.folder), &held) != 0 ||
        fstatat(target.taken >= 0 ? int(target.taken) : AT_FDCWD, target.folderPath.c_str(), &there, 0) != 0 ||
        !SameFile(held, there)) {
        *error = "its folder was moved or replaced while it was written";
        return false;
    }
    // Only the file written takes the target's place, never one put at its name meanwhile (a
    // link to a file elsewhere).
    if (!HoldsWritten(file, file.name, c.written)) {
        *error = "another file was put in the place of " + file.path + " while it was written";
        return false;
    }
    return true;
}

// Puts the file at its target's name: exchanged with what is there, which then waits under the
// file's own name to be removed, or put back if a file committed with it fails; moved there when
// nothing is. A file system that cannot exchange has it renamed over the target, which cannot be
// taken back. A link at the target's name is replaced, not followed, and a folder is not replaced.
bool CommitPlace(Committing* c, std::string* error)
{
    const HostCreatedFile& file = *c->file;
    const int folder = int(file.folder);
    const char* name = file.name.c_str();
    const char* target = file.target.name.c_str();
#if defined(__linux__)
    int failure = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (renameat2(folder, name, folder, target, RENAME_EXCHANGE) == 0) {
            c->placing = Placing::kExchanged;
            struct stat old {};
            if (fstatat(folder, name, &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(old.st_mode)) {
                renameat2(folder, name, folder, target, RENAME_EXCHANGE);
                c->placing = Placing::kNone;
                *error = std::strerror(EISDIR);
                return false;
            }
            return true;
        }
        failure = errno;
        if (failure != ENOENT)
            break;
        // Nothing at the target's name (or the file written is gone, which the move tells).
        if (renameat2(folder, name, folder, target, RENAME_NOREPLACE) == 0) {
            c->placing = Placing::kMoved;
            return true;
        }
        failure = errno;
        // A file was put at the target's name meanwhile: it is exchanged.
        if (failure != EEXIST)
            break;
    }
    if (failure != EINVAL && failure != ENOSYS && failure != EOPNOTSUPP) {
        *error = std::strerror(failure);
        return false;
    }
#endif
    // Whether anything is there tells whether the rename can be taken back.
    struct stat there {};
    const bool nothingThere = fstatat(folder, target, &there, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
    if (renameat(folder, name, folder, target) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    c->placing = nothingThere ? Placing::kMoved : Placing::kOver;
    return true;
}

// Takes a placed file back under its own name and the old file back to the target's, or removes
// it where there was none; false when the old file cannot be put back (renamed over).
bool CommitTakeBack(Committing* c)
{
    const HostCreatedFile& file = *c->file;
    const int folder = int(file.folder);
    const Placing placing = std::exchange(c->placing, Placing::kNone);
#if defined(__linux__)
    if (placing == Placing::kExchanged)
        renameat2(folder, file.name.c_str(), folder, file.target.name.c_str(), RENAME_EXCHANGE);
#endif
    if (placing == Placing::kMoved && HoldsWritten(file, file.target.name, c->written))
        unlinkat(folder, file.target.name.c_str(), 0);
    return placing != Placing::kOver;
}

bool InPlace(const HostCreatedFile& file)
{
    return file.target.inPlace >= 0;
}

// Writes the bytes that wait in the file's unnamed temporary to its target, where it is: to a
// device, to a pipe as its reader takes them, to a file at the place a descriptor stands in it.
// A regular file so written from its start is cut to the bytes written, as one replaced would be.
bool CommitInPlace(HostCreatedFile* file, std::string* error)
{
    const int from = fileno(file->stream);
    const int to = int(file->target.inPlace);
    struct stat facts {};
    const bool regular = fstat(to, &facts) == 0 && S_ISREG(facts.st_mode);
    const int flags = fcntl(to, F_GETFL);
    const bool fromStart = regular && flags >= 0 && (flags & O_APPEND) == 0 && lseek(to, 0, SEEK_CUR) == 0;
    std::vector<char> buffer(size_t(1) << 20);
    off_t done = 0;
    for (;;) {
        const ssize_t got = pread(from, buffer.data(), buffer.size(), done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *error = std::strerror(errno);
            return false;
        }
        if (got == 0)
            break;
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t wrote = write(to, buffer.data() + sent, size_t(got - sent));
            // A descriptor the program was given may not wait (a pipe of a caller's that does
            // not): its room is waited for.
            if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd room{to, POLLOUT, 0};
                poll(&room, 1, -1);
                continue;
            }
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0) {
                *error = std::strerror(wrote < 0 ? errno : EIO);
                return false;
            }
            sent += wrote;
        }
        done += off_t(got);
    }
    if (fromStart && ftruncate(to, done) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool HostFilesCommit(HostCreatedFile* const files[], size_t count, HostCommitFailure* failure, std::string* error)
{
    std::vector<Committing> commits(count);
    // The data reaches the disk before the names do: a crash then leaves the old files or the
    // whole new ones, never a short file under a target's name.
    for (size_t i = 0; i < count; ++i) {
        commits[i] = Committing{files[i], {}, Placing::kNone};
        if (!(InPlace(*files[i]) ? HostFileSettle(files[i], error) : CommitReady(&commits[i], error))) {
            failure->failed = i;
            return false;
        }
    }
    // Every file is checked before any takes its place, and a signal sent meanwhile ends the
    // program before all of them or after: held here, on the main thread, to which the other
    // threads hand what they hear.
    const sigset_t before = EndingSignalsHold();
    bool placed = true;
    for (size_t i = 0; i < count && placed; ++i) {
        placed = InPlace(*files[i]) || CommitMayPlace(commits[i], error);
        if (!placed)
            failure->failed = i;
    }
    for (size_t i = 0; i < count && placed; ++i) {
        if (InPlace(*files[i]))
            continue;
        placed = CommitPlace(&commits[i], error);
        // One more look at the name, as a file put there between the look above and the rename
        // would have taken the target's place.
        if (placed && !HoldsWritten(*files[i], files[i]->target.name, commits[i].written)) {
            *error = "another file was put in the place of the one written as it was renamed";
            placed = false;
        }
        if (placed)
            continue;
        failure->failed = i;
        for (size_t back = i + 1; back-- > 0;)
            if (!CommitTakeBack(&commits[back]) && back < i)
                failure->replaced.push_back(back);
    }
    if (placed) {
        for (Committing& c : commits) {
            HostCreatedFile& file = *c.file;
            if (InPlace(file))
                continue;
            const int folder = int(file.folder);
            // The old file, exchanged under the written one's name, goes, and the new name
            // reaches the disk.
            if (c.placing == Placing::kExchanged)
                unlinkat(folder, file.name.c_str(), 0);
            KeepOnInterrupt(folder, file.name);
            file.name.clear();
            fsync(folder);
            HostFileDiscard(&file);
        }
    }
    EndingSignalsRelease(before);
    if (!placed)
        return false;
    // The targets written where they are get their bytes only once the files are in their places,
    // so that a commit that fails writes nothing to a device or a pipe, and with nothing held: a
    // pipe may wait for its reader, and a signal meanwhile ends the program at once.
    for (size_t i = 0; i < count; ++i) {
        if (!InPlace(*files[i]))
            continue;
        if (!CommitInPlace(files[i], error)) {
            failure->failed = i;
            return false;
        }
        HostFileDiscard(files[i]);
    }
    return true;
}

void HostFileDiscard(HostCreatedFile* file)
{
    if (file->stream)
        std::fclose(file->stream);
    if (file->folder >= 0) {
        const int folder = int(file->folder);
        if (!file->name.empty()) {
            unlinkat(folder, file->name.c_str(), 0);
            KeepOnInterrupt(folder, file->name);
        }
        close(folder);
    }
    *file = HostCreatedFile{};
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

void HostDisplayDraw(const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, void*)
{
}
