// The polyhedral part of the output mapper's tail: the face lookup with the conformal
// refinement of the square dihedra, the status of a hit, the marker marks, and the hand-over
// to the brick preview.
#include "projection/MeshOutputTail.h"

#include "projection/ConformalSquare.h"
#include "projection/FaceLookup.h"
#include "projection/OutputMapper.h"
#include "projection/PetalMaps.h"
#include "projection/PixelCell.h"
#include "projection/Plane.h"
#include "projection/ProjectionCodes.h"
#include "projection/ProjectionContext.h"
#include "projection/SphereCoords.h"
#include "projection/ViewRotation.h"
#include "solids/FaceGroups.h"
#include "solids/FaceInterpolation.h"
#include "solids/NetTable.h"
#include "solids/SolidRecord.h"

// Clears the hit and sets the miss before anything else, so a missing solid leaves a miss. Solids
// outside the unit frame are looked up on the net directly and then refined. Solids in the unit
// frame go through the petal maps instead.
void MapOutputThroughMesh(const ProjectionContext* ctx, float x, float y, Vec3f* d,
                          uint8_t* miss, FaceLookupState* search)
{
    const SolidRecord* solid = ctx->solid;
    search->hit = 0;
    *miss = 1;
    if (!solid)
        return;
    if (!solid->unitFrame) {
        // The aspect-scaled y is passed to both the lookup and the refinement, so the refinement
        // reweights the same plane point the lookup hit.
        const float ya = y * ctx->aspect;
        MapPlanePointThroughMesh(d, solid, ctx->lookupGridImage, x, ya, miss, search);
        RefineMeshPoint(d, solid, x, ya, miss, search, ctx->lookupGridImage);
        return;
    }
    // The solids laid in the unit frame are the bases of petals: the petal maps open the plane
    // point into a petal and find it on the net, and read the direction found there.
    search->directionUnused = 0;
    Complex p;
    ViewportToPlane(x, y, &p, ctx->viewport);
    MapPetalPointF(p, miss, d, ctx->lookupGridImage, ctx->petal, solid, search);
}

// Reads x and y as equirectangular coordinates and turns them into a direction. It applies the
// view rotation and then only finds the hit face. d keeps the rotated direction.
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

// Leaves status and face untouched when there is no solid or the last hit is not a valid net
// triangle. Status starts as the face, and each later check overwrites it, so the last enabled
// report flag wins. With a face outside kMaxFaces, status stays the face or the cell index.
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

// Acts only after a hit and only for the four square-box kinds. It replaces the looked-up
// direction with one from the conformal square map.
void RefineMeshPoint(Vec3f* d, const SolidRecord* solid, float x, float ya, uint8_t* miss,
                     const FaceLookupState* search, TiledImage* image)
{
    if (!search->hit)
        return;
    switch (solid->kind) {
    case kSolidSquareboxB:
    case kSolidSquareboxBTwin:
    case kSolidSquircleboxB:
    case kSolidSquircleboxBTwin:
        break;
    default:
        return;
    }
    // Uses the aux of the last hit triangle to pick the island. An out-of-range hit counts as
    // island 1, using the first anchor triple.
    const int32_t t = search->lastHit >= 0 && search->lastHit < solid->netTriangleCount
                          ? solid->netTriangles[search->lastHit].aux
                          : 1;
    // Each island's anchor triangle goes onto the left half of the square's inner diamond; the
    // second island shows the other hemisphere, turned half a turn about the vertical.
    const int32_t* anchors = solid->anchorIds + (t == 2 ? 3 : 0);
    Complex c[3];
    for (int32_t k = 0; k < 3; ++k)
        c[k] = anchors[k] == -1 ? Complex{0.0, 0.0} : GetNetPointXY(anchors[k], solid);
    double w0 = 0.0;
    double w1 = 0.0;
    double w2 = 0.0;
    // The weights of the plane point in the anchor triangle carry it onto the triangle (0,1),
    // (-1,0), (0,-1). For example, the point at the first anchor maps to (0,1).
    BarycentricWeights2D(Complex{x, ya}, c[0], c[1], c[2], &w0, &w1, &w2);
    Vec3 q;
    Vec3Blend3(w0, w1, w2, Vec3{0.0, 1.0, 0.0}, Vec3{-1.0, 0.0, 0.0}, Vec3{0.0, -1.0, 0.0}, &q);
    MapConformalSquare(q.x, q.y, miss, d, image, 1.0, 0.0);
    // Negating x and z is the half turn about y for the second island.
    if (t == 2) {
        d->x = -d->x;
        d->z = -d->z;
    }
    // Maps (x,y,z) to (x,z,-y). For example, (0,1,0) becomes (0,0,-1).
    const float y = d->y;
    d->y = d->z;
    d->z = -y;
}

// Searches only the markers listed under the value of the hit face's source group. The nearest
// marker whose value equals the face's region is taken.
void MarkNearestMarker(const ProjectionContext* ctx, Vec3 hitPoint, PixelCell* cell)
{
    const SolidRecord* solid = ctx->solid;
    if (!solid || solid->markerCount < 1)
        return;
    const int32_t f = cell->face;
    int32_t region = -1;
    int32_t group = -1;
    if (f >= 0 && f < kMaxFaces) {
        region = solid->faces[f].region;
        const int32_t source = solid->faces[f].sourceFace;
        if (source >= 0 && source < kMaxFaces)
            group = solid->faces[source].group;
    }
    double best = 99999.0;
    double adjusted = 99999.0;
    const MarkerEntry* taken = nullptr;
    // A group value of -1 means the group has no markers. The cell then keeps the flag set and the
    // distance 99999.
    if (group >= 0 && group < kMaxGroups && solid->groupValues[group] != -1) {
        const int32_t value = solid->groupValues[group];
        for (const int32_t id : solid->valueMarkers[value]) {
            if (id < 0 || id >= solid->markerCount)
                continue;
            const MarkerEntry& marker = solid->markers[id];
            const Vec3 point{marker.point[0], marker.point[1], marker.point[2]};
            const double e = Vec3LengthSquared(Vec3Sub(point, hitPoint));
            if (e < best && marker.value == region) {
                best = e;
                // The stored distance is the squared distance less the squared marker length. For
                // example, e = 4 with length 1 stores 3.
                adjusted = e - marker.length * marker.length;
                taken = &marker;
            }
        }
    }
    // The flag is set before the plane test. Only a taken marker whose plane classifies the hit
    // point as 1 (within 1e-05) clears it.
    cell->markerFlag = 1;
    cell->markerDistance = float(adjusted);
    // Without a marker there is no plane to be in front of; the flag stays.
    if (taken && PlaneClassifyPointCopy(taken->markerPlane, hitPoint, 1e-05) == 1)
        cell->markerFlag = 0;
}

int32_t SolidSelectedFace(const SolidRecord* solid)
{
    // Null gives -1, a face index no face has.
    return solid ? solid->selectedFace : -1;
}

int32_t SolidLookupOption(const SolidRecord* solid)
{
    // Null gives option 0.
    return solid ? solid->lookupOption : 0;
}
