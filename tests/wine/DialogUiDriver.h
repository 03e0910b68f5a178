// Drives the module's dialogs from a test thread: the stand-in host plays the module on a
// thread of its own (where the modal dialogs run), the test finds their windows, sends them
// messages by control id, reads rectangles, states and pixels, and asks the harness for
// screenshots.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/SettingsRecord.h"
#include "hostsim/HostImageFile.h"
#include "hostsim/HostPlatform.h"
#include "hostsim/HostSession.h"

inline int gFailures = 0;
inline std::string gWorkFolder;
inline std::string gScenario;

inline void Fail(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::printf("FAIL %s: %s\n", gScenario.c_str(), text);
    std::fflush(stdout);
    ++gFailures;
}

#define UI_CHECK(condition, ...)        \
    do {                                \
        if (!(condition))               \
            Fail(__VA_ARGS__);          \
    } while (0)

inline void Note(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::printf("note %s (%lu ms): ", gScenario.c_str(), GetTickCount());
    std::vprintf(format, args);
    std::printf("\n");
    std::fflush(stdout);
    va_end(args);
}

// Waits until condition() holds, up to a time limit; false when it never did.
template <typename Condition>
bool WaitFor(Condition condition, int milliseconds = 20000)
{
    for (int waited = 0; waited < milliseconds; waited += 20) {
        if (condition())
            return true;
        Sleep(20);
    }
    return condition();
}

// Asks the harness for a screenshot of the screen and waits until it exists.
inline void Screenshot(const std::string& name)
{
    const std::filesystem::path request = std::filesystem::path(gWorkFolder) / (name + ".request");
    const std::filesystem::path picture = std::filesystem::path(gWorkFolder) / (name + ".png");
    std::error_code ignored;
    std::filesystem::remove(picture, ignored);
    {
        FILE* file = std::fopen(request.string().c_str(), "wb");
        if (file)
            std::fclose(file);
    }
    UI_CHECK(WaitFor([&] { return std::filesystem::exists(picture) && !std::filesystem::exists(request); }),
             "no screenshot %s was made", name.c_str());
}

// A top-level window of this process (or of the given one) with the given title, visible.
inline HWND FindProcessWindow(const char* title, DWORD owner = GetCurrentProcessId())
{
    struct Search {
        const char* title;
        DWORD owner;
        HWND found;
    } search{title, owner, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) CALLBACK -> BOOL {
            Search* s = reinterpret_cast<Search*>(data);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            char text[256];
            GetWindowTextA(window, text, sizeof text);
            if (process == s->owner && IsWindowVisible(window) && std::strcmp(text, s->title) == 0) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline RECT ItemRectInClient(HWND dialog, int id)
{
    RECT r{};
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return r;
    GetWindowRect(item, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

inline COLORREF DialogPixel(HWND dialog, int x, int y)
{
    HDC dc = GetDC(dialog);
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(dialog, dc);
    return colour;
}

// How many more GDI objects this process could make now: the capacity left in its handle table.
// What a paint leaves behind lowers it. GetGuiResources answers only on some systems.
inline int GdiHeadroom()
{
    std::vector<HBRUSH> made;
    made.reserve(70000);
    for (int i = 0; i < 70000; ++i) {
        HBRUSH brush = CreateSolidBrush(RGB(i & 255, 0, 0));
        if (!brush)
            break;
        made.push_back(brush);
    }
    for (HBRUSH brush : made)
        DeleteObject(brush);
    return int(made.size());
}

// The module played by the stand-in host on a thread of its own, with the dialog shown.
class DialogRun {
public:
    DialogRun(const std::string& modulePath, const HostDocument& document,
              const std::vector<DescriptorItem>& settings = {}, HostConfig config = HostConfig())
    {
        std::string error;
        if (!HostModuleLoad(modulePath, &module_, &error)) {
            Fail("cannot load %s: %s", modulePath.c_str(), error.c_str());
            return;
        }
        config.playInfo = kPlayDisplay;
        session_ = std::make_unique<HostSession>(module_.entry, document, config);
        session_->SetDescriptor(settings);
        // A thread of the system's own: the 32-bit runtime, as its module's, has no std::thread.
        thread_ = CreateThread(nullptr, 0, &DialogRun::Play, this, 0, nullptr);
        if (!thread_)
            Fail("cannot start the host's thread");
    }
    ~DialogRun()
    {
        if (thread_) {
            if (HWND dialog = FindProcessWindow("Tarvola 2"))
                PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
            Join();
        }
        session_.reset();
        HostModuleUnload(&module_);
    }

    // The main dialog once it is shown; null after the time limit.
    HWND WaitForDialog(const char* title = "Tarvola 2")
    {
        HWND found = nullptr;
        WaitFor([&] { return (found = FindProcessWindow(title)) != nullptr || done_; });
        if (!found)
            Fail("the window \"%s\" did not appear", title);
        return found;
    }
    // Waits for the run to end and gives its result.
    OSErr Finish()
    {
        Join();
        return result_;
    }
    bool Done() const { return done_; }
    HostSession& Session() { return *session_; }
    // A window of the run by title; null after the time limit.
    HWND WaitForWindow(const char* title, int milliseconds = 20000)
    {
        HWND found = nullptr;
        WaitFor([&] { return (found = FindProcessWindow(title)) != nullptr; }, milliseconds);
        return found;
    }
    // The settings the module keeps in the host's parameter handle.
    bool Settings(SettingsRecord* out)
    {
        std::vector<uint8_t> bytes;
        if (!session_->HandleBytes(session_->Record().parameters, &bytes) || bytes.size() != sizeof(SettingsRecord))
            return false;
        std::memcpy(static_cast<void*>(out), bytes.data(), sizeof(SettingsRecord));
        return true;
    }

private:
    static DWORD WINAPI Play(void* run)
    {
        DialogRun* self = static_cast<DialogRun*>(run);
        self->result_ = self->session_->Play();
        self->done_ = true;
        return 0;
    }
    void Join()
    {
        if (!thread_)
            return;
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
        thread_ = nullptr;
    }

    HostModule module_;
    std::unique_ptr<HostSession> session_;
    HANDLE thread_ = nullptr;
    volatile bool done_ = false;
    OSErr result_ = 0;
};

// Sends a command as the control would: a click, or a list's selection change.
inline void Click(HWND dialog, int id)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

inline void ChooseListItem(HWND dialog, int id, int index)
{
    HWND list = GetDlgItem(dialog, id);
    SendMessageA(list, CB_SETCURSEL, WPARAM(index), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// Types a text into an edit field: the field sends its own change notice.
inline void TypeText(HWND dialog, int id, const char* text)
{
    SendMessageA(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

// A click queued for the dialog's own loop: for buttons that open a modal window of their own.
inline void PostClick(HWND dialog, int id)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Mouse messages at a client point of the dialog, as the system sends them.
// The display's own pointer goes to the same point first, and the dialog is given the time to
// take the move that reports: a move of the real pointer (the dialog holds the capture during
// a drag) then never arrives late with another point than the message sent.
inline void MouseAt(HWND dialog, UINT message, int x, int y, WPARAM keys = 0)
{
    POINT screen{x, y};
    ClientToScreen(dialog, &screen);
    SetCursorPos(screen.x, screen.y);
    for (int i = 0; i < 50; ++i) {
        POINT now;
        if (GetCursorPos(&now) && now.x == screen.x && now.y == screen.y)
            break;
        Sleep(5);
    }
    Sleep(60);
    SendMessageA(dialog, message, keys, MAKELPARAM(x, y));
}

// A key pressed in the dialog, through its own loop (where the dialog manager reads keys).
inline void PressKey(HWND dialog, WPARAM key)
{
    PostMessageA(dialog, WM_KEYDOWN, key, 0);
    PostMessageA(dialog, WM_KEYUP, key, 0);
}

// Types a path into a file dialog's name box and presses its OK button.
inline bool ChooseInFileDialog(HWND fileDialog, const std::string& path)
{
    HWND name = nullptr;
    for (int id : {0x47C, 0x480}) {
        name = GetDlgItem(fileDialog, id);
        if (name)
            break;
    }
    if (!name)
        return false;
    SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageA(fileDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(fileDialog, IDOK)));
    return true;
}

inline std::string ItemText(HWND dialog, int id)
{
    char text[512];
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// Real input, queued by the system as the display's mouse and keyboard give it: the pointer
// moved to a client point of a window, a click of the left button there, a key pressed and let
// go in the window that has the keyboard.
inline void RealPointerAt(HWND window, int x, int y)
{
    POINT screen{x, y};
    ClientToScreen(window, &screen);
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dx = LONG((screen.x * 65535 + width / 2) / (width - 1));
    move.mi.dy = LONG((screen.y * 65535 + height / 2) / (height - 1));
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &move, sizeof move);
    Sleep(60);
}

inline void RealClickAt(HWND window, int x, int y)
{
    RealPointerAt(window, x, y);
    INPUT press[2] = {};
    press[0].type = press[1].type = INPUT_MOUSE;
    press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, press, sizeof press[0]);
    Sleep(60);
}

// A click in the middle of an item of a dialog.
inline void RealClickItem(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    RECT r;
    GetClientRect(item, &r);
    RealClickAt(item, r.right / 2, r.bottom / 2);
}

inline void RealKey(WORD key)
{
    INPUT press[2] = {};
    press[0].type = press[1].type = INPUT_KEYBOARD;
    press[0].ki.wVk = press[1].ki.wVk = key;
    press[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, press, sizeof press[0]);
    Sleep(60);
}
