// The rhombic hexecontahedron (60 golden rhombi) and the two passes that group its faces for
// its nets: net B groups the rhombi around their five-fold vertices, net A pairs the
// three-rhombus groups around the three-fold vertices and cuts each pair open.
#pragma once

#include <cstdint>

#include "solids/SolidRecord.h"

struct BufferProcs;

constexpr int32_t kRhombicHexecontahedronPointCount = 64;
constexpr int32_t kRhombicHexecontahedronFaceCount = 60;

extern const double kRhombicHexecontahedronPoints[kRhombicHexecontahedronPointCount][3];
// 1-based numbers into the point table, four a face.
extern const int16_t kRhombicHexecontahedronFaces[kRhombicHexecontahedronFaceCount][4];

// variant is the cut and fold mode: 8 (net A) or 9 (net B).
void BuildRhombicHexecontahedron(SolidRecord* record, BufferProcs* hostProcs, int32_t variant);
// Group m + 1 for the faces at the m-th five-fold vertex.
void GroupFacesByFiveFoldVertex(SolidRecord* record);
// Pairs neighbouring three-fold groups greedily, numbers the pairs as groups and cuts each
// pair's net open.
void PairThreeFoldGroups(SolidRecord* record);
