// Moveable global memory, the module instance and the file calls on Windows.
#include "host/Platform.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

static HINSTANCE gModuleInstance = nullptr;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        gModuleInstance = instance;
    return TRUE;
}

void* PlatformMoveableAlloc(int32_t size)
{
    if (size <= 0)
        return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(size));
    return block ? GlobalLock(block) : nullptr;
}

void PlatformMoveableFree(void* pointer)
{
    if (!pointer)
        return;
    HGLOBAL block = GlobalHandle(pointer);
    if (block) {
        GlobalUnlock(block);
        GlobalFree(block);
    }
}

void* PlatformModuleInstance()
{
    return gModuleInstance;
}

bool PlatformFileSync(std::FILE* stream)
{
    return _commit(_fileno(stream)) == 0;
}

// The module hears no console events: nothing to hold.
void PlatformHoldEndingSignals() {}

void PlatformReleaseEndingSignals() {}

// A stream over an open handle, which it then owns; null, the handle closed, when none can be made.
static std::FILE* StreamFromHandle(HANDLE handle, int flags, const char* mode)
{
    const int fd = _open_osfhandle(intptr_t(handle), flags);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, mode);
    if (!stream)
        _close(fd);
    return stream;
}

std::FILE* PlatformCreateNewFile(const char* path)
{
    // CREATE_NEW fails on any name that exists; with the reparse-point flag a link there is not
    // followed to its target either. The file takes the user's default security.
    HANDLE handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    return StreamFromHandle(handle, _O_RDWR | _O_BINARY, "w+b");
}

std::FILE* PlatformOpenRegularFile(const char* path, bool followLinks)
{
    // Opened as itself, not as what it points to, where links are refused, so that a link (a
    // symbolic link or a junction, both reparse points) can be told. Only a file on a disk is
    // kept: not a folder, a pipe or a device.
    const DWORD linkFlag = followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT;
    HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | linkFlag, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    BY_HANDLE_FILE_INFORMATION info;
    const DWORD refused = FILE_ATTRIBUTE_DIRECTORY | (followLinks ? 0 : FILE_ATTRIBUTE_REPARSE_POINT);
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & refused) != 0) {
        CloseHandle(handle);
        return nullptr;
    }
    return StreamFromHandle(handle, _O_RDONLY | _O_BINARY, "rb");
}

bool PlatformMayReplace(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    // Nothing there, or nothing that can be looked at: making the file beside it will tell.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return true;
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
        return false;
    HANDLE handle = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool onDisk = GetFileType(handle) == FILE_TYPE_DISK;
    CloseHandle(handle);
    return onDisk;
}

int32_t PlatformLastError()
{
    return int32_t(GetLastError());
}

int32_t PlatformFailureCode(int32_t failure)
{
    switch (failure) {
    case kPlatformNameTooLong: return ERROR_FILENAME_EXCED_RANGE;
    case kPlatformOutOfMemory: return ERROR_NOT_ENOUGH_MEMORY;
    case kPlatformFileTooLarge: return ERROR_FILE_TOO_LARGE;
    default: return 0;
    }
}

void PlatformErrorText(int32_t code, char* text, int32_t capacity)
{
    if (!text || capacity < 1)
        return;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        DWORD(code), 0, text, DWORD(capacity), nullptr);
    if (length == 0) {
        std::snprintf(text, size_t(capacity), "System error %ld.", long(code));
        return;
    }
    // The system's sentences end with a line end.
    DWORD end = length < DWORD(capacity) ? length : DWORD(capacity) - 1;
    text[end] = 0;
    while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n' || text[end - 1] == ' '))
        text[--end] = 0;
}
