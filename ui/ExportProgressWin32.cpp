// The progress window of an export: a window of its own beside the main dialog, open for one
// job. The job runs on this thread and reports before each layer, after every finished piece of
// a render and after every row it writes; the window then answers its messages (at most every
// few hundredths of a second, and at once when a layer is done), so that its button (which shows
// the percentage) cancels the job within a piece or a row. Only the window's own messages are
// taken: a click that reached the main dialog meanwhile waits until the job is over, and nothing
// renders into the middle of an export.
#include <windows.h>

#include <cstdio>

#include "export/ExportPasses.h"
#include "host/DialogServices.h"
#include "host/HostAccess.h"
#include "ui/ExportOptions.h"
#include "ui/ExportProgress.h"
#include "ui/MainDialogWindows.h"

void* gProgressDialogWindow = nullptr;

namespace {

constexpr int32_t kPercentItem = 2;  // the button that shows the percentage and cancels
constexpr DWORD kFirstShowMilliseconds = 1000;
constexpr DWORD kAnswerMilliseconds = 40;

// The job's cancel, kept with the window that alone sets it (its button, Escape, its closing)
// rather than in the work buffer; cleared as each job opens the window.
uint8_t gCancel = 0;
// When the window last answered, and the layers done it showed then.
DWORD gAnsweredAt = 0;
int32_t gShownDone = -1;

HWND Window()
{
    return static_cast<HWND>(gProgressDialogWindow);
}

// The window's pending messages, and nobody else's.
void AnswerMessages()
{
    HWND window = Window();
    if (!window)
        return;
    MSG message;
    while (PeekMessageA(&message, window, 0, 0, PM_REMOVE)) {
        if (!IsDialogMessageA(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}

bool ReportLayer(void*, int32_t done, int32_t total)
{
    const DWORD now = GetTickCount();
    if (done != gShownDone || now - gAnsweredAt >= kAnswerMilliseconds) {
        if (done != gShownDone)
            ShowProgressPercent(done, total);
        gShownDone = done;
        AnswerMessages();
        gAnsweredAt = GetTickCount();
    }
    return gCancel != 0;
}

const ExportProgress kReporter = {ReportLayer, nullptr};

INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        CenterDialogOnParent(dialog);
        return TRUE;
    case WM_COMMAND:
        // The button and Escape both arrive as item 2.
        if (LOWORD(wParam) == kPercentItem)
            CancelProgressJob();
        return TRUE;
    case WM_CLOSE:
        CancelProgressJob();
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

bool ExportProgressOpen(WorkState*)
{
    if (HWND open = Window()) {
        SetWindowPos(open, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return false;
    }
    gCancel = 0;
    gShownDone = -1;
    gAnsweredAt = 0;
    HWND window = CreateDialogParamA(static_cast<HINSTANCE>(gModuleHandle), "VELDO_PROGRESS", nullptr,
                                     ProgressDialogProc, 0);
    if (!window)
        return true;  // the job runs without a window, as it would without a windowing system
    gProgressDialogWindow = window;
    ShowWindow(window, SW_SHOWNORMAL);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    UpdateWindow(window);
    SetWaitCursor();
    // A second in which the window is drawn and a cancel still costs nothing.
    const DWORD start = GetTickCount();
    while (!gCancel && GetTickCount() - start < kFirstShowMilliseconds) {
        AnswerMessages();
        Sleep(10);
    }
    return !gCancel;
}

const ExportProgress* ExportProgressReporter()
{
    return Window() ? &kReporter : nullptr;
}

bool ExportProgressCancelled()
{
    return gCancel != 0;
}

void ExportProgressClose()
{
    HWND window = Window();
    if (!window)
        return;
    gProgressDialogWindow = nullptr;
    DestroyWindow(window);
    if (gCursorState != kCursorArrow)
        SetArrowCursor();
}

void ShowProgressPercent(int32_t done, int32_t total)
{
    HWND window = Window();
    if (!window || gCancel || total < 1)
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", int(ProgressPercent(done, 0, 1, total)));
    SetDlgItemTextA(window, kPercentItem, text);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CancelProgressJob()
{
    HWND window = Window();
    if (!window)
        return;
    SetDlgItemTextA(window, kPercentItem, "Cancelling...");
    gCancel = 1;
}
