// The triangles of a laid net: the cutting of net faces into triangles, free triangles and
// tabs, the barycentric test of the point lookup, and the bilinear map of three-cornered cells
// that carry a fourth point.
#pragma once

#include <cstdint>

#include "solids/SolidRecord.h"

// Cuts net face f into triangles appended at netTriangleCount.
void TriangulateNetFace(int32_t f, SolidRecord* record);
// Three new net points and one marker triangle over them.
void AddFreeTriangle(SolidRecord* record, float x0, float y0, float x1, float y1, float x2,
                     float y2, int32_t face, int32_t island);
// Writes triangle t over corners a, b, c of net face f; false (error 7) when the table is full.
bool AddNetTriangle(int32_t t, SolidRecord* record, int32_t netFace, int32_t a, int32_t b,
                    int32_t c, int32_t other);
// The two outer corners (x, y, x, y) of the tab along the edge from a to b, outside a face whose
// corners turn left.
void TabOuterCorners(const SolidRecord* record, float ax, float ay, float bx, float by, float* outer);
void AddTabTriangles(SolidRecord* record, int32_t t, int32_t k);
void AddAllTabTriangles(SolidRecord* record);
void PrepareNetTriangle(int32_t t, SolidRecord* record);
// Whether (x, y) lies in triangle t, edges included, with its three weights.
bool NetTriangleContains(int32_t t, float x, float y, float* w0, float* w1, float* w2,
                         const SolidRecord* record);
void GetNetTriangleCorner3D(int32_t t, int32_t k, double* xyz, const SolidRecord* record);
void MapNetTriangleCornerToFace(const SolidRecord* record, int32_t t, int32_t k, int32_t* face,
                                int32_t* corner);
void LinkTriangleFourthPoints(SolidRecord* record);
void ComputeBilinearCoefficients(Complex a, Complex b, Complex c, Complex d, double* k0,
                                 double* k1, double* k2);
double SolveBilinearParameter(Complex a, Complex b, Complex c, Complex d, Complex p, double k0,
                              double k1, double k2);
void PrepareNetCells(SolidRecord* record);
void CopyTriangleSolidPoints(SolidRecord* record);
// The point (x, y) of a three-cornered cell as a unit direction on the solid.
void NetCellPointToDirection(int32_t t, float x, float y, Vec3f* direction,
                             const SolidRecord* record);
