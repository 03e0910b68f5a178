// Angles in the plane and the conversions between a direction on the sphere and
// equirectangular coordinates (u across from 0 to 1 with u = 0.5 on +z, v down from 0 at +y).
#pragma once

#include "projection/Vec3.h"

constexpr float kPiF = 3.1415927f;
constexpr float kTwoPiF = 6.2831855f;
constexpr float kHalfPiF = 1.5707964f;
constexpr float kThreeHalfPiF = 4.712389f;
constexpr float kInvPiF = 0.31830987f;

// Polynomial arccosine, within 6.8e-5 radians of acos over [-1, 1] (the largest error is at
// 0, where it gives 1.5707288); arguments beyond +-1 are taken as +-1.
float FastAcosF(float x);
// atan2(x, y) + pi in (0, 2 pi], with 2 pi on the negative y axis.
float PolarAngleF(float x, float y);
void CartesianToPolarF(float x, float y, float* angle, float* radius);
void PolarToCartesianF(float* x, float* y, float angle, float radius);

void EquirectToDirection(double u, double v, Vec3* out);
void EquirectToDirectionF(float u, float v, Vec3f* out);
// EquirectToDirectionF in two steps: what depends on v alone (the height y and the radius r of
// the circle of latitude), then the direction at u on that circle. Together they give its bits.
void EquirectCircleF(float v, float* y, float* r);
Vec3f EquirectOnCircleF(float u, float y, float r);
// EquirectOnCircleF in two steps too: the sine and cosine of u's longitude, then the direction
// they give on the circle.
void EquirectTurnF(float u, float* sine, float* cosine);
inline Vec3f EquirectOnTurnF(float sine, float cosine, float y, float r)
{
    return Vec3f{sine * r, y, cosine * r};
}
// Clamps d->y into [-1, 1] in the caller's vector.
void DirectionToEquirect(Vec3* d, double* u, double* v);
void DirectionToEquirectF(Vec3f d, float* u, float* v);
