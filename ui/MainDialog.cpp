// The main dialog's start, commands, undo steps, preview refresh and endings.
#include "ui/MainDialog.h"

#include "host/DialogServices.h"
#include "host/HostAccess.h"
#include "host/PresetFiles.h"
#include "host/PreviewBuffer.h"
#include "host/RenderRects.h"
#include "host/RenderSnapshot.h"
#include "host/SettingsRecord.h"
#include "host/StringUtils.h"
#include "host/TempStores.h"
#include "host/WorkState.h"
#include "projection/ProjectionCodes.h"
#include "projection/ProjectionNames.h"
#include "render/RenderEntry.h"
#include "solids/SolidKinds.h"
#include "ui/ControlEnabling.h"
#include "ui/ControlTable.h"
#include "ui/ControlValues.h"
#include "ui/DialogPlatform.h"
#include "ui/DialogServices.h"
#include "ui/ExportEntries.h"
#include "ui/MemoryDots.h"
#include "ui/PopupLists.h"
#include "ui/PresetRefresh.h"
#include "ui/SecondaryDialogs.h"
#include "ui/PreviewZoom.h"
#include "ui/Swatch.h"

namespace {

// The render settings the dialog opened with, put back by Cancel.
SettingsRecord gOpeningSnapshot;

// The last value of a cycle button, after which it wraps to 1; 0 for any other control.
int32_t CycleLimit(int32_t id)
{
    // A result of 0 tells HandleCycleCommands that the id is no cycle button. The five ids here
    // must be the same as CycledField's cases, because CycledField returns nullptr for any other
    // id and that pointer is dereferenced.
    switch (id) {
    case kIdCycleBlend: return 62;
    case kIdCycleGrid: return 7;
    case kIdCycleQuality: return 3;
    case kIdCycleInput: return 32;
    case kIdCycleOutput: return OutputListCount();  // 295 in the 32-bit module
    default: return 0;
    }
}

// Copies the fields by name into VRect's aggregate order: top, left, bottom, right.
VRect ToVRect(const ControlRect& r)
{
    return VRect{r.top, r.left, r.bottom, r.right};
}

// The frame of the preview and the divisor that fits the whole source into it.
void FitPreview(void* window, WorkState* workState)
{
    // The preview item's rectangle in the dialog becomes previewFrame. ComputeFitScale starts from
    // that frame and a divisor of 1, and sets the divisor that fits the host's filter rectangle
    // into it.
    ControlRect item{};
    DlgGetItemRect(window, kIdPreview, &item);
    const VRect preview = ToVRect(item);
    RectInsetAndClip(&workState->previewFrame, preview, preview);
    VRect fitted = workState->previewFrame;
    int32_t divisor = 1;
    ComputeFitScale(HostGetFilterRect(), &fitted, &divisor);
    ComputePassRect(workState, divisor);
    workState->fitDivisor = divisor;
    // The fit becomes the zoom in force and the scroll goes back to 0,0, so the first preview
    // shows the whole source.
    gSettings->zoomDivisor = divisor;
    KeepPreviewCentre(workState, divisor, 1);
    gSettings->scrollX = 0;
    gSettings->scrollY = 0;
    // The pass rectangle is computed again once the scroll is zeroed. It uses the zoom divisor,
    // which was just set equal to the fit divisor.
    ComputePassRect(workState, gSettings->zoomDivisor);
}

void FirstPreview(void* window, WorkState* workState)
{
    FitPreview(window, workState);
    // The wait cursor covers only the first render or the error path, and the arrow is always put
    // back.
    SetWaitCursor();
    if (HostGetResult() != 0) {
        // A host error before the first preview switches the preview off for this run; the
        // dialog still opens.
        gSettings->previewEnabled = 0;
        HostSetResult(0);
    } else {
        RebuildPreviewSource(workState);
    }
    SetArrowCursor();
    // Taken from the zoom divisor as it stands after this step, on the error path too, where no
    // render ran.
    workState->fitDivisor = gSettings->zoomDivisor;
}

bool RightButtonPressed(const WorkState* workState)
{
    return workState->dialogFlags[0] != 0;
}

bool ControlKeyPressed(const WorkState* workState)
{
    return workState->dialogFlags[1] != 0;
}

// Slots out of range, including the -1 that MemoryDotSlotOfControl gives for a control that is no
// dot, count as empty. Both filled and selected dots pass.
bool SlotFilledOrSelected(int32_t slot)
{
    return slot >= 0 && slot < kMemoryDotSlots && gMemoryDots.state[slot] != kDotEmpty;
}

// The picker starts from the swatch's current colour and is titled with the label that the control
// table gives the swatch. Only a confirmed pick changes the control and asks for a render, so a
// cancelled picker leaves everything as it was.
void HandleSwatchClick(WorkState* workState, void* window, int32_t id, bool* request)
{
    if (!IsColorSwatchControl(id))
        return;
    RGBColor colour = GetControlColor(id);
    if (PickSwatchColor(workState, GetLabelText(LookupControlTable(id).labelIndex), &colour)) {
        SetControlColor(window, id, colour);
        *request = true;
    }
}

void HandleMemoryDotPress(WorkState* workState, void* window, int32_t slot, bool* request)
{
    if (SlotFilledOrSelected(slot)) {
        // The right button empties the slot, drops its saved mark and releases the dot preview.
        if (RightButtonPressed(workState)) {
            gMemoryDots.state[slot] = kDotEmpty;
            SetMemoryDotSaved(slot, false);
            RedrawMemoryDot(window, slot);
            ClearMemoryDotPreview(workState, window);
        } else if (ControlKeyPressed(workState)) {
            // The control key only drops the saved mark and leaves the dot's state. The dot still
            // shows, but FindFreeMemoryDot may now pick this slot.
            SetMemoryDotSaved(slot, false);
            RedrawMemoryDot(window, slot);
        } else {
            RecallMemoryDot(workState, window, slot, request);
        }
        return;
    }
    // An empty slot takes the current settings. With the control key held, it is stored without
    // the saved mark, so MemoryDotSaved reports it free.
    SetMemoryDotSaved(slot, !ControlKeyPressed(workState));
    StoreMemoryDot(workState, window, slot);
}

void HandlePresetAndExportCommands(WorkState* workState, void* window, int32_t id, bool* request)
{
    switch (id) {
    case kIdSave:
        // What was typed and not yet taken by the re-render timer is part of what is saved.
        TransferControlsToSettings(window, workState);
        SwatchMakeSourceThumbnail(workState);
        MakeSettingsFileName(gSettings->settingsName, kPathChars);
        SaveSettingsFileDialog(workState);
        DlgRedrawControl(window, kIdSettingsName);
        return;
    case kIdLoad:
        // Only a file that opened pushes the settings into the controls and asks for a render. The
        // name field is redrawn either way.
        if (OpenSettingsFileDialog(workState)) {
            TransferSettingsToControls(workState, window);
            *request = true;
        }
        DlgRedrawControl(window, kIdSettingsName);
        return;
    // Each secondary dialog's result is OR-ed into request, so a request made earlier in the same
    // click is kept.
    case kIdPsdWithSize:
        *request = RunPsdWithSizeDialog(workState) || *request;
        return;
    case kIdCubeMap:
        *request = RunCubeMapDialog(workState) || *request;
        return;
    case kIdBrickSphere:
        // A confirmed brick sphere dialog asks for a render only while the output projection is
        // kOutputBrickPreview.
        if (RunBrickSphereDialog(workState) && gSettings->outputProjection == kOutputBrickPreview)
            *request = true;
        return;
    case kIdFacesExport:
        // Faces can be exported only for output projections that use a net. Any other output just
        // beeps.
        if (!OutputUsesNet(gSettings->outputProjection)) {
            DlgBeep();
            return;
        }
        *request = RunExportFacesDialog(workState) || *request;
        return;
    case kIdLittlePlanet:
        SetLittlePlanetSettings();
        TransferSettingsToControls(workState, window);
        *request = true;
        // The preset gets a fixed settings name, which the name field then shows.
        StrCopy(gSettings->settingsName, "little planet.r2u", kPathChars);
        DlgRedrawControl(window, kIdSettingsName);
        return;
    case kIdPresetsPage:
        ExportPresetsPageFromDialog(workState);
        return;
    case kIdDotPreview:
        // The right button exports the memory dots page, and the control key refreshes the preset
        // folder. A plain click recalls the current slot, if there is one.
        if (RightButtonPressed(workState))
            ExportMemoryDotsPageFromDialog(workState);
        else if (ControlKeyPressed(workState))
            RefreshPresetFolder(workState, window);
        else if (!RightButtonPressed(workState) && gMemoryDots.currentSlot >= 0)
            RecallMemoryDot(workState, window, gMemoryDots.currentSlot, request);
        return;
    default:
        break;
    }
    // Ids that no case above handles end up here. Ids that are not memory dots give a negative
    // slot and do nothing.
    const int32_t slot = MemoryDotSlotOfControl(id);
    if (slot >= 0)
        HandleMemoryDotPress(workState, window, slot, request);
}

void HandleUndoCommand(WorkState* workState, void* window, int32_t id, bool* request)
{
    if (id == kIdUndo) {
        // Undo puts back the last snapshot and pushes it into every control before a render is
        // asked for.
        RestoreUndoSnapshot(workState);
        TransferSettingsToControls(workState, window);
        *request = true;
        DlgRedrawControl(window, kIdSettingsName);
    }
    // A change of the settings leaves no memory dot selected.
    if ((id == kIdUndo || ClassifyUndoCommand(id, workState) != 0) && !IsMemoryDotControl(id))
        UnselectMemoryDots(workState, window);
}

void FinishRandomSettings(WorkState* workState, void* window, bool* request)
{
    // This is the shared end of Dice and Constrained: the controls show the randomised settings, a
    // render is asked for, and the settings get a name.
    TransferSettingsToControls(workState, window);
    *request = true;
    NameRandomSettings();
    DlgRedrawControl(window, kIdSettingsName);
}

// The next value of a cycled field, back to 1 after the last; a value below 1 counts as 1.
int32_t NextCycled(int32_t value, int32_t last)
{
    // With last 3, values step 1→2, 2→3 and 3→1. A value of 0 counts as 1 and gives 2, and 9 gives
    // 1 because it is above the last.
    if (value < 1)
        value = 1;
    return value >= last ? 1 : value + 1;
}

int32_t* CycledField(int32_t id)
{
    switch (id) {
    case kIdCycleBlend: return &gSettings->glueMode;
    case kIdCycleGrid: return &gSettings->gridSpacing;
    case kIdCycleQuality: return &gSettings->previewQuality;
    case kIdCycleInput: return &gSettings->inputProjection;
    case kIdCycleOutput: return &gSettings->outputProjection;
    // Only reached for the ids that CycleLimit accepts.
    default: return nullptr;
    }
}

void HandleCycleCommands(WorkState* workState, void* window, int32_t id, bool* request)
{
    if (const int32_t last = CycleLimit(id); last > 0) {
        // The cycled field is stepped in gSettings and then shown by the controls.
        int32_t* field = CycledField(id);
        *field = NextCycled(*field, last);
        TransferSettingsToControls(workState, window);
        *request = true;
        return;
    }
    if (id == kIdDice) {
        RandomizeOrientation();
        FinishRandomSettings(workState, window, request);
    } else if (id == kIdConstrained) {
        RandomizeQuarterTurns();
        FinishRandomSettings(workState, window, request);
    }
}

void HandleResetCommand(WorkState* workState, void* window, int32_t id, bool* request)
{
    if (id != kIdReset)
        return;
    // Only the three orientation angles go back to zero; the other settings stay as they are.
    SetLatitude(0.0f);
    SetLongitude(0.0f);
    SetSpin(0.0f);
    TransferSettingsToControls(workState, window);
    *request = true;
    DlgRedrawControl(window, kIdSettingsName);
}

void RenderWhenAsked(void* window, WorkState* workState, int32_t id, bool request)
{
    // The timer is always stopped, so a re-render still waiting does not fire after this click.
    // With auto preview off and a command that is not immediate, a request is dropped.
    DlgStopTimer(window, kRerenderTimer);
    if (request && (gSettings->autoPreview || IsImmediateRenderCommand(id)))
        RefreshPreview(window, workState);
}

}  // namespace

bool IsImmediateRenderCommand(int32_t id)
{
    switch (id) {
    case kIdPreview:
    case kIdSave:
    case kIdZoomIn:
    case kIdZoomOut:
    case kIdZoomPercent:
    case kIdLoad:
    case kTimerCommand:
        return true;
    default:
        return false;
    }
}

bool IsUndoableControl(int32_t id)
{
    // OK, Cancel, Save and Load are excluded before their control kind is checked, although they
    // are push buttons.
    if (id == kIdCancel || id == kIdOk || id == kIdSave || id == kIdLoad)
        return false;
    switch (GetControlKind(id)) {
    case kKindSlider:
    case kKindNumberField:
    case kKindCheckBox:
    case kKindPushButton:
    case kKindIconButton:
    case kKindColorSwatch:
    case kKindPopupList:
        return true;
    default:
        return false;
    }
}

int32_t ClassifyUndoCommand(int32_t id, WorkState* workState)
{
    // Both callers run this after the click's handlers. For a memory dot it therefore sees the
    // slot's new state: a dot just stored into is selected and gives 2, and a dot just emptied by
    // the right button gives 0.
    switch (id) {
    case kIdCancel:
    case kIdOk:
    case kIdPresetsPage:
    case kIdSave:
    case kIdAutoPreview:
    case kIdZoomIn:
    case kIdZoomOut:
    case kIdZoomPercent:
    case kIdUndo:
        return 0;
    case kIdLoad:
        return 2;
    case kTimerCommand:
        return 1;
    case kIdDotPreview:
        // Gives 2 while a slot is current, whichever button made the press.
        return gMemoryDots.currentSlot >= 0 ? 2 : 0;
    default:
        break;
    }
    const int32_t slot = MemoryDotSlotOfControl(id);
    if (slot >= 0)
        return SlotFilledOrSelected(slot) && !ControlKeyPressed(workState) ? 2 : 0;
    return IsUndoableControl(id) ? 1 : 0;
}

void SaveUndoAfterCommand(WorkState* workState, int32_t id, void* window)
{
    // The controls are read first, so the snapshot holds what the controls show, including typing
    // that has not been taken yet.
    TransferControlsToSettings(window, workState);
    switch (ClassifyUndoCommand(id, workState)) {
    case 1:
        SaveUndoSnapshot(workState, false);
        break;
    case 2:
        SaveUndoSnapshot(workState, true);
        break;
    default:
        break;
    }
}

void MainDialogStart(void* window, WorkState* workState)
{
    ResetControlEnableFlags(workState);
    gSettings->runMode = 1;
    gSettings->dialogArea.dragControl = -1;
    // The snapshot is taken before the transfers below clamp anything, so Cancel puts back the
    // settings exactly as they arrived.
    SaveRenderSnapshot(&gOpeningSnapshot);
    StoreControlTableColumns();
    ResetPopupItemTable();
    // The lists and slider ranges are set before the transfers, because the clamping that the
    // comment below describes depends on the ranges.
    FillPopupLists(window, workState);
    SetSliderRanges();
    // The settings take what the controls can show: values clamped to the sliders' ranges, both
    // grid fields equal.
    TransferSettingsToControls(workState, window);
    TransferControlsToSettings(window, workState);
    // Dot states are cleared and the preview released. RefreshMemoryDots then marks every saved
    // slot as filled again.
    ClearMemoryDots(workState, window);
    ApplyAllControlEnabling(window);
    if (gSettings->previewEnabled)
        FirstPreview(window, workState);
    RefreshMemoryDots(window, workState);
    UpdateZoomEnable(window, workState);
    // 0 means the dialog is still running. EndMainDialog sets 1 for OK and 2 for Cancel.
    workState->dialogEndCode = 0;
    // The opening settings go into the first slot without a saved mark, and that slot becomes
    // selected. Nothing happens when every slot is saved.
    StoreFirstFreeMemoryDot(window, workState);
}

void MainDialogCommand(void* window, WorkState* workState, int32_t id, int32_t code)
{
    bool request = false;
    // A check box renders at once when a render would be due and then clears request, so
    // RenderWhenAsked does not render the same click a second time.
    if (IsCheckBoxControl(id)) {
        request = true;
        DlgStopTimer(window, kRerenderTimer);
        if (gSettings->autoPreview || IsImmediateRenderCommand(id)) {
            RefreshPreview(window, workState);
            request = false;
        }
    }
    // A list closed without a choice shows the setting in force again: while it was open its
    // selection may have followed the pointer, and the next transfer would take that instead.
    if (IsPopupListControl(id) && code == kCodeListCancelled) {
        SetControlValue(window, id, float(GetStoredValue(id)));
        return;
    }
    // This case does not return. Since kCodeListChanged is not kCodeClicked, the check further
    // down ends the call unless the id is at or above kPopupCommandBase.
    if (IsPopupListControl(id) && code == kCodeListChanged) {
        SetStoredValue(nullptr, id, int32_t(GetControlValue(window, id)));
        SaveUndoAfterCommand(workState, id, window);
        DlgStopTimer(window, kRerenderTimer);
        if (IsAutoPreviewOn(window, workState))
            RefreshPreview(window, workState);
    }
    if (id >= kPopupCommandBase) {
        // An id that no list item carries is no command.
        const int32_t list = FindPopupItemCommand(window, workState, id);
        if (list < 0)
            return;
        TransferControlsToSettings(window, workState);
        SaveUndoAfterCommand(workState, list, window);
        DlgStopTimer(window, kRerenderTimer);
        if (IsAutoPreviewOn(window, workState))
            RefreshPreview(window, workState);
        return;
    }
    if (code == kCodeEditChanged) {
        // Typing takes no undo step here. MainDialogTimer takes one as kTimerCommand when the
        // re-render timer fires.
        ApplyNumberFieldEdit(window, id);
        return;
    }
    if (code != kCodeClicked)
        return;
    // Every click passes through each handler below in turn, and request gathers whether any of
    // them asks for a render.
    HandleSwatchClick(workState, window, id, &request);
    HandleZoomCommand(workState, window, id, &request);
    UpdateZoomEnable(window, workState);
    HandlePresetAndExportCommands(workState, window, id, &request);
    if (id == kIdLogo)
        ShowAboutBox();
    if (id == kIdInfo)
        ShowSettingsInfoBox();
    HandleUndoCommand(workState, window, id, &request);
    HandleCycleCommands(workState, window, id, &request);
    HandleResetCommand(workState, window, id, &request);
    // The undo step comes after all handlers, so it records the settings they produced.
    SaveUndoAfterCommand(workState, id, window);
    RenderWhenAsked(window, workState, id, request);
    // Runs last. Only OK and Cancel end the dialog; every other id leaves it open.
    EndMainDialog(workState, id, window);
}

void MainDialogTimer(void* window, WorkState* workState, int32_t timer)
{
    if (timer != kRerenderTimer)
        return;
    // The timer is stopped after it fires, so each firing renders once, whatever the auto preview
    // setting.
    SaveUndoAfterCommand(workState, kTimerCommand, window);
    DlgStopTimer(window, kRerenderTimer);
    RefreshPreview(window, workState);
}

void RefreshPreview(void* window, WorkState* workState)
{
    // The controls are read before the render, so the preview shows what they hold.
    TransferControlsToSettings(window, workState);
    RebuildPreviewSource(workState);
    DlgDrawPreviewPane(window, true);
}

void CloseDialogHelpers(WorkState*)
{
    DlgCloseSecondaryWindows();
}

bool EndMainDialog(WorkState* workState, int32_t id, void* window)
{
    // OK and Cancel are ignored while a preset refresh runs, and the dialog stays open.
    if (gPresetRefreshBusy)
        return false;
    if (id == kIdOk) {
        DlgStopTimer(window, kRerenderTimer);
        TransferControlsToSettings(window, workState);
        gMainDialogWindow = nullptr;
        CloseDialogHelpers(workState);
        // An error the host reported during the dialog stays the run's result.
        DlgEndDialog(window, kDialogEndOk);
        workState->dialogEndCode = 1;
        return true;
    }
    if (id == kIdCancel) {
        DlgStopTimer(window, kRerenderTimer);
        // Cancel puts back the settings captured in MainDialogStart and reports kUserCanceledErr
        // to the host.
        RestoreRenderSnapshot(&gOpeningSnapshot);
        HostSetResult(kUserCanceledErr);
        gMainDialogWindow = nullptr;
        CloseDialogHelpers(workState);
        DlgEndDialog(window, kDialogEndCancel);
        workState->dialogEndCode = 2;
        return true;
    }
    return false;
}
