// The 32-bit module's exported entry points: ENTRYPOINT (ordinal 1), which the property list
// names, and DissolveProc (ordinal 2), the main dialog's procedure.
#include <windows.h>

#include "build32/ModuleEntry.h"
#include "ui/MainDialogWindows.h"


extern "C" void ENTRYPOINT(int16_t selector, void* record, intptr_t* data, int16_t* result)
{
    ModuleEntryDispatch(selector, record, data, result);
}

extern "C" INT_PTR CALLBACK DissolveProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return MainDialogProcedure(dialog, message, wParam, lParam);
}
