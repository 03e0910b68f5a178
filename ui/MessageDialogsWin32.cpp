// The message dialogs with their expanded texts, the refusal boxes, the about box and the
// settings info box.
#include <windows.h>

#include <shellapi.h>

#include "host/DialogServices.h"
#include "host/HostAccess.h"
#include "ui/MainDialogWindows.h"
#include "ui/MessageText.h"

namespace {

// Id of the info box's timer, which fires once a second to check on the main dialog.
constexpr int32_t kInfoTimer = 997;
constexpr int32_t kInfoTimerMs = 1000;
constexpr int32_t kVisitButton = 5;
// Items of a message dialog whose texts may hold "^0" to "^3" placeholders; an item the template
// lacks or leaves empty is skipped.
constexpr int32_t kMessageItems[] = {99, 100, 101};

// Set in WM_INITDIALOG and cleared once DialogBoxParamA returns, so that a second show request can
// raise the open box and CloseMessageBoxes can post to it.
HWND gAboutBoxWindow = nullptr;
HWND gInfoBoxWindow = nullptr;
// Nonzero while the info box runs; ShowSettingsInfoBox opens no second instance while it is set.
uint8_t gInfoBoxOpen = 0;

HINSTANCE Module()
{
    return static_cast<HINSTANCE>(gModuleHandle);
}

// Each item's text is read, expanded with the message parameters set beforehand, and written back;
// both buffers hold kMessageTextChars, the expansion's own limit.
void ExpandMessageItems(HWND dialog)
{
    for (int32_t id : kMessageItems) {
        char text[kMessageTextChars];
        if (!GetDlgItemTextA(dialog, id, text, kMessageTextChars) || text[0] == 0)
            continue;
        char expanded[kMessageTextChars];
        ExpandMessagePlaceholders(text, expanded);
        SetDlgItemTextA(dialog, id, expanded);
    }
}

INT_PTR CALLBACK MessageDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        CenterDialogOnParent(dialog);
        ExpandMessageItems(dialog);
        return FALSE;
    case WM_COMMAND:
        // Only notification code 0 (a button click) ends the dialog, with the clicked item's id as
        // its result; other notifications are ignored.
        if (HIWORD(wParam) == 0)
            EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

// The pictures a dialog's static controls loaded from its template are the dialog's to delete:
// each is taken out of its control (which then deletes nothing) and deleted.
BOOL CALLBACK ReleaseStaticPicture(HWND item, LPARAM)
{
    // Sixteen characters hold "Static"; a longer class name comes back cut and cannot match.
    char className[16] = "";
    GetClassNameA(item, className, sizeof className);
    if (lstrcmpiA(className, "Static") != 0 || (GetWindowLongA(item, GWL_STYLE) & SS_TYPEMASK) != SS_BITMAP)
        return TRUE;
    // Setting a null image hands back the one the control held and leaves the control with no
    // picture to delete.
    HGDIOBJ picture = reinterpret_cast<HGDIOBJ>(SendMessageA(item, STM_SETIMAGE, IMAGE_BITMAP, 0));
    if (picture)
        DeleteObject(picture);
    return TRUE;
}

// Paints the whole client area white; the boxes then return TRUE so that the default erase does
// not paint over it.
bool EraseWhite(HWND dialog, HDC dc)
{
    RECT client;
    GetClientRect(dialog, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    return true;
}

INT_PTR CALLBACK AboutBoxDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        EraseWhite(dialog, reinterpret_cast<HDC>(wParam));
        return TRUE;
    case WM_CTLCOLORSTATIC:
        (void)lParam;
        return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    case WM_INITDIALOG:
        CenterDialogOnParent(dialog);
        // Kept for ShowAboutBox to raise and CloseMessageBoxes to close.
        gAboutBoxWindow = dialog;
        gAboutBoxOpen = 1;
        return 0;
    case WM_CLOSE:
        gAboutBoxOpen = 0;
        EndDialog(dialog, 1);
        return TRUE;
    case WM_DESTROY:
        ReleaseStaticPictures(dialog);
        return FALSE;
    case WM_COMMAND:
        // Button clicks and static clicks end the box with the item's id; the visit item opens the
        // home page first.
        if (HIWORD(wParam) != 0 && HIWORD(wParam) != STN_CLICKED)
            return TRUE;
        gAboutBoxOpen = 0;
        if (LOWORD(wParam) == kVisitButton) {
            OpenMakerHomePage();
            EndDialog(dialog, kVisitButton);
        } else {
            EndDialog(dialog, LOWORD(wParam));
        }
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK InfoBoxDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_ERASEBKGND:
        EraseWhite(dialog, reinterpret_cast<HDC>(wParam));
        return TRUE;
    case WM_INITDIALOG:
        gInfoBoxWindow = dialog;
        // The timer watches for the main dialog going away; see WM_TIMER.
        SetTimer(dialog, kInfoTimer, kInfoTimerMs, nullptr);
        CenterDialogOnParent(dialog);
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == 0) {
            gInfoBoxOpen = 0;
            EndDialog(dialog, LOWORD(wParam));
        }
        return TRUE;
    case WM_CLOSE:
        gInfoBoxOpen = 0;
        EndDialog(dialog, 2);
        return TRUE;
    case WM_DESTROY:
        ReleaseStaticPictures(dialog);
        return FALSE;
    case WM_TIMER:
        // The box lives beside the main dialog and goes when the main dialog has gone, so that the
        // main dialog's own modal loop can end.
        KillTimer(dialog, kInfoTimer);
        // Re-armed each tick while the main dialog window exists; once it is gone the box ends
        // itself with result 1.
        if (gMainDialogWindow) {
            SetTimer(dialog, kInfoTimer, kInfoTimerMs, nullptr);
        } else {
            gInfoBoxOpen = 0;
            EndDialog(dialog, 1);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

// EnumChildWindows visits every descendant, so nested statics are released too.
void ReleaseStaticPictures(void* window)
{
    EnumChildWindows(static_cast<HWND>(window), ReleaseStaticPicture, 0);
}

void RunMessageDialog(const char* resourceName)
{
    // Modal with no owner: the call blocks until the dialog ends, and its result is dropped.
    DialogBoxParamA(Module(), resourceName, nullptr, MessageDialogProc, 0);
}

int16_t ShowAboutBox()
{
    // One instance only: a request while the box is up brings it to the top and returns at once.
    if (gAboutBoxOpen) {
        if (gAboutBoxWindow)
            SetWindowPos(gAboutBoxWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return 0;
    }
    gAboutBoxOpen = 1;
    // Blocks until the box ends; the flag and window are cleared only then.
    DialogBoxParamA(Module(), "ABOUTBOX", nullptr, AboutBoxDialogProc, 0);
    gAboutBoxOpen = 0;
    gAboutBoxWindow = nullptr;
    return 0;
}

void OpenMakerHomePage()
{
    // The address is the build's own, never read from a file.
    ShellExecuteA(nullptr, "open", TARVOLA_WEB_ADDRESS, nullptr, nullptr, SW_SHOWNORMAL);
}

void ShowSettingsInfoBox()
{
    if (gInfoBoxOpen) {
        if (gInfoBoxWindow)
            SetWindowPos(gInfoBoxWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return;
    }
    gInfoBoxOpen = 1;
    DialogBoxParamA(Module(), "ZANDO_INFO_BOX", nullptr, InfoBoxDialogProc, 0);
    gInfoBoxOpen = 0;
    gInfoBoxWindow = nullptr;
}

void ShowMissingHostFeaturesBox()
{
    RunMessageDialog("REFUSAL2");
}

void ShowUnsupportedModeBox()
{
    RunMessageDialog("REFUSAL3");
}

void CloseMessageBoxes()
{
    // WM_CLOSE is posted, not sent, so each box ends later through its own procedure; the flags
    // are cleared here without waiting for that.
    if (gAboutBoxOpen && gAboutBoxWindow)
        PostMessageA(gAboutBoxWindow, WM_CLOSE, 0, 0);
    if (gInfoBoxOpen && gInfoBoxWindow)
        PostMessageA(gInfoBoxWindow, WM_CLOSE, 0, 0);
    gAboutBoxOpen = 0;
    gInfoBoxOpen = 0;
}
