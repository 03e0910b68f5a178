// The case bodies of the ornamental outputs: warped discs, multi-panel views, complex-power
// maps, stars, the thorns, the un-fisheye and the two- and three-cylinder maps.
#pragma once

#include <cstdint>

#include "projection/Complex.h"
#include "projection/OutputMapper.h"

// The ornamental family of OutputFamilyOf: writes the sample's direction and miss flag.
void MapOrnamentalOutput(int32_t outputCode, const ProjectionContext* ctx, OutputSample* sample,
                         PixelCell* cell, FaceLookupState* search);

// Stars with three (kOutputStar3) and five (kOutputStar5) arms from the centred point (X, Y).
void MapStarPoint(const ProjectionContext* ctx, uint8_t* miss, float x, float y, Vec3f* d);
// The inside of two or three crossed cylinders, unrolled, from the viewport plane point.
void MapTwoCylinders(uint8_t* miss, Complex* point, Vec3f* d);
void MapThreeCylinders(uint8_t* miss, Complex* point, Vec3f* d);
