// The row-by-row render of the 32-bit module. Each row keeps a window of three rows of pixel
// cells (the row above, the row, the row below): the mapping, overlays and shading of a row read
// exactly what a piece of the 64-bit render reads around that row, so that both renders draw the
// same picture. Each step maps one new row of cells and slides the window down.
#include "build32/RowDriver.h"

#include <algorithm>
#include <cstring>

#include "build32/DocumentCompositing.h"
#include "build32/Rect16.h"
#include "build32/RowPreview.h"
#include "host/HostAccess.h"
#include "host/RenderRects.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "projection/PixelCell.h"
#include "projection/ProjectionContext.h"
#include "render/CellShading.h"
#include "render/JobScheduler.h"
#include "render/MapperPrep.h"
#include "render/PieceCells.h"
#include "render/PieceRecord.h"
#include "render/RenderEntry.h"
#include "render/RenderPreparation.h"
#include "render/SamplePoints.h"
#include "render/SourceLoader.h"

static_assert(kRowColumnBytes == 3 * kPixelCellSize);

const RunBufferPlan kRunBuffers32 = {true, 5, FixedWorkerCount() * int32_t(sizeof(PieceRecord))};

namespace {

RowDriverState& Rows(WorkState* workState)
{
    return workState->rowDriver;
}

PieceRecord* JobRecord(WorkState* workState)
{
    return static_cast<PieceRecord*>(Rows(workState).jobArray);
}

// The row's piece: the run's job record while it is set up for a render, else null.
PieceRecord* RowPiece(WorkState* workState)
{
    PieceRecord* piece = JobRecord(workState);
    return piece && PieceGetRenderParts(piece)->contexts ? piece : nullptr;
}

// Frees what the row's piece holds; the record stays the run's.
void FreeRowPiece(WorkState* workState)
{
    PieceRecord* piece = RowPiece(workState);
    if (piece)
        PieceRecordFree(piece);
}

// The row's piece: the job record with one projection context and a cell grid three rows high.
PieceRecord* MakeRowPiece(WorkState* workState, int32_t width)
{
    FreeRowPiece(workState);
    PieceRecord* piece = JobRecord(workState);
    if (!piece)
        return nullptr;
    std::memset(static_cast<void*>(piece), 0, sizeof(PieceRecord));
    piece->jobCode = JobRenderOutput;
    JobParamsInitEmpty(&piece->jobParams);
    piece->plan.plannedRect = gRenderRect;
    piece->plan.pieceRect = VRect{0, 0, 1, width};
    if (!PieceSetUpForRender(piece)) {
        FreeRowPiece(workState);
        return nullptr;
    }
    return piece;
}

ProjectionContext* RowContext(PieceRecord* piece)
{
    return &PieceGetRenderParts(piece)->contexts[0];
}

// One row of cells, columns -1 to width, mapped as the 64-bit worker maps a piece's cells.
void MapOutputRowCells(WorkState* workState, PieceRecord* piece, int32_t y)
{
    PieceRenderParts* part = PieceGetRenderParts(piece);
    ProjectionContext* context = RowContext(piece);
    const VRect rect = piece->plan.pieceRect;
    PixelCell* first = PieceCellAddress(rect.left - 1, y, context);
    if (!first)
        return;
    // A fresh row, as a newly allocated grid is: the overlays add into its inks.
    std::memset(static_cast<void*>(first), 0, size_t(piece->plan.cellGridWidth) * sizeof(PixelCell));
    PrepareRowBandFaces(workState, context, &part->lookups, y, rect, part->workingImage);
    for (int32_t x = rect.left - 1; x <= rect.right; ++x)
        PieceMapPoint(float(x), float(y), part->workingImage, context, PieceCellAddress(x, y, context), piece);
}

// Moves the window one row down: the rows r and r + 1 become the rows above and at the new row.
void SlideRowWindow(PieceRecord* piece)
{
    ProjectionContext* context = RowContext(piece);
    const size_t rowCells = size_t(piece->plan.cellGridWidth);
    std::memmove(static_cast<void*>(context->cellGrid), context->cellGrid + rowCells, 2 * rowCells * sizeof(PixelCell));
    piece->plan.pieceRect.top += 1;
    piece->plan.pieceRect.bottom += 1;
}

bool HostHasMask()
{
    return HostGetHaveMask() != 0;
}

// The host's request: input and output `rows` of `filter`, and the mask's rows when the host has
// a selection and the render asks for it (else the empty rectangle at the filter's corner).
void RequestRects16(WorkState* workState, const Rect& filter, const Rect& rows, const Rect& maskRows)
{
    RowDriverState& state = Rows(workState);
    const Rect empty = {filter.top, filter.left, filter.top, filter.left};
    Rect mask = HostHasMask() && state.requestMask ? maskRows : empty;
    RectCopy16(&gFilterRecord->inRect, rows);
    RectCopy16(&gFilterRecord->outRect, rows);
    HostSetPlaneRequest(workState, 1, kPaddingEdgeReplication);

    state.requestExtents[0] = mask.top - filter.top;
    state.requestExtents[1] = mask.bottom - filter.top - 1;
    state.requestExtents[2] = rows.top - filter.top;
    state.requestExtents[3] = rows.bottom - filter.top - 1;
    // An export image's mask lies where the document's filter rectangle is.
    if (gSettings->runMode == kRunExportImage)
        RectOffset16(&mask, state.savedFilterRect.left, state.savedFilterRect.top);
    RectCopy16(&gFilterRecord->maskRect, mask);
}

}  // namespace

void ResetRowState(WorkState* workState)
{
    RowDriverState& rows = Rows(workState);
    rows.currentRow = 0;
    rows.requestMask = 1;
    rows.rowsTotal = workState->renderHeight;
    rows.rowsDone = 0;
    rows.moreRows = 1;
}

void BeginRowRender(WorkState* workState)
{
    if (gSettings->sourceLoaded)
        return;
    ResetRowState(workState);
    PrepareSourceImage(workState);
    if (HostGetResult() == 0)
        ReportRowProgress(workState, 1, 100);
}

void BeginFinalRender(WorkState* workState)
{
    gSettings->scrollX = 0;
    gSettings->scrollY = 0;
    BuildRampTables(workState);
    BeginRowRender(workState);
    if (HostGetResult() != 0)
        return;
    SetImageSize(workState, VRectFromRect16(workState->rowDriver.savedFilterRect), 1);
    workState->workBuffer->outputImage = nullptr;
    if (!PrepareRenderSource(workState))
        return;
    ResetRowState(workState);
    Rows(workState).requestMask = 1;
    RequestRowRects(workState);
    if (HostHasAdvanceState())
        HostAdvanceState();
}

void ContinueRowRender(WorkState* workState)
{
    RowDriverState& rows = Rows(workState);
    for (;;) {
        RenderRowStep(workState);
        if (HostGetResult() != 0)
            rows.moreRows = 0;
        else
            RequestRowRects(workState);
        if (rows.moreRows != 1)
            break;
        HostAdvanceState();
        // The host could not serve the next row: the run ends here all the same, its buffers
        // freed and the memory dots' map saved; the host's error stays the call's result.
        if (HostGetResult() != 0)
            break;
    }
    EndRowRender(workState);
    ShutdownSession(workState);
    HostClearRequestRects(workState);
}

void RenderRowStep(WorkState* workState)
{
    RowDriverState& rows = Rows(workState);
    ReportRowProgress(workState, rows.rowsDone, rows.rowsTotal);
    rows.rowToRender = rows.currentRow;
    rows.rowsDone += 1;
    RenderOutputRow(workState);
    OnRowRendered(workState, rows.rowToRender);
    if (rows.currentRow >= rows.rowsTotal - 1) {
        rows.currentRow = 0;
        rows.moreRows = 0;
    } else {
        rows.currentRow += 1;
    }
    if (TestAbortEvery32(workState))
        HostSetResult(kUserCanceledErr);
}

void RequestRowRects(WorkState* workState)
{
    const Rect filter = gFilterRecord->filterRect;
    SetImageSize(workState, VRectFromRect16(filter), 1);
    const int32_t height = filter.bottom - filter.top;
    const int32_t r = filter.top + std::clamp(Rows(workState).currentRow, 0, std::max(height - 1, 0));

    Rect row = filter;
    row.top = int16_t(r);
    row.bottom = int16_t(r + 1);
    Rect mask = filter;
    mask.top = int16_t(std::max<int32_t>(r - kMaskRowsAbove, filter.top));
    mask.bottom = int16_t(std::min<int32_t>(r + kMaskRowsBelow + 1, filter.bottom));
    if (mask.bottom <= mask.top)
        mask.bottom = int16_t(mask.top + 1);
    RequestRects16(workState, filter, row, mask);
}

void RequestWholeFilterRect(WorkState* workState)
{
    // An export pass's filter rectangle is the export image at the origin.
    const Rect whole = Rect16FromVRect(GetRenderRect());
    RequestRects16(workState, whole, whole, whole);
}

void RenderOutputRow(WorkState* workState)
{
    RowDriverState& rows = Rows(workState);
    const int32_t row = rows.rowToRender;
    if (gSettings->runMode != kRunExportImage && (!HostGetInData() || !HostGetOutData())) {
        HostSetResult(kMemFullErr);
        return;
    }
    const int32_t width = gRenderRect.right - gRenderRect.left;
    PieceRecord* piece = RowPiece(workState);
    // The window slides down one row a step; a render that starts over builds it afresh.
    if (row == 0 || !piece || piece->plan.pieceRect.top != row - 1) {
        piece = MakeRowPiece(workState, width);
        if (!piece) {
            HostSetResult(kMemFullErr);
            return;
        }
        piece->plan.pieceRect.top = row;
        piece->plan.pieceRect.bottom = row + 1;
        for (int32_t y = row - 1; y <= row + 1; ++y)
            MapOutputRowCells(workState, piece, y);
    } else {
        SlideRowWindow(piece);
        MapOutputRowCells(workState, piece, row + 1);
    }
    ShadePiecePixels(piece);

    const ProjectionContext* context = RowContext(piece);
    const VRect rect = piece->plan.pieceRect;
    for (int32_t x = 0; x < width; ++x) {
        float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        PieceCellGetColour(x, row, context, colour);
        BlendPixelOnDocumentScale(x, row, colour, rect);
    }
}

void EndRowRender(WorkState* workState)
{
    FreeRowPiece(workState);
    FreeExportBuffers(workState);
}

void ReportRowProgress(WorkState* workState, int32_t done, int32_t total)
{
    if (gSettings->runMode != kRunHostDocument)
        return;
    RowDriverState& rows = Rows(workState);
    rows.progressCounter %= kRowThrottle;
    if (done - rows.previousProgress >= kProgressJump)
        rows.progressCounter = 0;
    if ((rows.progressCounter == 0 || done == 0) && gFilterRecord->progressProc)
        gFilterRecord->progressProc(done, total);
    rows.progressCounter += 1;
    rows.previousProgress = done;
}

bool TestAbortEvery32(WorkState* workState)
{
    if (gSettings->runMode == kRunOwnBuffer)
        return false;
    RowDriverState& rows = Rows(workState);
    rows.abortCounter = (rows.abortCounter + 1) % kRowThrottle;
    return rows.abortCounter == 0 && HostTestAbort();
}
