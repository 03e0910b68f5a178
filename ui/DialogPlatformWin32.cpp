// The dialog platform layer over real windows.
#include <windows.h>

#include <commdlg.h>

#include "host/HostAccess.h"
#include "host/WorkState.h"
#include "ui/CommonDialogs.h"
#include "ui/DialogPaint.h"
#include "ui/MainDialogWindows.h"
#include "ui/DialogPlatform.h"

namespace {

// GetDlgItem finds the child control with this id. The result is null when there is no window or
// no such child, which makes every call below a no-op for a missing item.
HWND Item(void* window, int32_t id)
{
    return window ? GetDlgItem(static_cast<HWND>(window), id) : nullptr;
}

}  // namespace

bool DlgItemExists(void* window, int32_t id)
{
    return Item(window, id) != nullptr;
}

void DlgSetItemText(void* window, int32_t id, const char* text)
{
    if (Item(window, id) && text)
        SetDlgItemTextA(static_cast<HWND>(window), id, text);
}

bool DlgGetItemText(void* window, int32_t id, char* buffer, int32_t size)
{
    if (size < 1)
        return false;
    buffer[0] = 0;
    if (!Item(window, id))
        return false;
    // GetDlgItemTextA writes at most size - 1 characters and a terminator, the same cut as the
    // in-memory twin.
    GetDlgItemTextA(static_cast<HWND>(window), id, buffer, size);
    return true;
}

void DlgSetCheck(void* window, int32_t id, bool checked)
{
    if (Item(window, id))
        CheckDlgButton(static_cast<HWND>(window), id, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool DlgGetCheck(void* window, int32_t id)
{
    return Item(window, id) && IsDlgButtonChecked(static_cast<HWND>(window), id) == BST_CHECKED;
}

void DlgListReset(void* window, int32_t id)
{
    // The list items are combo boxes, hence the CB_ messages.
    if (HWND item = Item(window, id))
        SendMessageA(item, CB_RESETCONTENT, 0, 0);
}

void DlgListAdd(void* window, int32_t id, const char* text)
{
    if (HWND item = Item(window, id))
        SendMessageA(item, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

void DlgListSelect(void* window, int32_t id, int32_t index)
{
    // CB_SETCURSEL with -1 clears the selection, and an index past the end also leaves nothing
    // selected.
    if (HWND item = Item(window, id))
        SendMessageA(item, CB_SETCURSEL, WPARAM(index), 0);
}

int32_t DlgListSelection(void* window, int32_t id)
{
    HWND item = Item(window, id);
    if (!item)
        return -1;
    const LRESULT selection = SendMessageA(item, CB_GETCURSEL, 0, 0);
    // CB_ERR is what the box returns with nothing selected; it is mapped to the contract's -1.
    return selection == CB_ERR ? -1 : int32_t(selection);
}

void DlgEnableItem(void* window, int32_t id, bool enabled)
{
    if (HWND item = Item(window, id))
        EnableWindow(item, enabled ? TRUE : FALSE);
}

void DlgRedrawControl(void* window, int32_t id)
{
    RedrawDialogControl(window, id);
}

void DlgStartTimer(void* window, int32_t timer, int32_t milliseconds)
{
    // SetTimer with an id already running on this window replaces that timer, which gives the
    // start-again rule. No callback is passed, so the ticks arrive as WM_TIMER at the dialog.
    if (window)
        SetTimer(static_cast<HWND>(window), UINT_PTR(timer), UINT(milliseconds), nullptr);
}

void DlgStopTimer(void* window, int32_t timer)
{
    if (window)
        KillTimer(static_cast<HWND>(window), UINT_PTR(timer));
}

void DlgDrawPreviewPane(void* window, bool fillSurround)
{
    DrawPreviewPane(gWorkState, window, fillSurround);
}

void DlgDrawPixelsInPreviewPane(void* window, const PSPixelMap* map, const VRect* source, bool clearFirst)
{
    DrawPixelsInPreviewPane(window, map, source, clearFirst);
}

void DlgEndDialog(void* window, int32_t code)
{
    if (window)
        EndDialog(static_cast<HWND>(window), code);
}

bool DlgGetItemRect(void* window, int32_t id, ControlRect* rect)
{
    return GetItemRectInClient(window, id, rect);
}

// The boxes and option dialogs get a close message each. No window class of the dialogs is
// registered, so none is unregistered here.
void DlgCloseSecondaryWindows()
{
    CloseMessageBoxes();
    CloseExportDialogs();
}

void DlgCaptureMouse(void* window)
{
    if (window)
        SetCapture(static_cast<HWND>(window));
}

void DlgReleaseMouse(void*)
{
    // ReleaseCapture frees the capture of whichever window of this thread holds it, so the window
    // argument is not needed.
    ReleaseCapture();
}

void DlgPostMouseMove(void* window, int32_t x, int32_t y)
{
    // MAKELPARAM packs x into the low and y into the high 16 bits, as WM_MOUSEMOVE reads them.
    // Posting queues the move instead of handling it now.
    if (window)
        PostMessageA(static_cast<HWND>(window), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
}

void DlgPostCommand(void* window, int32_t id)
{
    // BN_CLICKED in the high word and no control handle make the message read as a click of that
    // button.
    if (window)
        PostMessageA(static_cast<HWND>(window), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

bool DlgChooseColor(uint8_t rgb[3])
{
    // The custom colours stay from one choice to the next.
    static COLORREF custom[16];
    // CC_RGBINIT makes the chooser open on the incoming colour, so pressing OK without a change
    // returns that same colour.
    CHOOSECOLORA choice{};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = nullptr;
    choice.hInstance = static_cast<HWND>(gModuleHandle);
    choice.rgbResult = RGB(rgb[0], rgb[1], rgb[2]);
    choice.lpCustColors = custom;
    choice.Flags = CC_RGBINIT;
    if (!CommonDialogChooseColor(&choice))
        return false;
    // Only a confirmed choice overwrites rgb; a cancel leaves the caller's colour untouched.
    rgb[0] = GetRValue(choice.rgbResult);
    rgb[1] = GetGValue(choice.rgbResult);
    rgb[2] = GetBValue(choice.rgbResult);
    return true;
}

void DlgBeep()
{
    MessageBeep(MB_OK);
}

void DlgShowMessage(const char* resourceName)
{
    RunMessageDialog(resourceName);
}
