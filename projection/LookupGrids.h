// Maps without a cheap closed form, carried as tables of samples on a regular grid and looked up
// through the shared four-channel float image that holds one grid at a time (its content tag).
#pragma once

#include <cstdint>

#include "projection/Complex.h"
#include "projection/Vec3.h"

struct TiledImage;

// Content tags of the grids; a render uses at most one of them.
constexpr int32_t kGridNone = 0;
constexpr int32_t kGridConformalSquare = 1;
constexpr int32_t kGridCubeWarp = 2;
constexpr int32_t kGridWinkelInverse = 10;
constexpr int32_t kGridEqualAreaSquare = 12;

constexpr int32_t kLookupGridSide = 50;
constexpr int32_t kLookupGridHalfNodes = kLookupGridSide * (kLookupGridSide + 1) / 2;
constexpr int32_t kLookupGridNodes = kLookupGridSide * kLookupGridSide;

// Node (x, y) samples the map at (x, y) / 49 of the unit square. Grid 1 lists the nodes with
// x <= y in row order (the others are their mirror images with the two values swapped); grids 10
// and 12 list all nodes, y outer and x inner.
// Grid 1: the conformal map of the unit square onto the quarter of the unit disc.
extern const float kLookupGrid1Nodes[kLookupGridHalfNodes][2];
// Grid 10: (longitude, latitude) in radians whose Winkel Tripel image is
// (x * 2.570796326312263, y * pi/2); beyond the map's outline the longitude exceeds pi.
extern const float kLookupGrid10Nodes[kLookupGridNodes][2];
// Grid 12: the unit directions of an equal-area map of the quarter square onto a quarter sphere.
extern const float kLookupGrid12Nodes[kLookupGridNodes][3];

// Makes the image hold the grid of the tag, refilling it when it holds another. False when the
// image has never been created, cannot be recreated, or the tag names no grid built here.
// The priming step calls this on the calling thread for the grid a render uses.
bool LookupGridEnsure(TiledImage* image, int32_t tag);
// The grid an output code reads (0 for none).
int32_t LookupGridForOutput(int32_t outputCode);

// Interpolation at grid coordinates (x, y) of a level (0 to W - 1 across and down). Coordinates
// outside the grid (and NaN) are clamped onto it first, so the weights stay within 0..1.
void SampleGridTriangles(float x, float y, const TiledImage* image, int32_t level, double* u,
                         double* v);
void SampleGridTriangles3(float x, float y, const TiledImage* image, int32_t level, double* a,
                          double* b, double* c);
void SampleGridBilinear(float x, float y, const TiledImage* image, int32_t level, double* u,
                        double* v);

// The value of a grid at p of the unit square (re across, im down); (0, 0) or the zero vector
// when the image cannot hold the grid.
Complex SampleFaceLookupGrid1(Complex p, TiledImage* image);
Complex SampleFaceLookupGrid10(Complex p, TiledImage* image);
Vec3 SampleFaceLookupGrid12(Complex p, TiledImage* image);

// The cube-face warp: a conformal map of the face square (-1..1 each way) onto one face of the
// sphere's cube around +z. Writes the unit direction and returns its central projection onto the
// face; with no usable image the direction is (0, 0, 1) and the result (0, 0).
void BuildCubeWarpGrid(TiledImage* image);
Complex CubeWarpMap(Complex point, Vec3f* direction, TiledImage* image);
// The warp applied to barycentric weights, keeping a + b + c = 1.
void CubeWarpMapBarycentric(float* a, float* b, float* c, TiledImage* image);
