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
constexpr int32_t kGridSectorPentagon = 3;
constexpr int32_t kGridSectorTriangle = 4;
constexpr int32_t kGridSectorHexagon = 5;
constexpr int32_t kGridLeeTriangle = 6;
constexpr int32_t kGridReuleauxOctant = 7;
constexpr int32_t kGridReuleauxDisc = 8;
constexpr int32_t kGridSectorSquare = 9;
constexpr int32_t kGridWinkelInverse = 10;
constexpr int32_t kGridEqualAreaSquare = 12;
constexpr int32_t kGridIcosahedronFace = 13;
constexpr int32_t kGridOctahedronFace = 14;
constexpr int32_t kGridDodecahedronTriangle = 15;

// Most grids are 50 nodes wide; the Reuleaux grids are 51 and the dodecahedron grid 30.
constexpr int32_t kLookupGridSide = 50;
constexpr int32_t kLookupGridHalfNodes = kLookupGridSide * (kLookupGridSide + 1) / 2;
constexpr int32_t kLookupGridNodes = kLookupGridSide * kLookupGridSide;

// The number of nodes (x, y) of a side-by-side grid with x + y <= limit.
constexpr int32_t LookupGridTriangleNodes(int32_t side, int32_t limit)
{
    int32_t count = 0;
    for (int32_t y = 0; y < side && y <= limit; ++y)
        count += (limit - y + 1 < side) ? limit - y + 1 : side;
    return count;
}

// Node (x, y) samples the map at (x, y) / (W - 1) of the unit square. Grid 1 lists the nodes with
// x <= y in row order (the others are their mirror images with the two values swapped); the
// other full grids list all nodes, y outer and x inner; the triangular grids list the nodes with
// x + y at most a limit in the same order (grid 15 with its rows from the last up to the first).
// Grid 1: the conformal map of the unit square onto the quarter of the unit disc.
extern const float kLookupGrid1Nodes[kLookupGridHalfNodes][2];
// Grid 10: (longitude, latitude) in radians whose Winkel Tripel image is
// (x * 2.570796326312263, y * pi/2); beyond the map's outline the longitude exceeds pi.
extern const float kLookupGrid10Nodes[kLookupGridNodes][2];
// Grid 12: the unit directions of an equal-area map of the quarter square onto a quarter sphere.
extern const float kLookupGrid12Nodes[kLookupGridNodes][3];

// The face warps of the flat-shape solids. Each samples a map on one net triangle at two of its
// barycentric weights; the triangle's corners are P0 the centre of a regular polygon or face, P1
// the midpoint of an edge and P2 the corner at that edge's end (grids 13 and 14: a whole face).
// Grids 3, 4, 5, 9: the conformal map of the regular pentagon, triangle, hexagon and square onto
// the unit disc on the sector (P0, P1, P2), at (w0, w2); nodes beyond the sector continue the map
// (grids 3, 9) or hold (-1, -1) (grids 4, 5).
extern const float kLookupGrid3Nodes[kLookupGridNodes][2];
extern const float kLookupGrid4Nodes[kLookupGridNodes][2];
extern const float kLookupGrid5Nodes[kLookupGridNodes][2];
extern const float kLookupGrid9Nodes[kLookupGridNodes][2];
// Grids 6, 13, 14: a flat face carried conformally onto its face of the sphere (Lee's
// tetrahedron cut into six, the icosahedron, the octahedron) and centrally back onto the solid's
// face; node (w2, w0) holds the new (w2, w0). Grid 6 has one row beyond the triangle.
extern const float kLookupGrid6Nodes[LookupGridTriangleNodes(50, 50)][2];
extern const float kLookupGrid13Nodes[LookupGridTriangleNodes(50, 49)][2];
extern const float kLookupGrid14Nodes[LookupGridTriangleNodes(50, 49)][2];
// Grid 15: the same for the dodecahedron's faces cut into ten; node (w1, w2) holds the new
// (w2, w1).
extern const float kLookupGrid15Nodes[LookupGridTriangleNodes(30, 29)][2];
// Grids 7, 8: the Reuleaux triangle inscribed in a net triangle of circumradius 1 (its arcs touch
// the edges at their midpoints) carried conformally onto an octant (orthographic coordinates
// about the octant's centre) and onto a hemisphere (the unit disc), at (w2, w0).
extern const float kLookupGrid7Nodes[LookupGridTriangleNodes(51, 51)][2];
extern const float kLookupGrid8Nodes[LookupGridTriangleNodes(51, 51)][2];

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
Complex SampleFaceLookupGrid3(Complex p, TiledImage* image);
Complex SampleFaceLookupGrid4(Complex p, TiledImage* image);
Complex SampleFaceLookupGrid5(Complex p, TiledImage* image);
Complex SampleFaceLookupGrid6(Complex p, TiledImage* image);
Complex SampleFaceLookupGrid7(Complex p, TiledImage* image);
Complex SampleFaceLookupGrid8(Complex p, TiledImage* image);
Complex SampleFaceLookupGrid9(Complex p, TiledImage* image);
Complex SampleFaceLookupGrid10(Complex p, TiledImage* image);
Complex SampleFaceLookupGrid13(Complex p, TiledImage* image);
Complex SampleFaceLookupGrid14(Complex p, TiledImage* image);
Complex SampleFaceLookupGrid15(Complex p, TiledImage* image);
Vec3 SampleFaceLookupGrid12(Complex p, TiledImage* image);

// The cube-face warp: a conformal map of the face square (-1..1 each way) onto one face of the
// sphere's cube around +z. Writes the unit direction and returns its central projection onto the
// face; with no usable image the direction is (0, 0, 1) and the result (0, 0).
Complex CubeWarpMap(Complex point, Vec3f* direction, TiledImage* image);
// The warp applied to barycentric weights, keeping a + b + c = 1.
void CubeWarpMapBarycentric(float* a, float* b, float* c, TiledImage* image);
