// Piece records of the output render and their pixel-cell grids.
#include "render/PieceRecord.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/MemoryBlocks.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "projection/FaceLookupState.h"
#include "projection/PixelCell.h"
#include "projection/ProjectionContext.h"
#include "render/HostPixelOutput.h"
#include "render/JobScheduler.h"
#include "render/PieceCells.h"
#include "render/RenderPreparation.h"
#include "render/SourceLoader.h"

namespace {

// A slot keeps at most this many grids; a piece with more contexts fails set-up.
constexpr int32_t kKeptGridsMax = 4;

// The cell grids and the colours a worker slot keeps from piece to piece: allocated for the
// slot's first piece at the size of the plan's largest piece, so that every later piece fits.
// Reallocating and clearing a grid of some 10 MB for every piece cost more than mapping a small
// piece.
struct KeptCellGrids {
    // The grids made so far. The loop in PieceUseKeptGrids only grows it, and
    // PieceReleaseKeptGrids frees that many.
    int32_t count;
    // Size of each kept grid, fixed at the slot's first piece.
    int64_t bytes;
    void* grids[kKeptGridsMax];
    // The host tokens, returned with each grid to HostBufferFree.
    intptr_t tokens[kKeptGridsMax];
    int64_t colourBytes;
    void* colours;
};

// Adds the border ring on each side. A 256 x 256 piece needs 258 x 258 cells, computed in 64 bits.
int64_t CellGridBytes(int32_t width, int32_t height)
{
    return int64_t(width + 2) * int64_t(height + 2) * int64_t(sizeof(PixelCell));
}

// No border here: four floats a pixel, so 256 x 256 is 1,048,576 bytes.
int64_t ColourBytes(int32_t width, int32_t height)
{
    return int64_t(width) * int64_t(height) * int64_t(4 * sizeof(float));
}

// Needs pieceRect already set by PlanPieceRect; the +2 is the border ring that PieceCellAddress
// expects.
void SetPieceGridSize(PieceRecord* piece)
{
    const VRect& rect = piece->plan.pieceRect;
    piece->plan.cellGridWidth = rect.right - rect.left + 2;
    piece->plan.cellGridHeight = rect.bottom - rect.top + 2;
}

// Hands the slot's grids to the piece's contexts, making them for the slot's first piece; false
// when they cannot be made. They are not cleared: the mapping clears each cell as it maps it.
bool PieceUseKeptGrids(PieceRecord* piece, int32_t count)
{
    PieceRenderParts* part = &piece->render;
    SlotKeep* keep = piece->slotKeep;
    // Checked before any allocation, so a refused piece changes nothing in the slot.
    if (count > kKeptGridsMax)
        return false;
    SetPieceGridSize(piece);
    KeptCellGrids* kept = static_cast<KeptCellGrids*>(keep->kept);
    if (!kept) {
        kept = static_cast<KeptCellGrids*>(std::calloc(1, sizeof(KeptCellGrids)));
        if (!kept)
            return false;
        // A piece is at most kPieceSide on a side, so the smaller of that and the plan's size
        // bounds every piece of the plan. A plan 100 wide gives 100, not 256.
        const int32_t width = std::min(kPieceSide, piece->plan.width);
        const int32_t height = std::min(kPieceSide, piece->plan.height);
        kept->bytes = CellGridBytes(width, height);
        kept->colourBytes = ColourBytes(width, height);
        keep->kept = kept;
    }
    const int32_t width = piece->plan.cellGridWidth - 2;
    const int32_t height = piece->plan.cellGridHeight - 2;
    const int64_t needed = CellGridBytes(width, height);
    // Refuses a piece larger than what the slot made, and sizes over INT32_MAX, because the
    // allocators are passed int32_t.
    if (needed <= 0 || needed > kept->bytes || kept->bytes > INT32_MAX ||
        ColourBytes(width, height) > kept->colourBytes)
        return false;
    // One colour buffer per slot, made once and shared by each of its pieces in turn.
    if (!kept->colours) {
        kept->colours = MemAlloc(int32_t(kept->colourBytes));
        if (!kept->colours)
            return false;
    }
    // Grids made before are reused. If an allocation fails, those already made stay counted in
    // kept and PieceReleaseKeptGrids frees them.
    while (kept->count < count) {
        intptr_t token = 0;
        void* grid = HostBufferAlloc(int32_t(kept->bytes), &token);
        if (!grid)
            return false;
        kept->grids[kept->count] = grid;
        kept->tokens[kept->count] = token;
        kept->count += 1;
    }
    // A token of 0 marks the grid as the slot's. With gridsKept, PieceRecordFree leaves it alone
    // and does not free it through the context.
    for (int32_t i = 0; i < count && i < part->contextCount; ++i) {
        ProjectionContext* context = &part->contexts[i];
        context->cellGrid = static_cast<PixelCell*>(kept->grids[i]);
        context->cellGridToken = 0;
        context->piece = piece;
    }
    part->colours = static_cast<float*>(kept->colours);
    part->gridsKept = true;
    return true;
}

}  // namespace

// Frees each grid made, then the colours and the record. Setting keep->kept to null lets the next
// piece of the slot start afresh.
void PieceReleaseKeptGrids(SlotKeep* keep)
{
    KeptCellGrids* kept = static_cast<KeptCellGrids*>(keep->kept);
    if (!kept)
        return;
    for (int32_t i = 0; i < kept->count; ++i)
        HostBufferFree(&kept->grids[i], &kept->tokens[i]);
    MemFreeAndNull(&kept->colours);
    std::free(kept);
    keep->kept = nullptr;
}

PieceRenderParts* PieceGetRenderParts(const PieceRecord* piece)
{
    // Null-safe; the const_cast lets callers holding a const record reach its parts.
    return piece ? const_cast<PieceRenderParts*>(&piece->render) : nullptr;
}

// Zeroes the contexts before any grid is made, so PieceFreeCellGrids skips those that never got
// one. gridsKept and colours are reset first, so a failure leaves a record PieceRecordFree can
// handle.
bool PieceSetUpForRender(PieceRecord* piece)
{
    PieceRenderParts* part = &piece->render;
    const int32_t count = ContextsPerPiece(piece->jobCode);
    part->contexts = static_cast<ProjectionContext*>(MemAlloc(int32_t(count * sizeof(ProjectionContext))));
    if (!part->contexts)
        return false;
    std::memset(static_cast<void*>(part->contexts), 0, count * sizeof(ProjectionContext));
    part->contextCount = uint16_t(count);
    part->gridsKept = false;
    part->colours = nullptr;
    // Without a slot, each context gets its own zeroed grid and colours stays null.
    // PieceTakeCellColours and EmitPieceColours then do nothing, and the colours stay in the
    // cells.
    const bool grids = piece->slotKeep ? PieceUseKeptGrids(piece, count) : PieceAllocCellGrids(piece, 0, count);
    if (!grids)
        return false;
    PieceRecordInit(piece, piece->jobCode, count, piece->jobParams);
    CompositeFrontCapture(&part->front);
    part->composedEarly = false;
    return true;
}

// Copies the settings a worker reads into the piece; only the output render prepares a projection.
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

// Allocates grids for contexts first up to first + count, bounded by contextCount. cellGridWidth
// already includes the border. If an allocation fails part way, the grids made so far stay in
// their contexts for PieceFreeCellGrids.
bool PieceAllocCellGrids(PieceRecord* piece, int32_t first, int32_t count)
{
    PieceRenderParts* part = PieceGetRenderParts(piece);
    if (!part || !part->contexts)
        return false;
    SetPieceGridSize(piece);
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

// Contexts without a grid are skipped, and each freed one is cleared, so calling it twice is
// harmless.
void PieceFreeCellGrids(ProjectionContext* contexts, int32_t count)
{
    for (int32_t i = 0; contexts && i < count; ++i) {
        ProjectionContext* context = &contexts[i];
        if (!context->cellGrid)
            continue;
        void* grid = context->cellGrid;
        // Local copies go to HostBufferFree; the context fields are cleared after it.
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

// The grids are freed before the contexts array, because their pointers and tokens live in it.
// Kept grids stay with the slot.
void PieceRecordFree(PieceRecord* piece)
{
    PieceRenderParts* part = &piece->render;
    PieceFreeFaceLookupLists(piece);
    if (!part->gridsKept)
        PieceFreeCellGrids(part->contexts, part->contextCount);
    void* contexts = part->contexts;
    MemFreeAndNull(&contexts);
    part->contexts = nullptr;
    part->contextCount = 0;
}

// Offsets in the unbordered colour buffer. On a piece 256 wide, row top + 2 starts at 2 x 256 x 4
// = 2048 floats.
float* PieceColourRow(const PieceRecord* piece, int32_t y)
{
    const VRect& rect = piece->plan.pieceRect;
    return piece->render.colours + int64_t(y - rect.top) * int64_t(rect.right - rect.left) * 4;
}

// Runs only when the front ignores the pixel under the output. Otherwise the row stays raw for
// EmitPieceColours.
void PieceComposeRowEarly(PieceRecord* piece, int32_t y)
{
    PieceRenderParts* part = PieceGetRenderParts(piece);
    if (CompositeFrontIgnoresUnder(part->front))
        CompositeFrontRow(part->front, y, PieceColourRow(piece, y), piece->plan.pieceRect);
}

void PieceTakeCellColours(PieceRecord* piece)
{
    PieceRenderParts* part = PieceGetRenderParts(piece);
    if (!part || !part->colours || part->contextCount < 1)
        return;
    const ProjectionContext* context = &part->contexts[0];
    const VRect rect = piece->plan.pieceRect;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        // The first cell of row y inside the border; cells[x - rect.left] then walks right along
        // the same grid row.
        const PixelCell* cells = PieceCellAddress(rect.left, y, context);
        if (!cells)
            continue;
        float* row = PieceColourRow(piece, y);
        for (int32_t x = rect.left; x < rect.right; ++x)
            std::memcpy(row + 4 * (x - rect.left), cells[x - rect.left].colour, sizeof cells->colour);
        PieceComposeRowEarly(piece, y);
    }
    // Taken from the same test as each row, so EmitPieceColours knows whether the rows still need
    // the full composite or only the back step.
    part->composedEarly = CompositeFrontIgnoresUnder(part->front);
}

// Null colours, as for a piece with its own grids, means nothing to store here.
void EmitPieceColours(PieceRecord* piece, const CompositeTarget& target)
{
    const PieceRenderParts* part = PieceGetRenderParts(piece);
    if (!part || !part->colours)
        return;
    const VRect rect = piece->plan.pieceRect;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        const float* row = PieceColourRow(piece, y);
        if (part->composedEarly)
            CompositeBackRow(target, y, row, rect);
        else
            CompositeTargetRow(target, y, row, rect);
    }
}

// Stores straight from context 0's cells, pixel by pixel, for pieces whose colours stay in their
// cells.
void EmitPieceCells(PieceRecord* piece)
{
    const PieceRenderParts* part = PieceGetRenderParts(piece);
    if (!part || part->contextCount < 1)
        return;
    CompositeTarget target;
    CompositeTargetCapture(&target);
    const ProjectionContext* context = &part->contexts[0];
    const VRect rect = piece->plan.pieceRect;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        const PixelCell* cells = PieceCellAddress(rect.left, y, context);
        for (int32_t x = rect.left; cells && x < rect.right; ++x)
            CompositeTargetPixel(target, x, y, cells[x - rect.left].colour, rect);
    }
}
