// Distances between points, segments and lines, the 2D segment crossing tests of the net
// layout, and the meeting of a ray with a sphere, cylinder or double cone.
#pragma once

#include <cstdint>

#include "projection/Complex.h"
#include "projection/Vec3.h"

// A point and a unit direction; also a ray (origin, direction).
struct Line {
    Vec3 point;
    Vec3 direction;
};
static_assert(sizeof(Line) == 6 * sizeof(double));

// Where a ray meets a surface and the surface's unit normal there.
struct RayHit {
    Vec3 point;
    Vec3 normal;
};

enum QuadricKind : int32_t {
    kQuadricSphere = 0,
    kQuadricCylinder = 1,  // about the z axis through the centre
    kQuadricCone = 2,      // double cone about the z axis, apex at the centre
};

// Clamp mode 1 keeps the closest point on the segment; other modes use the whole line.
constexpr int32_t kClampToSegment = 1;

constexpr int32_t kSegmentsCross = 2;
constexpr int32_t kSegmentsApart = 5;

void LineMake(Line* line, Vec3 point, Vec3 direction);
double SegmentClosestPoint3D(Vec3 a, Vec3 b, Vec3 p, Vec3* closest, int32_t clampMode);
double SegmentClosestPoint2D(Complex a, Complex b, Complex p, Complex* closest, int32_t clampMode);
double SegmentDistanceSquared2D(Complex a, Complex b, Complex p, double* squaredLength,
                                int32_t clampMode);
double CornerCosine(Vec3 a, Vec3 b, Vec3 c);
void CornerNormal(Vec3 a, Vec3 b, Vec3 c, Vec3* out);
// kSegmentsCross when the segments cross inside both (ends excluded), else kSegmentsApart.
int32_t SegmentsCross2D(Complex p0, Complex p1, Complex q0, Complex q1);
void SegmentIntersectionPoint2D(Complex a, Complex b, Complex c, Complex d, Complex* point);
bool LinesClosestPoints(Vec3 p1, Vec3 p2, Vec3 p3, Vec3 p4, Vec3* pa, Vec3* pb, double* mua,
                        double* mub);
// True when the ray's line meets the surface; far may be null.
bool IntersectRayQuadric(const Line& ray, Vec3 centre, double radius, RayHit* nearHit,
                         RayHit* farHit, int32_t kind);
