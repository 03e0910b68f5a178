// Piece records of the output render and their pixel-cell grids.
#include "render/PieceRecord.h"

#include <cstring>

#include "host/MemoryBlocks.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "projection/FaceLookupState.h"
#include "projection/PixelCell.h"
#include "projection/ProjectionContext.h"
#include "render/HostPixelOutput.h"
#include "render/JobScheduler.h"
#include "render/RenderPreparation.h"
#include "render/SourceLoader.h"

// Cell defaults the getters give outside the grid.
constexpr int32_t kKindOutsideGrid = -10003;
constexpr int32_t kRegionOutsideGrid = -10002;

PieceRenderParts* PieceGetRenderParts(const PieceRecord* piece)
{
    return piece ? const_cast<PieceRenderParts*>(&piece->render) : nullptr;
}

bool PieceSetUpForRender(PieceRecord* piece)
{
    PieceRenderParts* part = &piece->render;
    const int32_t count = ContextsPerPiece(piece->jobCode);
    part->contexts = static_cast<ProjectionContext*>(MemAlloc(int32_t(count * sizeof(ProjectionContext))));
    if (!part->contexts)
        return false;
    std::memset(static_cast<void*>(part->contexts), 0, count * sizeof(ProjectionContext));
    part->contextCount = uint16_t(count);
    if (!PieceAllocCellGrids(piece, 0, count))
        return false;
    PieceRecordInit(piece, piece->jobCode, count, piece->jobParams);
    return true;
}

void PieceRecordInit(PieceRecord* piece, int32_t jobCode, int32_t contextCount, const JobParams& params)
{
    piece->workState = gWorkState;
    piece->jobParams = params;
    piece->jobCode = jobCode;
    PieceRenderParts* part = PieceGetRenderParts(piece);
    if (!part)
        return;
    part->workingImage = GetWorkingImage();
    part->contextCount = uint16_t(contextCount);
    part->settings = PieceSettings{gSettings->sharpen, gSettings->runMode, gSettings->previewQuality,
                                   gSettings->gridSpacing};
    if (jobCode == JobRenderOutput)
        InitPieceProjection(piece);
}

bool PieceAllocCellGrids(PieceRecord* piece, int32_t first, int32_t count)
{
    PieceRenderParts* part = PieceGetRenderParts(piece);
    if (!part || !part->contexts)
        return false;
    const VRect& rect = piece->plan.pieceRect;
    piece->plan.cellGridWidth = rect.right - rect.left + 2;
    piece->plan.cellGridHeight = rect.bottom - rect.top + 2;
    const int64_t bytes = int64_t(piece->plan.cellGridWidth) * piece->plan.cellGridHeight * int64_t(sizeof(PixelCell));
    if (bytes <= 0 || bytes > INT32_MAX)
        return false;
    for (int32_t i = first; i < first + count && i < part->contextCount; ++i) {
        ProjectionContext* context = &part->contexts[i];
        intptr_t token = 0;
        void* grid = HostBufferAlloc(int32_t(bytes), &token);
        if (!grid)
            return false;
        // The overlays read the border cells' inks, which no mapping writes.
        std::memset(grid, 0, size_t(bytes));
        context->cellGrid = static_cast<PixelCell*>(grid);
        context->cellGridToken = token;
        context->piece = piece;
    }
    return true;
}

void PieceFreeCellGrids(ProjectionContext* contexts, int32_t count)
{
    for (int32_t i = 0; contexts && i < count; ++i) {
        ProjectionContext* context = &contexts[i];
        if (!context->cellGrid)
            continue;
        void* grid = context->cellGrid;
        intptr_t token = intptr_t(context->cellGridToken);
        HostBufferFree(&grid, &token);
        context->cellGrid = nullptr;
        context->cellGridToken = 0;
    }
}

void PieceFreeFaceLookupLists(PieceRecord* piece)
{
    FaceLookupListFree(&piece->render.lookups.outputSearch);
    FaceLookupListFree(&piece->render.lookups.inputSearch);
}

void PieceRecordFree(PieceRecord* piece)
{
    PieceRenderParts* part = &piece->render;
    PieceFreeFaceLookupLists(piece);
    PieceFreeCellGrids(part->contexts, part->contextCount);
    void* contexts = part->contexts;
    MemFreeAndNull(&contexts);
    part->contexts = nullptr;
    part->contextCount = 0;
}

PixelCell* PieceCellAddress(int32_t x, int32_t y, const ProjectionContext* context)
{
    if (!context || !context->cellGrid || !context->piece)
        return nullptr;
    const PiecePlan& plan = context->piece->plan;
    const int64_t column = int64_t(x) - plan.pieceRect.left + 1;
    const int64_t row = int64_t(y) - plan.pieceRect.top + 1;
    if (column < 0 || row < 0 || column >= plan.cellGridWidth || row >= plan.cellGridHeight)
        return nullptr;
    return context->cellGrid + column + int64_t(plan.cellGridWidth) * row;
}

void EmitPieceCells(PieceRecord* piece)
{
    const PieceRenderParts* part = PieceGetRenderParts(piece);
    if (!part || part->contextCount < 1)
        return;
    const ProjectionContext* context = &part->contexts[0];
    const VRect rect = piece->plan.pieceRect;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        for (int32_t x = rect.left; x < rect.right; ++x) {
            const PixelCell* cell = PieceCellAddress(x, y, context);
            if (cell)
                CompositeOutputPixel(x, y, cell->colour, rect);
        }
    }
}

int32_t PieceCellGetKind(int32_t x, int32_t y, const ProjectionContext* context)
{
    const PixelCell* cell = PieceCellAddress(x, y, context);
    return cell ? cell->status : kKindOutsideGrid;
}

int32_t PieceCellGetRegionId(int32_t x, int32_t y, const ProjectionContext* context)
{
    const PixelCell* cell = PieceCellAddress(x, y, context);
    return cell ? cell->sourceRegion : kRegionOutsideGrid;
}

int32_t PieceCellGetOutside(int32_t x, int32_t y, const ProjectionContext* context)
{
    const PixelCell* cell = PieceCellAddress(x, y, context);
    return cell ? cell->outside : 0;
}

float PieceCellGetSourceU(int32_t x, int32_t y, const ProjectionContext* context)
{
    const PixelCell* cell = PieceCellAddress(x, y, context);
    return cell ? cell->u : 0.0f;
}

float PieceCellGetSourceV(int32_t x, int32_t y, const ProjectionContext* context)
{
    const PixelCell* cell = PieceCellAddress(x, y, context);
    return cell ? cell->v : 0.0f;
}

float PieceCellGetEdgeInk(int32_t x, int32_t y, const ProjectionContext* context)
{
    const PixelCell* cell = PieceCellAddress(x, y, context);
    return cell ? cell->edgeInk : 0.0f;
}

void PieceCellSetEdgeInk(int32_t x, int32_t y, const ProjectionContext* context, float ink)
{
    if (PixelCell* cell = PieceCellAddress(x, y, context))
        cell->edgeInk = ink;
}

float PieceCellGetGraticuleInk(int32_t x, int32_t y, const ProjectionContext* context)
{
    const PixelCell* cell = PieceCellAddress(x, y, context);
    return cell ? cell->graticuleInk : 0.0f;
}

void PieceCellSetGraticuleInk(int32_t x, int32_t y, const ProjectionContext* context, float ink)
{
    if (PixelCell* cell = PieceCellAddress(x, y, context))
        cell->graticuleInk = ink;
}

float PieceCellGetLineInk(int32_t x, int32_t y, const ProjectionContext* context)
{
    const PixelCell* cell = PieceCellAddress(x, y, context);
    return cell ? cell->lineInk : 0.0f;
}

void PieceCellClearInks(int32_t x, int32_t y, const ProjectionContext* context)
{
    if (PixelCell* cell = PieceCellAddress(x, y, context)) {
        cell->edgeInk = 0.0f;
        cell->graticuleInk = 0.0f;
        cell->lineInk = 0.0f;
    }
}

float PieceCellGetGridCoordA(int32_t x, int32_t y, const ProjectionContext* context)
{
    const PixelCell* cell = PieceCellAddress(x, y, context);
    return cell ? cell->gridU : 0.0f;
}

float PieceCellGetGridCoordB(int32_t x, int32_t y, const ProjectionContext* context)
{
    const PixelCell* cell = PieceCellAddress(x, y, context);
    return cell ? cell->gridV : 0.0f;
}

float PieceCellGetIndicatrixDistance(int32_t x, int32_t y, const ProjectionContext* context)
{
    const PixelCell* cell = PieceCellAddress(x, y, context);
    return cell ? cell->indicatrixDistance : 0.0f;
}

float PieceCellGetMarkerDistance(int32_t x, int32_t y, const ProjectionContext* context)
{
    const PixelCell* cell = PieceCellAddress(x, y, context);
    return cell ? cell->markerDistance : 0.0f;
}

int32_t PieceCellGetMarkerSide(int32_t x, int32_t y, const ProjectionContext* context)
{
    const PixelCell* cell = PieceCellAddress(x, y, context);
    return cell ? cell->markerFlag : 0;
}

void PieceCellGetColour(int32_t x, int32_t y, const ProjectionContext* context, float colour[4])
{
    if (const PixelCell* cell = PieceCellAddress(x, y, context))
        std::memcpy(colour, cell->colour, sizeof cell->colour);
}

void PieceCellSetColour(int32_t x, int32_t y, const ProjectionContext* context, const float colour[4])
{
    if (PixelCell* cell = PieceCellAddress(x, y, context))
        std::memcpy(cell->colour, colour, sizeof cell->colour);
}
