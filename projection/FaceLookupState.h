// The search state of the face lookup: one per piece and purpose (output mesh, soccer-ball
// input), so that consecutive pixels of a row mostly hit the triangle the previous one hit.
#pragma once

#include <cstdint>

#include "projection/Vec3.h"

constexpr int32_t kNoPreparedBand = -9999999;

// The candidate band list (a ring list sorted for a sweep along x) joins this record together
// with the ring lists it is made of.
struct FaceLookupState {
    int32_t outputCode;
    float tileScale;  // tiling periods of the tetrahedral tiling output
    int32_t mode;     // the context's anamorphosis mode
    int32_t lastHit;
    int32_t previousHit;
    uint8_t hit;
    uint8_t markerHit;
    int32_t markerFace;
    int32_t cellIndex;
    int32_t petalIndex;
    int32_t thornQuadrant;
    Vec3 lastDirection;
    float bandXMin;
    float bandXMax;
    int32_t preparedBand;
    int32_t markerTriangle;
    int32_t markerTriangleFace;
};

void FaceLookupStateInit(FaceLookupState* state);
