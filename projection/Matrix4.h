// 4-by-4 matrices (row-major doubles, with a float twin) for rotations and bases: rotations
// from an axis and angle or from one direction onto another, and the placement record.
#pragma once

#include "projection/Vec3.h"

struct Matrix4 {
    double m[4][4];
};
static_assert(sizeof(Matrix4) == 128);

struct Matrix4f {
    float m[4][4];
};
static_assert(sizeof(Matrix4f) == 64);

// An origin, an axis, one value of the conformal solids and a matrix.
struct Placement {
    Vec3 origin;
    Vec3 axis;
    double value;
    Matrix4 matrix;
};
static_assert(sizeof(Placement) == 23 * sizeof(double));

void Matrix4Identity(Matrix4* m);
void Matrix4Translation(Vec3 v, Matrix4* m);
void Matrix4FromBasis(Vec3 origin, Vec3 xAxis, Vec3 yAxis, Vec3 zAxis, Matrix4* m);
void Matrix4FromAxisAngle(Vec3 axis, double angle, Matrix4* m);
void Matrix4fFromAxisAngle(Vec3f axis, float angle, Matrix4f* m);
void Matrix4Multiply(const Matrix4& a, const Matrix4& b, Matrix4* out);
// Only the rotation part of out is written.
void Matrix4MultiplyRotation(const Matrix4& a, const Matrix4& b, Matrix4* out);

// The row vector times the rotation part: with an axis-angle matrix this turns by -angle.
void Vec3Transform(Vec3 v, const Matrix4& m, Vec3* out);
// Inline: the view turn applies three of these to every mapped point.
inline void Vec3fTransform(Vec3f v, const Matrix4f& m, Vec3f* out)
{
    *out = Vec3f{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                 v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                 v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

// The rotation part times the column vector plus the translation: turns by +angle.
void Vec3TransformAffine(Vec3* out, const Matrix4& m, Vec3 v);
void Vec3RotateAboutLine(Vec3* out, Vec3 origin, Vec3 axis, double angle, Vec3 point);

// Rotations that Vec3Transform(a, M) turns onto b. They write only the rotation part; the
// caller initialises the rest.
void Matrix4RotateOntoFast(Vec3 a, Vec3 b, Matrix4* m);
void Matrix4RotateOnto(Vec3 a, Vec3 b, Matrix4* m);
void Matrix4fRotateOnto(Vec3f a, Vec3f b, Matrix4f* m);
// An axis-angle matrix that Vec3TransformAffine turns from a onto b.
void Matrix4RotateOntoAxisAngle(Vec3 a, Vec3 b, Matrix4* m);
void Vec3RotateToward(Vec3 a, Vec3 b, Vec3* out, double fraction);

void PlacementInit(Placement* p);
