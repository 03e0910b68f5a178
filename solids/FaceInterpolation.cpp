// Face interpolation: plain blends of the solid-side corners, and for texture nets a blend of
// texture coordinates mended where a triangle straddles the seam or reaches a pole.
#include "solids/FaceInterpolation.h"

#include <cmath>

#include "projection/SphereCoords.h"
#include "solids/NetTriangles.h"

namespace {

constexpr double kBandLow = 0.001;
constexpr double kBandHigh = 0.999;

Vec3 Corner(const SolidRecord* record, int32_t t, int32_t k)
{
    double xyz[3];
    GetNetTriangleCorner3D(t, k, xyz, record);
    return Vec3{xyz[0], xyz[1], xyz[2]};
}

// Near a pole the longitude means little: a triangle with at most one corner in the band takes
// a second (and maybe a third) corner for its longitude, the one whose latitude lies closest.
void WidenBand(const double* t, int32_t* f)
{
    if (f[0] + f[1] + f[2] > 1)
        return;
    if (f[0] == 1) {
        if (std::fabs(t[0] - t[2]) > std::fabs(t[0] - t[1]))
            f[1] = 1;
        else
            f[2] = 1;
    }
    if (f[1] == 1) {
        if (std::fabs(t[1] - t[0]) > std::fabs(t[1] - t[2]))
            f[2] = 1;
        else
            f[0] = 1;
    }
    if (f[2] == 1) {
        if (std::fabs(t[2] - t[1]) > std::fabs(t[2] - t[0]))
            f[0] = 1;
        else
            f[1] = 1;
    }
}

// Moves the corners that lie just past the seam onto the far side of the others.
void RepairSeam(double* u, const int32_t* f)
{
    int32_t q[3];
    for (int32_t k = 0; k < 3; ++k)
        q[k] = int32_t(std::trunc(4.0 * (u[k] - std::floor(u[k])) * f[k]));
    const bool l0 = q[0] < 1, l1 = q[1] < 1, l2 = q[2] < 1;
    const bool h0 = q[0] >= 3, h1 = q[1] >= 3, h2 = q[2] >= 3;
    if (l0 && h1 && h2)
        u[0] += 1.0;
    if (h0) {
        if (l1 && h2)
            u[1] += 1.0;
        else if (h1 && l2)
            u[2] += 1.0;
    }
    if (l0 && l1 && h2) {
        u[0] += 1.0;
        u[1] += 1.0;
    }
    if (h0 && l1 && l2) {
        u[1] += 1.0;
        u[2] += 1.0;
    }
    if (l0 && h1 && l2) {
        u[0] += 1.0;
        u[2] += 1.0;
    }
}

}  // namespace

void BarycentricWeights2D(Complex p, Complex a, Complex b, Complex c, double* w0, double* w1,
                          double* w2)
{
    const double d = (c.im - a.im) * (b.re - a.re) - (b.im - a.im) * (c.re - a.re);
    const double r = 1.0 / d;
    *w0 = ((b.re - p.re) * (c.im - p.im) - (c.re - p.re) * (b.im - p.im)) * r;
    *w1 = ((a.im - p.im) * (c.re - p.re) - (a.re - p.re) * (c.im - p.im)) * r;
    *w2 = ((a.re - p.re) * (b.im - p.im) - (a.im - p.im) * (b.re - p.re)) * r;
}

void Vec3Blend3(double w0, double w1, double w2, Vec3 a, Vec3 b, Vec3 c, Vec3* out)
{
    *out = Vec3{w0 * a.x + w1 * b.x + w2 * c.x, w0 * a.y + w1 * b.y + w2 * c.y,
                w0 * a.z + w1 * b.z + w2 * c.z};
}

void Vec3BlendByTwoWeights(double w0, float w1, Vec3 a, Vec3 b, Vec3 c, Vec3* out)
{
    const double s = float(1.0 - double(w1));
    Vec3Blend3(w0, s, 1.0 - w0 - s, a, b, c, out);
}

void InterpolateNetPoint2D(int32_t t, double w0, double w1, double w2, Vec3* out,
                           const SolidRecord* record)
{
    const NetTriangle& triangle = record->netTriangles[t];
    const NetPoint& p0 = record->netPoints[triangle.corners[0]];
    const NetPoint& p1 = record->netPoints[triangle.corners[1]];
    const NetPoint& p2 = record->netPoints[triangle.corners[2]];
    out->x = w0 * double(p0.x) + w1 * double(p1.x) + w2 * double(p2.x);
    out->y = w0 * double(p0.y) + w1 * double(p1.y) + w2 * double(p2.y);
    out->z = 0.0;
}

void InterpolateNetDirection(int32_t t, float w0, float w1, float w2, Vec3* out,
                             const SolidRecord* record)
{
    Vec3 p[3] = {Corner(record, t, 0), Corner(record, t, 1), Corner(record, t, 2)};
    if (record->uvMode != 1) {
        Vec3Blend3(w0, w1, w2, p[0], p[1], p[2], out);
        return;
    }
    double u[3];
    double v[3];
    int32_t f[3];
    for (int32_t k = 0; k < 3; ++k) {
        f[k] = DirectionToUvInBand(&p[k]) == 1.0f ? 1 : 0;
        u[k] = p[k].x;
        v[k] = p[k].y;
    }
    WidenBand(v, f);
    const float a0 = w0 * float(f[0]);
    const float a1 = w1 * float(f[1]);
    const float a2 = w2 * float(f[2]);
    const float sum = a0 + a1 + a2;
    // With every corner at a pole no longitude is known: the plain weights stand in.
    const float m0 = sum != 0.0f ? a0 / sum : w0;
    const float m1 = sum != 0.0f ? a1 / sum : w1;
    const float m2 = sum != 0.0f ? a2 / sum : w2;
    RepairSeam(u, f);
    const double uu = m0 * u[0] + m1 * u[1] + m2 * u[2];
    const double vv = w0 * v[0] + w1 * v[1] + w2 * v[2];
    EquirectToDirection(uu, vv, out);
}

void InterpolateNetDirectionF(int32_t t, float w0, float w1, float w2, Vec3f* out,
                              const SolidRecord* record)
{
    Vec3 wide;
    InterpolateNetDirection(t, w0, w1, w2, &wide, record);
    *out = Vec3fFromVec3(wide);
}

float DirectionToUvInBand(Vec3* p)
{
    *p = Vec3Normalized(*p);
    double u = 0.0;
    double v = 0.0;
    DirectionToEquirect(p, &u, &v);
    *p = Vec3{u, v, 0.0};
    return v >= kBandLow && v <= kBandHigh ? 1.0f : 0.0f;
}
