// The output mapper: one switch over the output codes picks the family body, then one common
// tail turns the direction by the view, maps it into the source and sets the cell's status.
#include "projection/OutputMapper.h"

#include <cmath>

#include "projection/AzimuthalOutputs.h"
#include "projection/ConformalOutputs.h"
#include "projection/GoreOutputs.h"
#include "projection/InputMapper.h"
#include "projection/MeshOutputTail.h"
#include "projection/OrnamentalOutputs.h"
#include "projection/PixelCell.h"
#include "projection/PixelTransforms.h"
#include "projection/ProjectionContext.h"
#include "projection/OutputFormulas.h"
#include "projection/SphereCoords.h"
#include "projection/ViewRotation.h"
#include "projection/WorldMaps.h"

namespace {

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

}  // namespace

OutputFamily OutputFamilyOf(int32_t outputCode)
{
    switch (outputCode) {
    case 1: case 299: case 11: case 12: case 13: case 18: case 20: case 46: case 62: case 81:
    case 138: case 17: case 35: case 69: case 84: case 89: case 120: case 80:
        return kFamilyWorldMap;
    case 2: case 3: case 50: case 59: case 4: case 5: case 134: case 139: case 143: case 14:
    case 60: case 15: case 16: case 82: case 85: case 135: case 136: case 43: case 56:
    case 171: case 255: case 297: case 298: case 75: case 76: case 77: case 78: case 79:
        return kFamilyAzimuthal;
    case 19: case 22: case 23: case 24: case 39: case 40: case 52: case 48: case 49: case 57:
    case 58: case 65: case 66: case 67: case 68: case 83: case 87: case 88: case 159:
    case 160:
        return kFamilyOrnamental;
    case 36: case 37: case 38: case 53: case 61: case 63: case 73: case 74: case 1044:
    case 288: case 300: case 1042:
        return kFamilyGore;
    case 90: case 91: case 92: case 93: case 94: case 95: case 96: case 99: case 118:
    case 119: case 121: case 128: case 140: case 141: case 142:
    case 51: case 108: case 109: case 110: case 111: case 112: case 146: case 147: case 148:
    case 149: case 164: case 165: case 251: case 252:
    case 130: case 131: case 132: case 133:
        return kFamilyConformal;
    default:
        return kFamilyTail;
    }
}

void MapOutputPoint(float px, float py, int32_t step, int32_t offsetX, int32_t offsetY,
                    const TiledImage* image, const ProjectionContext* ctx, PixelCell* cell,
                    PieceLookupStates* lookups)
{
    float x = 0.0f;
    float y = 0.0f;
    float viewX = 0.0f;
    float viewY = 0.0f;
    PixelToViewCoords(px, py, float(step), float(offsetX), float(offsetY), *image, &x, &y,
                      &viewX, &viewY, nullptr);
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
    MapOutputProjection(x, y, ctx, cell, lookups);
    PixelCellMarkOutside(cell);
}

void MapOutputProjection(float x, float y, const ProjectionContext* ctx, PixelCell* cell,
                         PieceLookupStates* lookups)
{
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

    if (ctx->renderMode == kRenderBrickSphere) {
        MapBrickSpherePoint(ctx, cell);
        return;
    }
    search->markerHit = 0;

    const Viewport& view = ctx->viewport;
    OutputSample sample;
    sample.x = x;
    sample.y = y;
    sample.centredX = (double(x) - 0.5 - view.cx) * view.inverseScale;
    sample.centredY = (double(y) - 0.5) * view.inverseScale * ctx->aspect;
    sample.d = Vec3f{0.0f, 0.0f, 0.0f};
    sample.miss = 0;
    sample.forcedStatus = -1;
    RunCaseBody(ctx, &sample, cell, search);

    // Common tail.
    if (ctx->meshOutput && ctx->renderMode == kRenderOrdinary)
        MapOutputThroughMesh(ctx, x, y, &sample.d, &sample.miss, search);
    if (ctx->renderMode == kRenderMeshTexture)
        MapMeshTexturePoint(ctx, x, y, &sample.d, &sample.miss, search);
    if (sample.miss) {
        cell->status = search->markerHit ? kCellOnMarker : kCellNoDirection;
        return;
    }

    bool drawInput = true;
    int32_t face = -1;
    const int32_t lastHit = search->lastHit;
    if (ctx->meshOutput && search->hit && lastHit >= 0)
        MeshHitStatus(ctx, lastHit, &cell->status, &face);
    if (ctx->faces && search->hit) {
        if (!ctx->indicatrix && !ctx->solidHasMarkers)
            drawInput = false;
        if (lastHit >= 0)
            MeshHitStatus(ctx, lastHit, &cell->status, &face);
    }
    if (!search->hit)
        SetCellSphereStatus(cell);
    if (cell->status >= 0 && !ctx->faces && !ctx->edges)
        SetCellSphereStatus(cell);
    if (sample.forcedStatus != -1)
        cell->status = sample.forcedStatus;
    cell->face = face;

    // The bodies need not give unit directions; the view turn keeps lengths, and the input
    // mapper and the graticule read angles that only a unit direction gives.
    Vec3f d = sample.d;
    Vec3fNormalize(&d);
    if (drawInput || ctx->graticule) {
        if (ctx->anamorphosisMode == 1)
            ApplyAnamorphicShift(&d);
        ApplyViewRotation(ctx->rotation, ctx->outputCode, &d);
        if (ctx->anamorphosisMode == 2)
            ApplyAnamorphicShift(&d);
    }
    if (drawInput) {
        if (!ctx->meshOutput && sample.forcedStatus == -1)
            SetCellSphereStatus(cell);
        uint8_t inputMiss = 0;
        MapDirectionToInput(ctx->inputCode, ctx->flip, ctx->filterAspect, &d, &cell->u, &cell->v,
                            &inputMiss, ctx->inputTableCache, &cell->cubeFace,
                            &cell->sourceRegion, &cell->blendWeight, ctx->inputSolid,
                            &lookups->inputSearch);
        if (inputMiss) {
            bool keepFace = ctx->meshOutput && SolidReportsBackSide(ctx->solid) &&
                            cell->status >= 0;
            cell->status = keepFace ? kCellNoSource - cell->status : kCellNoSource;
        }
    }
    if (ctx->graticule) {
        DirectionToEquirectF(d, &cell->gridU, &cell->gridV);
        cell->gridU = 1.0f - cell->gridU;
        if (ctx->flip)
            cell->gridU = 1.0f - cell->gridU;
    }
    if (ctx->indicatrix && (drawInput || ctx->graticule))
        MarkIndicatrixPoint(ctx, d, cell, &lookups->indicatrixSearchStart);
    if (ctx->solidHasMarkers && (drawInput || ctx->graticule))
        MarkNearestMarker(ctx, search->lastDirection, cell);
    if (IsNanFloat(cell->u))
        cell->u = 0.0f;
    if (IsNanFloat(cell->v))
        cell->v = 0.0f;
    cell->direction = d;
}

bool MarkCellDrawable(PixelCell* cell, const ProjectionContext* ctx)
{
    bool drawable;
    if (ctx->renderMode == kRenderBrickSphere) {
        drawable = true;
    } else {
        const int32_t status = cell->status;
        drawable = status <= kCellNoSource || status == kCellNoDirection ||
                   status == kCellOnMarker || (status >= 0 && ctx->faces);
    }
    cell->fill = drawable ? 1 : 0;
    return drawable;
}

void SetCellSphereStatus(PixelCell* cell)
{
    if (cell->status != kCellBackSide)
        cell->status = kCellSphere;
}
