// How the generators add faces: a face description, the checks that refuse a repeated or
// degenerate face, and two helpers that move and place points.
#pragma once

#include <cstdint>

#include "projection/Matrix4.h"
#include "solids/SolidRecord.h"

struct FaceSpec {
    const int32_t* ids;  // vertex indices in cyclic order, optionally one extra index after
    int32_t count;
    int32_t cutEdgeA;  // -1 none
    uint8_t deferAdjacency;
    int32_t hasExtraId;
    int32_t group;
    int32_t cutEdgeB;
    int32_t extraId;
    uint8_t descFlagA;
    uint8_t descFlagC;
    double extra[3];
};

void FaceSpecInit(FaceSpec* spec);
// Appends one face; failures (8 repeated face, 3 repeated corner, 2 full) stay in errorCode.
void AddFace(SolidRecord* record, FaceSpec* spec);
void AddFaceFromList(SolidRecord* record, const int32_t* ids, int32_t count, int32_t cutEdgeA,
                     uint8_t deferAdjacency, int32_t hasExtraId, int32_t group, int32_t cutEdgeB,
                     int32_t extraId);
bool FaceLoopExists(const SolidRecord* record, const int32_t* ids, int32_t count);
void OffsetAllVertices(SolidRecord* record, Vec3 offset);
void ApplyPlacementTransform(Vec3* out, const Placement& placement, Vec3 point);
