// Geodesic spheres: a Platonic solid, built with its net from the static tables so that its
// vertices are exactly the table solid's, its faces split into triangles, each triangle
// subdivided at a frequency and every new point pushed out onto the unit sphere.
#pragma once

#include <cstdint>

#include "solids/SolidRecord.h"

struct BufferProcs;

void BuildGeodesicSolid(SolidRecord* record, BufferProcs* hostProcs, int32_t frequency,
                        int32_t baseKind);
// The triangle of the source face's first three corners cut into frequency squared triangles
// on the unit sphere, added to the target.
void SubdivideTriangleOntoSphere(const SolidRecord* source, SolidRecord* target,
                                 int32_t frequency, int32_t face);
// One triangle per edge of the source face, meeting at its centre on the unit sphere.
void FanFaceToCentre(const SolidRecord* source, SolidRecord* target, int32_t face);
