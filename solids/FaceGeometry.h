// Corner indices, corner angles, normals and planes of solid and net faces, and the linking of
// net faces along shared net edges.
#pragma once

#include <cstdint>

#include "solids/NetTable.h"
#include "solids/SolidRecord.h"

int32_t NextCorner(const SolidRecord* record, int32_t face, int32_t k);
int32_t PrevCorner(const SolidRecord* record, int32_t face, int32_t k);
// The face and edge across edge k; false with both -1 when there is none.
bool GetNeighbourEdge(int32_t face, int32_t k, const SolidRecord* record, int32_t* neighbour,
                      int32_t* edge);
// +1, 0 or -1: the turning sense at the polygon's lowest point.
int32_t PolygonOrientation(const FlatFace* polygon);
void ComputeFaceNormals(SolidRecord* record);
void ComputeNetCornerAngles(SolidRecord* record);
void LinkNetFaceEdges(SolidRecord* record, int32_t first, int32_t count);
void RelinkAllNetFaces(SolidRecord* record, int32_t n);
void LinkNewNetFace(SolidRecord* record, int32_t face);
