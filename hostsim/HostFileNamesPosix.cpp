// The stand-in host's file names on POSIX systems: a name taken once, held as its folder and its
// name there, and where a target's name leads before anything is written to it.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/capability.h>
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

// Whether the folder is one that lists this process's own descriptors: its own (/proc/self/fd)
// or its thread's (/proc/thread-self/fd), which lists the same descriptors.
bool IsOwnDescriptorFolder(int folder)
{
    struct stat held {};
    if (!OnProcFileSystem(folder) || fstat(folder, &held) != 0)
        return false;
    for (const char* own : {"/proc/self/fd", "/proc/thread-self/fd"}) {
        struct stat listed {};
        if (stat(own, &listed) == 0 && HostSameFile(held, listed))
            return true;
    }
    return false;
}

// The number a descriptor's name in its folder ("3") gives, or -1.
int DescriptorNumber(const std::string& digits)
{
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::atoi(digits.c_str());
}

// The descriptor a name given to the program names by its usual spelling in /dev (/dev/stdout,
// /dev/stderr, /dev/fd/N), or -1: what it names where /dev has no such name.
int DescriptorOfPath(const std::string& path)
{
    if (path == "/dev/stdout")
        return 1;
    if (path == "/dev/stderr")
        return 2;
    constexpr char kFolder[] = "/dev/fd/";
    const size_t length = sizeof kFolder - 1;
    return path.compare(0, length, kFolder) == 0 ? DescriptorNumber(path.substr(length)) : -1;
}

// The names of a path, in order, without the empty ones that repeated slashes make.
std::vector<std::string> PathNames(const std::string& path)
{
    std::vector<std::string> names;
    for (size_t at = 0; at <= path.size();) {
        const size_t end = std::min(path.find('/', at), path.size());
        if (end > at)
            names.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

// The descriptor of this process's that a path inside /proc names ("self/fd/3",
// "thread-self/fd/3", or its own number for "self"), or -1.
int DescriptorInProc(const std::vector<std::string>& inside)
{
    if (inside.size() != 3 || inside[1] != "fd")
        return -1;
    const bool own = inside[0] == "self" || inside[0] == "thread-self" || inside[0] == std::to_string(getpid());
    return own ? DescriptorNumber(inside[2]) : -1;
}

// Whether a folder is the root of the file system as this process sees it.
bool IsRoot(int folder)
{
    struct stat held {}, root {};
    return fstat(folder, &held) == 0 && stat("/", &root) == 0 && HostSameFile(held, root);
}

// Where a path leads by its meaning where /proc cannot be followed (nothing is mounted there):
// its folders are followed one at a time from `start` (for a relative path) or from the root,
// through their links, "." and "..", so that "//proc", "/./proc", "/dev/../proc", a relative
// "../../proc" and a link to /proc/self/fd all lead into /proc. True, with the names it goes on
// with inside /proc ("self", "fd", "1"), when it leads there; false when it leads elsewhere or
// nowhere.
bool PathIntoProc(int start, const std::string& path, std::vector<std::string>* inside)
{
    constexpr int kMostLinks = 40;
    std::vector<std::string> ahead = PathNames(path);
    std::reverse(ahead.begin(), ahead.end());
    const bool fromRoot = !path.empty() && path[0] == '/';
    int folder = fromRoot || start == AT_FDCWD ? open(fromRoot ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC)
                                               : fcntl(start, F_DUPFD_CLOEXEC, 0);
    bool inProc = false;
    int links = 0;
    inside->clear();
    while (folder >= 0 && !ahead.empty()) {
        const std::string name = std::move(ahead.back());
        ahead.pop_back();
        if (name == ".")
            continue;
        // Inside /proc only the names count: nothing there can be looked at.
        if (inProc) {
            if (name != "..")
                inside->push_back(name);
            else if (!inside->empty())
                inside->pop_back();
            else
                inProc = false;
            continue;
        }
        if (name == "proc" && IsRoot(folder)) {
            inProc = true;
            continue;
        }
        struct stat facts {};
        int next = -1;
        if (name != ".." && fstatat(folder, name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(facts.st_mode)) {
            char text[PATH_MAX];
            const ssize_t length = readlinkat(folder, name.c_str(), text, sizeof text - 1);
            if (length <= 0 || ++links > kMostLinks)
                break;
            std::vector<std::string> names = PathNames(std::string(text, size_t(length)));
            ahead.insert(ahead.end(), names.rbegin(), names.rend());
            if (text[0] != '/')
                continue;
            next = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        } else {
            next = openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        close(folder);
        folder = next;
    }
    if (folder >= 0)
        close(folder);
    return inProc;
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
            // A link into /proc where none is mounted (a container's /dev/stdout), however it is
            // spelt, names one of the program's descriptors or nothing that can be written; it is
            // never taken for a link that leads nowhere and replaced.
            std::vector<std::string> inside;
            if (!PathIntoProc(walk->folder, to, &inside))
                return NameEnd::kNothing;
            walk->descriptor = DescriptorInProc(inside);
            walk->reason = "it leads into /proc, which cannot be followed here";
            return walk->descriptor >= 0 ? NameEnd::kDescriptor : NameEnd::kRefused;
        }
        close(walk->folder);
        walk->folder = next;
        walk->name = last;
    }
    return NameEnd::kNothing;
}

// Opens for writing the program's descriptor `number`, named as a file: only one it was started
// with, never one of its own (a folder it holds) or a library's, and only one open for writing,
// which is taken as it is, so that the bytes go where it stands (at its place in a file, or at the
// end of one it appends to, as a shell set it up). One the caller opened only for reading is
// refused whatever it leads to: the caller gave a place to read, not one to write (and on a pipe
// its link in /proc would reach the pipe's own reading end, this program's). -1 with the reason
// when it cannot.
int OpenStartingDescriptor(int number, std::string* error)
{
    const std::string named = "descriptor " + std::to_string(number);
    const int flags = OpenAtStart(number) ? fcntl(number, F_GETFL) : -1;
    if (flags < 0) {
        *error = named + " is not open";
        return -1;
    }
    if ((flags & O_PATH) != 0) {
        *error = named + " is not open for writing";
        return -1;
    }
    if ((flags & O_ACCMODE) == O_RDONLY) {
        struct stat facts {};
        const bool stream = fstat(number, &facts) == 0 && (S_ISFIFO(facts.st_mode) || S_ISSOCK(facts.st_mode));
        *error = named + " is open only for reading" +
                 (stream ? std::string(", on a ") + (S_ISFIFO(facts.st_mode) ? "pipe" : "socket") : std::string());
        return -1;
    }
    const int fd = fcntl(number, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        *error = std::strerror(errno);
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

// Whether a file can be made in the folder, where a target's file is made beside its name: false
// with the system's reason for a folder the program may not write or one on a read-only file
// system. Asked as the program: with its effective user and groups, which differ from the real
// ones in a program installed setuid or setgid, or started by setpriv.
bool FolderWritable(int folder, std::string* error)
{
    if (faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) == 0)
        return true;
    *error = std::strerror(errno);
    return false;
}

// Whether the program may override the owners of files: the capability (CAP_FOWNER) that lets
// root replace another user's file in a sticky folder.
bool OverridesOwners()
{
#if defined(__linux__)
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) == 0)
        return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
#endif
    return geteuid() == 0;
}

// Whether what is at the name in the folder (not followed, if a link) may be replaced by the
// program: in a sticky folder (/tmp) only the owner of that file, the owner of the folder or one
// who overrides owners may, which the rename at the commit would find only after the render.
// False with the system's reason where it may not.
bool StickyFolderLetsReplace(int folder, const std::string& name, std::string* error)
{
    struct stat held {}, there {};
    if (fstat(folder, &held) != 0 || (held.st_mode & S_ISVTX) == 0 ||
        fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0)
        return true;
    const uid_t user = geteuid();
    if (there.st_uid == user || held.st_uid == user || OverridesOwners())
        return true;
    *error = std::strerror(EPERM);
    return false;
}

// Whether a target's file can be made beside its name and then take its place.
bool ReplaceableThere(const HostFileName& target, std::string* error)
{
    return FolderWritable(int(target.folder), error) && StickyFolderLetsReplace(int(target.folder), target.name, error);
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
    // Up to the hard limit: a descriptor above the soft one stays open when the limit is lowered
    // (a shell's `ulimit -Sn` after its redirections), and the kernel's own bound by default. A
    // call asks after no more descriptors than the soft limit, the most poll takes at once.
    constexpr rlim_t kMostLooked = rlim_t(1) << 20;
    constexpr size_t kBatch = 1024;
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        limit = rlimit{kBatch, kMostLooked};
    const rlim_t most = std::min(limit.rlim_max, kMostLooked);
    const size_t batchSize = size_t(std::clamp<rlim_t>(limit.rlim_cur, 1, kBatch));
    pollfd batch[kBatch];
    for (rlim_t first = 0; first < most; first += batchSize) {
        const size_t count = size_t(std::min<rlim_t>(batchSize, most - first));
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
        // missing, by any spelling) is still one of the program's own.
        std::vector<std::string> inside;
        const bool intoProc = PathIntoProc(target->taken >= 0 ? int(target->taken) : AT_FDCWD, target->path, &inside);
        const int descriptor = intoProc ? DescriptorInProc(inside) : DescriptorOfPath(target->path);
        if (descriptor >= 0)
            target->inPlace = OpenStartingDescriptor(descriptor, error);
        else
            *error = intoProc ? "it leads into /proc, which cannot be followed here" : std::strerror(target->folderError);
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
        settled = ReplaceableThere(*target, error);
        break;
    case NameEnd::kRefused:
        *error = walk.reason;
        settled = false;
        break;
    case NameEnd::kDescriptor:
        fd = OpenStartingDescriptor(walk.descriptor, error);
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
            settled = (walk.followed || MayReplace(walk.facts.st_mode, error)) && ReplaceableThere(*target, error);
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

bool HostFileTargetIsFile(const HostFileName& target, const HostFileName& file)
{
    struct stat a {}, b {};
    return target.inPlace >= 0 && fstat(int(target.inPlace), &a) == 0 && S_ISREG(a.st_mode) && file.folder >= 0 &&
           !file.name.empty() && fstatat(int(file.folder), file.name.c_str(), &b, 0) == 0 && HostSameFile(a, b);
}
