// The layout of a net's islands after the unfolding walk: each island turned to a compact
// orientation where its kind asks for it, set at the origin, the islands side by side in a row
// centred on its middle height, then the fixed rearrangements of some kinds (rows stacked on
// each other, strip islands glued along named edges).
#pragma once

#include <cstdint>

#include "solids/SolidRecord.h"

void ArrangeNetIslands(SolidRecord* record);
// Chooses each island's turn by the record's islandOrientationMode and applies all turns.
void OrientNetIslands(SolidRecord* record, int32_t first, int32_t last);
void ApplyIslandRotations(SolidRecord* record);
// Bounds of the island's used net-table points; the outputs keep their values without any.
void GetIslandBounds(const SolidRecord* record, float* minX, float* maxX, float* minY,
                     float* maxY, int32_t island);
// Lifts island b and every island above it on top of island a, left edges aligned.
void ShiftIslandsApart(int32_t a, int32_t b, SolidRecord* record);
// The same with islands a to b together in the place of one island.
void ShiftIslandsAboveGroup(int32_t a, int32_t b, int32_t c, SolidRecord* record);
// Moves, turns and scales the island so that slot b1 lands on a1 and b1 b2 lies along a1 a2.
void AlignIslandToSegment(SolidRecord* record, int32_t a1, int32_t a2, int32_t b1, int32_t b2,
                          int32_t island);
// Lays the first half of island B's edge (pair j) onto the second half of island A's (pair i).
void AlignIslandHalfEdges(SolidRecord* record, int32_t i, int32_t j, int32_t islandA,
                          int32_t islandB);
// Lays the whole of island B's edge (pair j) onto the second half of island A's (pair i).
void AlignIslandEdgeToHalfEdge(SolidRecord* record, int32_t i, int32_t j, int32_t islandA,
                               int32_t islandB);
// Entry i of the record's vertex pair list; -1 past its end.
int32_t GetVertexPairEntry(const SolidRecord* record, int32_t i);
