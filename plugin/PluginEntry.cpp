// The work of each selector, in the order the host's protocol needs it.
#include "plugin/PluginEntry.h"

#include <algorithm>
#include <cstring>

#include "host/DialogServices.h"
#include "host/HostAccess.h"
#include "host/Platform.h"
#include "host/RenderRects.h"
#include "host/SettingsDescriptor.h"
#include "host/SettingsRecord.h"
#include "host/TempStores.h"
#include "host/WorkState.h"
#include "render/RenderEntry.h"

static_assert(kParameterHandleSize == sizeof(SettingsRecord));
static_assert(kDataHandleSize == sizeof(WorkState));

// Memory budget of the host: the planes of one piece of 256 x 256 pixels at two bytes.
constexpr int32_t kBudgetPieceSide = 256;

void PluginDispatch(int16_t selector, void* record, intptr_t* data, int16_t* result)
{
    gFilterRecord = static_cast<FilterRecord*>(record);
    gDataHandle = data;
    gResult = result;
    gModuleHandle = PlatformModuleInstance();
    gSPBasic = selector == kSelectorAbout ? static_cast<AboutRecord*>(record)->sSPBasic
                                          : gFilterRecord->sSPBasic;
    // This module's file names, and the host's big-document rectangles when it offers them.
    gTempStoreNames = &kTempStoreNames64;
    HostUseOnly16BitRects(false);

    switch (selector) {
    case kSelectorAbout:
        ShowAboutBox();
        return;
    case kSelectorParameters:
        HandleParametersSelector();
        break;
    case kSelectorPrepare:
        HandlePrepareSelector();
        break;
    case kSelectorStart:
        HandleStartSelector();
        break;
    case kSelectorContinue:
        HandleContinueSelector();
        break;
    case kSelectorFinish:
        if (LockPluginHandles()) {
            HandleFinishSelector(gWorkState);
            ShutdownSession(gWorkState);
        }
        break;
    default:
        break;
    }

    if (*gDataHandle)
        HostUnlockHandle(reinterpret_cast<Handle>(*gDataHandle));
    if (gFilterRecord->parameters)
        HostUnlockHandle(gFilterRecord->parameters);
}

bool LockPluginHandles()
{
    gSettings = nullptr;
    gWorkState = nullptr;
    if (!gFilterRecord->parameters || *gDataHandle == 0) {
        HostSetResult(kFilterBadParameters);
        return false;
    }
    gSettings = reinterpret_cast<SettingsRecord*>(HostLockHandle(gFilterRecord->parameters, true));
    gWorkState = reinterpret_cast<WorkState*>(HostLockHandle(reinterpret_cast<Handle>(*gDataHandle), true));
    if (!gSettings || !gWorkState) {
        HostSetResult(kMemFullErr);
        return false;
    }
    return true;
}

// A new handle starts zero-filled, so that no field is read as garbage before its first set.
Handle NewZeroedHandle(int32_t size)
{
    Handle handle = HostNewHandle(size);
    if (!handle)
        return nullptr;
    Ptr p = HostLockHandle(handle, false);
    if (!p) {
        HostDisposeHandle(handle);
        return nullptr;
    }
    std::memset(p, 0, size_t(size));
    HostUnlockHandle(handle);
    return handle;
}

// Makes whichever of the two handles is missing; false when one cannot be made.
static void MakeMissingHandles()
{
    if (!gFilterRecord->parameters) {
        gFilterRecord->parameters = NewZeroedHandle(kParameterHandleSize);
        if (!gFilterRecord->parameters)
            HostSetResult(kMemFullErr);
    }
    if (*gDataHandle == 0) {
        Handle data = NewZeroedHandle(kDataHandleSize);
        if (data)
            *gDataHandle = reinterpret_cast<intptr_t>(data);
        else
            HostSetResult(kMemFullErr);
    }
}

static void ResetDialogAndPlanarFields(WorkState* workState)
{
    workState->passRect = VRect{0, 0, 0, 0};
    workState->showDialog = 1;
    workState->planarBuffer = nullptr;
    workState->planarWidth = 0;
    workState->planarHeight = 0;
    workState->planarPlaneSize = 0;
}

void HandleParametersSelector()
{
    MakeMissingHandles();
    if (HostGetResult() != 0 || !LockPluginHandles())
        return;
    ResetDialogAndPlanarFields(gWorkState);
    gWorkState->firstRun = 1;
}

void HandlePrepareSelector()
{
    if (gFilterRecord->parameters && *gDataHandle != 0) {
        if (!LockPluginHandles())
            return;
    } else {
        MakeMissingHandles();
        if (HostGetResult() != 0 || !LockPluginHandles())
            return;
        ResetDialogAndPlanarFields(gWorkState);
    }

    HostSetBufferSpace(0);

    // At prepare the host has not filled maskData yet; whether the document has a mask is
    // what haveMask says.
    const VRect filter = HostGetFilterRect();
    const int32_t planes = HostGetPlanes() + (HostGetHaveMask() ? 1 : 0);
    const int64_t need = int64_t(planes) * std::min(filter.bottom - filter.top, kBudgetPieceSide) *
                         std::min(filter.right - filter.left, kBudgetPieceSide) * 2;
    if (gFilterRecord->maxSpace > need)
        gFilterRecord->maxSpace = int32_t(need);

    ResetRunSettings();
    InitFilterRect(gWorkState);
    RequestBufferSpace(gWorkState);
    InitOnPrepareSelector(gWorkState);
}

void HandleStartSelector()
{
    if (!LockPluginHandles())
        return;
    gSettings->previewEnabled = HostHasAdvanceState() && HostGetDisplayPixels() != nullptr;

    if (!AllocWorkBuffers(gWorkState)) {
        ShutdownSession(gWorkState);
        return;
    }
    InitOnStartSelector(gWorkState);

    if (!HostHasAdvanceState()) {
        ShowMissingHostFeaturesBox();
        HostSetResult(1);
    }
    if (gFilterRecord->imageMode == kModeMultichannel) {
        ShowUnsupportedModeBox();
        HostSetResult(1);
    }
    if (HostGetResult() != 0) {
        ShutdownSession(gWorkState);
        HostClearRequestRects(gWorkState);
        return;
    }

    ReadSettingsDescriptor(gWorkState);

    bool ok = true;
    if (gWorkState->showDialog) {
        SaveUndoSnapshot(gWorkState, true);
        ok = RunMainDialog(gWorkState);
    }
    gWorkState->showDialog = 0;

    if (HostGetResult() == 0 && ok) {
        RenderFinalOutput();
        if (HostGetResult() == 0) {
            SaveCachedSettings(gWorkState);
            return;
        }
    }
    // An error met on the way (the dialog's, or the host's during the render) stays the call's
    // result, and the host calls no finish after a failed start: the run ends here. Only a
    // cancelled dialog reads -128.
    if (HostGetResult() == 0)
        HostSetResult(kUserCanceledErr);
    ShutdownSession(gWorkState);
}

void HandleContinueSelector()
{
    const VRect empty = {0, 0, 0, 0};
    HostSetInRect(empty);
    HostSetOutRect(empty);
    HostSetMaskRect(empty);
}

int16_t HandleFinishSelector(WorkState* workState)
{
    if (!HostWriteDescriptorProcsAvailable())
        return 0;
    PIWriteDescriptor token = HostGetWriteDescriptorProcs()->openWriteDescriptorProc();
    if (!token)
        return 0;
    const int16_t result = WriteSettingsDescriptor(workState, token);
    HostCloseWriteDescriptor(token);
    return result;
}
