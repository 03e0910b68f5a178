// Mapping and shading of one piece of the output render.
#include "render/CellShading.h"

#include <algorithm>
#include <cstring>

#include "host/WorkState.h"
#include "projection/FaceLookupState.h"
#include "projection/MapFormulas.h"
#include "projection/OutputMapper.h"
#include "projection/PixelCell.h"
#include "projection/ProjectionCodes.h"
#include "projection/ProjectionContext.h"
#include "render/ContextBuild.h"
#include "render/HostPixelOutput.h"
#include "render/JobScheduler.h"
#include "render/MapperPrep.h"
#include "render/Overlays.h"
#include "render/PieceCells.h"
#include "render/PieceRecord.h"
#include "render/RenderEntry.h"
#include "render/SamplePoints.h"
#include "render/SeamSupersampling.h"

namespace {

// Grid rows of the window a piece shaded row by row is mapped into: some 660 KB of cells, which
// stay in a processor's cache where a whole grid (some 10 MB) would not.
constexpr int32_t kWindowRows = 16;

float ClampUnit(float ink)
{
    return ink < 0.0f ? 0.0f : (ink > 1.0f ? 1.0f : ink);
}

// Black with the given alpha.
void InkColour(float alpha, float ink[4])
{
    ink[0] = ink[1] = ink[2] = 0.0f;
    ink[3] = alpha;
}

// One pixel of the pixel pass: shaded, its edge segments drawn, the graticule and line inks laid
// over it and, unless it keeps its transparency, the result laid over the opaque backdrop (in an
// export whose document OK lays over it, every pixel the export stores opaque).
void ShadeFinishedPixel(PieceRecord* piece, PieceRenderParts* part, int32_t x, int32_t y, float sharpening,
                        int32_t quality, float zoom, PixelCornerRecord* record, float colour[4])
{
    ProjectionContext* context = &part->contexts[0];
    ShadePixel(colour, sharpening, part->workingImage, x, y, part->contexts, quality, part->contextCount,
               record, piece);
    if (context->edges)
        DrawEdgeSegments(record, y, x, context->outputCode == kOutputFacesMap ? 1 : 0, context, kOverlayEdge);
    float ink[4];
    if (context->graticule) {
        InkColour(ClampUnit(PieceCellGetGraticuleInk(x, y, context)) * 0.5f / zoom, ink);
        RgbaOverOpaque(ink, colour);
    }
    if (context->indicatrix || context->solidHasMarkers) {
        InkColour(ClampUnit(PieceCellGetLineInk(x, y, context)), ink);
        RgbaOverOpaque(ink, colour);
    }
    const float from = context->backdropFromAlpha;
    if (!context->gaps || (from > 0.0f && colour[3] >= from)) {
        float backdrop[4];
        std::memcpy(backdrop, context->backdropColour, sizeof backdrop);
        backdrop[3] = 1.0f;
        RgbaOver(colour, backdrop);
        std::memcpy(colour, backdrop, sizeof backdrop);
    }
}

// The pixel pass: every pixel of the tile (and, with edges, one more row and column) finished
// into its cell.
void ShadePixelPass(PieceRecord* piece, PieceRenderParts* part, float sharpening, int32_t quality,
                    float zoom)
{
    ProjectionContext* context = &part->contexts[0];
    const VRect rect = piece->plan.pieceRect;
    const int32_t extra = context->edges ? 1 : 0;
    PixelCornerRecord record;
    std::memset(&record, 0, sizeof record);
    for (int32_t y = rect.top; y < rect.bottom + extra; ++y) {
        PrepareRowBandFaces(piece->workState, context, &part->lookups, y, rect, part->workingImage);
        for (int32_t x = rect.left; x < rect.right + extra; ++x) {
            float colour[4];
            ShadeFinishedPixel(piece, part, x, y, sharpening, quality, zoom, &record, colour);
            PieceCellSetColour(x, y, context, colour);
        }
    }
}

// Edge ink is laid with RgbaOver, which raises the alpha: edges show on transparent pixels too.
void LayEdgeInk(PieceRecord* piece, const ProjectionContext* context, float zoom)
{
    const VRect rect = piece->plan.pieceRect;
    for (int32_t y = rect.top; y <= rect.bottom; ++y) {
        for (int32_t x = rect.left; x <= rect.right; ++x) {
            float ink[4];
            InkColour(ClampUnit(PieceCellGetEdgeInk(x, y, context)) / zoom, ink);
            float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            PieceCellGetColour(x, y, context, colour);
            RgbaOver(ink, colour);
            PieceCellSetColour(x, y, context, colour);
        }
    }
}

// The graticule, indicatrix and marker lines splatted into the cells' inks, one row and column
// beyond the tile so that the pixels along its far edges get their share.
void DrawOverlayLines(PieceRecord* piece, const ProjectionContext* context)
{
    const bool lines = context->indicatrix || context->solidHasMarkers;
    if (!context->graticule && !lines)
        return;
    const bool markers = context->solidHasMarkers;
    const int32_t gridSpacing = PieceGetRenderParts(piece)->settings.gridSpacing;
    const VRect rect = piece->plan.pieceRect;
    for (int32_t y = rect.top; y <= rect.bottom; ++y) {
        for (int32_t x = rect.left; x <= rect.right; ++x) {
            if (context->graticule)
                DrawGraticuleForCell(x, y, gridSpacing, context);
            if (lines) {
                DrawIndicatrixAndMarkerLines(y, x, context, kOutlineIndicatrix);
                if (markers)
                    DrawIndicatrixAndMarkerLines(y, x, context, kOutlineMarkers);
            }
        }
    }
}

// What the pixel pass reads of the settings: the sharpening, the antialiasing quality, and the
// zoom by which the inks fade in the preview.
struct ShadingTerms {
    float sharpening;
    int32_t quality;
    float zoom;
};

ShadingTerms ShadingTermsOf(const PieceRenderParts* part)
{
    const PieceSettings& settings = part->settings;
    // A divisor below 1 never reaches a render.
    const int32_t zoomDivisor = part->contexts[0].zoomDivisor;
    return ShadingTerms{settings.sharpen * 0.01f, ShadingQualityForRun(settings.runMode, settings.previewQuality),
                        float(zoomDivisor < 1 ? 1 : zoomDivisor)};
}

}  // namespace

void InitPieceProjection(PieceRecord* piece)
{
    PieceRenderParts* part = PieceGetRenderParts(piece);
    if (!part)
        return;
    FaceLookupStateInit(&part->lookups.outputSearch);
    FaceLookupListInit(&part->lookups.outputSearch);
    part->lookups.outputSearch.lastHit = kNoPreparedBand;
    part->lookups.indicatrixSearchStart = 0;
    part->lookups.memos = OutputMemos{};
    FaceLookupStateInit(&part->lookups.inputSearch);
    FaceLookupListInit(&part->lookups.inputSearch);
    InitPieceShading(piece);
}

void RenderPiece(PieceRecord* piece)
{
    PieceRenderParts* part = PieceGetRenderParts(piece);
    if (part && PieceShadesRowByRow(part)) {
        ShadePieceRows(piece);
        return;
    }
    RenderPieceCells(piece);
    PieceTakeCellColours(piece);
}

void InitPieceShading(PieceRecord* piece)
{
    PieceRenderParts* part = PieceGetRenderParts(piece);
    if (!part || !part->contexts || part->contextCount < 1)
        return;
    InitPieceContexts(piece->workState, part->contexts, part->contextCount, &part->lookups);
    PrimeProjectionCaches(piece->workState, &part->contexts[0]);
}

void InitPieceContexts(WorkState* workState, ProjectionContext* contexts, int32_t count,
                       PieceLookupStates* lookups)
{
    contexts[0].sourceImage = &workState->imageSlots[0];
    BuildProjectionContext(workState, &contexts[0], &lookups->outputSearch);
    for (int32_t i = 1; i < count; ++i)
        CopyContextForSecondView(&contexts[0], &contexts[i], i);
}

void RenderPieceCells(PieceRecord* piece)
{
    PieceRenderParts* part = PieceGetRenderParts(piece);
    if (!part || !part->contexts)
        return;
    for (int32_t i = 0; i < part->contextCount; ++i)
        MapPieceCells(&part->contexts[i], piece);
    ShadePiecePixels(piece);
}

void MapPieceCells(ProjectionContext* context, PieceRecord* piece)
{
    PieceRenderParts* part = PieceGetRenderParts(piece);
    if (!part || !context->cellGrid)
        return;
    const VRect rect = piece->plan.pieceRect;
    // A grid kept from the slot's last piece still holds that piece's cells; each is cleared
    // here, while it is at hand, as a fresh grid would be, for what the mapping leaves unwritten.
    const bool clear = part->gridsKept;
    for (int32_t y = rect.top - 1; y <= rect.bottom; ++y) {
        PrepareRowBandFaces(piece->workState, context, &part->lookups, y, rect, part->workingImage);
        for (int32_t x = rect.left - 1; x <= rect.right; ++x) {
            PixelCell* cell = PieceCellAddress(x, y, context);
            if (clear)
                std::memset(static_cast<void*>(cell), 0, sizeof(PixelCell));
            PieceMapPoint(float(x), float(y), part->workingImage, context, cell, piece);
        }
    }
}

void ClearPieceOverlay(PieceRecord* piece)
{
    const PieceRenderParts* part = PieceGetRenderParts(piece);
    if (!part || part->contextCount < 1)
        return;
    const VRect rect = piece->plan.pieceRect;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x)
            PieceCellClearInks(x, y, &part->contexts[0]);
}

void DrawGraticuleForCell(int32_t x, int32_t y, int32_t gridSpacing, const ProjectionContext* context)
{
    const GraticuleCorners corners{
        PieceCellGetGridCoordA(x - 1, y - 1, context), PieceCellGetGridCoordB(x - 1, y - 1, context),
        PieceCellGetGridCoordA(x, y - 1, context),     PieceCellGetGridCoordB(x, y - 1, context),
        PieceCellGetGridCoordA(x - 1, y, context),     PieceCellGetGridCoordB(x - 1, y, context),
        PieceCellGetGridCoordA(x, y, context),         PieceCellGetGridCoordB(x, y, context)};
    DrawGraticuleCell(corners, y, x, gridSpacing, context);
}

void ShadePiecePixels(PieceRecord* piece)
{
    PieceRenderParts* part = PieceGetRenderParts(piece);
    if (!part || part->contextCount < 1 || !part->contexts[0].cellGrid || !part->workingImage)
        return;
    const ShadingTerms terms = ShadingTermsOf(part);
    ClearPieceOverlay(piece);
    DrawOverlayLines(piece, &part->contexts[0]);
    ShadePixelPass(piece, part, terms.sharpening, terms.quality, terms.zoom);
    if (part->contexts[0].edges)
        LayEdgeInk(piece, &part->contexts[0], terms.zoom);
}

bool PieceShadesRowByRow(const PieceRenderParts* part)
{
    if (!part->colours || part->contextCount != 1 || !part->contexts || !part->workingImage)
        return false;
    const ProjectionContext& c = part->contexts[0];
    return c.cellGrid && !c.graticule && !c.indicatrix && !c.solidHasMarkers && !c.edges && !c.meshOutput &&
           c.renderMode == kRenderOrdinary && !IsSoccerInput(c.inputCode);
}

void ShadePieceRows(PieceRecord* piece)
{
    PieceRenderParts* part = PieceGetRenderParts(piece);
    ProjectionContext* context = &part->contexts[0];
    const ShadingTerms terms = ShadingTermsOf(part);
    const VRect rect = piece->plan.pieceRect;
    const int32_t gridWidth = piece->plan.cellGridWidth;
    const int32_t windowRows = std::min(kWindowRows, piece->plan.cellGridHeight);
    const bool composeEarly = CompositeFrontIgnoresUnder(part->front);
    PixelCornerRecord record;
    std::memset(&record, 0, sizeof record);
    // The window's first grid row holds row `first`; the cells are found through the piece
    // rectangle's top, which follows it until the piece is done.
    int32_t first = rect.top - 1;
    for (int32_t y = rect.top - 1; y < rect.bottom; ++y) {
        if (y - first >= windowRows) {
            // The window is full: the row above goes to its first grid row, the rest is reused.
            std::memcpy(static_cast<void*>(context->cellGrid), context->cellGrid + int64_t(y - 1 - first) * gridWidth,
                        size_t(gridWidth) * sizeof(PixelCell));
            first = y - 1;
        }
        piece->plan.pieceRect.top = first + 1;
        for (int32_t x = rect.left - 1; x < rect.right; ++x) {
            PixelCell* cell = PieceCellAddress(x, y, context);
            std::memset(static_cast<void*>(cell), 0, sizeof(PixelCell));
            PieceMapPoint(float(x), float(y), part->workingImage, context, cell, piece);
        }
        if (y < rect.top)
            continue;
        float* colours = part->colours + int64_t(y - rect.top) * int64_t(rect.right - rect.left) * 4;
        for (int32_t x = rect.left; x < rect.right; ++x)
            ShadeFinishedPixel(piece, part, x, y, terms.sharpening, terms.quality, terms.zoom, &record,
                               colours + 4 * (x - rect.left));
        if (composeEarly)
            CompositeFrontRow(part->front, y, colours, rect);
    }
    piece->plan.pieceRect = rect;
    part->composedEarly = composeEarly;
}

void ShadePixel(float colour[4], float sharpening, const TiledImage* workingImage, int32_t x,
                int32_t y, ProjectionContext* contexts, int32_t quality, int32_t contextCount,
                PixelCornerRecord* record, PieceRecord* piece)
{
    AnalysePixelCorners(sharpening, workingImage, x, y, contexts, quality, contextCount, record,
                        piece);
    std::memcpy(colour, record->colour, sizeof record->colour);
}

int32_t ShadingQualityForRun(int32_t runMode, int32_t previewQuality)
{
    if (runMode != kRunOwnBuffer)
        return kQualityBest;
    if (previewQuality < kQualityGood)
        return kQualityGood;
    return previewQuality > kQualityBest ? kQualityBest : previewQuality;
}

float PixelToPlane(float v, const ProjectionContext* context)
{
    const float centred = v - 0.5f;
    return float(double(centred) * context->viewport.inverseScale * double(context->aspect));
}
