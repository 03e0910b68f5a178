// The second half of every sample's journey: a direction on the turned sphere to the point of
// the source image that shows it, for each of the 32 input projections. The dispatch over the
// input codes is here; the case bodies live in files named for their family.
#pragma once

#include <cstdint>

#include "projection/Vec3.h"

struct FaceLookupState;
struct SolidRecord;

// What the inputs read of the render besides the direction.
struct InputView {
    int32_t flip;                // non-zero mirrors the source horizontally
    float aspect;                // source height / width
    float* mollweideTable;       // the Mollweide angle table, built before the workers start
    const SolidRecord* solid;    // the soccer-ball input's flat-map polyhedron
};

// The direction a case body maps, with its equirectangular coordinates.
struct InputSample {
    Vec3f d;
    float eu;
    float ev;
};

// u and v are normalised source coordinates (0 to 1 across and down); missed is 1 when the
// source does not show the direction. cubeFace is the face image of the cross inputs (-1: the
// main image), region the connected part of the source the point lies in, blendWeight the
// zenith-and-nadir weight (only that input sets weighted).
struct InputPoint {
    float u;
    float v;
    uint8_t missed;
    uint8_t weighted;
    int32_t cubeFace;
    int32_t region;
    float blendWeight;
};

// d must be of unit length. The search state serves the soccer-ball input and is the caller's.
InputPoint MapDirectionToInput(int32_t code, const InputView& view, Vec3f d, FaceLookupState* search);
// For an input that shows every direction in its one region (the equirectangular, the mirror
// ball, the ellipsoids and the equal-area cylinder), that region:
// MapDirectionToInput gives it, and no miss, whatever the direction. False for the others.
bool InputRegionOfEveryDirection(int32_t code, int32_t* region);

// Helpers of the case bodies.
inline void InputPointMiss(InputPoint* p)
{
    p->missed = 1;
    p->u = -1.0f;
    p->v = -1.0f;
}

inline bool InputOutsideUnit(float u, float v)
{
    return u < 0.0f || u > 1.0f || v < 0.0f || v > 1.0f;
}

// The whole-sphere maps keep their two halves apart.
inline void InputRegionByHalf(InputPoint* p)
{
    if (p->u > 0.5f)
        p->region = 3;
}
