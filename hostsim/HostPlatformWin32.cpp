// The stand-in host's operating-system layer on Windows.
#include <windows.h>

#include <cstring>
#include <filesystem>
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

void* HostLibraryFind(void* library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

bool HostModuleLoad(const std::string& path, HostModule* module, std::string* error)
{
    void* library = HostLibraryLoad(path, error);
    if (!library)
        return false;
    void* entry = HostLibraryFind(library, "PluginMain");
    if (!entry) {
        FreeLibrary(static_cast<HMODULE>(library));
        *error = "the module has no PluginMain";
        return false;
    }
    module->library = library;
    module->entry = reinterpret_cast<PluginMainProc>(entry);
    return true;
}

void HostModuleUnload(HostModule* module)
{
    if (module->library)
        FreeLibrary(static_cast<HMODULE>(module->library));
    module->library = nullptr;
    module->entry = nullptr;
}

std::string HostExecutableFolder()
{
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, DWORD(sizeof buffer / sizeof buffer[0]));
    if (length == 0 || length >= sizeof buffer / sizeof buffer[0])
        return std::string();
    return std::filesystem::path(std::wstring(buffer, length)).parent_path().string();
}

bool HostFileReplace(const std::string& source, const std::string& target, std::string* error)
{
    // The data reaches the disk before the name does: a crash then leaves the old file or the
    // whole new one, never a short file under the target's name.
    HANDLE file = CreateFileW(Widen(source).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool flushed = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file);
    if (!flushed)
        *error = LastErrorText();
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!flushed)
        return false;
    if (!MoveFileExW(Widen(source).c_str(), Widen(target).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        *error = LastErrorText();
        return false;
    }
    return true;
}

namespace {

wchar_t gInterruptPath[4096];
volatile LONG gInterruptArmed = 0;

BOOL WINAPI OnConsoleInterrupt(DWORD)
{
    if (gInterruptArmed)
        DeleteFileW(gInterruptPath);
    return FALSE;  // the default handler then ends the program
}

}  // namespace

void HostRemoveOnInterrupt(const std::string& path)
{
    static bool installed = false;
    if (!installed) {
        SetConsoleCtrlHandler(OnConsoleInterrupt, TRUE);
        installed = true;
    }
    gInterruptArmed = 0;
    const std::wstring wide = Widen(path);
    if (path.empty() || wide.size() >= sizeof gInterruptPath / sizeof gInterruptPath[0])
        return;
    std::memcpy(gInterruptPath, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    gInterruptArmed = 1;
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
