// The case bodies of the conformal square, star, chevron, rectangle and ellipse maps and the
// petal outputs; each turns an output point into a direction or a miss.
#pragma once

#include <cstdint>

#include "projection/OutputMapper.h"

void MapConformalOutput(int32_t outputCode, const ProjectionContext* ctx, OutputSample* sample,
                        PixelCell* cell, FaceLookupState* search);
