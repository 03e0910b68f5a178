// The face lookup of the polyhedral outputs and the soccer-ball input: which net triangle lies
// under a point of the output plane, and which triangle of the solid a direction passes
// through, with the band lists that keep both searches short.
#pragma once

#include <cstdint>

#include "projection/Complex.h"
#include "projection/FaceLookupState.h"
#include "projection/Vec3.h"

struct SolidRecord;
struct TiledImage;

// c . (b x a), in double and narrowed.
float TripleProductF(Vec3 a, Vec3 b, Vec3 c);
// True for the directions inside the cone of the triangle from the centre, edges included, for
// corners that run counter-clockwise seen from outside, as the solids' do.
bool DirectionInTriangleCone(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 d);
// Moeller-Trumbore; u and v are the weights of p1 and p2.
bool RayTriangleIntersect(Vec3 origin, Vec3 d, Vec3 p0, Vec3 p1, Vec3 p2, double* t, double* u,
                          double* v);
bool FaceBoundsContain(float x, float y, int32_t t, const SolidRecord* solid);

void FaceLookupSetLastHit(FaceLookupState* state, int32_t t);
// The part of the output plane a band list serves: the band's rows from bandY0 to bandY1 and
// the piece's columns from windowX0 to windowX1, each grown by margin. With useWindow 0 the
// list keeps every triangle whatever its place.
struct BandWindow {
    float bandY0;
    float bandY1;
    float windowX0;
    float windowX1;
    float margin;
    int32_t useWindow;
};

// Rebuilds the band list with the triangles whose bounds meet the window, leaving out those of
// other groups than selectedFace.
void BuildBandFaceList(const SolidRecord* solid, const BandWindow& window, int32_t selectedFace,
                       FaceLookupState* state);
// The searches of a band list built before begin afresh, as after BuildBandFaceList: for a list
// that a new band would not change (one built without the window).
void RestartBandFaceList(FaceLookupState* state);
// The last event of the band list at or before x, sought from the cursor given; -1 for an
// empty list.
int32_t FaceSweepSeek(const FaceLookupState* state, int32_t cursor, float x);

// The direction search; the weight pointers may be null.
void SolidFindHitFace(Vec3 d, const SolidRecord* solid, uint8_t* missed, FaceLookupState* state,
                      double* w0, double* w1, double* w2);
void SolidFindHitFaceOnly(Vec3 d, const SolidRecord* solid, uint8_t* missed,
                          FaceLookupState* state);
void SolidFindHitFaceWeighted(Vec3 d, const SolidRecord* solid, uint8_t* missed,
                              FaceLookupState* state, double* w0, double* w1, double* w2);
bool SolidTryHitFace(int32_t t, const SolidRecord* solid, FaceLookupState* state,
                     uint8_t* missed, Vec3 d);

// Where the first net point of the solid lies in the plane; the origin for a solid without one.
Complex FirstNetPoint(const SolidRecord* solid);
// The plane search: the direction on the solid of the net point (x, y).
void MapPlanePointThroughMesh(Vec3f* direction, const SolidRecord* solid, TiledImage* warpGrid,
                              float x, float y, uint8_t* missed, FaceLookupState* state);
bool TestFaceHitCached(int32_t t, const SolidRecord* solid, float x, float y, uint8_t* missed,
                       FaceLookupState* state, Vec3f* direction, TiledImage* warpGrid);
// Output 64: the plane sheared into the tiling's lattice and wrapped into one period.
void TetraTileWrap(float periods, const SolidRecord* solid, float x, float y, float* outX,
                   float* outY, const FaceLookupState* state);
