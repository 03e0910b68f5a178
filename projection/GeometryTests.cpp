// Closest points, segment crossings and ray intersections of the solid builders and the net
// layout.
#include "projection/GeometryTests.h"

#include <algorithm>
#include <cmath>

void LineMake(Line* line, Vec3 point, Vec3 direction)
{
    line->point = point;
    line->direction = direction;
}

// Projects p onto the line a→b with t = ab·(p - a)/|ab|². Example: a = (0,0,0), b = (2,0,0), p =
// (3,1,0) gives t = 1.5. Clamping makes it 1, so the closest point is (2,0,0) at distance √2;
// unclamped it is (3,0,0) at distance 1.
double SegmentClosestPoint3D(Vec3 a, Vec3 b, Vec3 p, Vec3* closest, int32_t clampMode)
{
    Vec3 ab = Vec3Sub(b, a);
    double squaredLength = Vec3Dot(ab, ab);
    // For a segment of zero length, the closest point is a.
    if (squaredLength == 0.0) {
        *closest = a;
        return Vec3Distance(a, p);
    }
    double t = Vec3Dot(ab, Vec3Sub(p, a)) / squaredLength;
    if (clampMode == kClampToSegment) {
        // Values within 1e-8 of an end also snap to that end, not only those outside the segment.
        if (t < 1e-8)
            t = 0.0;
        else if (t > 0.99999999)
            t = 1.0;
    }
    *closest = Vec3Add(a, Vec3Scale(t, ab));
    return Vec3Distance(*closest, p);
}

double SegmentClosestPoint2D(Complex a, Complex b, Complex p, Complex* closest, int32_t clampMode)
{
    Vec3 point;
    double distance = SegmentClosestPoint3D(Vec3{a.re, a.im, 0.0}, Vec3{b.re, b.im, 0.0},
                                            Vec3{p.re, p.im, 0.0}, &point, clampMode);
    *closest = Complex{point.x, point.y};
    return distance;
}

// Returns the squared distance and reports |ab|² even when it is 0. The snap tolerance here is
// 0.001, far coarser than in the 3D version.
double SegmentDistanceSquared2D(Complex a, Complex b, Complex p, double* squaredLength,
                                int32_t clampMode)
{
    Complex ab = ComplexSub(b, a);
    double length = ComplexDot(ab, ab);
    *squaredLength = length;
    Complex ap = ComplexSub(p, a);
    if (length == 0.0)
        return ComplexDot(ap, ap);
    double t = ComplexDot(ab, ap) / length;
    if (clampMode == kClampToSegment) {
        if (t < 0.001)
            t = 0.0;
        else if (t > 0.999)
            t = 1.0;
    }
    Complex offset = ComplexSub(ComplexAdd(a, ComplexScale(t, ab)), p);
    return ComplexDot(offset, offset);
}

// Both vectors point into b, so their angle is the corner angle at b.
double CornerCosine(Vec3 a, Vec3 b, Vec3 c)
{
    Vec3 ba = Vec3Sub(b, a);
    Vec3 bc = Vec3Sub(b, c);
    Vec3NormalizeSafe(&ba);
    Vec3NormalizeSafe(&bc);
    return Vec3Dot(ba, bc);
}

// The cross product of two unit vectors has length sin of the corner angle; the result is not
// normalised.
void CornerNormal(Vec3 a, Vec3 b, Vec3 c, Vec3* out)
{
    Vec3 ba = Vec3Sub(b, a);
    Vec3 bc = Vec3Sub(b, c);
    Vec3NormalizeSafe(&ba);
    Vec3NormalizeSafe(&bc);
    *out = Vec3Cross(ba, bc);
}

int32_t SegmentsCross2D(Complex p0, Complex p1, Complex q0, Complex q1)
{
    // den is the cross product of the two directions. An absolute test |den| < 0.001 counts
    // near-parallel and collinear-overlapping pairs as apart, and also very short segments.
    double den = (p1.re - p0.re) * (q1.im - q0.im) - (p1.im - p0.im) * (q1.re - q0.re);
    if (den > -0.001 && den < 0.001)
        return kSegmentsApart;
    double s = (p0.im - q0.im) * (q1.re - q0.re) - (p0.re - q0.re) * (q1.im - q0.im);
    double r = (p0.im - q0.im) * (p1.re - p0.re) - (p1.im - p0.im) * (p0.re - q0.re);
    // The parameters along both segments are s / den and r / den; compare them with a
    // positive denominator, or every pair whose denominator is negative would never cross.
    if (den < 0.0) {
        den = -den;
        s = -s;
        r = -r;
    }
    // Both parameters must lie strictly within (0.001, 0.999), so touching ends do not count.
    // Example: p (0,0)→(2,0) and q (1,-1)→(1,1) give den = 4 and s = r = 2, so both parameters are
    // 0.5 and the segments cross.
    if (s < 0.001 * den || s > 0.999 * den || r < 0.001 * den || r > 0.999 * den)
        return kSegmentsApart;
    return kSegmentsCross;
}

void SegmentIntersectionPoint2D(Complex a, Complex b, Complex c, Complex d, Complex* point)
{
    double den = (b.re - a.re) * (d.im - c.im) - (b.im - a.im) * (d.re - c.re);
    if (den > -0.001 && den < 0.001) {
        *point = a;
        return;
    }
    double num = (a.im - c.im) * (d.re - c.re) - (a.re - c.re) * (d.im - c.im);
    *point = ComplexAdd(a, ComplexScale(num / den, ComplexSub(b, a)));
}

// mua is the parameter along p1→p2 and mub along p3→p4. Returns false when either pair coincides
// within 1e-5 on every axis, or when the lines are near-parallel.
bool LinesClosestPoints(Vec3 p1, Vec3 p2, Vec3 p3, Vec3 p4, Vec3* pa, Vec3* pb, double* mua,
                        double* mub)
{
    constexpr double kTolerance = 1e-5;
    Vec3 d43 = Vec3Sub(p4, p3);
    if (std::fabs(d43.x) < kTolerance && std::fabs(d43.y) < kTolerance &&
        std::fabs(d43.z) < kTolerance)
        return false;
    Vec3 d21 = Vec3Sub(p2, p1);
    if (std::fabs(d21.x) < kTolerance && std::fabs(d21.y) < kTolerance &&
        std::fabs(d21.z) < kTolerance)
        return false;
    Vec3 d13 = Vec3Sub(p1, p3);
    double d1343 = Vec3Dot(d13, d43);
    double d4321 = Vec3Dot(d43, d21);
    double d1321 = Vec3Dot(d13, d21);
    double d4343 = Vec3Dot(d43, d43);
    double d2121 = Vec3Dot(d21, d21);
    double denominator = d2121 * d4343 - d4321 * d4321;
    if (std::fabs(denominator) < kTolerance)
        return false;
    *mua = (d1343 * d4321 - d1321 * d4343) / denominator;
    *mub = (d1343 + d4321 * *mua) / d4343;
    *pa = Vec3Add(p1, Vec3Scale(*mua, d21));
    *pb = Vec3Add(p3, Vec3Scale(*mub, d43));
    return true;
}

bool IntersectRayQuadric(const Line& ray, Vec3 centre, double radius, RayHit* nearHit,
                         RayHit* farHit, int32_t kind)
{
    Vec3 d = ray.direction;
    Vec3 o = Vec3Scale(1.0 / radius, Vec3Sub(ray.point, centre));
    double qa;
    double qb;
    double qc;
    switch (kind) {
    case kQuadricSphere:
        qa = Vec3Dot(d, d);
        qb = 2.0 * Vec3Dot(d, o);
        qc = Vec3Dot(o, o) - 1.0;
        break;
    case kQuadricCylinder:
        qa = d.x * d.x + d.y * d.y;
        qb = 2.0 * (d.x * o.x + d.y * o.y);
        qc = o.x * o.x + o.y * o.y - 1.0;
        break;
    case kQuadricCone:
        qa = d.x * d.x + d.y * d.y - d.z * d.z;
        qb = 2.0 * (d.x * o.x + d.y * o.y - d.z * o.z);
        qc = o.x * o.x + o.y * o.y - o.z * o.z;
        break;
    default:
        return false;
    }
    // A ray along the axis of the cylinder or the cone's surface has no single answer.
    if (qa == 0.0)
        return false;
    double disc = qb * qb - 4.0 * qa * qc;
    // A negative discriminant means the line misses the surface.
    if (disc < 0.0)
        return false;
    double root = std::sqrt(disc);
    double t1 = (root - qb) / (2.0 * qa);
    double t2 = (-qb - root) / (2.0 * qa);
    // The smaller root becomes the near hit; neither root is checked for sign, so it can lie
    // behind the ray's origin.
    Vec3 nearPoint = Vec3Add(ray.point, Vec3Scale(std::min(t1, t2), d));
    Vec3 farPoint = Vec3Add(ray.point, Vec3Scale(std::max(t1, t2), d));
    nearHit->point = nearPoint;
    if (farHit)
        farHit->point = farPoint;
    // Cone hits get points only; their normals are left as they were.
    if (kind == kQuadricSphere) {
        nearHit->normal = Vec3Sub(nearPoint, centre);
        Vec3NormalizeSafe(&nearHit->normal);
        if (farHit) {
            farHit->normal = Vec3Sub(farPoint, centre);
            Vec3NormalizeSafe(&farHit->normal);
        }
    } else if (kind == kQuadricCylinder) {
        // The cylinder's normal is radial from the z axis, with its z part dropped.
        nearHit->normal = Vec3{nearPoint.x - centre.x, nearPoint.y - centre.y, 0.0};
        Vec3NormalizeSafe(&nearHit->normal);
        if (farHit) {
            farHit->normal = Vec3{farPoint.x - centre.x, farPoint.y - centre.y, 0.0};
            Vec3NormalizeSafe(&farHit->normal);
        }
    }
    return true;
}
