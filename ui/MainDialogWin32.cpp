// The main dialog's window: the modal run, the layout of its items at the code-held rectangles,
// the icons of its icon buttons, its placement, and the window procedure that hands messages to
// the dialog's logic.
#include <windows.h>

#include <windowsx.h>

#include "host/DialogServices.h"
#include "host/HostAccess.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "ui/ControlTable.h"
#include "ui/ControlValues.h"
#include "ui/DialogPaint.h"
#include "ui/DialogPlacement.h"
#include "ui/MainDialog.h"
#include "ui/MainDialogWindows.h"
#include "ui/MessageText.h"

namespace {

// Set at WM_INITDIALOG and cleared once the modal run returns. Every handler in MainDialogProc
// reads it.
WorkState* gDialogWorkState = nullptr;

HWND HostWindow()
{
    // Gives a null owner when there is no filter record or no platform data.
    PlatformData* platform = gFilterRecord ? HostGetPlatformData() : nullptr;
    return platform ? reinterpret_cast<HWND>(platform->hwnd) : nullptr;
}

// The window size whose client area is the layout's, at the origin (centred afterwards).
void LayoutMainDialog(HWND dialog)
{
    gMainDialogWindow = dialog;
    RECT window;
    RECT client;
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    const ControlRect area = GetControlRect(kIdClient);
    // The width is the layout's client width plus the window frame. For example, a layout of 800,
    // a window of 500 and a client of 484 give 800 + 16 = 816.
    const int32_t width = (area.right - area.left) + (window.right - window.left) - (client.right - client.left);
    const int32_t height = (area.bottom - area.top) + (window.bottom - window.top) - (client.bottom - client.top);
    SetWindowPos(dialog, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    // All items are placed with SWP_NOREDRAW, and their places are recorded only after the last
    // one.
    for (int32_t id = 1; id < kControlIdCount; ++id)
        PlaceDialogControl(dialog, id);
    RememberItemPlaces(dialog);
}

// Every icon button shows its icon and no caption.
void PlaceIconButtons(HWND dialog)
{
    for (int32_t id = 0; id < kControlIdCount; ++id) {
        if (!IsIconButtonControl(id))
            continue;
        HWND item = GetDlgItem(dialog, id);
        if (!item)
            continue;
        // LR_SHARED icons are managed by the system, so none is destroyed here. A control whose
        // icon fails to load still loses its caption.
        HANDLE icon = LoadImageA(static_cast<HINSTANCE>(gModuleHandle), MAKEINTRESOURCEA(gControlValues.iconId[id]),
                                 IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR | LR_SHARED);
        if (icon)
            SendMessageA(item, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
        SetWindowTextA(item, "");
    }
}

void InitMainDialog(HWND dialog, WorkState* workState)
{
    workState->mainDialogHandle = dialog;
    SetMessageParams("", "", "", "");
    // The layout sets the window's size, so it must come before the centring, which measures that
    // size.
    LayoutMainDialog(dialog);
#if !defined(TARVOLA_MODULE_BITS) || TARVOLA_MODULE_BITS != 32
    // The 32-bit module's dialog has no tooltips.
    InstallTooltips(dialog);
#endif
    CenterDialogOnParent(dialog);
    StoreControlTableColumns();
    PlaceIconButtons(dialog);
    // The dialog logic starts only after the items have their places, icons and position.
    MainDialogStart(dialog, workState);
}

void PaintMainDialog(HWND dialog, WorkState* workState)
{
    PAINTSTRUCT paint;
    BeginPaint(dialog, &paint);
    // The preview pane is drawn only when settings exist and the preview is on. The controls are
    // always drawn.
    if (gSettings && gSettings->previewEnabled)
        DrawPreviewPane(workState, dialog, true);
    DrawAllDialogControls(dialog, workState);
    EndPaint(dialog, &paint);
}

INT_PTR MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Every mouse message reaches the tooltips before the switch, including the ones handled
    // below.
    if ((message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_NCMOUSEMOVE)
        RelayTooltipEvent(dialog, message, wParam, lParam);
    switch (message) {
    case WM_INITDIALOG:
        gDialogWorkState = reinterpret_cast<WorkState*>(lParam);
        gWorkState = gDialogWorkState;
        InitMainDialog(dialog, gDialogWorkState);
        // Returning FALSE from WM_INITDIALOG tells the system not to set the default keyboard
        // focus.
        return FALSE;
    case WM_PAINT:
        PaintMainDialog(dialog, gDialogWorkState);
        return 0;
    case WM_ERASEBKGND:
        PaintDialogBackground(dialog, reinterpret_cast<HDC>(wParam), false);
        // TRUE tells the system the background is already painted.
        return TRUE;
    case WM_CTLCOLORSTATIC:
        // The hollow brush lets static controls draw over the painted background.
        return reinterpret_cast<INT_PTR>(GetStockObject(HOLLOW_BRUSH));
    case WM_DRAWITEM:
        return DrawOwnerDrawnButton(dialog, int32_t(wParam), reinterpret_cast<const void*>(lParam), gDialogWorkState)
                   ? TRUE
                   : FALSE;
    case WM_NOTIFY:
        AnswerTooltipText(lParam);
        return TRUE;
    case WM_COMMAND:
        // The low word is the control id and the high word is the notification code that
        // MainDialogCommand tests.
        MainDialogCommand(dialog, gDialogWorkState, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_TIMER:
        MainDialogTimer(dialog, gDialogWorkState, int32_t(wParam));
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        MainDialogPress(dialog, gDialogWorkState, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam),
                        message == WM_RBUTTONDOWN, (wParam & MK_CONTROL) != 0);
        return TRUE;
    case WM_MOUSEMOVE:
        TrackControlDrag(dialog, gDialogWorkState, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return TRUE;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        FinishControlDrag(dialog, gDialogWorkState);
        return TRUE;
    default:
        // FALSE hands the message to the default dialog processing.
        return FALSE;
    }
}

INT_PTR CALLBACK DissolveProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // This is the callback that DialogBoxParamA runs; it only forwards to MainDialogProc.
    return MainDialogProc(dialog, message, wParam, lParam);
}

}  // namespace

intptr_t MainDialogProcedure(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    // Forwards messages that arrive with untyped parameters to MainDialogProc.
    return MainDialogProc(static_cast<HWND>(window), message, wParam, lParam);
}

void PlaceDialogControl(void* window, int32_t id)
{
    HWND item = GetDlgItem(static_cast<HWND>(window), id);
    if (!item)
        return;
    ControlRect r = GetControlRect(id);
    // A list's window is made kPopupDropHeight tall, because a combo box's window height includes
    // its dropped list.
    if (IsPopupListControl(id))
        r.bottom = r.top + kPopupDropHeight;
    RECT itemWindow;
    RECT itemClient;
    GetWindowRect(item, &itemWindow);
    GetClientRect(item, &itemClient);
    // The item's border is added to the layout size, so the item's client area fills the layout
    // rectangle exactly.
    const int32_t extraWidth = (itemWindow.right - itemWindow.left) - (itemClient.right - itemClient.left);
    const int32_t extraHeight = (itemWindow.bottom - itemWindow.top) - (itemClient.bottom - itemClient.top);
    SetWindowPos(item, nullptr, r.left, r.top, r.right - r.left + extraWidth, r.bottom - r.top + extraHeight,
                 SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

void CenterDialogOnParent(void* window)
{
    HWND dialog = static_cast<HWND>(window);
    HWND parent = GetParent(dialog);
    RECT area;
    if (parent) {
        GetClientRect(parent, &area);
        // The parent's client rectangle is mapped to screen coordinates as two points. Without a
        // parent, the desktop's client area is used.
        MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&area), 2);
    } else {
        GetClientRect(GetDesktopWindow(), &area);
    }
    RECT bounds;
    GetWindowRect(dialog, &bounds);
    PlacementInput in;
    in.parentLeft = area.left;
    in.parentTop = area.top;
    in.parentWidth = area.right - area.left;
    in.parentHeight = area.bottom - area.top;
    in.dialogWidth = bounds.right - bounds.left;
    in.dialogHeight = bounds.bottom - bounds.top;
    in.captionButtonWidth = GetSystemMetrics(SM_CXSIZE);
    in.hasSystemMenu = (GetWindowLongA(dialog, GWL_STYLE) & WS_SYSMENU) != 0;
    in.screenWidth = GetSystemMetrics(SM_CXSCREEN);
    in.screenHeight = GetSystemMetrics(SM_CYSCREEN);
    int32_t x = 0;
    int32_t y = 0;
    CenterDialogPosition(in, &x, &y);
    // Only the position is set; SWP_NOSIZE keeps the size from the layout.
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool RunMainDialog(WorkState* workState)
{
    const INT_PTR code = DialogBoxParamA(static_cast<HINSTANCE>(gModuleHandle), "DISSOLVESANSPARAM", HostWindow(),
                                         DissolveProc, reinterpret_cast<LPARAM>(workState));
    // The globals are cleared after every ending, and RememberItemPlaces forgets the items. Any
    // result other than kDialogEndOk, including a failed run, gives false.
    gFileDialogOpen = 0;
    gMainDialogWindow = nullptr;
    workState->mainDialogHandle = nullptr;
    gDialogWorkState = nullptr;
    RememberItemPlaces(nullptr);
    return code == kDialogEndOk;
}
