// The search state of the face lookup: one per piece and purpose (output mesh, soccer-ball
// input), so that consecutive pixels of a row mostly hit the triangle the previous one hit.
#pragma once

#include <cstdint>

#include "projection/Vec3.h"

constexpr int32_t kNoPreparedBand = -9999999;

// An end of a triangle's span along x in a band list: at key the triangle opens (step 1) or
// closes (step -1); depth counts the triangles open after it, and reach is the farthest right
// that any triangle opened at or before it spans, so that a search leftwards can stop where
// nothing earlier reaches its point.
struct BandEvent {
    float key;
    float spanLow;
    float spanHigh;
    float reach;
    int32_t triangle;
    int32_t step;
    int32_t depth;
};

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
    // Set while a mapping wants only the face under the point: the plane search then leaves
    // the direction of a plain triangle unworked.
    uint8_t directionUnused;
    // The band list: a start and an end event per triangle, sorted along x between two guards,
    // each with the running count of the triangles open after it; the cursor is the event the
    // last search stood on, -1 before the first. The array is kept from band to band.
    BandEvent* events;
    int32_t eventCount;
    int32_t eventCapacity;
    int32_t cursor;
};

// The initial state of a face lookup; the band list is the owner's to make and free. A state
// of zeroed memory holds an empty list.
void FaceLookupStateInit(FaceLookupState* state);
// An empty band list; once per state before its first search.
void FaceLookupListInit(FaceLookupState* state);
void FaceLookupListFree(FaceLookupState* state);
