// Allocation, start-up initialisation and release of the run's buffers.
#include <cstring>

#include "host/DialogServices.h"
#include "host/HostAccess.h"
#include "host/MemoryBlocks.h"
#include "host/PreviewBuffer.h"
#include "host/RenderRects.h"
#include "host/SettingsDescriptor.h"
#include "host/SettingsRecord.h"
#include "host/TempStores.h"
#include "host/WorkState.h"
#include "projection/ProjectionCodes.h"
#include "solids/SolidRecord.h"

// Global state read by FreeFaceImages, which does nothing while it is null.
WorkState* gWorkState = nullptr;

const RunBufferPlan kRunBuffers64 = {false, 3, 0};
// The active plan decides whether run buffers come from the host or from heap blocks, how many aux
// buffers AllocWorkBuffers makes and how large its job array is; RunBufferAlloc and
// AllocWorkBuffers both read it.
const RunBufferPlan* gRunBufferPlan = &kRunBuffers64;

constexpr float kTableNotBuilt = 999.0f;

// WorkBufferSolid reinterprets the work buffer's solidStorage bytes as a SolidRecord, so the
// record must fit in them.
static_assert(sizeof(SolidRecord) <= kSolidRecordSize);

SolidRecord* WorkBufferSolid(WorkBuffer* buffer)
{
    return reinterpret_cast<SolidRecord*>(buffer->solidStorage);
}

KernelTable* WorkKernelTable(WorkState* workState)
{
    // Null before AllocWorkBuffers has succeeded, after FreeWorkBuffers, or without a state.
    return workState && workState->workBuffer ? &workState->workBuffer->kernelTable : nullptr;
}

void FreeFaceImages()
{
    if (!gWorkState)
        return;
    // Only slots from 3 upward are released; slots 0 to 2 stay, including slot 1, which
    // InitOnStartSelector creates.
    for (int32_t slot = 3; slot < kImageSlotCount; ++slot)
        TiledImageRelease(&gWorkState->imageSlots[slot]);
}

void* RunBufferAlloc(int32_t size, intptr_t* tokenSlot)
{
    if (!gRunBufferPlan->fromHost)
        return BlockAlloc(size, tokenSlot, nullptr);
    // The host's buffers take no negative size, and the moveable memory behind them none either.
    if (size < 0) {
        *tokenSlot = 0;
        return nullptr;
    }
    return HostBufferAlloc(size, tokenSlot);
}

void RunBufferFree(void** pointerSlot, intptr_t* tokenSlot)
{
    // The token, not the current plan, picks the allocator, so each block returns to the allocator
    // that made it.
    if (*tokenSlot == kHeapBlockToken)
        BlockFree(pointerSlot, tokenSlot, nullptr);
    else
        HostBufferFree(pointerSlot, tokenSlot);
    *pointerSlot = nullptr;
}

// Runs first in AllocWorkBuffers, so a later FreeWorkBuffers on failure finds null in every slot
// this call did not fill.
void ResetWorkImages(WorkState* workState)
{
    workState->rowBuffer = nullptr;
    workState->rowBufferToken = 0;
    for (int32_t i = 0; i < kMaxAuxBuffers; ++i) {
        workState->auxBuffers[i] = nullptr;
        workState->auxBufferTokens[i] = 0;
    }
    workState->workBuffer = nullptr;
    workState->workBufferToken = 0;
    workState->rowDriver.jobArray = nullptr;
    workState->rowDriver.jobArrayToken = 0;
    workState->meshCopy = nullptr;
    TiledImageBind(&workState->previewImage, nullptr);
    for (TiledImage& slot : workState->imageSlots)
        TiledImageBind(&slot, nullptr);
}

void FailStartNoMemory(WorkState* workState)
{
    HostSetResult(3);
    HostClearRequestRects(workState);
}

bool AllocWorkBuffers(WorkState* workState)
{
    ResetWorkImages(workState);
    const RunBufferPlan& plan = *gRunBufferPlan;
    // rowPlan[1] must already hold the row buffer size.
    workState->rowBuffer = static_cast<uint8_t*>(RunBufferAlloc(workState->rowPlan[1], &workState->rowBufferToken));
    // Allocation carries on past a failed buffer; completeness is judged once, below.
    for (int32_t i = 0; i < plan.auxBufferCount; ++i)
        workState->auxBuffers[i] = static_cast<uint8_t*>(RunBufferAlloc(kAuxBufferSize, &workState->auxBufferTokens[i]));
    RowDriverState& rows = workState->rowDriver;
    if (plan.jobArrayBytes > 0) {
        rows.jobArray = RunBufferAlloc(plan.jobArrayBytes, &rows.jobArrayToken);
        if (rows.jobArray)
            std::memset(rows.jobArray, 0, size_t(plan.jobArrayBytes));
    }
    // Pointers and flags must start empty; every table in the block is built before use. Fresh
    // heap pages come zeroed, so the block's zeros cost nothing until the solid storage is
    // written; the host's buffers are cleared here.
    if (plan.fromHost) {
        workState->workBuffer = static_cast<WorkBuffer*>(RunBufferAlloc(kWorkBufferSize, &workState->workBufferToken));
        if (workState->workBuffer)
            std::memset(static_cast<void*>(workState->workBuffer), 0, sizeof(WorkBuffer));
    } else {
        workState->workBuffer = static_cast<WorkBuffer*>(BlockAllocZeroed(kWorkBufferSize, &workState->workBufferToken));
    }

    // A job array is required only when the plan asks for one.
    bool complete = workState->rowBuffer && workState->workBuffer && (plan.jobArrayBytes <= 0 || rows.jobArray);
    for (int32_t i = 0; i < plan.auxBufferCount; ++i)
        complete = complete && workState->auxBuffers[i] != nullptr;
    if (!complete) {
        // Frees whichever buffers did succeed, then reports the failure.
        FreeWorkBuffers(workState);
        FailStartNoMemory(workState);
        return false;
    }
    WorkBuffer* buffer = workState->workBuffer;
    // The kernel table referenced here is still empty; InitOnStartSelector builds it.
    buffer->dotPreviewImage = TiledImageNew(&buffer->kernelTable, 100, 100, kPixelRgba8, kAddressClamp);
    // The marker is set only once every buffer exists.
    workState->workBuffer->marker = kWorkBufferMarker;
    return true;
}

void InitOnPrepareSelector(WorkState* workState)
{
    workState->dialogEndCode = 0;
    workState->mainDialogHandle = nullptr;
    ClearDialogFlags();
    SeedRandomFromTime();
}

static void SetUndoFlags(UndoSnapshot& snapshot, bool valid, bool fileWritten)
{
    snapshot.settings.spare[0] = valid ? 1 : 0;
    snapshot.settings.spare[1] = fileWritten ? 1 : 0;
}

void InitOnStartSelector(WorkState* workState)
{
    // Assumes AllocWorkBuffers succeeded: the work buffer is used without a null check.
    WorkBuffer* buffer = workState->workBuffer;
    *WorkBufferGuardWord(buffer) = kWorkBufferGuard;

    // The table is built before the images are pointed at it.
    BuildLanczosKernelTable(&buffer->kernelTable);
    TiledImageSetKernelTable(&workState->previewImage, &buffer->kernelTable);
    TiledImageSetKernelTable(buffer->dotPreviewImage, &buffer->kernelTable);

    for (TiledImage& slot : workState->imageSlots)
        TiledImageBind(&slot, &buffer->kernelTable);
    TiledImageBind(&workState->previewImage, &buffer->kernelTable);
    TiledImageCreate(&workState->previewImage, 128, 128, kPixelRgba8, kAddressClamp);

    workState->dialogFlags[0] = 0;
    workState->dialogFlags[1] = 0;
    workState->previewFrame = VRect{0, 0, 1, 1};

    // If the settings descriptor cannot be read, cached settings are loaded instead.
    if (!BeginReadSettingsDescriptor(workState))
        LoadCachedSettings(workState);

    // These defaults apply only on the first run; firstRun is cleared so later starts keep the
    // loaded values.
    if (workState->firstRun) {
        workState->firstRun = 0;
        gSettings->facesExportChoice = 0;
        gSettings->psdSizeChoice = 1;
        gSettings->psdWidth = 100;
        gSettings->psdHeight = 100;
    }

    gSettings->settingsFolder[0] = 0;
    gSettings->exportFolder[0] = 0;
    gSettings->sourceFolder[0] = 0;
    workState->thumbWidth = 0;
    workState->thumbHeight = 0;
    std::memset(gMemoryDotMap, 0, sizeof gMemoryDotMap);
    gSettings->sourceLoaded = 0;

    // Marks the Robinson inverse table as unbuilt by storing the sentinel in its first entry.
    buffer->robinsonInverseTable[0] = kTableNotBuilt;
    // A fresh record with an invalid build key: the run's first net build builds. The work
    // buffer was cleared as it was allocated.
    SolidRecordInitZeroed(WorkBufferSolid(buffer), workState);
    buffer->brickGrid.cells = nullptr;
    workState->solidBuildWord = 0;

    // Both undo snapshots start invalid and unwritten, with slot 0 current.
    SetUndoFlags(buffer->undoSnapshots[0], false, false);
    SetUndoFlags(buffer->undoSnapshots[1], false, false);
    workState->undoSlot = 0;
    workState->mainDialogHandle = nullptr;
    workState->dialogFlags[2] = 0;

    LoadMemoryDotMap();

    // This 50×50 float image is not released by FreeFaceImages, which starts at slot 3.
    TiledImageCreate(&workState->imageSlots[1], 50, 50, kPixelRgbaFloat, kAddressClamp);
    gSettings->exportKind = 3;
}

void ShutdownSession(WorkState* workState)
{
    // The dot map is saved while the state still exists, before the buffers go.
    SaveMemoryDotMap();
    FreeWorkBuffers(workState);
}

void FreeWorkBuffers(WorkState* workState)
{
    // The solid arrays and the dot preview image are reached through the work buffer, so they are
    // released before the buffer itself is freed below.
    if (workState->workBuffer) {
        SolidFreeArrays(WorkBufferSolid(workState->workBuffer), nullptr);
        TiledImageDelete(&workState->workBuffer->dotPreviewImage);
    }
    DestroyControlImageLists();
    FreeSourceCopy(workState);
    RunBufferFreeTyped(&workState->rowBuffer, &workState->rowBufferToken);
    TiledImageRelease(&workState->previewImage);
    for (int32_t i = 0; i < kMaxAuxBuffers; ++i)
        RunBufferFreeTyped(&workState->auxBuffers[i], &workState->auxBufferTokens[i]);
    RunBufferFree(&workState->rowDriver.jobArray, &workState->rowDriver.jobArrayToken);
    RunBufferFreeTyped(&workState->workBuffer, &workState->workBufferToken);
    for (TiledImage& slot : workState->imageSlots)
        TiledImageRelease(&slot);
}

void FreeExportBuffers(WorkState* workState)
{
    // The next brick preview builds its grid anew, from the settings it renders with.
    if (workState->workBuffer && gSettings->outputProjection == kOutputBrickPreview)
        BrickGridFree(&workState->workBuffer->brickGrid);
    if (workState->workBuffer) {
        SolidFreeArrays(WorkBufferSolid(workState->workBuffer), nullptr);
        // Once the solid's arrays are freed, ForgetFailedNetBuild is called on the same record.
        ForgetFailedNetBuild(WorkBufferSolid(workState->workBuffer));
    }
    if (workState->meshCopy)
        SolidFreeArrays(static_cast<SolidRecord*>(workState->meshCopy), nullptr);
    // BlockFree is given a local copy of the pointer, and the field is cleared afterwards.
    void* meshCopy = workState->meshCopy;
    BlockFree(&meshCopy, &workState->meshCopyToken, nullptr);
    workState->meshCopy = nullptr;
}

void BuildRampTables(WorkState* workState)
{
    WorkBuffer* buffer = workState->workBuffer;
    for (int32_t v = 0; v < 256; ++v) {
        // This is a triangle ramp: v=0 gives 0, v=127 gives 254, v=128 gives 255 and v=255 gives
        // 1.
        buffer->rampTable[v] = v < 128 ? 2 * v : 511 - 2 * v;
        // x is v/255, and the odds are x/(1−x); for example, v=51 gives x=0.2 and odds 0.25. The
        // two ends use 0.5, which avoids 1/0 and 1/x−1=0, and are then overwritten below.
        const float x = (v == 0 || v == 255) ? 0.5f : float(double(v) * 0.003921568627451);
        buffer->oddsTable[v] = float(1.0 / (1.0 / double(x) - 1.0));
    }
    // The end entries are fixed to 0 and 1e8 in place of zero and infinite odds.
    buffer->oddsTable[0] = 0.0f;
    buffer->oddsTable[255] = 1e8f;
}
