// The refusals and the about box as plain message boxes, and the main dialog's entry; the
// dialog's own window comes with the dialog resources.
#include <windows.h>

#include "host/DialogServices.h"
#include "host/HostAccess.h"

static HWND HostWindow()
{
    PlatformData* platform = gFilterRecord ? HostGetPlatformData() : nullptr;
    return platform ? reinterpret_cast<HWND>(platform->hwnd) : nullptr;
}

int16_t ShowAboutBox()
{
    if (gAboutBoxOpen)
        return 0;
    gAboutBoxOpen = 1;
    MessageBoxA(nullptr, "Tarvola 2\n" TARVOLA_WEB_ADDRESS, "About", MB_OK);
    gAboutBoxOpen = 0;
    return 0;
}

bool RunMainDialog(WorkState*)
{
    return true;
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
