// The refusals and the about box as plain message boxes, and the cursors of long work.
#include <windows.h>

#include "host/DialogServices.h"
#include "host/HostAccess.h"

namespace {

HWND HostWindow()
{
    // The boxes are owned by the host's window when a filter record exists, and by no window
    // otherwise.
    PlatformData* platform = gFilterRecord ? HostGetPlatformData() : nullptr;
    return platform ? reinterpret_cast<HWND>(platform->hwnd) : nullptr;
}

// Which cursor the plug-in set last.
enum CursorState : int32_t { kCursorArrow = 0, kCursorDrag = 1, kCursorPan = 2, kCursorWait = 4 };
int32_t gCursorState = kCursorArrow;

}  // namespace

int16_t ShowAboutBox()
{
    // gAboutBoxOpen stops a second box while one is already up, since the message box runs its own
    // message loop. The result is 0 either way.
    if (gAboutBoxOpen)
        return 0;
    gAboutBoxOpen = 1;
    MessageBoxA(nullptr, "Tarvola 2\n" TARVOLA_WEB_ADDRESS, "About", MB_OK);
    gAboutBoxOpen = 0;
    return 0;
}

void ShowMissingHostFeaturesBox()
{
    MessageBoxA(HostWindow(), kMissingHostFeaturesText, "Plug-in error", MB_OK | MB_ICONSTOP);
}

void ShowUnsupportedModeBox()
{
    MessageBoxA(HostWindow(), kUnsupportedModeText, "Plug-in error", MB_OK | MB_ICONSTOP);
}

void DestroyControlImageLists()
{
}

void SetWaitCursor()
{
    SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));
    gCursorState = kCursorWait;
}

void SetArrowCursor()
{
    // The cursor is set again only after another state, so repeated calls while the arrow is
    // showing do nothing.
    if (gCursorState == kCursorArrow)
        return;
    SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));
    gCursorState = kCursorArrow;
}
