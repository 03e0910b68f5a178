// The system's file dialogs: one save dialog for every written file and the open dialog for
// settings files, whose template shows the chosen preset's thumbnail beside the file list. The
// dialogs take a path of any length the system allows; a path longer than the filter's files
// can have is refused with a message, and the dialog stays open.
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>

#include <cstring>
#include <vector>

#include "host/DialogServices.h"
#include "host/HostAccess.h"
#include "host/Platform.h"
#include "host/SettingsRecord.h"
#include "host/StringUtils.h"
#include "host/WorkState.h"
#include "render/ImageCopy.h"
#include "base/TexelAccess.h"
#include "base/TiledImage.h"
#include "ui/CommonDialogs.h"
#include "ui/DialogServices.h"
#include "ui/MainDialogWindows.h"
#include "ui/MessageText.h"
#include "ui/Swatch.h"

namespace {

constexpr int32_t kPreviewItem = 123;
// The longest path the system knows, with its terminator: whatever is typed fits the dialog's
// buffer, so that the dialog never runs past it.
constexpr DWORD kDialogPathChars = 32768;

// The filter of a file kind: description and pattern, each ending in a zero, and a second zero.
const char* FilterOfKind(int32_t kind)
{
    switch (kind) {
    case kFileKindSettings: return "Tarvola 2 presets (*.r2u)\0*.r2u\0";
    case kFileKindPhotoshop: return "Photoshop files (*.psd)\0*.psd\0";
    case kFileKindHtml: return "HTML files (*.html)\0*.html\0";
    case kFileKindLDraw: return "LDraw files (*.ldr)\0*.ldr\0";
    case kFileKindWavefront: return "Wavefront files (*.obj)\0*.obj\0";
    default: return nullptr;
    }
}

// After a choice: the folder buffer holds the chosen file's folder with its separator.
void KeepChosenFolder(const char* file, char* folder)
{
    if (folder)
        PathFolder(folder, file);
}

// A chosen path longer than the filter's paths (259 characters) is refused with a message: cut,
// it would name another file. True when it fits.
bool PathFitsOrSay(const char* path)
{
    if (StrLenBounded(path) < kPathChars)
        return true;
    char shown[kMessageParamChars];
    MessagePathParam(path, shown);
    char why[kMessageParamChars];
    PlatformErrorText(PlatformFailureCode(kPlatformNameTooLong), why, kMessageParamChars);
    SetMessageParams(shown, why, "", "");
    RunMessageDialog("PATHREFUSED");
    return false;
}

// The file dialog's OK: a path that cannot be used keeps the dialog open.
bool RefuseUnusableChoice(HWND hook, const OFNOTIFYA* notify)
{
    if (!notify || notify->hdr.code != CDN_FILEOK || !notify->lpOFN || PathFitsOrSay(notify->lpOFN->lpstrFile))
        return false;
    SetWindowLongPtrA(hook, DWLP_MSGRESULT, 1);
    return true;
}

constexpr int32_t kNameBoxes[] = {0x47C, 0x480};  // the name's combo box, or its edit field
constexpr UINT_PTR kFrameSubclass = 1;

bool IsAbsolutePath(const char* path)
{
    return (path[0] != 0 && path[1] == ':') || PathIsSeparator(path[0]);
}

// The path the name typed in the dialog would give: the name itself when it is absolute, else
// the current folder's path with it, and with the default extension when the name has none.
bool TypedPathFits(HWND frame, const char* defaultExtension)
{
    std::vector<char> typed(kDialogPathChars, 0);
    for (int32_t id : kNameBoxes)
        if (GetDlgItem(frame, id) && GetDlgItemTextA(frame, id, typed.data(), int(kDialogPathChars)) > 0)
            break;
    if (typed[0] == 0)
        return true;
    std::vector<char> path(2 * kDialogPathChars, 0);
    if (!IsAbsolutePath(typed.data()) &&
        SendMessageA(frame, CDM_GETFOLDERPATH, kDialogPathChars, reinterpret_cast<LPARAM>(path.data())) > 0) {
        const size_t folder = std::strlen(path.data());
        if (folder > 0 && !PathIsSeparator(path[folder - 1]))
            path[folder] = kPathSeparator;
    }
    std::strcat(path.data(), typed.data());
    const char* name = path.data();
    for (const char* p = path.data(); *p; ++p)
        if (PathIsSeparator(*p))
            name = p + 1;
    if (defaultExtension && !std::strchr(name, '.')) {
        std::strcat(path.data(), ".");
        std::strcat(path.data(), defaultExtension);
    }
    return PathFitsOrSay(path.data());
}

// The dialog's own OK, watched before the dialog acts on it: a name that would give a path too
// long for the filter is refused there, before the dialog builds the path (which some systems'
// dialogs cannot do past their own limit without failing).
LRESULT CALLBACK FileDialogFrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                     DWORD_PTR defaultExtension)
{
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED &&
        !TypedPathFits(frame, reinterpret_cast<const char*>(defaultExtension)))
        return 0;
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(frame, FileDialogFrameProc, kFrameSubclass);
    return DefSubclassProc(frame, message, wParam, lParam);
}

void WatchDialogOk(HWND hook, const OPENFILENAMEA* record)
{
    SetWindowSubclass(GetParent(hook), FileDialogFrameProc, kFrameSubclass,
                      reinterpret_cast<DWORD_PTR>(record ? record->lpstrDefExt : nullptr));
}

UINT_PTR CALLBACK SaveDialogHook(HWND hook, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_NOTIFY)
        return RefuseUnusableChoice(hook, reinterpret_cast<const OFNOTIFYA*>(lParam)) ? TRUE : FALSE;
    if (message != WM_INITDIALOG)
        return FALSE;
    CentreWindowOnParent(GetParent(hook));
    WatchDialogOk(hook, reinterpret_cast<const OPENFILENAMEA*>(lParam));
    return TRUE;
}

// The swatch in the preview item itself: painted on the hook window, it would lie under the
// item, which paints after its parent.
void PaintPreviewItem(HWND hook, WorkState* workState)
{
    HWND item = GetDlgItem(hook, kPreviewItem);
    if (!item || !workState)
        return;
    RECT r;
    GetClientRect(item, &r);
    PaintSwatchToWindow(workState, item, 0, 0, r.right, r.bottom);
}

WorkState* HookWorkState(HWND hook)
{
    const OPENFILENAMEA* record = reinterpret_cast<const OPENFILENAMEA*>(GetWindowLongPtrA(hook, GWLP_USERDATA));
    return record ? reinterpret_cast<WorkState*>(record->lCustData) : nullptr;
}

UINT_PTR CALLBACK OpenPresetPreviewHook(HWND hook, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        CentreWindowOnParent(GetParent(hook));
        SetWindowLongPtrA(hook, GWLP_USERDATA, lParam);
        WatchDialogOk(hook, reinterpret_cast<const OPENFILENAMEA*>(lParam));
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(hook, &paint);
        EndPaint(hook, &paint);
        PaintPreviewItem(hook, HookWorkState(hook));
        return TRUE;
    }
    case WM_DRAWITEM:
        if (wParam != kPreviewItem)
            return FALSE;
        PaintPreviewItem(hook, HookWorkState(hook));
        return TRUE;
    case WM_NOTIFY: {
        const OFNOTIFYA* notify = reinterpret_cast<const OFNOTIFYA*>(lParam);
        if (RefuseUnusableChoice(hook, notify))
            return TRUE;
        if (notify && notify->hdr.code == CDN_SELCHANGE && notify->lpOFN) {
            WorkState* workState = reinterpret_cast<WorkState*>(notify->lpOFN->lCustData);
            char path[kPathChars] = "";
            const LRESULT length = SendMessageA(GetParent(hook), CDM_GETFILEPATH, kPathChars, reinterpret_cast<LPARAM>(path));
            if (length > 0 && length <= kPathChars)
                ShowPresetThumbnail(workState, path, hook);
        }
        return FALSE;
    }
    case WM_DESTROY:
        return TRUE;
    default:
        return FALSE;
    }
}

OPENFILENAMEA FileDialogRecord(char* file, char* title, char* folder, int32_t kind, const char* caption)
{
    OPENFILENAMEA record{};
    record.lStructSize = sizeof record;
    record.hInstance = static_cast<HINSTANCE>(gModuleHandle);
    record.lpstrFilter = FilterOfKind(kind);
    record.nFilterIndex = 1;
    record.lpstrFile = file;
    record.nMaxFile = kDialogPathChars;
    record.lpstrFileTitle = title;
    record.nMaxFileTitle = title ? kPathChars : 0;
    record.lpstrInitialDir = folder && folder[0] ? folder : nullptr;
    record.lpstrTitle = caption;
    record.lpstrDefExt = GetFilterExtension(0, record.lpstrFilter);
    return record;
}

// The process's current folder, read whole however long it is; empty when it cannot be read.
// It may change between the call that sizes the buffer and the call that fills it.
std::vector<wchar_t> CurrentFolder()
{
    std::vector<wchar_t> folder;
    for (DWORD size = GetCurrentDirectoryW(0, nullptr); size > 0;) {
        folder.assign(size, 0);
        const DWORD length = GetCurrentDirectoryW(size, folder.data());
        if (length > 0 && length < size)
            return folder;
        size = length;
    }
    folder.clear();
    return folder;
}

// Runs one file dialog, marked open while it lasts. The system's dialogs move the process's
// current folder to the folders they browse and choose (the flag that asks them not to is not
// honoured by the open dialog), and the host, whose process it is, may name its own files
// relative to that folder: the folder is put back as it was, whether a file was chosen or not.
bool RunFileDialogKeepingFolder(bool (*runDialog)(tagOFNA*), OPENFILENAMEA* record)
{
    const std::vector<wchar_t> folder = CurrentFolder();
    gFileDialogOpen = 1;
    const bool chosen = runDialog(record);
    gFileDialogOpen = 0;
    if (!folder.empty())
        SetCurrentDirectoryW(folder.data());
    return chosen;
}

// The chosen path back into the caller's 260-character buffer, when it fits (else refused).
int32_t TakeChoice(bool chosen, const std::vector<char>& choice, char* file, char* folder)
{
    if (!chosen || !PathFitsOrSay(choice.data()))
        return 0;
    StrCopy(file, choice.data(), kPathChars);
    KeepChosenFolder(file, folder);
    return 1;
}

}  // namespace

void CentreWindowOnParent(void* window)
{
    HWND target = static_cast<HWND>(window);
    if (!target)
        return;
    HWND parent = GetParent(target);
    RECT area;
    GetWindowRect(parent ? parent : GetDesktopWindow(), &area);
    RECT bounds;
    GetWindowRect(target, &bounds);
    const int32_t width = bounds.right - bounds.left;
    const int32_t height = bounds.bottom - bounds.top;
    int32_t x = area.left + ((area.right - area.left) - width) / 2;
    int32_t y = area.top + ((area.bottom - area.top) - height) / 2;
    x = x < 0 ? 0 : x;
    y = y < 0 ? 0 : y;
    SetWindowPos(target, HWND_TOP, x, y, 0, 0, SWP_NOSIZE);
}

int32_t RunSaveFileDialog(char* file, char* title, char* folder, int32_t kind, const char* caption)
{
    if (gFileDialogOpen)
        return 0;
    std::vector<char> choice(kDialogPathChars, 0);
    StrCopy(choice.data(), file, kPathChars);
    OPENFILENAMEA record = FileDialogRecord(choice.data(), title, folder, kind, caption);
    record.hwndOwner = static_cast<HWND>(gMainDialogWindow);
    record.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLEHOOK;
    record.lpfnHook = SaveDialogHook;
    const bool chosen = RunFileDialogKeepingFolder(CommonDialogSaveFile, &record);
    return TakeChoice(chosen, choice, file, folder);
}

int32_t RunOpenFileDialog(char* file, char* title, char* folder, int32_t kind, const char* caption,
                          WorkState* workState)
{
    if (gFileDialogOpen)
        return 0;
    file[0] = 0;
    std::vector<char> choice(kDialogPathChars, 0);
    OPENFILENAMEA record = FileDialogRecord(choice.data(), title, folder, kind, caption);
    record.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLEHOOK;
    record.lpfnHook = SaveDialogHook;
    HGLOBAL loaded = nullptr;
    if (kind == kFileKindSettings) {
        SwatchFillRamp(workState);
        HRSRC found = FindResourceA(static_cast<HMODULE>(gModuleHandle), "FANCY_OPEN4", MAKEINTRESOURCEA(5));
        loaded = found ? LoadResource(static_cast<HMODULE>(gModuleHandle), found) : nullptr;
        if (void* templateBytes = loaded ? LockResource(loaded) : nullptr) {
            record.hInstance = static_cast<HINSTANCE>(templateBytes);
            record.Flags |= OFN_ENABLETEMPLATEHANDLE;
            record.hwndOwner = static_cast<HWND>(gMainDialogWindow);
            record.lpfnHook = OpenPresetPreviewHook;
            record.lCustData = reinterpret_cast<LPARAM>(workState);
        }
    }
    const bool chosen = RunFileDialogKeepingFolder(CommonDialogOpenFile, &record);
    if (loaded)
        FreeResource(loaded);
    return TakeChoice(chosen, choice, file, folder);
}

void PaintSwatchToWindow(WorkState* workState, void* window, int32_t left, int32_t top, int32_t width,
                         int32_t height)
{
    if (!workState || !workState->previewImage.tiles || width < 1 || height < 1)
        return;
    TiledImage* picture = TiledImageNew(WorkKernelTable(workState), width, height, kPixelRgba8, kAddressClamp);
    if (!picture)
        return;
    SwatchCopyTo(workState, picture);
    // The picture as a top-down 32-bit block: one call where a pixel at a time would be slow.
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int32_t j = 0; j < height; ++j)
        for (int32_t i = 0; i < width; ++i) {
            int32_t r, g, b, a;
            TiledImageGetRgba8(i, j, picture, 0, &r, &g, &b, &a);
            pixels[size_t(j) * size_t(width) + size_t(i)] = uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16;
        }
    TiledImageDelete(&picture);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HWND target = static_cast<HWND>(window);
    HDC dc = GetDC(target);
    SetDIBitsToDevice(dc, left, top, DWORD(width), DWORD(height), 0, 0, 0, UINT(height), pixels.data(), &info,
                      DIB_RGB_COLORS);
    ReleaseDC(target, dc);
}

bool ShowPresetThumbnail(WorkState* workState, const char* path, void* window)
{
    HWND hook = static_cast<HWND>(window);
    HWND item = hook ? GetDlgItem(hook, kPreviewItem) : nullptr;
    if (!item || !path)
        return false;
    SwatchFillRamp(workState);
    const bool read = ReadPresetThumbnail(workState, path);
    if (!read)
        SwatchFillRamp(workState);
    PaintPreviewItem(hook, workState);
    return read;
}
