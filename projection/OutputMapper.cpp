// The output mapper: one switch over the output codes picks the family body, then one common
// tail turns the direction by the view, maps it into the source and sets the cell's status.
#include "projection/OutputMapper.h"

#include <cmath>

#include "projection/AzimuthalOutputs.h"
#include "projection/ConformalOutputs.h"
#include "projection/GoreOutputs.h"
#include "projection/IndicatrixMarks.h"
#include "projection/InputMapper.h"
#include "projection/MeshOutputTail.h"
#include "projection/OrnamentalOutputs.h"
#include "projection/PixelCell.h"
#include "projection/PixelTransforms.h"
#include "projection/ProjectionCodes.h"
#include "projection/ProjectionContext.h"
#include "projection/OutputFormulas.h"
#include "projection/SphereCoords.h"
#include "projection/ViewRotation.h"
#include "projection/WorldMaps.h"

namespace {

// Runs the body for the output's family, filling the sample's direction, miss and forced status;
// the world-map body takes neither cell nor search state, and the azimuthal body takes no search
// state. Codes in the tail family run no body, leaving the zero direction and no miss for the mesh
// and texture steps of the common tail.
void RunCaseBody(const ProjectionContext* ctx, OutputSample* sample, PixelCell* cell,
                 FaceLookupState* search)
{
    const int32_t code = ctx->outputCode;
    switch (OutputFamilyOf(code)) {
    case kFamilyWorldMap:
        MapWorldMapOutput(code, ctx, sample);
        break;
    case kFamilyAzimuthal:
        MapAzimuthalOutput(code, ctx, sample, cell);
        break;
    case kFamilyOrnamental:
        MapOrnamentalOutput(code, ctx, sample, cell, search);
        break;
    case kFamilyGore:
        MapGoreOutput(code, ctx, sample, cell, search);
        break;
    case kFamilyConformal:
        MapConformalOutput(code, ctx, sample, cell, search);
        break;
    case kFamilyTail:
        break;
    }
}

// The outputs whose bodies give every point of the plane a direction: no miss, no forced status
// and no status of their own, wherever the point lies.
bool OutputMapsEveryPoint(int32_t outputCode)
{
    // Both kind-only paths use this to set sphere status and the input's single region without
    // running the body.
    switch (outputCode) {
    case kOutputMercator:
    case kOutputCylindrical:
    case kOutputRectilinear:
    case kOutputShiftLens:
    case kOutputHyperbolic:
    case kOutputStereographic:
        return true;
    default:
        return false;
    }
}

}  // namespace

namespace {

// constexpr so MakeFamilyTable can evaluate it at compile time; any code not listed, including the
// guarded ones when TARVOLA_OUTPUTS_296_TO_300 is off, falls to the tail family.
constexpr OutputFamily FamilyOfCode(int32_t outputCode)
{
    switch (outputCode) {
    case kOutputEquirectangular:
#if TARVOLA_OUTPUTS_296_TO_300
    case kOutputCosineFalloff:
#endif
    case kOutputHammer:
    case kOutputWerner:
    case kOutputSinusoidal:
    case kOutputWetch:
    case kOutputLozenge:
    case kOutputMollweide:
    case kOutputMercator:
    case kOutputEquiTall:
    case kOutputEqualAreaCylinder:
    case kOutputCylindrical:
    case kOutputWinkelTripel:
    case kOutputLagrange:
    case kOutputLagrange3_4:
    case kOutputLagrangePlus:
    case kOutputSemicircle:
    case kOutputRobinson:
        return kFamilyWorldMap;
    case kOutputMirrorBall:
    case kOutputPolar:
    case kOutputMagnipolar:
    case kOutputAnnulus:
    case kOutputHalfPolar:
    case kOutputOrthographic:
    case kOutputGilbert:
    case kOutputQuickGlobe:
    case kOutputGilbertGlobe:
    case kOutputRectilinear:
    case kOutputShiftLens:
    case kOutputHyperbolic:
    case kOutputStereographic:
    case kOutputSemistereo:
    case kOutputSquoculus:
    case kOutputStereoTwice:
    case kOutputStereoThrice:
    case kOutputOmnimax:
    case kOutputOculus:
    case kOutputZenithAndNadir:
    case kOutputPanini:
#if TARVOLA_OUTPUTS_296_TO_300
    case kOutputAboveAndBelow:
    case kOutputUpAndDown:
#endif
    case kOutput4Views:
    case kOutput12Views:
    case kOutput24Views:
    case kOutput60Views:
    case kOutput72Views:
        return kFamilyAzimuthal;
    case kOutputPinwheel:
    case kOutputCurvy:
    case kOutputGoggles:
    case kOutputQuasar:
    case kOutputLoop:
    case kOutputTwoCircles:
    case kOutputSwoop:
    case kOutputStar3:
    case kOutputStar5:
    case kOutputTriptych:
    case kOutputTetraptych:
    case kOutputHyperdouble:
    case kOutputHypertriple:
    case kOutputMercatorCross:
    case kOutputMercatorStar:
    case kOutputThorn:
    case kOutputThornLevo:
    case kOutputUnFish:
    case kOutputTwoCylinders:
    case kOutputThreeCylinders:
        return kFamilyOrnamental;
    case kOutputGores12:
    case kOutputGores24:
    case kOutputGoresMulti:
    case kOutputGores6Of12:
    case kOutputGores3Of12:
    case kOutputUmbrella:
    case kOutputTunableEllipsoid:
    case kOutputTunableEgg:
    case kOutputGores18:
    case kOutputFoldingSphere:
#if TARVOLA_OUTPUTS_296_TO_300
    case kOutputDiscSphere:
#endif
    case kOutputPolarDisc:
        return kFamilyGore;
    case kOutputAdams1:
    case kOutputAdams2:
    case kOutputTrecunx:
    case kOutputQuadracunx:
    case kOutputPeirceQuincunx:
    case kOutputSexacunx:
    case kOutputSeptecunx:
    case kOutputGuyou:
    case kOutputDoubleGuyou:
    case kOutputWideRect:
    case kOutputEllipse:
    case kOutputChevron:
    case kOutputEqualSquarea:
    case kOutputSquareFish1:
    case kOutputSquareFish2:
    case kOutputSprocket6:
    case kOutput2Clover:
    case kOutput3Clover:
    case kOutput4Clover:
    case kOutput5Clover:
    case kOutput6Clover:
    case kOutputCalyx3:
    case kOutputCalyx4:
    case kOutputCalyx5:
    case kOutputCalyx6:
    case kOutput3Incurvate:
    case kOutput4Incurvate:
    case kOutputSprocket4:
    case kOutputSprocket5:
    case kOutput3Floret:
    case kOutput4Floret:
    case kOutput5Floret:
    case kOutput6Floret:
    case kOutput3Malta:
    case kOutput4Malta:
    case kOutput5Malta:
    case kOutput6Malta:
        return kFamilyConformal;
    default:
        return kFamilyTail;
    }
}

// The families of the codes below 4096 (every code the module names), looked up where the switch
// above would test the code against case after case, for every point mapped.
constexpr int32_t kFamilyTableSize = 4096;

struct FamilyTable {
    // One byte per code; each family value is stored through uint8_t and read back by
    // OutputFamilyOf.
    uint8_t family[kFamilyTableSize];
};

constexpr FamilyTable MakeFamilyTable()
{
    FamilyTable table{};
    for (int32_t code = 0; code < kFamilyTableSize; ++code)
        table.family[code] = uint8_t(FamilyOfCode(code));
    return table;
}

// Built during compilation, so lookups need no start-up step and the table cannot drift from
// FamilyOfCode.
constexpr FamilyTable kFamilies = MakeFamilyTable();

}  // namespace

// Returns the same family as FamilyOfCode for every code: a table lookup inside 0..4095, the
// switch for negative or larger codes.
OutputFamily OutputFamilyOf(int32_t outputCode)
{
    if (outputCode >= 0 && outputCode < kFamilyTableSize)
        return OutputFamily(kFamilies.family[outputCode]);
    return FamilyOfCode(outputCode);
}

// Declared ahead because MapOutputPointFor calls it before its definition.
static void MapOutputProjectionFor(float x, float y, const ProjectionContext* ctx, PixelCell* cell,
                                   PieceLookupStates* lookups, bool kindOnly, int32_t column);

// The sample a body starts from: the unit point, the centred plane point, no direction yet.
static OutputSample StartOutputSample(float x, float y, const ProjectionContext* ctx, PieceLookupStates* lookups,
                                      int32_t column, bool directionUnused)
{
    // centredX subtracts the half and the viewport's horizontal offset cx, then scales; centredY
    // has no offset but takes the aspect. Example: x = 0.75, cx = 0, inverseScale = 2 gives
    // centredX = 0.5. forcedStatus -1 means the body forced none.
    const Viewport& view = ctx->viewport;
    OutputSample sample;
    sample.x = x;
    sample.y = y;
    sample.centredX = (double(x) - 0.5 - view.cx) * view.inverseScale;
    sample.centredY = (double(y) - 0.5) * view.inverseScale * ctx->aspect;
    sample.d = Vec3f{0.0f, 0.0f, 0.0f};
    sample.miss = 0;
    sample.forcedStatus = -1;
    sample.directionUnused = directionUnused;
    sample.memos = &lookups->memos;
    sample.column = column;
    return sample;
}

// The status and region of a world map's point where only they are asked for and the input gives
// every direction one region: the body's miss alone tells them, as the whole mapping would, and
// the search states are left as it leaves them. False where the context needs the whole mapping.
static bool MapWorldMapKind(float x, float y, const ProjectionContext* ctx, PixelCell* cell,
                            PieceLookupStates* lookups, int32_t column)
{
    // Bails out for any setting the whole mapping treats differently: another render mode, a mesh,
    // faces, the indicatrix, markers, a non-world-map output, or an input that does not give every
    // direction one region.
    int32_t everyRegion = 0;
    if (ctx->renderMode != kRenderOrdinary || ctx->meshOutput || ctx->faces || ctx->indicatrix ||
        ctx->solidHasMarkers || OutputFamilyOf(ctx->outputCode) != kFamilyWorldMap ||
        !InputRegionOfEveryDirection(ctx->inputCode, &everyRegion))
        return false;
    // Resets the same search fields MapOutputProjectionFor resets before its body, so callers see
    // the same search state whichever path ran.
    FaceLookupState* search = &lookups->outputSearch;
    search->petalIndex = 0;
    search->thornQuadrant = -1;
    search->markerHit = 0;
    if (OutputMapsEveryPoint(ctx->outputCode)) {
        cell->status = kCellSphere;
        cell->sourceRegion = everyRegion;
        return true;
    }
    // Runs the body with directionUnused set and reads back only its miss and forced status.
    OutputSample sample = StartOutputSample(x, y, ctx, lookups, column, true);
    MapWorldMapOutput(ctx->outputCode, ctx, &sample);
    // A miss gives no-direction status and region 0; a hit gives the forced status if any, else
    // sphere, and the input's single region.
    if (sample.miss) {
        cell->status = kCellNoDirection;
        cell->sourceRegion = 0;
    } else {
        cell->status = sample.forcedStatus != -1 ? sample.forcedStatus : kCellSphere;
        cell->sourceRegion = everyRegion;
    }
    return true;
}

// Converts the pixel to unit viewport coordinates with the zoom divisor and scroll, then either
// answers through the world-map shortcut or resets the cell's coordinates and markers to -1 and
// runs the full mapping.
static void MapOutputPointFor(float px, float py, const TiledImage* image, const ProjectionContext* ctx,
                              PixelCell* cell, PieceLookupStates* lookups, bool kindOnly)
{
    const PixelStep step{float(ctx->zoomDivisor), float(ctx->scrollX), float(ctx->scrollY)};
    const ViewPoint at = PixelToViewCoords(px, py, step, *image, nullptr);
    const float x = at.unitX;
    const float y = at.unitY;
    // The pixel's column picks the point's slot in the column memos.
    const int32_t column = int32_t(px);
    // When the shortcut succeeds the reset below is skipped, so only status and sourceRegion are
    // written to the cell.
    if (kindOnly && lookups && MapWorldMapKind(x, y, ctx, cell, lookups, column))
        return;
    PixelCellReset(cell, x, y);
    cell->rawX = px;
    cell->rawY = py;
    cell->gridU = -1.0f;
    cell->gridV = -1.0f;
    cell->cubeFace = -1;
    cell->viewGridCell = -1;
    cell->sideMarker = -1;
    cell->foldDistance = -1.0f;
    cell->rendererCode = -1;
    cell->sourceRegion = 0;
    MapOutputProjectionFor(x, y, ctx, cell, lookups, kindOnly, column);
    PixelCellMarkOutside(cell);
}

void MapOutputPoint(float px, float py, const TiledImage* image, const ProjectionContext* ctx,
                    PixelCell* cell, PieceLookupStates* lookups)
{
    MapOutputPointFor(px, py, image, ctx, cell, lookups, false);
}

void MapOutputPointKind(float px, float py, const TiledImage* image, const ProjectionContext* ctx,
                        PixelCell* cell, PieceLookupStates* lookups)
{
    MapOutputPointFor(px, py, image, ctx, cell, lookups, true);
}

// Maps an already-unit point with the whole mapping and memo column 0.
void MapOutputProjection(float x, float y, const ProjectionContext* ctx, PixelCell* cell,
                         PieceLookupStates* lookups)
{
    MapOutputProjectionFor(x, y, ctx, cell, lookups, false, 0);
}

static void MapOutputProjectionFor(float x, float y, const ProjectionContext* ctx, PixelCell* cell,
                                   PieceLookupStates* lookups, bool kindOnly, int32_t column)
{
    // Clears the result fields and the face search's petal and thorn state before any body runs,
    // so a body that writes none of them leaves no-direction status and -1 coordinates.
    FaceLookupState* search = &lookups->outputSearch;
    cell->indicatrixDistance = 1.0f;
    cell->markerDistance = 1.0f;
    search->petalIndex = 0;
    search->thornQuadrant = -1;
    cell->status = kCellNoDirection;
    cell->u = -1.0f;
    cell->v = -1.0f;
    cell->gridU = -1.0f;
    cell->gridV = -1.0f;
    cell->normal = Vec3f{0.0f, 0.0f, 1.0f};

    // The brick sphere answers on its own and returns before markerHit is cleared.
    if (ctx->renderMode == kRenderBrickSphere) {
        MapBrickSpherePoint(ctx, cell);
        return;
    }
    search->markerHit = 0;

    // From the tail on only the input can change the status and the region (the indicatrix and
    // the markers are left to the whole mapping); an input that gives every direction one
    // region needs no direction at all. Without a mesh, only the body's miss and forced status
    // then count, and a body that has neither leaves the sphere's status everywhere.
    int32_t everyRegion = 0;
    const bool regionOnly = kindOnly && !ctx->indicatrix && !ctx->solidHasMarkers &&
                            InputRegionOfEveryDirection(ctx->inputCode, &everyRegion);
    const bool bodyOnly = regionOnly && !ctx->meshOutput && ctx->renderMode == kRenderOrdinary;
    // The same shortcut as MapWorldMapKind, here for any output family.
    if (bodyOnly && OutputMapsEveryPoint(ctx->outputCode)) {
        cell->status = kCellSphere;
        cell->sourceRegion = everyRegion;
        return;
    }

    // The body runs with directionUnused only when nothing after it reads the direction.
    OutputSample sample = StartOutputSample(x, y, ctx, lookups, column, bodyOnly);
    RunCaseBody(ctx, &sample, cell, search);

    // Common tail.
    if (ctx->meshOutput && ctx->renderMode == kRenderOrdinary) {
        // The flag lives on the shared search state, so it is cleared right after the mesh call.
        search->directionUnused = regionOnly ? 1 : 0;
        MapOutputThroughMesh(ctx, x, y, &sample.d, &sample.miss, search);
        search->directionUnused = 0;
    }
    // Mesh texture mode runs after the mesh and can replace the direction and miss that the body
    // or mesh produced.
    if (ctx->renderMode == kRenderMeshTexture)
        MapMeshTexturePoint(ctx, x, y, &sample.d, &sample.miss, search);
    // A miss ends the mapping: the cell gets on-marker status if the search hit a marker, else no
    // direction, and keeps u and v at -1.
    if (sample.miss) {
        cell->status = search->markerHit ? kCellOnMarker : kCellNoDirection;
        return;
    }

    bool drawInput = true;
    int32_t face = -1;
    const int32_t lastHit = search->lastHit;
    // MeshHitStatus writes a face status and index only when a mesh face was hit, that is when
    // lastHit is non-negative.
    if (ctx->meshOutput && search->hit && lastHit >= 0)
        MeshHitStatus(ctx, search, &cell->status, &face);
    // With faces drawn, a hit face hides the input unless the indicatrix or markers still need the
    // direction.
    if (ctx->faces && search->hit) {
        if (!ctx->indicatrix && !ctx->solidHasMarkers)
            drawInput = false;
        if (lastHit >= 0)
            MeshHitStatus(ctx, search, &cell->status, &face);
    }
    // Statuses are settled in order: no hit gives sphere, a face status becomes sphere when
    // neither faces nor edges are drawn, and a forced status from the body overrides all of these.
    // SetCellSphereStatus keeps a back-side status.
    if (!search->hit)
        SetCellSphereStatus(cell);
    if (cell->status >= 0 && !ctx->faces && !ctx->edges)
        SetCellSphereStatus(cell);
    if (sample.forcedStatus != -1)
        cell->status = sample.forcedStatus;
    cell->face = face;

    // The region-only path returns here, before the direction is normalised or turned, so u, v,
    // cubeFace and direction keep their reset values.
    if (regionOnly) {
        if (drawInput) {
            if (!ctx->meshOutput && sample.forcedStatus == -1)
                SetCellSphereStatus(cell);
            cell->sourceRegion = everyRegion;
        }
        return;
    }

    // The bodies need not give unit directions; the view turn keeps lengths, and the input
    // mapper and the graticule read angles that only a unit direction gives.
    Vec3f d = sample.d;
    Vec3fNormalize(&d);
    // anamorphosisMode 1 shifts before the view turn and 2 after it; any other value applies no
    // shift. The graticule reads the turned direction even when the input is hidden.
    if (drawInput || ctx->graticule) {
        if (ctx->anamorphosisMode == 1)
            ApplyAnamorphicShift(&d);
        ApplyViewRotationKnown(ctx->rotation, ctx->rotationIsIdentity != 0, ctx->outputCode, &d);
        if (ctx->anamorphosisMode == 2)
            ApplyAnamorphicShift(&d);
    }
    if (drawInput) {
        if (!ctx->meshOutput && sample.forcedStatus == -1)
            SetCellSphereStatus(cell);
        const InputView view{ctx->flip, ctx->filterAspect, ctx->inputTableCache, ctx->inputSolid};
        const InputPoint source = MapDirectionToInput(ctx->inputCode, view, d, &lookups->inputSearch);
        cell->u = source.u;
        cell->v = source.v;
        cell->cubeFace = source.cubeFace;
        cell->sourceRegion = source.region;
        if (source.weighted)
            cell->blendWeight = source.blendWeight;
        // On a missed source, a mesh solid that reports back sides keeps a face status s >= 0
        // encoded as kCellNoSource - s; both forms satisfy status <= kCellNoSource, which
        // CellDrawable tests. Example: s = 2 gives kCellNoSource - 2.
        if (source.missed) {
            bool keepFace = ctx->meshOutput && SolidReportsBackSide(ctx->solid) &&
                            cell->status >= 0;
            cell->status = keepFace ? kCellNoSource - cell->status : kCellNoSource;
        }
    }
    // gridU is mirrored, then mirrored back when flip is set, so with flip it equals the equirect
    // u.
    if (ctx->graticule) {
        DirectionToEquirectF(d, &cell->gridU, &cell->gridV);
        cell->gridU = 1.0f - cell->gridU;
        if (ctx->flip)
            cell->gridU = 1.0f - cell->gridU;
    }
    // Indicatrix and marker marks run only when the direction was turned by the view above.
    if (ctx->indicatrix && (drawInput || ctx->graticule))
        MarkIndicatrixPoint(ctx, d, cell, &lookups->indicatrixSearchStart);
    if (ctx->solidHasMarkers && (drawInput || ctx->graticule))
        MarkNearestMarker(ctx, search->lastDirection, cell);
    // NaN coordinates from the input mapper become 0.
    if (IsNanFloat(cell->u))
        cell->u = 0.0f;
    if (IsNanFloat(cell->v))
        cell->v = 0.0f;
    // The stored direction is the unit direction after the view turn and anamorphic shift whenever
    // the input or graticule was drawn.
    cell->direction = d;
}

// True for the brick sphere always; otherwise for statuses at or below kCellNoSource, including
// encoded face statuses, for no direction and on-marker, and for face statuses (>= 0) when faces
// are drawn.
bool CellDrawable(const PixelCell* cell, const ProjectionContext* ctx)
{
    if (ctx->renderMode == kRenderBrickSphere)
        return true;
    const int32_t status = cell->status;
    return status <= kCellNoSource || status == kCellNoDirection || status == kCellOnMarker ||
           (status >= 0 && ctx->faces);
}

bool MarkCellDrawable(PixelCell* cell, const ProjectionContext* ctx)
{
    const bool drawable = CellDrawable(cell, ctx);
    // fill records the answer on the cell as 1 or 0.
    cell->fill = drawable ? 1 : 0;
    return drawable;
}

// A back-side status survives, so folds set by a body are not overwritten by the later sphere
// settings.
void SetCellSphereStatus(PixelCell* cell)
{
    if (cell->status != kCellBackSide)
        cell->status = kCellSphere;
}
