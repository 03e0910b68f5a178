// The stand-in host's inputs on POSIX systems: a file opened once without waiting, whatever it
// is, and read from that open file alone.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "hostsim/HostPlatform.h"

namespace {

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
