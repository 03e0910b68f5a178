// 3-vectors in double and single precision, the 2-vector of floats, and their normalisers:
// the plain ones leave the zero vector zero, those named Safe turn it into (0, 0, 1).
#pragma once

#include <cmath>
#include <cstdint>

#include "projection/Complex.h"

struct Vec3 {
    double x;
    double y;
    double z;
};

struct Vec3f {
    float x;
    float y;
    float z;
};

struct Vec2f {
    float x;
    float y;
};

// Inline, as the few small helpers below: every mapped point runs them.
inline int32_t IsNanFloat(float x)
{
    return std::isnan(x) ? 1 : 0;
}
int32_t IsNanDouble(double x);

Vec3 Vec3Make(double x, double y, double z);
Vec3 Vec3FromVec3f(Vec3f v);
Vec3 Vec3Add(Vec3 a, Vec3 b);
Vec3 Vec3Add3(Vec3 a, Vec3 b, Vec3 c);
Vec3 Vec3Sub(Vec3 a, Vec3 b);
Vec3 Vec3Delta(Vec3 a, Vec3 b);
Vec3 Vec3Scale(double s, Vec3 v);
Vec3 Vec3Lerp(double t, Vec3 a, Vec3 b);
Vec3 Vec3Cross(Vec3 a, Vec3 b);
double Vec3Dot(Vec3 a, Vec3 b);
double Vec3LengthSquared(Vec3 v);
double Vec3Length(Vec3 v);
double Vec3Distance(Vec3 a, Vec3 b);
Vec3 Vec3Normalized(Vec3 v);
// 1 / sqrt(x), and 0 for x <= 0.
double Rsqrt(double x);
inline float RsqrtF(float x)
{
    return x <= 0.0f ? 0.0f : 1.0f / std::sqrt(x);
}
Vec3 Vec3WithLength(Vec3 v, double length);

Vec3f Vec3fMake(float x, float y, float z);
Vec3f Vec3fFromVec3(Vec3 v);

void Vec2fNormalize(Vec2f* v);
inline void Vec3fNormalize(Vec3f* v)
{
    float squared = v->x * v->x + v->y * v->y + v->z * v->z;
    if (squared == 0.0f)
        return;
    float k = RsqrtF(squared);
    v->x *= k;
    v->y *= k;
    v->z *= k;
}
void Vec3fNormalizeSafe(Vec3f* v);
void Vec3NormalizeSafe(Vec3* v);
void Vec3NormalizeSafeInline(Vec3* v);
void Vec3fNormalizeSafeInline(Vec3f* v);
