// The stand-in host's files written beside their targets on POSIX systems: made under a name
// nobody can guess in the folder the target's name led to, removed by any signal that ends the
// program until committed, and the unnamed files that hold a target's bytes written in place.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "host/EndingSignalsPosix.h"
#include "hostsim/HostPlatform.h"
#include "hostsim/HostPlatformPosix.h"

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
// whatever ends the program, with that folder in *folder; one in memory where that folder's file
// system makes none, *folder then empty. Null with errno where neither can be made.
std::FILE* OpenUnnamedTemporary(std::string* folder)
{
#if defined(__linux__)
    // The temporary folder as the module finds it for its stores.
    std::error_code unknown;
    *folder = std::filesystem::temp_directory_path(unknown).string();
    if (unknown || folder->empty())
        *folder = "/tmp";
    int fd = open(folder->c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int reason = errno;
        folder->clear();
        fd = memfd_create("tarvola-host", MFD_CLOEXEC);
        if (fd < 0)
            errno = reason;
    }
    std::FILE* stream = fd >= 0 ? fdopen(fd, "w+b") : nullptr;
    if (fd >= 0 && !stream)
        close(fd);
    return stream;
#else
    folder->clear();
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
        made.stream = OpenUnnamedTemporary(&made.staged);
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
    // find the file. The hold is one that reads it, so that the rename can be synced; a folder the
    // program may write but not read (0733) is held without reading, and its rename not synced.
    int folder = openat(int(target.folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 && errno == EACCES)
        folder = fcntl(int(target.folder), F_DUPFD_CLOEXEC, 0);
    if (folder < 0) {
        *error = std::strerror(errno);
        return false;
    }
    made.folder = folder;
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
        // The file is registered before a signal can find it made: no signal sent to end the
        // program comes between the two.
        int reason = 0;
        {
            const EndingSignalsHeld held;
            fd = openat(folder, made.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            reason = errno;
            if (fd >= 0)
                HostRemoveOnInterrupt(folder, made.name);
        }
        errno = reason;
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
void HostFileDiscard(HostCreatedFile* file)
{
    if (file->stream)
        std::fclose(file->stream);
    if (file->folder >= 0) {
        const int folder = int(file->folder);
        if (!file->name.empty()) {
            unlinkat(folder, file->name.c_str(), 0);
            HostKeepOnInterrupt(folder, file->name);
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
