// Without moveable memory, a zero-filled heap block serves; files are opened by the POSIX calls.
#include "host/Platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/EndingSignalsPosix.h"

void* PlatformMoveableAlloc(int32_t size)
{
    return size > 0 ? std::calloc(size_t(size), 1) : nullptr;
}

void PlatformMoveableFree(void* pointer)
{
    std::free(pointer);
}

void* PlatformModuleInstance()
{
    return nullptr;
}

bool PlatformFileSync(std::FILE* stream)
{
    return fsync(fileno(stream)) == 0;
}

namespace {

// The calling thread's holds, and its signal mask before the first.
thread_local int tHolds = 0;
thread_local sigset_t tMaskBefore;

}  // namespace

void PlatformHoldEndingSignals()
{
    if (tHolds++ == 0)
        tMaskBefore = EndingSignalsHold();
}

void PlatformReleaseEndingSignals()
{
    if (tHolds > 0 && --tHolds == 0)
        EndingSignalsRelease(tMaskBefore);
}

// A stream over an open descriptor, which it then owns; null, the descriptor closed, when none
// can be made or the descriptor is not open.
static std::FILE* StreamFromDescriptor(int fd, const char* mode)
{
    if (fd < 0)
        return nullptr;
    std::FILE* stream = fdopen(fd, mode);
    if (!stream)
        close(fd);
    return stream;
}

std::FILE* PlatformCreateNewFile(const char* path)
{
    return StreamFromDescriptor(open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600), "w+b");
}

std::FILE* PlatformOpenRegularFile(const char* path, bool followLinks)
{
    const int noFollow = followLinks ? 0 : O_NOFOLLOW;
    struct stat status {};
    if ((followLinks ? stat(path, &status) : lstat(path, &status)) != 0 || !S_ISREG(status.st_mode))
        return nullptr;
    // The name may change between the look and the open: the open waits for nothing, and what it
    // opened is looked at again.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noFollow);
    if (fd < 0)
        return nullptr;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return StreamFromDescriptor(fd, "rb");
}

bool PlatformMayReplace(const char* path)
{
    struct stat status {};
    // Nothing there, or nothing that can be looked at: making the file beside it will tell.
    if (lstat(path, &status) != 0 || S_ISLNK(status.st_mode))
        return true;
    if (!S_ISREG(status.st_mode))
        return false;
    const int fd = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    close(fd);
    return regular;
}

int32_t PlatformLastError()
{
    return errno;
}

int32_t PlatformFailureCode(int32_t failure)
{
    switch (failure) {
    case kPlatformNameTooLong: return ENAMETOOLONG;
    case kPlatformOutOfMemory: return ENOMEM;
    case kPlatformFileTooLarge: return EFBIG;
    default: return 0;
    }
}

void PlatformErrorText(int32_t code, char* text, int32_t capacity)
{
    if (!text || capacity < 1)
        return;
    std::snprintf(text, size_t(capacity), "%s", std::strerror(code));
}
