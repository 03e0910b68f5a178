// The main dialog's start, commands, preview refresh and endings.
#include "ui/MainDialog.h"

#include "host/DialogServices.h"
#include "host/HostAccess.h"
#include "host/PreviewBuffer.h"
#include "host/RenderRects.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "render/RenderSnapshot.h"
#include "ui/ControlEnabling.h"
#include "ui/ControlTable.h"
#include "ui/ControlValues.h"
#include "ui/DialogPlatform.h"
#include "ui/PopupLists.h"

namespace {

// The render settings the dialog opened with, put back by Cancel.
SettingsRecord gOpeningSnapshot;

VRect ToVRect(const ControlRect& r)
{
    return VRect{r.top, r.left, r.bottom, r.right};
}

// The frame of the preview and the divisor that fits the whole source into it.
void FitPreview(void* window, WorkState* workState)
{
    ControlRect item{};
    DlgGetItemRect(window, kIdPreview, &item);
    const VRect preview = ToVRect(item);
    RectInsetAndClip(&workState->previewFrame, preview, preview);
    VRect fitted = workState->previewFrame;
    int32_t divisor = 1;
    ComputeFitScale(HostGetFilterRect(), &fitted, &divisor);
    ComputePassRect(workState, divisor);
    workState->fitDivisor = divisor;
    gSettings->zoomDivisor = divisor;
    gSettings->scrollX = 0;
    gSettings->scrollY = 0;
    ComputePassRect(workState, gSettings->zoomDivisor);
}

void FirstPreview(void* window, WorkState* workState)
{
    FitPreview(window, workState);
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
    workState->fitDivisor = gSettings->zoomDivisor;
}

}  // namespace

void MainDialogStart(void* window, WorkState* workState)
{
    ResetControlEnableFlags(workState);
    gSettings->runMode = 1;
    gSettings->dialogArea.dragControl = -1;
    SaveRenderSnapshot(&gOpeningSnapshot);
    StoreControlTableColumns();
    ResetPopupItemTable();
    FillPopupLists(window, workState);
    SetSliderRanges();
    // The settings take what the controls can show: values clamped to the sliders' ranges, both
    // grid fields equal.
    TransferSettingsToControls(workState, window);
    TransferControlsToSettings(window, workState);
    ApplyAllControlEnabling(window);
    if (gSettings->previewEnabled)
        FirstPreview(window, workState);
    workState->dialogEndCode = 0;
}

void MainDialogCommand(void* window, WorkState* workState, int32_t id, int32_t code)
{
    if (IsCheckBoxControl(id)) {
        DlgStopTimer(window, kRerenderTimer);
        if (gSettings->autoPreview)
            RefreshPreview(window, workState);
    }
    if (IsPopupListControl(id) && code == kCodeListChanged) {
        SetStoredValue(nullptr, id, int32_t(GetControlValue(window, id)));
        TransferControlsToSettings(window, workState);
        DlgStopTimer(window, kRerenderTimer);
        if (IsAutoPreviewOn(window, workState))
            RefreshPreview(window, workState);
    }
    if (id >= kPopupCommandBase) {
        const int32_t list = FindPopupItemCommand(window, workState, id);
        if (list < 0)
            return;
        TransferControlsToSettings(window, workState);
        DlgStopTimer(window, kRerenderTimer);
        if (IsAutoPreviewOn(window, workState))
            RefreshPreview(window, workState);
        return;
    }
    if (code == kCodeEditChanged) {
        ApplyNumberFieldEdit(window, id);
        return;
    }
    if (code != kCodeClicked)
        return;
    TransferControlsToSettings(window, workState);
    DlgStopTimer(window, kRerenderTimer);
    EndMainDialog(workState, id, window);
}

void MainDialogTimer(void* window, WorkState* workState, int32_t timer)
{
    if (timer != kRerenderTimer)
        return;
    TransferControlsToSettings(window, workState);
    DlgStopTimer(window, kRerenderTimer);
    RefreshPreview(window, workState);
}

void RefreshPreview(void* window, WorkState* workState)
{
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
    if (gPresetRefreshBusy)
        return false;
    if (id == kIdOk) {
        DlgStopTimer(window, kRerenderTimer);
        TransferControlsToSettings(window, workState);
        gMainDialogWindow = nullptr;
        CloseDialogHelpers(workState);
        DlgEndDialog(window, kDialogEndOk);
        workState->dialogEndCode = 1;
        return true;
    }
    if (id == kIdCancel) {
        DlgStopTimer(window, kRerenderTimer);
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
