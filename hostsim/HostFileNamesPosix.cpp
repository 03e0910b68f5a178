// The stand-in host's file names on POSIX systems: a name taken once, held as its folder and its
// name there, and where a target's name leads before anything is written to it.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/magic.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "hostsim/HostPlatform.h"
#include "hostsim/HostPlatformPosix.h"

namespace {

// A duplicate of a held descriptor, or -1.
int Duplicate(intptr_t fd)
{
    return fd >= 0 ? fcntl(int(fd), F_DUPFD_CLOEXEC, 0) : -1;
}

}  // namespace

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

// The descriptors the program was started with, in order, noted before it opened any of its own.
std::vector<int> gStartingDescriptors;

bool OpenAtStart(int number)
{
    return std::binary_search(gStartingDescriptors.begin(), gStartingDescriptors.end(), number);
}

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

// Whether the folder is the one that lists this process's own descriptors.
bool IsOwnDescriptorFolder(int folder)
{
    struct stat held {}, own {};
    return OnProcFileSystem(folder) && fstat(folder, &held) == 0 && stat("/proc/self/fd", &own) == 0 &&
           HostSameFile(held, own);
}

// The number a descriptor's name in its folder ("3") gives, or -1.
int DescriptorNumber(const std::string& digits)
{
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::atoi(digits.c_str());
}

// The descriptor a path names by its text alone (/dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N), or -1: what a link that leads there names where /proc cannot be followed.
int DescriptorOfPath(const std::string& path)
{
    if (path == "/dev/stdout")
        return 1;
    if (path == "/dev/stderr")
        return 2;
    for (const char* folder : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
        const size_t length = std::strlen(folder);
        if (path.compare(0, length, folder) == 0)
            return DescriptorNumber(path.substr(length));
    }
    return -1;
}

// Whether a path leads into the folder where the process file system is mounted, when it is.
bool LeadsIntoProc(const std::string& path)
{
    return path == "/proc" || path.compare(0, 6, "/proc/") == 0;
}

// Where a target's name ends, its links followed.
enum class NameEnd {
    kFile,        // a file is there, which the facts tell of
    kNothing,     // nothing is there, or a link leads nowhere: a file is made beside the name
    kProcLink,    // a link of the process file system, which the kernel alone follows
    kDescriptor,  // one of the program's own descriptors, by its number
    kRefused,     // the name cannot be written, for the reason told
};

// A walk along a name's links: the folder (a descriptor of the walk's own, closed as it moves)
// and the name there, and what was found.
struct NameWalk {
    int folder = -1;
    std::string name;
    struct stat facts {};
    bool followed = false;  // whether a link led there
    int descriptor = -1;    // kDescriptor
    std::string reason;     // kRefused
};

// Follows the links at a name one at a time, never opening what is there, to where they end.
NameEnd FollowLinks(NameWalk* walk)
{
    constexpr int kMostLinks = 40;
    for (int link = 0; link < kMostLinks; ++link) {
        // Whatever is at a name there, or not, is one of the program's descriptors.
        if (IsOwnDescriptorFolder(walk->folder)) {
            walk->descriptor = DescriptorNumber(walk->name);
            walk->reason = "it names no descriptor";
            return walk->descriptor >= 0 ? NameEnd::kDescriptor : NameEnd::kRefused;
        }
        if (fstatat(walk->folder, walk->name.c_str(), &walk->facts, AT_SYMLINK_NOFOLLOW) != 0) {
            // A link that leads nowhere is replaced; the name itself must be one a file can have.
            if (errno == ENOENT || walk->followed)
                return NameEnd::kNothing;
            walk->reason = std::strerror(errno);
            return NameEnd::kRefused;
        }
        if (!S_ISLNK(walk->facts.st_mode))
            return NameEnd::kFile;
        walk->followed = true;
        if (OnProcFileSystem(walk->folder))
            return NameEnd::kProcLink;
        char text[PATH_MAX];
        const ssize_t length = readlinkat(walk->folder, walk->name.c_str(), text, sizeof text - 1);
        if (length <= 0)
            return NameEnd::kNothing;
        const std::string to(text, size_t(length));
        const std::filesystem::path split(to);
        const std::string last = split.filename().string();
        // A link to a folder's path ("..", "box/") ends at that folder.
        if (last.empty() || last == "." || last == "..")
            return fstatat(walk->folder, walk->name.c_str(), &walk->facts, 0) == 0 ? NameEnd::kFile
                                                                                   : NameEnd::kNothing;
        const std::string parent = split.parent_path().string();
        const int next = openat(walk->folder, parent.empty() ? "." : parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0) {
            // A link into /proc where none is mounted (a container's /dev/stdout) names a
            // descriptor by its text, or nothing that can be written; it is never taken for a
            // link that leads nowhere and replaced.
            walk->descriptor = DescriptorOfPath(to);
            if (walk->descriptor >= 0)
                return NameEnd::kDescriptor;
            walk->reason = "it leads into /proc, which cannot be followed here";
            return LeadsIntoProc(to) ? NameEnd::kRefused : NameEnd::kNothing;
        }
        close(walk->folder);
        walk->folder = next;
        walk->name = last;
    }
    return NameEnd::kNothing;
}

// Opens for writing the program's descriptor `number`, named as a file: only one it was started
// with, never one of its own (a folder it holds) or a library's. One open for writing is taken as
// it is, so that the bytes go where it stands (at its place in a file, or at the end of one it
// appends to, as a shell set it up); one open for reading only is opened again through its link
// in /proc (`link` in `folder`), where there is one. -1 with the reason when it cannot.
int OpenStartingDescriptor(int number, int folder, const std::string& link, std::string* error)
{
    const int flags = OpenAtStart(number) ? fcntl(number, F_GETFL) : -1;
    if (flags < 0) {
        *error = "descriptor " + std::to_string(number) + " is not open";
        return -1;
    }
    int fd = -1;
    if ((flags & O_PATH) == 0 && (flags & O_ACCMODE) != O_RDONLY)
        fd = fcntl(number, F_DUPFD_CLOEXEC, 0);
    else if (folder >= 0)
        fd = openat(folder, link.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    else
        errno = EBADF;
    if (fd < 0)
        *error = errno == EBADF ? "descriptor " + std::to_string(number) + " is not open for writing"
                                : std::string(std::strerror(errno));
    return fd;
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

// Opens the device or the pipe a walk ended at; a pipe without a reader is waited for only when
// the caller may wait, else left with nothing opened. -1 with the reason when it cannot be opened,
// or when what was opened is no longer one (a name changed between the look and the open): a
// regular file then is replaced as any other, and *error stays empty.
int OpenNode(const NameWalk& walk, bool mayWait, std::string* error)
{
    const bool pipe = S_ISFIFO(walk.facts.st_mode);
    const int wait = pipe && !mayWait ? O_NONBLOCK : 0;
    const int fd = openat(walk.folder, walk.name.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC | wait);
    if (fd < 0) {
        if (!(wait && errno == ENXIO))
            *error = std::strerror(errno);
        return -1;
    }
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !WrittenInPlace(opened.st_mode)) {
        close(fd);
        MayReplace(opened.st_mode, error);
        return -1;
    }
    // Its writes wait for room, as any writer's do.
    if (wait)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// What a target leads to: what it is open on when written in place, else what is at its name.
bool TargetFacts(const HostFileName& target, struct stat* facts)
{
    if (target.inPlace >= 0)
        return fstat(int(target.inPlace), facts) == 0;
    return target.folder >= 0 && !target.name.empty() &&
           fstatat(int(target.folder), target.name.c_str(), facts, AT_SYMLINK_NOFOLLOW) == 0;
}

// Notes the open descriptors from the process's own list of them, where /proc is mounted: one
// read, however many descriptors the process may have. False where the list cannot be read.
bool ListStartingDescriptors()
{
    DIR* listing = opendir("/proc/self/fd");
    if (!listing)
        return false;
    const int own = dirfd(listing);
    const bool listed = OnProcFileSystem(own);
    for (const dirent* entry = listed ? readdir(listing) : nullptr; entry; entry = readdir(listing)) {
        const int number = DescriptorNumber(entry->d_name);
        if (number >= 0 && number != own)
            gStartingDescriptors.push_back(number);
    }
    closedir(listing);
    return listed;
}

// Notes the open descriptors by asking after every one the process may have, a batch at a call:
// one that is not open answers that it is not. Where /proc is missing.
void PollStartingDescriptors()
{
    struct rlimit limit {};
    constexpr rlim_t kMostLooked = rlim_t(1) << 20;
    const rlim_t most =
        getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < kMostLooked ? limit.rlim_cur : kMostLooked;
    constexpr size_t kBatch = 1024;
    pollfd batch[kBatch];
    for (rlim_t first = 0; first < most; first += kBatch) {
        const size_t count = size_t(std::min<rlim_t>(kBatch, most - first));
        for (size_t i = 0; i < count; ++i)
            batch[i] = pollfd{int(first + i), 0, 0};
        int ready = -1;
        do
            ready = poll(batch, nfds_t(count), 0);
        while (ready < 0 && errno == EINTR);
        if (ready < 0)
            return;
        for (size_t i = 0; i < count; ++i)
            if ((batch[i].revents & POLLNVAL) == 0)
                gStartingDescriptors.push_back(batch[i].fd);
    }
}

}  // namespace

void HostNoteStartingDescriptors()
{
    gStartingDescriptors.clear();
    if (!ListStartingDescriptors())
        PollStartingDescriptors();
    std::sort(gStartingDescriptors.begin(), gStartingDescriptors.end());
}

bool HostFileOpenTarget(HostFileName* target, bool mayWait, std::string* error)
{
    if (target->inPlace >= 0)
        return true;
    if (target->folder < 0) {
        // A descriptor named through a folder that cannot be reached (/dev/fd where /proc is
        // missing) is still one of the program's own.
        const int descriptor = DescriptorOfPath(target->path);
        if (descriptor < 0)
            *error = std::strerror(target->folderError);
        else
            target->inPlace = OpenStartingDescriptor(descriptor, -1, std::string(), error);
        return target->inPlace >= 0;
    }
    if (target->name.empty()) {
        *error = "it names no file";
        return false;
    }
    NameWalk walk;
    walk.folder = Duplicate(target->folder);
    walk.name = target->name;
    if (walk.folder < 0) {
        *error = std::strerror(errno);
        return false;
    }
    int fd = -1;
    bool settled = true;
    switch (FollowLinks(&walk)) {
    case NameEnd::kNothing:
        break;
    case NameEnd::kRefused:
        *error = walk.reason;
        settled = false;
        break;
    case NameEnd::kDescriptor:
        fd = OpenStartingDescriptor(walk.descriptor, IsOwnDescriptorFolder(walk.folder) ? walk.folder : -1, walk.name,
                                    error);
        settled = fd >= 0;
        break;
    case NameEnd::kProcLink:
        // Another link of the process's (not a descriptor of this one): opened through the link.
        fd = openat(walk.folder, walk.name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            *error = std::strerror(errno);
        settled = fd >= 0;
        break;
    case NameEnd::kFile:
        // A regular file is replaced, and so is a link at the name, not followed, whatever it
        // leads to but a device or a pipe.
        if (!WrittenInPlace(walk.facts.st_mode)) {
            settled = walk.followed || MayReplace(walk.facts.st_mode, error);
            break;
        }
        {
            std::string reason;
            fd = OpenNode(walk, mayWait, &reason);
            settled = fd >= 0 || reason.empty();
            if (!settled)
                *error = reason;
        }
        break;
    }
    close(walk.folder);
    target->inPlace = fd;
    return settled;
}

bool HostFileTargetsMeet(const HostFileName& first, const HostFileName& second)
{
    struct stat a {}, b {};
    return TargetFacts(first, &a) && TargetFacts(second, &b) && HostSameFile(a, b) && !S_ISCHR(a.st_mode);
}
