// The polyhedral part of the output mapper's tail, and the hand-over to the brick preview. The
// indicatrix and marker marks come with their own part: until then they make no marks.
#include "projection/MeshOutputTail.h"

#include "projection/FaceLookup.h"
#include "projection/OutputMapper.h"
#include "projection/PetalMaps.h"
#include "projection/PixelCell.h"
#include "projection/ProjectionContext.h"
#include "projection/SphereCoords.h"
#include "projection/ViewRotation.h"
#include "solids/FaceGroups.h"
#include "solids/SolidRecord.h"

void MapOutputThroughMesh(const ProjectionContext* ctx, float x, float y, Vec3f* d,
                          uint8_t* miss, FaceLookupState* search)
{
    const SolidRecord* solid = ctx->solid;
    search->hit = 0;
    *miss = 1;
    if (!solid)
        return;
    if (!solid->unitFrame) {
        MapPlanePointThroughMesh(d, solid, ctx->lookupGridImage, x, y * ctx->aspect, miss, search);
        return;
    }
    // The solids laid in the unit frame are the bases of petals: the petal maps open the plane
    // point into a petal and find it on the net.
    Complex p;
    ViewportToPlane(x, y, &p, ctx->viewport);
    MapPetalPointF(p, miss, d, ctx->lookupGridImage, ctx->petal, solid, search);
}

void MapMeshTexturePoint(const ProjectionContext* ctx, float x, float y, Vec3f* d,
                         uint8_t* miss, FaceLookupState* search)
{
    search->hit = 0;
    *miss = 1;
    if (!ctx->solid)
        return;
    EquirectToDirectionF(x, y, d);
    ApplyViewRotation(ctx->rotation, kNoOutputPreStep, d);
    SolidFindHitFaceOnly(Vec3FromVec3f(*d), ctx->solid, miss, search);
}

void MeshHitStatus(const ProjectionContext* ctx, const FaceLookupState* search, int32_t* status,
                   int32_t* face)
{
    const SolidRecord* solid = ctx->solid;
    const int32_t lastHit = search->lastHit;
    if (!solid || lastHit < 0 || lastHit >= solid->netTriangleCount)
        return;
    const int32_t f = solid->netTriangles[lastHit].face;
    *face = f;
    *status = f;
    if (solid->flatShape == 1)
        *status = search->cellIndex;
    if (f < 0 || f >= kMaxFaces)
        return;
    const SolidFace& netFace = solid->faces[f];
    if (solid->reportRegion)
        *status = netFace.region;
    if (solid->reportSourceGroup) {
        const int32_t source = netFace.sourceFace;
        *status = source >= 0 && source < kMaxFaces ? solid->faces[source].group + 1 : 0;
    }
    if (solid->reportGroupIndex)
        *status = GetFaceGroupIndex(f, solid);
}

bool SolidReportsBackSide(const SolidRecord* solid)
{
    return solid && solid->reportBackSide;
}

bool SolidFaceViewAxis(const SolidRecord* solid, int32_t face, Vec3f* axis)
{
    if (!solid || face < 0 || face >= solid->faceCount)
        return false;
    const float* direction = solid->faces[face].centroidDirectionF;
    *axis = Vec3f{direction[0], direction[1], direction[2]};
    return true;
}

void MarkNearestMarker(const ProjectionContext*, Vec3, PixelCell*)
{
}

int32_t SolidSelectedFace(const SolidRecord* solid)
{
    return solid ? solid->selectedFace : -1;
}

int32_t SolidLookupOption(const SolidRecord* solid)
{
    return solid ? solid->lookupOption : 0;
}
