// The tangent-plane cell solids: every seed point on the unit sphere becomes the face cut out
// of its tangent plane by the tangent planes of the other seeds, so that the solid touches the
// sphere at each seed. Outlines are traced plane by plane, sorted round their centre and fanned
// into triangles that carry their seed's tag and point.
#pragma once

#include <cstdint>

#include "projection/RingList.h"
#include "solids/SolidRecord.h"

struct BufferProcs;

// How the seed samplers shape a cell solid and how its faces are cut into triangles.
struct OutlineParams {
    uint8_t clipStraightCorners;  // nearly straight corners are cut off as sliver triangles
    uint8_t skipOverlap;          // becomes the solid's overlapFree
    uint32_t cutMode;             // becomes the solid's cutFoldMode; 2 tags faces by trace order
    uint32_t apexMode;  // fan apex: 0 longest following edge, 1 largest |y|, else nearest the y axis
    uint32_t optionMask;     // which cube arcs run backwards
    double smoothing;        // above 0: the fraction by which corners move onto the sphere
    double mergeDistance;    // closer points are one
    double planeTolerance;   // how far outside a plane a corner may lie
    RingNode* segmentList;   // when set, the cube arcs also record their segments here
};

void OutlineParamsInit(OutlineParams* params);
void ApplyOutlineParamsToSolid(SolidRecord* record, const OutlineParams& params);

// Builds the cell solid of a traced kind (153 to 162, 189 to 208) into the record.
void BuildSolidFromTracedOutlines(SolidRecord* record, BufferProcs* hostProcs, int32_t kind);
// One face for each seed of the list, into a record whose arrays are allocated; the seeds are
// sorted and marked on the way.
void BuildCellSolidFromSeeds(SolidRecord* record, RingNode* seeds, const OutlineParams& params);
// Collects the corners of the seed's cell into outline.
void TraceCellOutline(RingNode* seed, RingNode* seeds, RingNode* outline, double tolerance,
                      double mergeDistance);
// Sorts the outline round its centre and fans it into triangles of the solid; records the
// seeds whose planes made its corners as the seed's neighbours. Nothing for under 3 corners.
void AddOutlineAsFace(RingNode* outline, RingNode* seed, SolidRecord* record,
                      const OutlineParams& params);
void AddTriangleFace(Vec3 a, Vec3 b, Vec3 c, SolidRecord* record, const RingNode* seed,
                     uint8_t sliver, double mergeDistance);
// Each node's id becomes the first vertex within 0.002 of its point, -1 when none.
void AssignRingPointVertexIds(RingNode* list, const SolidRecord* record);
