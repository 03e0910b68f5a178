// The second half of every sample's journey: a direction on the turned sphere to the point of
// the source image that shows it, for each of the 32 input projections.
#pragma once

#include <cstdint>

#include "projection/Vec3.h"

struct FaceLookupState;
struct SolidRecord;

// The cube face of a direction (0 -z, 1 -x, 2 -y, 3 +z, 4 +x, 5 +y) and the coordinates on
// it, each in [-1, 1] for a unit direction.
int16_t CubeFaceSplit(Vec3f d, float* a, float* b);

// d must be of unit length. u and v are normalised source coordinates (0 to 1 across and
// down); missed is 1 when the source does not show the direction. cubeFace is the face image
// of the cross inputs (-1: the main image), sourceRegion the connected part of the source the
// point lies in, blendWeight the zenith-and-nadir weight (written by that input only).
// inputSolid and inputSearch serve the soccer-ball input; the search state is the caller's.
void MapDirectionToInput(int32_t code, int32_t flip, float aspect, Vec3f* d, float* u, float* v,
                         uint8_t* missed, float* mollweideTable, int32_t* cubeFace,
                         int32_t* sourceRegion, float* blendWeight, const SolidRecord* inputSolid,
                         FaceLookupState* inputSearch);
