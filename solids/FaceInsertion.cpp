// Adding the faces of a generated solid.
#include "solids/FaceInsertion.h"

#include "solids/EdgeFlags.h"
#include "solids/FaceGeometry.h"

// Defaults to no cut edges, group -1 and extraId -1; a null spec is ignored.
void FaceSpecInit(FaceSpec* spec)
{
    if (!spec)
        return;
    *spec = FaceSpec{nullptr, 0, -1, 0, 0, -1, -1, -1, 0, 0, {0.0, 0.0, 0.0}};
}

// Matches a face with the same corner count and the same cyclic order from any start. With
// existing face {1,2,3}, ids {2,3,1} match but the reversed {3,2,1} do not.
bool FaceLoopExists(const SolidRecord* record, const int32_t* ids, int32_t n)
{
    for (int32_t f = 0; f < record->faceCount; ++f) {
        const SolidFace& face = record->faces[f];
        if (face.cornerCount != n)
            continue;
        for (int32_t p = 0; p < n; ++p) {
            if (face.corners[p] != ids[0])
                continue;
            bool same = true;
            for (int32_t i = 0; i < n && same; ++i)
                same = face.corners[(p + i) % n] == ids[i];
            if (same)
                return true;
        }
    }
    return false;
}

void AddFace(SolidRecord* record, FaceSpec* spec)
{
    if (!record || !spec || !spec->ids || spec->count < 1)
        return;
    // A face needs three corners; fewer given are not made up from ids that were not given.
    if (spec->count < kMinCorners)
        return;
    const int32_t* ids = spec->ids;
    // With adjacency deferred, the duplicate check is skipped as well.
    if (!spec->deferAdjacency && FaceLoopExists(record, ids, spec->count)) {
        record->errorCode = kSolidErrorDuplicateFace;
        return;
    }
    // Only neighbouring ids are compared, including last with first: {4,7,4} fails across the
    // wrap, while {1,2,1,3} passes.
    for (int32_t i = 0; i < spec->count; ++i) {
        if (ids[i] == ids[(i + 1) % spec->count]) {
            record->errorCode = kSolidErrorRepeatedCorner;
            return;
        }
    }
    if (record->faceCount >= kMaxFaces) {
        record->errorCode = kSolidErrorFacesFull;
        return;
    }
    // The clamp is written back into spec, so the caller sees it, and the extra id below is then
    // read at ids[kMaxCorners].
    if (spec->count > kMaxCorners)
        spec->count = kMaxCorners;
    const int32_t count = spec->count;
    const int32_t f = record->faceCount;
    SolidFace& face = record->faces[f];
    face.cornerCount = count;
    // All kMaxCorners slots are written, so entries left from an earlier face at this index cannot
    // survive; unused corners and all neighbours start at -1.
    for (int32_t k = 0; k < kMaxCorners; ++k) {
        face.corners[k] = k < count ? ids[k] : -1;
        face.neighbourFace[k] = -1;
        face.neighbourEdge[k] = -1;
    }
    face.region = 0;
    face.group = int16_t(spec->group);
    // The sliver flag comes in both flag bytes of the description; the cut rules read it from
    // the face's second flag.
    face.descFlagA = spec->descFlagA;
    face.descFlagB = spec->descFlagC;
    face.placed = 0;
    face.extraIds[0] = -1;
    face.extraIds[1] = -1;
    face.extraId = spec->extraId;
    for (int32_t i = 0; i < 3; ++i)
        face.extra[i] = spec->extra[i];
    record->faceCount++;
    EdgeMarkCut(record, f, spec->cutEdgeA);
    EdgeMarkCut(record, f, spec->cutEdgeB);
    // ComputeFaceNormals recomputes every face of the record, so a generator adding many faces can
    // defer this work and do it once.
    if (!spec->deferAdjacency) {
        ComputeFaceNormals(record);
        BuildEdgeAdjacency(record);
    }
    if (spec->hasExtraId == 1) {
        // The extra id sits one past the corners. It is kept only when it is not already one of
        // the face's corners.
        const int32_t extra = ids[count];
        bool isCorner = false;
        for (int32_t k = 0; k < count; ++k)
            isCorner = isCorner || ids[k] == extra;
        if (!isCorner)
            face.extraIds[0] = extra;
    }
}

void AddFaceFromList(SolidRecord* record, const int32_t* ids, int32_t count, int32_t cutEdgeA,
                     uint8_t deferAdjacency, int32_t hasExtraId, int32_t group, int32_t cutEdgeB,
                     int32_t extraId)
{
    FaceSpec spec;
    FaceSpecInit(&spec);
    spec.ids = ids;
    spec.count = count;
    spec.cutEdgeA = cutEdgeA;
    spec.deferAdjacency = deferAdjacency;
    spec.hasExtraId = hasExtraId;
    spec.group = group;
    spec.cutEdgeB = cutEdgeB;
    spec.extraId = extraId;
    AddFace(record, &spec);
}

void OffsetAllVertices(SolidRecord* record, Vec3 offset)
{
    // Vertices are xyz triples; without an owned array nothing moves.
    double* vertices = SolidOwnedVertices(record);
    if (!vertices)
        return;
    for (int32_t i = 0; i < record->vertexCount; ++i) {
        vertices[3 * i] += offset.x;
        vertices[3 * i + 1] += offset.y;
        vertices[3 * i + 2] += offset.z;
    }
}

void ApplyPlacementTransform(Vec3* out, const Placement& placement, Vec3 point)
{
    Vec3 turned;
    // The point is rotated about the placement line first, then passed through the affine matrix.
    Vec3RotateAboutLine(&turned, placement.origin, placement.axis, placement.value, point);
    Vec3TransformAffine(out, placement.matrix, turned);
}
