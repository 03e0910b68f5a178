// The four export option dialogs: the sized document, the cube map, the polyhedron exports and
// the brick sphere. Each edits a few settings; the document-with-size and brick-sphere dialogs
// share one instance.
#include <windows.h>

#include <initializer_list>

#include "host/HostAccess.h"
#include "host/RectColor.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "ui/ControlValues.h"
#include "ui/ExportEntries.h"
#include "ui/ExportOptions.h"
#include "ui/MainDialogWindows.h"
#include "ui/SecondaryDialogs.h"

namespace {

// One instance per group: an open flag and the open window.
struct DialogInstance {
    // Set when a run begins, before the dialog window exists; cleared when the dialog ends or is
    // closed from outside.
    uint8_t open;
    // Known only from WM_INITDIALOG on, so an open instance can still have a null window for a
    // moment.
    HWND window;
};

// The sized-document and brick-sphere dialogs share this instance, so only one of the two can be
// open at a time.
DialogInstance gSizedOrBricks = {0, nullptr};
DialogInstance gCube = {0, nullptr};
DialogInstance gFaces = {0, nullptr};
// The radio last chosen in the sized-document dialog. Edit notices read it to decide how typing
// affects the other side.
int32_t gSizeRadio = 10;

// Ids are per dialog, so values repeat between dialogs: 4 is an edit in one and the first face
// radio in another. The size radios 10 to 12 map to psdSizeChoice 1 to 3 by subtracting 9.
enum : int32_t {
    kEditFirst = 3,
    kEditSecond = 4,
    kRadioSameSize = 10,
    kRadioSameProportions = 11,
    kRadioCustom = 12,
    kRadioFacesFirst = 4,
    kCheckPlates = 35,
    kCheckDiffusion = 6,
    kCheckPlan = 8,
    kCheckStatistics = 9,
    kCheckLDraw = 10,
    kCheckColourFirst = 11,
};

HINSTANCE Module()
{
    return static_cast<HINSTANCE>(gModuleHandle);
}

void Opened(DialogInstance* instance, HWND dialog)
{
    // Called from each WM_INITDIALOG. It records the window so that a second run can raise it and
    // CloseExportDialogs can close it.
    CenterDialogOnParent(dialog);
    instance->window = dialog;
    instance->open = 1;
}

void End(DialogInstance* instance, HWND dialog, int32_t code)
{
    // The instance is cleared before EndDialog, so the group counts as closed even before the
    // modal loop returns.
    instance->open = 0;
    instance->window = nullptr;
    EndDialog(dialog, code);
}

void FocusWholeText(HWND dialog, int32_t id)
{
    HWND edit = GetDlgItem(dialog, id);
    SetFocus(edit);
    // EM_SETSEL from 0 to -1 selects the whole text, so typing replaces the value.
    SendMessageA(edit, EM_SETSEL, 0, -1);
}

bool Checked(HWND dialog, int32_t id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// The common part of every procedure: close and Cancel end with 2, OK stores and ends with 1.
bool HandleEnding(DialogInstance* instance, HWND dialog, UINT message, WPARAM wParam, void (*store)(HWND))
{
    if (message == WM_CLOSE) {
        End(instance, dialog, 2);
        return true;
    }
    // A high word of 0 is a button's click notice; other notices, such as edit changes, are left
    // to the caller.
    if (message != WM_COMMAND || HIWORD(wParam) != 0)
        return false;
    if (LOWORD(wParam) == IDCANCEL) {
        End(instance, dialog, 2);
        return true;
    }
    if (LOWORD(wParam) == IDOK) {
        // Settings are stored only on OK, and before the dialog ends, so the export that follows
        // sees them.
        store(dialog);
        End(instance, dialog, 1);
        return true;
    }
    return false;
}

void StoreCube(HWND dialog)
{
    gSettings->cubeSide = ClampExportSide(GetItemInt(dialog, kEditFirst));
}

INT_PTR CALLBACK CubeMapDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        Opened(&gCube, dialog);
        SetItemInt(dialog, kEditFirst, gSettings->cubeSide);
        FocusWholeText(dialog, kEditFirst);
        // FALSE because the focus was set here; TRUE would let the system move the focus to the
        // first control.
        return FALSE;
    }
    return HandleEnding(&gCube, dialog, message, wParam, StoreCube) ? TRUE : FALSE;
}

void StoreFaces(HWND dialog)
{
    // The last checked radio of the three gives the choice 0 to 2. With none checked, the stored
    // choice stays.
    for (int32_t k = 0; k < 3; ++k)
        if (Checked(dialog, kRadioFacesFirst + k))
            gSettings->facesExportChoice = k;
    gSettings->faceSize = ClampExportSide(GetItemInt(dialog, kEditFirst));
}

INT_PTR CALLBACK ExportFacesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        Opened(&gFaces, dialog);
        SetItemInt(dialog, kEditFirst, gSettings->faceSize);
        // A stored choice outside 0 to 2 falls back to the first radio.
        const int32_t choice = gSettings->facesExportChoice >= 0 && gSettings->facesExportChoice <= 2
                                   ? gSettings->facesExportChoice
                                   : 0;
        CheckRadioButton(dialog, kRadioFacesFirst, kRadioFacesFirst + 2, kRadioFacesFirst + choice);
        FocusWholeText(dialog, kEditFirst);
        return FALSE;
    }
    // Face radios are checked by hand here, which also unchecks the other two.
    if (message == WM_COMMAND && HIWORD(wParam) == 0 && LOWORD(wParam) >= kRadioFacesFirst &&
        LOWORD(wParam) <= kRadioFacesFirst + 2) {
        CheckRadioButton(dialog, kRadioFacesFirst, kRadioFacesFirst + 2, LOWORD(wParam));
        return TRUE;
    }
    return HandleEnding(&gFaces, dialog, message, wParam, StoreFaces) ? TRUE : FALSE;
}

VRect FilterSize()
{
    return HostGetFilterRect();
}

// Writes the other side of the proportional size into its edit.
void KeepDialogProportions(HWND dialog, bool fromWidth)
{
    const VRect filter = FilterSize();
    const int32_t typed = GetItemInt(dialog, fromWidth ? kEditFirst : kEditSecond);
    const int32_t other = KeepProportions(typed, VRectWidth(filter), VRectHeight(filter), fromWidth);
    // A negative result from KeepProportions leaves the other edit as it is.
    if (other >= 0)
        SetItemInt(dialog, fromWidth ? kEditSecond : kEditFirst, other);
}

void ChooseSizeRadio(HWND dialog, int32_t radio)
{
    gSizeRadio = radio;
    CheckRadioButton(dialog, kRadioSameSize, kRadioCustom, radio);
}

void StoreSize(HWND dialog)
{
    gSettings->psdWidth = ClampExportSide(GetItemInt(dialog, kEditFirst));
    gSettings->psdHeight = ClampExportSide(GetItemInt(dialog, kEditSecond));
    // Radios 10, 11 and 12 store 1, 2 and 3.
    gSettings->psdSizeChoice = gSizeRadio - 9;
}

INT_PTR CALLBACK PsdWithSizeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        Opened(&gSizedOrBricks, dialog);
        const VRect filter = FilterSize();
        // Only the custom choice shows the stored size; the other choices start from the filter
        // rectangle's size.
        const bool custom = gSettings->psdSizeChoice == 3;
        SetItemInt(dialog, kEditFirst, custom ? gSettings->psdWidth : VRectWidth(filter));
        SetItemInt(dialog, kEditSecond, custom ? gSettings->psdHeight : VRectHeight(filter));
        const int32_t choice = gSettings->psdSizeChoice >= 1 && gSettings->psdSizeChoice <= 3 ? gSettings->psdSizeChoice : 1;
        // The radio is chosen after the edits are filled, so it ends as the stored choice even if
        // edit notices changed gSizeRadio meanwhile.
        ChooseSizeRadio(dialog, 9 + choice);
        return FALSE;
    }
    if (message == WM_COMMAND) {
        const int32_t id = LOWORD(wParam);
        const int32_t code = HIWORD(wParam);
        if (code == 0 && id >= kRadioSameSize && id <= kRadioCustom) {
            if (id == kRadioSameSize) {
                const VRect filter = FilterSize();
                SetItemInt(dialog, kEditFirst, VRectWidth(filter));
                SetItemInt(dialog, kEditSecond, VRectHeight(filter));
            } else if (id == kRadioSameProportions) {
                KeepDialogProportions(dialog, true);
            }
            // The radio is recorded only after the edits are rewritten. While the same-size fill
            // runs, gSizeRadio still holds the old radio, and this call then sets the final one.
            ChooseSizeRadio(dialog, id);
            return TRUE;
        }
        if (code == EN_CHANGE && (id == kEditFirst || id == kEditSecond)) {
            // Typing in same-size mode switches to custom. In proportional mode only the focused
            // edit drives the other, so the write into the other edit, which raises its own change
            // notice, does not bounce back.
            if (gSizeRadio == kRadioSameSize)
                ChooseSizeRadio(dialog, kRadioCustom);
            else if (gSizeRadio == kRadioSameProportions && GetFocus() == GetDlgItem(dialog, id))
                KeepDialogProportions(dialog, id == kEditFirst);
            return TRUE;
        }
    }
    return HandleEnding(&gSizedOrBricks, dialog, message, wParam, StoreSize) ? TRUE : FALSE;
}

void StoreBricks(HWND dialog)
{
    gSettings->brickLayers = ClampBrickLayers(GetItemInt(dialog, kEditFirst));
    gSettings->spherePlan = Checked(dialog, kCheckPlan) ? 1 : 0;
    gSettings->sphereStats = Checked(dialog, kCheckStatistics) ? 1 : 0;
    gSettings->ldrawFile = Checked(dialog, kCheckLDraw) ? 1 : 0;
    gSettings->brickDiffusion = Checked(dialog, kCheckDiffusion) ? 1 : 0;
    gSettings->brickPlates = Checked(dialog, kCheckPlates) ? 1 : 0;
    bool boxes[kBrickColours];
    for (int32_t k = 0; k < kBrickColours; ++k)
        boxes[k] = Checked(dialog, kCheckColourFirst + k);
    gSettings->brickColorset = BrickColourSet(boxes);
}

INT_PTR CALLBACK BrickSphereDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_DESTROY) {
        // FALSE lets the default handling of WM_DESTROY continue after the pictures are released.
        ReleaseStaticPictures(dialog);
        return FALSE;
    }
    if (message == WM_INITDIALOG) {
        Opened(&gSizedOrBricks, dialog);
        SetItemInt(dialog, kEditFirst, gSettings->brickLayers);
        CheckDlgButton(dialog, kCheckPlan, gSettings->spherePlan ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, kCheckStatistics, gSettings->sphereStats ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, kCheckLDraw, gSettings->ldrawFile ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, kCheckDiffusion, gSettings->brickDiffusion ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, kCheckPlates, gSettings->brickPlates ? BST_CHECKED : BST_UNCHECKED);
        // Bit k of brickColorset checks box kCheckColourFirst + k; for example, a set of 5 checks
        // boxes 11 and 13.
        for (int32_t k = 0; k < kBrickColours; ++k)
            CheckDlgButton(dialog, kCheckColourFirst + k, (gSettings->brickColorset >> k) & 1 ? BST_CHECKED : BST_UNCHECKED);
        FocusWholeText(dialog, kEditFirst);
        return FALSE;
    }
    return HandleEnding(&gSizedOrBricks, dialog, message, wParam, StoreBricks) ? TRUE : FALSE;
}

// Runs a dialog of a group unless one of the group is open, which then comes to the top.
bool RunOptionDialog(DialogInstance* instance, const char* resource, DLGPROC procedure, WorkState* workState)
{
    // A group that is already open is brought to the top without moving or resizing. Returning
    // false keeps the caller from starting a second export.
    if (instance->open) {
        if (instance->window)
            SetWindowPos(instance->window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return false;
    }
    instance->open = 1;
    // DialogBoxParamA runs the modal loop and returns the code given to EndDialog: 1 after OK, 2
    // after Cancel or close.
    const INT_PTR code = DialogBoxParamA(Module(), resource, nullptr, procedure, reinterpret_cast<LPARAM>(workState));
    // Both fields are cleared again after the loop, whatever path ended it.
    instance->open = 0;
    instance->window = nullptr;
    return code == 1;
}

}  // namespace

// Each option dialog ended with OK starts its export.
bool RunPsdWithSizeDialog(WorkState* workState)
{
    // The export runs only after OK; a refused run or a cancel returns false.
    if (!RunOptionDialog(&gSizedOrBricks, "CHOOSEPSDWITHSIZE", PsdWithSizeDialogProc, workState))
        return false;
    ExportResultPsd(workState);
    return true;
}

bool RunCubeMapDialog(WorkState* workState)
{
    if (!RunOptionDialog(&gCube, "CHOOSECUBE", CubeMapDialogProc, workState))
        return false;
    ExportCubeMapPsd(workState);
    return true;
}

bool RunExportFacesDialog(WorkState* workState)
{
    if (!RunOptionDialog(&gFaces, "CHOOSEEXPORTFACES", ExportFacesDialogProc, workState))
        return false;
    ExportChosenFaces(workState);
    return true;
}

bool RunBrickSphereDialog(WorkState* workState)
{
    if (!RunOptionDialog(&gSizedOrBricks, "CHOOSEPSDLEGO", BrickSphereDialogProc, workState))
        return false;
    ExportBrickSphereSet(workState);
    return true;
}

void CloseExportDialogs()
{
    // Each open window gets WM_CLOSE, which HandleEnding turns into code 2, so no export follows.
    // open is cleared at once, so a new run is not refused while the posted close is still
    // pending.
    for (DialogInstance* instance : {&gSizedOrBricks, &gCube, &gFaces}) {
        if (instance->open && instance->window)
            PostMessageA(instance->window, WM_CLOSE, 0, 0);
        instance->open = 0;
    }
}
