// From the net triangle under an output point and the point's weights in it to the direction
// on the sphere that the output shows there.
#pragma once

#include <cstdint>

#include "projection/FaceLookupState.h"
#include "projection/Vec3.h"

struct SolidRecord;
struct TiledImage;

// missed is 0 on entry; a face warp may set it.
void MapNetPointToDirection(const SolidRecord* solid, float w0, float w1, float w2, int32_t t,
                            float x, float y, TiledImage* warpGrid, Vec3f* direction,
                            uint8_t* missed, FaceLookupState* state);
