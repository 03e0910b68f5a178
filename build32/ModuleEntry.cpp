// The selectors of the 32-bit module. It never renders in the start selector: start ends by
// asking for row 0 of the output, and the continue selector renders row after row.
#include "build32/ModuleEntry.h"

#include <cstring>

#include "build32/ModuleLists.h"
#include "build32/Rect16.h"
#include "build32/RowDriver.h"
#include "build32/RowPreview.h"
#include "host/DialogServices.h"
#include "host/HostAccess.h"
#include "host/MemoryBlocks.h"
#include "host/Platform.h"
#include "plugin/PluginEntry.h"
#include "host/RenderRects.h"
#include "host/SettingsDescriptor.h"
#include "host/SettingsRecord.h"
#include "host/TempStores.h"
#include "host/WorkState.h"
#include "render/ImageCopy.h"
#include "render/JobScheduler.h"
#include "render/RenderEntry.h"

namespace {

constexpr int32_t kParameterBlock32Size = int32_t(sizeof(ParameterBlock32));

// The show-dialog word of the call's parameter handle (or block).
int32_t* gShowDialogWord = nullptr;

// Without qualifying handle procedures the settings live behind the work state in one block of
// the module's own, which the data slot holds.
constexpr int32_t kOwnBlockSize = kDataHandleSize + kParameterBlock32Size;
constexpr int16_t kMinimumHandleProcs = 7;
// The start's result when the run's buffers cannot be allocated.
constexpr int16_t kBuffersMissing = 3;

bool HandleProcsQualify()
{
    const HandleProcs* procs = gFilterRecord->handleProcs;
    return procs && procs->handleProcsVersion == kHandleProcsVersion && procs->numHandleProcs >= kMinimumHandleProcs &&
           procs->newProc && procs->disposeProc && procs->getSizeProc && procs->setSizeProc && procs->lockProc &&
           procs->unlockProc;
}

// Locks the work state, making its handle (or block) first when the data slot is empty; false
// with -108 in the result word when it can be neither made nor locked.
bool LockWorkState(bool handles)
{
    gWorkState = nullptr;
    if (!handles) {
        if (*gDataHandle == 0) {
            void* block = MemAlloc(kOwnBlockSize);
            if (!block) {
                HostSetResult(kMemFullErr);
                return false;
            }
            std::memset(block, 0, size_t(kOwnBlockSize));
            *gDataHandle = reinterpret_cast<intptr_t>(block);
        }
        gWorkState = reinterpret_cast<WorkState*>(*gDataHandle);
        return true;
    }
    Handle handle = reinterpret_cast<Handle>(*gDataHandle);
    const bool made = handle == nullptr;
    if (made)
        handle = NewZeroedHandle(kDataHandleSize);
    Ptr p = handle ? HostLockHandle(handle, true) : nullptr;
    if (!p) {
        if (made && handle)
            HostDisposeHandle(handle);
        HostSetResult(kMemFullErr);
        return false;
    }
    if (made)
        *gDataHandle = reinterpret_cast<intptr_t>(handle);
    gWorkState = reinterpret_cast<WorkState*>(p);
    return true;
}

// Makes sure of the settings: the host's parameter handle (made with the defaults when
// missing), or the block behind the work state (given the defaults when the block was made in
// this call). -108 in the result word when it cannot be made.
//
// The parameter handle is locked for the call and unlocked at its end, as the data handle is,
// where the settings could be read through the handle's master pointer without a lock: the host
// may move an unlocked block during any of its procedures (advanceState, the display and progress
// procedures, the buffer procedures), and every pointer into the settings would then point at
// memory the host has let go. The handle's bytes, which the host keeps, are the same either way.
bool LockSettings(bool handles, bool blockMade)
{
    gShowDialogWord = nullptr;
    if (!handles) {
        auto* block = reinterpret_cast<ParameterBlock32*>(reinterpret_cast<uint8_t*>(gWorkState) + kDataHandleSize);
        gShowDialogWord = &block->showDialog;
        gSettings = &block->settings;
        // Only a new block: the defaults also empty the run's buffer slots, which a later call of
        // the run still needs.
        if (blockMade)
            ResetRunSettings();
        return true;
    }
    const bool made = gFilterRecord->parameters == nullptr;
    if (made) {
        gFilterRecord->parameters = NewZeroedHandle(kParameterBlock32Size);
        if (!gFilterRecord->parameters) {
            HostSetResult(kMemFullErr);
            return false;
        }
    }
    auto* block = reinterpret_cast<ParameterBlock32*>(HostLockHandle(gFilterRecord->parameters, true));
    if (!block) {
        gSettings = nullptr;
        HostSetResult(kMemFullErr);
        return false;
    }
    gShowDialogWord = &block->showDialog;
    gSettings = &block->settings;
    if (made)
        ResetRunSettings();
    return true;
}

void HandlePrepare32()
{
    HostSetBufferSpace(0);
    ResetRunSettings();
    gWorkState->rowDriver.savedFilterRect = gFilterRecord->filterRect;
    InitFilterRect(gWorkState);
    // The row window: three rows of cells per column, and the small buffers beside it.
    HostSetBufferSpace(gWorkState->rowCells * kRowColumnBytes + kRowBufferExtra);
    gWorkState->rowPlan[1] = gWorkState->rowCells * kPixelCellSize;
    InitOnPrepareSelector(gWorkState);
}

// A run that ends in the start selector: buffers freed, nothing more asked of the host.
void EndRunInStart()
{
    ShutdownSession(gWorkState);
    HostClearRequestRects(gWorkState);
}

void HandleStart32()
{
    gSettings->previewEnabled = HostHasAdvanceState() && HostGetDisplayPixels() != nullptr;
    if (!AllocWorkBuffers(gWorkState)) {
        HostSetResult(kBuffersMissing);
        EndRunInStart();
        return;
    }
    InitOnStartSelector(gWorkState);
    RowDriverState& rows = gWorkState->rowDriver;
    const Rect filter = gFilterRecord->filterRect;
    rows.filterWidth = filter.right - filter.left;
    rows.filterHeight = filter.bottom - filter.top;
    rows.abortCounter = 0;
    rows.progressCounter = 0;
    rows.previousProgress = 0;

    // Loading the source asks advanceState for every tile: a host without it cannot be served.
    if (!HostHasAdvanceState()) {
        ShowMissingHostFeaturesBox();
        HostSetResult(1);
    }
    if (gFilterRecord->imageMode == kModeMultichannel) {
        ShowUnsupportedModeBox();
        HostSetResult(1);
    }
    if (HostGetResult() != 0) {
        EndRunInStart();
        return;
    }

    // The descriptor reader decides in the work state's byte when the host hands descriptor
    // parameters, and leaves it otherwise: it carries the word there and back.
    gWorkState->showDialog = *gShowDialogWord != 0 ? 1 : 0;
    ReadSettingsDescriptor(gWorkState);
    *gShowDialogWord = gWorkState->showDialog;
    if (*gShowDialogWord) {
        SaveUndoSnapshot(gWorkState, true);
        const bool ok = RunMainDialog(gWorkState);
        *gShowDialogWord = 0;
        gWorkState->showDialog = 0;
        if (!ok || HostGetResult() != 0) {
            if (HostGetResult() == 0)
                HostSetResult(kUserCanceledErr);
            EndRunInStart();
            return;
        }
        SaveCachedSettings(gWorkState);
    }

    gSettings->runMode = kRunHostDocument;
    BeginFinalRender(gWorkState);
    if (HostGetResult() != 0) {
        // The host calls no continue after a failed start: the run ends here.
        EndRowRender(gWorkState);
        EndRunInStart();
    }
}

}  // namespace

void ModuleEntryDispatch(int16_t selector, void* record, intptr_t* data, int16_t* result)
{
    gFilterRecord = static_cast<FilterRecord*>(record);
    gDataHandle = data;
    gResult = result;
    gModuleHandle = PlatformModuleInstance();
    gSPBasic = selector == kSelectorAbout ? static_cast<AboutRecord*>(record)->sSPBasic : gFilterRecord->sSPBasic;
    if (selector == kSelectorAbout) {
        ShowAboutBox();
        return;
    }
    UseModuleNamesAndRects();
    UseRowRenderRoutines();
    RunJobsInline(true);
    gRunBufferPlan = &kRunBuffers32;
    UseFloatHoleTaps32(true);

    const bool handles = HandleProcsQualify();
    const bool slotWasEmpty = *data == 0;
    if (!LockWorkState(handles))
        return;
    gWorkState->rowDriver.callResult = result;
    gWorkState->rowDriver.callRecord = gFilterRecord;
    HostSetResult(0);
    if (selector == kSelectorParameters)
        gWorkState->firstRun = slotWasEmpty ? 1 : 0;

    const bool settings = LockSettings(handles, slotWasEmpty);
    if (settings && HostGetResult() == 0) {
        switch (selector) {
        case kSelectorParameters:
            *gShowDialogWord = 1;
            break;
        case kSelectorPrepare:
            HandlePrepare32();
            break;
        case kSelectorStart:
            HandleStart32();
            break;
        case kSelectorContinue:
            ContinueRowRender(gWorkState);
            break;
        case kSelectorFinish:
            HandleFinishSelector(gWorkState);
            break;
        default:
            HostSetResult(kFilterBadParameters);
            break;
        }
    }

    if (handles) {
        if (settings && gFilterRecord->parameters)
            HostUnlockHandle(gFilterRecord->parameters);
        HostUnlockHandle(reinterpret_cast<Handle>(*gDataHandle));
    }
}
