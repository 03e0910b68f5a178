// Angles in the plane and the conversions between a direction on the sphere and
// equirectangular coordinates (u across from 0 to 1 with u = 0.5 on +z, v down from 0 at +y).
#pragma once

#include <cmath>

#include "projection/Vec3.h"

constexpr float kPiF = 3.1415927f;
constexpr float kTwoPiF = 6.2831855f;
constexpr float kHalfPiF = 1.5707964f;
constexpr float kThreeHalfPiF = 4.712389f;
constexpr float kInvPiF = 0.31830987f;

// The float forms are inline: every mapped point runs them, and out of line each call would
// pass its results through memory.

inline float AcosPolynomialF(float w)
{
    return std::sqrt(1.0f - w) * (((-0.0187293f * w + 0.074261f) * w - 0.2121144f) * w + 1.5707288f);
}

// Polynomial arccosine, within 6.8e-5 radians of acos over [-1, 1] (the largest error is at
// 0, where it gives 1.5707288); arguments beyond +-1 are taken as +-1. It keeps the per-pixel
// conversion cheap where the library arccosine would not.
inline float FastAcosF(float x)
{
    // A y a hair beyond the pole would otherwise give a root of a negative number and land
    // on the wrong pole row.
    if (x > 1.0f)
        x = 1.0f;
    else if (x < -1.0f)
        x = -1.0f;
    if (x >= 0.0f)
        return AcosPolynomialF(x);
    return kPiF - AcosPolynomialF(-x);
}

// atan2(x, y) + pi in (0, 2 pi], with 2 pi on the negative y axis.
inline float PolarAngleF(float x, float y)
{
    if (y == 0.0f)
        return x > 0.0f ? kThreeHalfPiF : kHalfPiF;
    float a = std::atan(x / y);
    if (y > 0.0f)
        return a + kPiF;
    if (x >= 0.0f)
        return a + kTwoPiF;
    return a;
}

void CartesianToPolarF(float x, float y, float* angle, float* radius);
void PolarToCartesianF(float* x, float* y, float angle, float radius);

void EquirectToDirection(double u, double v, Vec3* out);

// EquirectToDirectionF in two steps: what depends on v alone (the height y and the radius r of
// the circle of latitude), then the direction at u on that circle. Together they give its bits.
inline void EquirectCircleF(float v, float* y, float* r)
{
    *y = std::sin((v - 0.5f) * -kPiF);
    *r = std::sqrt(1.0f - *y * *y);
}

// EquirectOnCircleF in two steps too: the sine and cosine of u's longitude, then the direction
// they give on the circle.
inline void EquirectTurnF(float u, float* sine, float* cosine)
{
    float a = (u - 0.5f) * kTwoPiF;
    *sine = std::sin(a);
    *cosine = std::cos(a);
}

inline Vec3f EquirectOnTurnF(float sine, float cosine, float y, float r)
{
    return Vec3f{sine * r, y, cosine * r};
}

inline Vec3f EquirectOnCircleF(float u, float y, float r)
{
    float sine = 0.0f;
    float cosine = 0.0f;
    EquirectTurnF(u, &sine, &cosine);
    return EquirectOnTurnF(sine, cosine, y, r);
}

inline void EquirectToDirectionF(float u, float v, Vec3f* out)
{
    float y = 0.0f;
    float r = 0.0f;
    EquirectCircleF(v, &y, &r);
    *out = EquirectOnCircleF(u, y, r);
}

// Clamps d->y into [-1, 1] in the caller's vector.
void DirectionToEquirect(Vec3* d, double* u, double* v);

inline void DirectionToEquirectF(Vec3f d, float* u, float* v)
{
    float lat = FastAcosF(d.y) * 0.31830987f;
    if (std::isnan(lat))
        lat = 0.0f;
    *u = (std::atan2(d.x, d.z) + kPiF) * 0.15915494f;
    *v = lat;
}
