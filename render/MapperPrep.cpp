// Priming of the shared tables and the per-band face lists. The formulas that own a table
// build all of it on their first call while it carries the not-built mark, so priming calls
// them directly here rather than mapping a sample point, which may miss before it reads.
#include "render/MapperPrep.h"

#include "host/WorkState.h"
#include "projection/FaceLookup.h"
#include "projection/LookupGrids.h"
#include "projection/MapFormulas.h"
#include "projection/MeshOutputTail.h"
#include "projection/NetPointMapper.h"
#include "projection/OutputFormulas.h"
#include "projection/OutputMapper.h"
#include "projection/PixelTransforms.h"
#include "projection/ProjectionCodes.h"
#include "projection/ProjectionContext.h"
#include "render/BrickPreview.h"
#include "solids/SolidRecord.h"

namespace {

constexpr int32_t kBandRows = 8;

// A list built without the window holds the same triangles in every band of a piece: once built
// (with its events, unless they could not be allocated) it is only searched afresh.
bool ListBuiltBefore(const FaceLookupState& state)
{
    return state.preparedBand != kNoPreparedBand && state.eventCount > 0;
}

}  // namespace

void PrimeProjectionCaches(WorkState* workState, const ProjectionContext* ctx)
{
    // One mapped point makes the solid's face warp read its lookup grid here, on the calling
    // thread.
    const SolidRecord* solid = ctx->solid;
    if (ctx->meshOutput && solid && solid->netTriangleCount > 0) {
        FaceLookupState scratchState;
        FaceLookupStateInit(&scratchState);
        Vec3f scratch{0.0f, 0.0f, 0.0f};
        uint8_t miss = 0;
        MapNetPointToDirection(solid, NetTrianglePoint{0, 0.3f, 0.3f, 0.4f, 0.0f, 0.0f}, &workState->imageSlots[1],
                               &scratch, &miss, &scratchState);
    }
    const int32_t code = ctx->outputCode;
    if (code == kOutputBrickPreview)
        PrimeBrickPreviewGrid(workState, ctx);
    const int32_t grid = LookupGridForOutput(code);
    if (grid != 0 && ctx->lookupGridImage)
        LookupGridEnsure(ctx->lookupGridImage, grid);
    float* outputTable = ctx->outputTableCache;
    if ((code == kOutputTunableEllipsoid || code == kOutputTunableEgg) && outputTable &&
        outputTable[0] == kTableNotBuilt)
        GoreProfileBuildTable(outputTable, ctx->goreScale, code == kOutputTunableEgg ? 1 : 0);
    if (code == kOutputRobinson && outputTable)
        RobinsonInverseLatitude(0.0f, outputTable);
    if (ctx->inputCode == kInputMollweide && ctx->inputTableCache)
        MollweideAuxAngle(0.0f, ctx->inputTableCache);
}

void PrepareRowBandFaces(WorkState*, const ProjectionContext* ctx, PieceLookupStates* lookups,
                         int32_t row, const VRect& pieceRect, const TiledImage* workingImage)
{
    const int32_t band = row / kBandRows;
    FaceLookupState* output = &lookups->outputSearch;
    if (band == output->preparedBand)
        return;
    const float step = float(ctx->zoomDivisor);
    const float margin = step * (1.0f / ctx->outputHeight) * ctx->aspect;
    if (ctx->meshOutput) {
        const PixelStep pixelStep{step, float(ctx->scrollX), float(ctx->scrollY)};
        const ViewPoint first = PixelCentreToViewCoords(float(pieceRect.left - 1), float(band * kBandRows),
                                                        pixelStep, *workingImage, nullptr);
        const ViewPoint last = PixelCentreToViewCoords(float(pieceRect.right + 1),
                                                       float(band * kBandRows + 7), pixelStep,
                                                       *workingImage, nullptr);
        const float x0 = first.unitX, y0 = first.unitY, x1 = last.unitX, y1 = last.unitY;
        const int32_t code = ctx->outputCode;
        const bool wholeNet = code == kOutputFacesMap || code == kOutputTetraTile;
        const int32_t useWindow = wholeNet ? 0 : SolidLookupOption(ctx->solid);
        const BandWindow window{y0 * ctx->aspect, y1 * ctx->aspect, x0, x1, margin, useWindow};
        if (useWindow == 0 && ListBuiltBefore(*output))
            RestartBandFaceList(output);
        else
            BuildBandFaceList(ctx->solid, window, SolidSelectedFace(ctx->solid), output);
        output->preparedBand = band;
    }
    if (IsSoccerInput(ctx->inputCode)) {
        FaceLookupState* input = &lookups->inputSearch;
        if (ListBuiltBefore(*input))
            RestartBandFaceList(input);
        else
            BuildBandFaceList(ctx->inputSolid, BandWindow{0.0f, 0.0f, 0.0f, 1.0f, margin, 0}, -1, input);
        input->preparedBand = band;
    }
}
