// Which face lies across each edge, how many faces meet at each vertex, and the flags of the
// edges: cuts, which the unfolding never crosses, seam marks and fold marks.
#pragma once

#include <cstdint>

#include "solids/SolidRecord.h"

constexpr uint32_t kEdgeCut = 1;
constexpr uint32_t kEdgeSeamStart = 2;
constexpr uint32_t kEdgeSeamEnd = 4;
constexpr uint32_t kEdgeFoldMark1 = 8;
constexpr uint32_t kEdgeFoldMark2 = 16;

// Neighbours and valences, then the cut marking of the record's cut and fold mode.
void BuildEdgeAdjacency(SolidRecord* record);
void MarkCutEdges(SolidRecord* record);
// Every flag operation acts on both sides of the edge.
void EdgeFlagsClear(SolidRecord* record, int32_t face, int32_t k, uint32_t bits);
void EdgeFlagsSet(SolidRecord* record, int32_t face, int32_t k, uint32_t bits);
void EdgeClearBits18(SolidRecord* record, int32_t face, int32_t k);
void EdgeMarkCut(SolidRecord* record, int32_t face, int32_t k);
bool EdgeUncut(SolidRecord* record, int32_t face, int32_t k);
bool EdgeHasFoldMark1(const SolidRecord* record, int32_t face, int32_t k);
bool EdgeHasFoldMark2(const SolidRecord* record, int32_t face, int32_t k);
bool EdgeIsPlainFold(const SolidRecord* record, int32_t face, int32_t k);
bool EdgeHasSeamStart(const SolidRecord* record, int32_t face, int32_t k);
int32_t CountSeamEdges(const SolidRecord* record, int32_t face);
double EdgeLength3D(const SolidRecord* record, int32_t face, int32_t k);
double FaceLongestEdge(const SolidRecord* record, int32_t face);
double FaceNeighbourNormalDot(const SolidRecord* record, int32_t face, int32_t k);
