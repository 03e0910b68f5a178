// The cursors of long work and of the preview, as the frame asks for them (host/DialogServices.h).
#include <windows.h>

#include "host/DialogServices.h"
#include "host/HostAccess.h"

void DestroyControlImageLists()
{
}

int32_t gCursorState = kCursorArrow;

// A cursor of the module; one that cannot be loaded is not set, the state changes anyway.
static void SetModuleCursor(int32_t id, int32_t state)
{
    HCURSOR cursor = LoadCursorA(static_cast<HINSTANCE>(gModuleHandle), MAKEINTRESOURCEA(id));
    if (cursor)
        SetCursor(cursor);
    gCursorState = state;
}

void SetPanCursor()
{
    SetModuleCursor(107, kCursorPan);
}

void SetDragCursor()
{
    SetModuleCursor(108, kCursorDrag);
}

void SetWaitCursor()
{
    SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));
    gCursorState = kCursorWait;
}

void SetArrowCursor()
{
    if (gCursorState == kCursorArrow)
        return;
    SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));
    gCursorState = kCursorArrow;
}
