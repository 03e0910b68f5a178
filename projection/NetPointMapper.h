// From the net triangle under an output point and the point's weights in it to the direction
// on the sphere that the output shows there.
#pragma once

#include <cstdint>

#include "projection/FaceLookupState.h"
#include "projection/Vec3.h"

struct SolidRecord;
struct TiledImage;

// A point of the net in the triangle under it: the triangle, the point's weights in it and the
// point itself.
struct NetTrianglePoint {
    int32_t triangle;
    float w0;
    float w1;
    float w2;
    float x;
    float y;
};

// missed is 0 on entry; a face warp may set it.
void MapNetPointToDirection(const SolidRecord* solid, const NetTrianglePoint& point, TiledImage* warpGrid,
                            Vec3f* direction, uint8_t* missed, FaceLookupState* state);
