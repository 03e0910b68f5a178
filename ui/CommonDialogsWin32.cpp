// The common dialogs: linked in the 32-bit module; in the 64-bit module taken from the system
// folder's comdlg32 at the first use, so that loading the filter costs nothing of them.
#include <windows.h>

#include <commdlg.h>

#include "ui/CommonDialogs.h"

#if defined(TARVOLA_MODULE_BITS) && TARVOLA_MODULE_BITS == 32

bool CommonDialogOpenFile(tagOFNA* record)
{
    return GetOpenFileNameA(record) != FALSE;
}

bool CommonDialogSaveFile(tagOFNA* record)
{
    return GetSaveFileNameA(record) != FALSE;
}

bool CommonDialogChooseColor(tagCHOOSECOLORA* record)
{
    return ChooseColorA(record) != FALSE;
}

uint32_t CommonDialogError()
{
    return CommDlgExtendedError();
}

#else

namespace {

using FileDialogCall = BOOL(WINAPI*)(LPOPENFILENAMEA);
using ColourDialogCall = BOOL(WINAPI*)(LPCHOOSECOLORA);
using ErrorCall = DWORD(WINAPI*)();

struct CommonDialogCalls {
    bool tried;
    FileDialogCall openFile;
    FileDialogCall saveFile;
    ColourDialogCall chooseColor;
    ErrorCall extendedError;
};

CommonDialogCalls gCalls = {};

template <typename Call>
Call Find(HMODULE library, const char* name)
{
    return reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// The library by its full path in the system folder, never by a search that a file planted
// beside the host could answer. It stays loaded for the life of the process: the dialogs leave
// work of theirs (the shell's views) behind them.
const CommonDialogCalls& Calls()
{
    if (gCalls.tried)
        return gCalls;
    gCalls.tried = true;
    char path[MAX_PATH];
    const UINT length = GetSystemDirectoryA(path, MAX_PATH);
    static const char kName[] = "\\comdlg32.dll";
    if (length == 0 || length + sizeof kName > MAX_PATH)
        return gCalls;
    lstrcpyA(path + length, kName);
    HMODULE library = LoadLibraryA(path);
    if (!library)
        return gCalls;
    gCalls.openFile = Find<FileDialogCall>(library, "GetOpenFileNameA");
    gCalls.saveFile = Find<FileDialogCall>(library, "GetSaveFileNameA");
    gCalls.chooseColor = Find<ColourDialogCall>(library, "ChooseColorA");
    gCalls.extendedError = Find<ErrorCall>(library, "CommDlgExtendedError");
    return gCalls;
}

}  // namespace

bool CommonDialogOpenFile(tagOFNA* record)
{
    const CommonDialogCalls& calls = Calls();
    return calls.openFile && calls.openFile(record) != FALSE;
}

bool CommonDialogSaveFile(tagOFNA* record)
{
    const CommonDialogCalls& calls = Calls();
    return calls.saveFile && calls.saveFile(record) != FALSE;
}

bool CommonDialogChooseColor(tagCHOOSECOLORA* record)
{
    const CommonDialogCalls& calls = Calls();
    return calls.chooseColor && calls.chooseColor(record) != FALSE;
}

uint32_t CommonDialogError()
{
    const CommonDialogCalls& calls = Calls();
    return calls.extendedError ? calls.extendedError() : 0;
}

#endif
