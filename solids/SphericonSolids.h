// Generalised sphericons: a regular n-gon turned about one of its symmetry axes into a solid
// of revolution, cut in two along the polygon's plane, and one half turned against the other
// by k polygon steps. Each half is made of bands, one per polygon edge, cut apart along their
// arcs so that the net opens into one strip per band.
#pragma once

#include <cstdint>

#include "projection/Vec3.h"
#include "solids/SolidRecord.h"

struct BufferProcs;

struct SphericonParams {
    int32_t n;     // corners of the profile polygon
    int32_t k;     // polygon steps the second half is turned by
    int32_t plus;  // the profile turned by half a step
    int32_t half;  // the halves from the plain and the turned polygon
};

// The parameters of a sphericon kind; false for other kinds.
bool GetSphericonParams(int32_t kind, SphericonParams* params);
// Vertex i of the profile polygon in the plane z = 0, the y axis its axis of revolution.
Vec3 SphericonProfileVertex(int32_t n, int32_t i, bool turned);
void BuildSphericonSolid(SolidRecord* record, BufferProcs* hostProcs, int32_t n, int32_t k,
                         int32_t plus, int32_t half);
// Adds the faces of one half; the second half passes its twist in turns.
void BuildSphericonHalf(SolidRecord* record, int32_t n, bool turned, bool second, double twist);
