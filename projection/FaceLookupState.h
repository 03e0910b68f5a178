// The search state of the face lookup: one per piece and purpose (output mesh, soccer-ball
// input), so that consecutive pixels of a row mostly hit the triangle the previous one hit.
#pragma once

#include <cstdint>

#include "projection/RingList.h"
#include "projection/Vec3.h"

constexpr int32_t kNoPreparedBand = -9999999;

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
    // The band list: a start and an end event per triangle, sorted along x between two guards,
    // each with the running count of the triangles open after it.
    RingNode candidates;
    RingNode* cursor;
};

// The initial state of a face lookup; the candidate list is the owner's to make and free.
void FaceLookupStateInit(FaceLookupState* state);
// An empty band list; once per state before its first search.
void FaceLookupListInit(FaceLookupState* state);
void FaceLookupListFree(FaceLookupState* state);
