// The stand-in host's operating-system layer on Windows.
#define _CRT_RAND_S
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "hostsim/HostPlatform.h"

namespace {

std::wstring Widen(const std::string& text)
{
    return std::filesystem::path(text).wstring();
}

std::string LastErrorText()
{
    return "Windows error " + std::to_string(GetLastError());
}

}  // namespace

void* HostLibraryLoad(const std::string& path, std::string* error)
{
    HMODULE library = LoadLibraryW(Widen(path).c_str());
    if (!library)
        *error = LastErrorText();
    return library;
}

// Only the POSIX build loads a library whose start-up may end the program.
bool HostLibraryLoadsInChild(const std::string&, double, std::string*)
{
    return true;
}

void* HostLibraryFind(void* library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void HostLibraryFree(void* library)
{
    FreeLibrary(static_cast<HMODULE>(library));
}

// Windows has no limit of the process's address space or data to meet.
bool HostMemoryLimited()
{
    return false;
}

// The memory the program may have is not looked at here: nothing is refused for it.
HostMemoryLimits HostMemoryLimitsNow()
{
    return HostMemoryLimits{};
}

HostMemoryInUse HostMemoryInUseNow()
{
    return HostMemoryInUse{};
}

int32_t HostProcessorCount()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return int32_t(std::max<DWORD>(1, info.dwNumberOfProcessors));
}

// Threads take the stack size the program's image names.
size_t HostDefaultThreadStack()
{
    return 0;
}

// The process's heap serves every thread.
void HostUseOneHeap()
{
}

void HostSetEnvironment(const char* name, const char* value)
{
    if (!std::getenv(name))
        _putenv_s(name, value);
}

// Threads take the stack size the program's image names; nothing to change here.
void HostSetDefaultThreadStack(size_t)
{
}

// The system tells the program's file.
void HostNoteProgramPath(const char*)
{
}

std::string HostExecutableFolder()
{
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, DWORD(sizeof buffer / sizeof buffer[0]));
    if (length == 0 || length >= sizeof buffer / sizeof buffer[0])
        return std::string();
    return std::filesystem::path(std::wstring(buffer, length)).parent_path().string();
}

bool HostFileWriteAt(std::FILE* stream, uint64_t offset, const void* bytes, size_t count, std::string* error)
{
    if (offset > uint64_t(INT64_MAX) || _fseeki64(stream, int64_t(offset), SEEK_SET) != 0 ||
        std::fwrite(bytes, 1, count, stream) != count) {
        *error = "the file could not be written";
        return false;
    }
    return true;
}

void HostFileStartWriteBack(std::FILE*, uint64_t, uint64_t) {}

namespace {

// A slot's path is written before the slot is armed.
struct InterruptSlot {
    wchar_t path[4096];
    volatile LONG armed;
};
InterruptSlot gInterruptSlots[4];
// Held while files take their places.
SRWLOCK gPlacing = SRWLOCK_INIT;

BOOL WINAPI OnConsoleInterrupt(DWORD)
{
    AcquireSRWLockExclusive(&gPlacing);
    for (InterruptSlot& slot : gInterruptSlots)
        if (slot.armed)
            DeleteFileW(slot.path);
    ReleaseSRWLockExclusive(&gPlacing);
    return FALSE;  // the default handler then ends the program
}

// Has an interrupt remove the file at the full path. A few files can be so at once; one more is
// not removed.
void RemoveOnInterrupt(const std::wstring& path)
{
    HostInstallInterruptHandler();
    if (path.empty() || path.size() >= sizeof gInterruptSlots[0].path / sizeof(wchar_t))
        return;
    for (InterruptSlot& slot : gInterruptSlots) {
        if (slot.armed)
            continue;
        std::memcpy(slot.path, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
        slot.armed = 1;
        return;
    }
}

void KeepOnInterrupt(const std::wstring& path)
{
    for (InterruptSlot& slot : gInterruptSlots)
        if (slot.armed && path == slot.path)
            slot.armed = 0;
}

}  // namespace

void HostInstallInterruptHandler()
{
    static bool installed = false;
    if (!installed)
        SetConsoleCtrlHandler(OnConsoleInterrupt, TRUE);
    installed = true;
}

HostFileName::HostFileName(const std::string& given) : path(given)
{
    if (given.empty())
        return;
    const std::wstring wide = Widen(given);
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring buffer(length, L'\0');
    const DWORD got = length > 0 ? GetFullPathNameW(wide.c_str(), length, buffer.data(), nullptr) : 0;
    // A name the system cannot make whole is used as it is, and fails where it is used.
    full = got > 0 && got < length ? std::filesystem::path(buffer.substr(0, got)) : std::filesystem::path(wide);
}

HostFileName::HostFileName(const HostFileName&) = default;
HostFileName::HostFileName(HostFileName&&) noexcept = default;
HostFileName::~HostFileName() = default;

// The program's descriptors are never named as files here.
void HostNoteStartingDescriptors()
{
}

// Every target is written beside its name and takes its place: its folder must be there.
bool HostFileOpenTarget(HostFileName* target, bool, std::string* error)
{
    const DWORD attributes = GetFileAttributesW(target->full.parent_path().c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    *error = attributes == INVALID_FILE_ATTRIBUTES ? LastErrorText() : "its folder is a file";
    return false;
}

bool HostFileTargetsMeet(const HostFileName&, const HostFileName&)
{
    return false;
}

bool HostFileTargetIsFile(const HostFileName&, const HostFileName&)
{
    return false;
}

void HostInputFile::Close()
{
    if (handle_ != -1)
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
}

bool HostInputFile::Open(const HostFileName& file, std::string* error)
{
    const HANDLE handle = CreateFileW(file.full.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = LastErrorText();
        return false;
    }
    LARGE_INTEGER size{};
    const DWORD type = GetFileType(handle);
    const bool regular = type == FILE_TYPE_DISK && GetFileSizeEx(handle, &size);
    Adopt(reinterpret_cast<intptr_t>(handle), regular, type == FILE_TYPE_PIPE, uint64_t(size.QuadPart));
    return true;
}

int64_t HostInputFile::ReadAt(uint64_t offset, void* bytes, size_t count) const
{
    size_t done = 0;
    while (done < count) {
        OVERLAPPED at{};
        at.Offset = DWORD(offset + done);
        at.OffsetHigh = DWORD((offset + done) >> 32);
        const DWORD ask = DWORD(std::min<size_t>(count - done, size_t(1) << 30));
        DWORD got = 0;
        if (!ReadFile(reinterpret_cast<HANDLE>(handle_), static_cast<uint8_t*>(bytes) + done, ask, &got, &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return int64_t(done);
}

int64_t HostInputFile::ReadStream(void* bytes, size_t count)
{
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), bytes, DWORD(std::min<size_t>(count, size_t(1) << 30)), &got,
                  nullptr))
        return GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return got;
}

bool HostFileCreateBeside(const HostFileName& target, HostCreatedFile* file, std::string* error)
{
    // Made, renamed and removed at full paths, the target's taken when its name was: the current
    // folder may have moved meanwhile. CREATE_NEW fails on any name that exists; with the
    // reparse-point flag a link there is not followed either. A name taken is passed over for
    // another. Others may delete the file, so that an interrupt can remove it while it is still
    // open.
    HostCreatedFile made;
    made.target = target;
    constexpr int kTries = 8;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kTries && handle == INVALID_HANDLE_VALUE; ++attempt) {
        unsigned int high = 0, low = 0;
        if (rand_s(&high) != 0 || rand_s(&low) != 0) {
            *error = "no random numbers";
            return false;
        }
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "~%08x%08x", high, low);
        made.path = target.path + suffix;
        made.full = target.full.native() + std::wstring(suffix, suffix + std::strlen(suffix));
        handle = CreateFileW(made.full.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        *error = LastErrorText();
        return false;
    }
    RemoveOnInterrupt(made.full.native());
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    made.stream = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (!made.stream) {
        *error = "cannot open the new file as a stream";
        if (fd >= 0)
            _close(fd);
        else
            CloseHandle(handle);
        HostFileDiscard(&made);
        return false;
    }
    *file = std::move(made);
    return true;
}

bool HostFileSettle(HostCreatedFile* file, std::string* error)
{
    if (!file->stream || std::ferror(file->stream) || std::fflush(file->stream) != 0 ||
        !FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file->stream))))) {
        *error = LastErrorText();
        return false;
    }
    return true;
}

bool HostFilesCommit(HostCreatedFile* const files[], size_t count, HostCommitFailure* failure, std::string* error)
{
    // The data reaches the disk before the names do: a crash then leaves the old files or the
    // whole new ones, never a short file under a target's name.
    for (size_t i = 0; i < count; ++i) {
        HostCreatedFile* file = files[i];
        if (!HostFileSettle(file, error)) {
            failure->failed = i;
            return false;
        }
        const bool closed = std::fclose(file->stream) == 0;
        file->stream = nullptr;
        if (!closed) {
            *error = "the file could not be closed";
            failure->failed = i;
            return false;
        }
    }
    // An interrupt waits while the files take their places: it ends the program before all of
    // them or after.
    AcquireSRWLockExclusive(&gPlacing);
    bool placed = true;
    for (size_t i = 0; i < count && placed; ++i) {
        HostCreatedFile* file = files[i];
        placed = MoveFileExW(file->full.c_str(), file->target.full.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (!placed) {
            *error = LastErrorText();
            failure->failed = i;
            break;
        }
        KeepOnInterrupt(file->full.native());
        *file = HostCreatedFile{};
    }
    ReleaseSRWLockExclusive(&gPlacing);
    return placed;
}

void HostFileDiscard(HostCreatedFile* file)
{
    if (file->stream)
        std::fclose(file->stream);
    if (!file->full.empty()) {
        DeleteFileW(file->full.c_str());
        KeepOnInterrupt(file->full.native());
    }
    *file = HostCreatedFile{};
}

void HostDisplayDraw(const uint8_t* pixels, int32_t width, int32_t height, int32_t planes, int32_t column,
                     int32_t row, void* platformContext)
{
    HDC dc = static_cast<HDC>(platformContext);
    if (!dc || width <= 0 || height <= 0)
        return;
    // A top-down 32-bit picture: blue, green, red, unused.
    std::vector<uint8_t> bgrx(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        const uint8_t* p = pixels + i * size_t(planes);
        bgrx[i * 4 + 0] = planes >= 3 ? p[2] : p[0];
        bgrx[i * 4 + 1] = planes >= 3 ? p[1] : p[0];
        bgrx[i * 4 + 2] = p[0];
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, column, row, DWORD(width), DWORD(height), 0, 0, 0, UINT(height), bgrx.data(), &info,
                      DIB_RGB_COLORS);
}
