// Tooltips of the main dialog: a tooltip of its own for every control whose window takes
// clicks, one shared tooltip that follows the pointer over the controls the dialog draws itself,
// and the texts, string 700 + control id.
#include <windows.h>

#include <commctrl.h>

#include "host/HostAccess.h"
#include "ui/ControlTable.h"
#include "ui/ControlValues.h"
#include "ui/DialogPaint.h"
#include "ui/MainDialogWindows.h"

namespace {

// Tooltip texts are string resources numbered this base plus the control id, so ids 1 to 200 use
// strings 701 to 900.
constexpr int32_t kTooltipStringBase = 700;
constexpr int32_t kTooltipChars = 260;

// Created at most once, for the first control that does not take clicks; it stays null if there is
// none or creation fails, and then RelayTooltipEvent only records the hovered control.
HWND gSharedTooltip = nullptr;
// Written by RelayTooltipEvent and read by AnswerTooltipText for the shared tooltip; -1 means the
// pointer is over no control.
int32_t gHoveredControl = -1;
// The text pointer handed to a tooltip must outlive the notification, so every tooltip shares this
// static buffer.
char gTooltipText[kTooltipChars];

HINSTANCE Module()
{
    return static_cast<HINSTANCE>(gModuleHandle);
}

void AddControlTooltip(int32_t id, HWND dialog)
{
    HWND item = static_cast<HWND>(gControlValues.itemWindow[id]);
    HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr, Module(), nullptr);
    if (!tip)
        return;
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    // TTF_SUBCLASS lets the tooltip see the control's mouse messages without relaying, and
    // TTF_IDISHWND makes uId the control's window, which AnswerTooltipText maps back to an id.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(item);
    tool.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

void CreateTrackingTooltip(HWND dialog)
{
    gSharedTooltip = CreateWindowExA(WS_EX_TRANSPARENT, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                                     Module(), nullptr);
    gHoveredControl = -1;
    if (!gSharedTooltip)
        return;
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    // One tool covers the client rectangle as it is at creation; which text it shows is decided
    // later from gHoveredControl.
    tool.uFlags = TTF_TRANSPARENT;
    tool.hwnd = dialog;
    tool.uId = 0;
    GetClientRect(dialog, &tool.rect);
    tool.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(gSharedTooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

// Scans ids from 0 upwards, so where rectangles overlap the lowest id wins.
int32_t FindControlAtPoint(HWND dialog, int32_t x, int32_t y)
{
    for (int32_t id = 0; id < kControlIdCount; ++id) {
        ControlRect r;
        if (GetItemRectInClient(dialog, id, &r) && ControlRectContains(r, x, y))
            return id;
    }
    return -1;
}

int32_t FindControlByWindow(HWND item)
{
    for (int32_t id = 0; id < kControlIdCount; ++id)
        if (item && gControlValues.itemWindow[id] == item)
            return id;
    return -1;
}

}  // namespace

// Call only after the dialog's child windows exist; id 0 never gets a window or a tooltip.
void InstallTooltips(void* window)
{
    HWND dialog = static_cast<HWND>(window);
    // The tooltip class comes with the common controls, which must be set up first.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    gSharedTooltip = nullptr;
    gControlValues.itemWindow[0] = nullptr;
    for (int32_t id = 1; id < kControlIdCount; ++id)
        gControlValues.itemWindow[id] = GetDlgItem(dialog, id);
    for (int32_t id = 1; id < kControlIdCount; ++id) {
        if (!gControlValues.itemWindow[id])
            continue;
        if (IsClickableControl(id))
            AddControlTooltip(id, dialog);
        else if (!gSharedTooltip)
            CreateTrackingTooltip(dialog);
    }
}

void RelayTooltipEvent(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    HWND dialog = static_cast<HWND>(window);
    // The coordinates are read as signed 16-bit values, so points left of or above the client area
    // come out negative.
    const int32_t hovered = FindControlAtPoint(dialog, int16_t(LOWORD(lParam)), int16_t(HIWORD(lParam)));
    // Moving onto a different control hides the shown tip so that it reappears with the new text;
    // moving onto no control does not hide it.
    if (hovered >= 1 && hovered != gHoveredControl && gSharedTooltip)
        SendMessageA(gSharedTooltip, TTM_POP, 0, 0);
    gHoveredControl = hovered;
    if (!gSharedTooltip)
        return;
    MSG relayed{};
    relayed.hwnd = dialog;
    relayed.message = message;
    relayed.wParam = wParam;
    relayed.lParam = lParam;
    SendMessageA(gSharedTooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

bool AnswerTooltipText(intptr_t lParam)
{
    NMTTDISPINFOA* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
    // Other notifications return false and are left to the caller.
    if (!info || info->hdr.code != TTN_GETDISPINFOA)
        return false;
    const int32_t id = (info->uFlags & TTF_IDISHWND) ? FindControlByWindow(reinterpret_cast<HWND>(info->hdr.idFrom))
                                                     : gHoveredControl;
    gTooltipText[0] = 0;
    // Any id outside 1 to 200, including -1 from a failed lookup, leaves the text empty.
    if (id >= 1 && id <= 200)
        LoadStringA(Module(), UINT(kTooltipStringBase + id), gTooltipText, kTooltipChars);
    info->lpszText = gTooltipText;
    return true;
}
