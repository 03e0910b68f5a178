// The render entries and the render job's steps on the calling thread: the piece set-up, the
// request and store of each finished piece, and the release of its records.
#include "render/RenderEntry.h"

#include "host/DialogServices.h"
#include "host/HostAccess.h"
#include "host/PreviewBuffer.h"
#include "host/RenderRects.h"
#include "host/RenderSnapshot.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "render/HostPixelOutput.h"
#include "render/JobScheduler.h"
#include "render/PieceRecord.h"
#include "render/RenderPreparation.h"
#include "render/SourceLoader.h"


static bool (*gExportPieceListener)() = nullptr;
static const RowRenderRoutines* gRowRenderRoutines = nullptr;

void SetExportPieceListener(bool (*listener)())
{
    gExportPieceListener = listener;
}

bool HearExportPiece()
{
    return gExportPieceListener && gExportPieceListener();
}

void SetRowRenderRoutines(const RowRenderRoutines* routines)
{
    gRowRenderRoutines = routines;
}

const RowRenderRoutines* GetRowRenderRoutines()
{
    return gRowRenderRoutines;
}

// A computed piece asked of the host, unless the job already stopped; an error of advanceState
// stops the job and stays in the result word. Then its colours are composited and stored.
static int16_t RenderPieceFinish(PieceRecord* piece)
{
    if (gSettings->runMode != kRunExportImage) {
        RequestHostRects(piece->plan.pieceRect);
        HostAdvanceState();
        const int16_t result = HostGetResult();
        if (result != 0)
            return result;
    }
    CompositeTarget target;
    CompositeTargetCapture(&target);
    EmitPieceColours(piece, target);
    // A cancel heard after a piece of an export stops the job: no further piece starts.
    if (gSettings->runMode == kRunExportImage && HearExportPiece())
        return kUserCanceledErr;
    return 0;
}

static void RenderPieceRelease(PieceRecord* piece)
{
    PieceRecordFree(piece);
}

// The host's procedure receives one more than it is given: report the pieces done before this
// one, so that the host never hears more than the total.
static void RenderProgress(int32_t done, int32_t total)
{
    HostReportProgress(done - 1, total);
}

// Only the final render into the host's document reports progress.
static const JobBody kFinalRenderBody = {PieceSetUpForRender, RenderPiece,    RenderPieceFinish,    RenderPieceRelease,
                                         RenderProgress,      HostSetResult, PieceReleaseKeptGrids};
static const JobBody kQuietRenderBody = {PieceSetUpForRender, RenderPiece,    RenderPieceFinish,    RenderPieceRelease,
                                         nullptr,             HostSetResult, PieceReleaseKeptGrids};

void GetRenderRectFor(VRect* out, int32_t jobCode, const JobParams* params)
{
    const bool levelJob = jobCode == JobReduceLevel || jobCode == JobReduceLevelFloat;
    *out = levelJob && params ? params->rect : gRenderRect;
}

int16_t RunRenderJob()
{
    JobParams params;
    JobParamsInitEmpty(&params);
    VRect rect;
    GetRenderRectFor(&rect, JobRenderOutput, &params);
    PiecePlan plan;
    PlanPieces(&plan, rect);
    const JobBody* body = gSettings->runMode == kRunHostDocument ? &kFinalRenderBody : &kQuietRenderBody;
    return RunPieceJob(body, JobRenderOutput, params, rect).result;
}

// Tables, source preparation, the job and the release of what the render built.
static void RenderWithPreparedTarget(WorkState* workState)
{
    BuildRampTables(workState);
    if (PrepareRenderSource(workState))
        RunRenderJob();
    FreeExportBuffers(workState);
}

// The request state first (it may recompute the preview pass), then the rectangle, then the
// settings, so that all three end as they were saved.
static void PutBackAfterPass(WorkState* workState, const VRect& savedRect, HostRequestState* savedState,
                             SettingsRecord* snapshot)
{
    RestoreHostRequestState(savedState, workState);
    SetRenderRectByValue(savedRect);
    RestoreRenderSnapshot(snapshot);
}

void RenderToTarget(int32_t mode)
{
    WorkState* workState = gWorkState;
    gSettings->runMode = mode;
    PrepareSourceImage(workState);
    if (!gSettings->sourceLoaded)
        return;
    gSettings->runMode = mode;

    HostRequestState savedState{};
    SaveHostRequestState(&savedState, workState);
    SettingsRecord snapshot;
    SaveRenderSnapshot(&snapshot);

    VRect savedRect{};
    switch (mode) {
    case kRunOwnBuffer:
        SwapRenderRect(&savedRect, workState->passRect);
        HostRequestScaledSource(workState, gSettings->zoomDivisor);
        break;
    case kRunExportImage:
        SwapRenderRect(&savedRect, workState->filterRect);
        ResetRenderRectToFilter(workState);
        ResetRenderPass(workState);
        break;
    default:
        SwapRenderRect(&savedRect, HostGetFilterRect());
        ResetRenderRectToFilter(workState);
        workState->workBuffer->outputImage = nullptr;
        ResetRenderPass(workState);
        break;
    }
    RenderWithPreparedTarget(workState);
    PutBackAfterPass(workState, savedRect, &savedState, &snapshot);
}

void RenderFinalOutput()
{
    RenderToTarget(kRunHostDocument);
}

void RunRenderPass(const VRect& savedRect, HostRequestState* savedState, SettingsRecord* snapshot)
{
    WorkState* workState = gWorkState;
    if (!gSettings->sourceLoaded) {
        // An export before any render of the run: load the source, then put the pass's own
        // rectangle back, which the loading replaced.
        const VRect passRect = gRenderRect;
        PrepareSourceImage(workState);
        SetRenderRectByValue(passRect);
        ResetRenderPass(workState);
    }
    if (gSettings->sourceLoaded) {
        if (gRowRenderRoutines && gRowRenderRoutines->renderExportPass)
            gRowRenderRoutines->renderExportPass(workState);
        else
            RenderWithPreparedTarget(workState);
    }
    PutBackAfterPass(workState, savedRect, savedState, snapshot);
}

// No flag of the work buffer is cleared before the preview: the preview reads none that a render
// or an export leaves set (an export's cancel lives with its progress window, which clears it for
// each job).
void RebuildPreviewSource(WorkState* workState)
{
    SetWaitCursor();
    ComputePassRect(workState, gSettings->zoomDivisor);
    FreeSourceCopy(workState);
    // Without a buffer the render would have nowhere to write; the pane then shows nothing new.
    // The row-by-row preview draws through the host's own buffers, and only with a host that
    // can deliver them and display them.
    if (AllocSourceCopy(workState)) {
        gSettings->runMode = kRunOwnBuffer;
        if (!gRowRenderRoutines || !gRowRenderRoutines->renderPreview)
            RenderToTarget(kRunOwnBuffer);
        else if (HostHasAdvanceState() && HostGetDisplayPixels())
            gRowRenderRoutines->renderPreview(workState);
    }
    SetArrowCursor();
}
