// Where the seeds of the tangent-plane cell solids lie: spirals, arms, arcs and meridians laid
// on the unit sphere, then the whole set bent by one shaping step. Crossing paths share their
// seeds, since a point within the merge distance of a seed is not added again.
#pragma once

#include <cstdint>

#include "projection/RingList.h"
#include "solids/TracedOutlines.h"

// Fills the seed list for a traced kind and sets the kind's parameters; any other kind adds
// nothing.
void SampleTracedOutlineCells(RingNode* seeds, OutlineParams* params, int32_t kind);
// The node within the merge distance of the point, else a new node for it at the front of the
// list; null only when memory runs out.
RingNode* FindOrAddSeed(RingNode* seeds, Vec3 point, int32_t id, double mergeDistance);
// Two arcs on each face of the cube, each turning a third of the way round a corner; the
// params' optionMask chooses the arcs that run backwards, its segmentList records them.
void SampleCubeArcs(RingNode* seeds, const OutlineParams& params, int32_t steps);
