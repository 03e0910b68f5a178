// The case bodies of the world-map outputs: equirectangular and its variants, Hammer, Werner,
// sinusoidal, cylindrical, Wetch, lozenge, Mollweide, Mercator, equal-area cylinder, Robinson,
// Winkel Tripel, the Lagrange family and the semicircle.
#pragma once

#include <cstdint>

#include "projection/OutputMapper.h"

// Leaves the unturned direction in sample->d or sets sample->miss.
void MapWorldMapOutput(int32_t outputCode, const ProjectionContext* ctx, OutputSample* sample);
