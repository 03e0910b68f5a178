// The plane record of the solid geometry: its builders, the side of a point and the point
// where three planes meet.
#pragma once

#include <cstdint>

#include "projection/Vec3.h"

// A point x lies on the plane when normal . x + offset = 0.
struct Plane {
    double a;
    double b;
    double c;
    double d;
    double offset;   // d / |(a, b, c)|
    double product;  // normal . anchor point
    Vec3 normal;
    Vec3 point;
};
static_assert(sizeof(Plane) == 12 * sizeof(double));

void PlaneFromCoefficients(Plane* p, double a, double b, double c, double d);
void PlaneFromPointNormal(Vec3 point, Vec3 normal, Plane* p);
// The plane through three points, anchored at the second.
void PlaneFromThreePoints(Vec3 a, Vec3 b, Vec3 c, Plane* p);
void PlaneFromTriangle(Vec3 a, Vec3 b, Vec3 c, Plane* p);
// 1 in front (beyond the tolerance), -1 behind, 0 on the plane.
int32_t PlaneClassifyPoint(const Plane& p, const Vec3& point, double tolerance);
int32_t PlaneClassifyPointCopy(const Plane& p, Vec3 point, double tolerance);
// 1 and the common point; 0 with out untouched when the normals are linearly dependent.
int32_t PlanesIntersect3(const Plane& p0, const Plane& p1, const Plane& p2, Vec3* out);
