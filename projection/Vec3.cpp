// Vector operations of the solid builders and mappers. The normalisers multiply by the
// reciprocal roots of the shared number helpers, which give 0 for 0, so a zero vector stays.
#include "projection/Vec3.h"

#include <cmath>


// Out of line, unlike IsNanFloat. Gives 1 or 0 as an integer.
int32_t IsNanDouble(double x)
{
    return std::isnan(x) ? 1 : 0;
}

Vec3 Vec3Make(double x, double y, double z)
{
    return Vec3{x, y, z};
}

Vec3 Vec3FromVec3f(Vec3f v)
{
    return Vec3{v.x, v.y, v.z};
}

Vec3 Vec3Add(Vec3 a, Vec3 b)
{
    return Vec3{a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec3 Vec3Add3(Vec3 a, Vec3 b, Vec3 c)
{
    return Vec3{a.x + b.x + c.x, a.y + b.y + c.y, a.z + b.z + c.z};
}

Vec3 Vec3Sub(Vec3 a, Vec3 b)
{
    return Vec3{a.x - b.x, a.y - b.y, a.z - b.z};
}

// Note the order: this is b - a, the step from a to b.
Vec3 Vec3Delta(Vec3 a, Vec3 b)
{
    return Vec3Sub(b, a);
}

Vec3 Vec3Scale(double s, Vec3 v)
{
    return Vec3{s * v.x, s * v.y, s * v.z};
}

// t = 0 gives a and t = 1 gives b. For example, t = 0.25 from (0, 0, 0) to (4, 0, 0) gives (1, 0,
// 0). t outside [0, 1] extrapolates.
Vec3 Vec3Lerp(double t, Vec3 a, Vec3 b)
{
    return Vec3{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

Vec3 Vec3Cross(Vec3 a, Vec3 b)
{
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Vec3Dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double Vec3LengthSquared(Vec3 v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

double Vec3Length(Vec3 v)
{
    return std::sqrt(Vec3LengthSquared(v));
}

double Vec3Distance(Vec3 a, Vec3 b)
{
    return Vec3Length(Vec3Sub(a, b));
}

// Divides by the length rather than multiplying by Rsqrt. A zero vector gives zero.
Vec3 Vec3Normalized(Vec3 v)
{
    double length = Vec3Length(v);
    if (length == 0.0)
        return Vec3{0.0, 0.0, 0.0};
    return Vec3{v.x / length, v.y / length, v.z / length};
}

// A zero vector stays zero whatever length is asked for.
Vec3 Vec3WithLength(Vec3 v, double length)
{
    return Vec3Scale(length, Vec3Normalized(v));
}

Vec3f Vec3fMake(float x, float y, float z)
{
    return Vec3f{x, y, z};
}

Vec3f Vec3fFromVec3(Vec3 v)
{
    return Vec3f{float(v.x), float(v.y), float(v.z)};
}

// A zero vector is returned unchanged.
void Vec2fNormalize(Vec2f* v)
{
    float squared = v->x * v->x + v->y * v->y;
    if (squared == 0.0f)
        return;
    float k = RsqrtF(squared);
    v->x *= k;
    v->y *= k;
}

// Unlike Vec3fNormalize, a zero vector becomes (0, 0, 1), so callers always get a usable
// direction.
void Vec3fNormalizeSafe(Vec3f* v)
{
    float squared = v->x * v->x + v->y * v->y + v->z * v->z;
    if (squared == 0.0f) {
        *v = Vec3f{0.0f, 0.0f, 1.0f};
        return;
    }
    float k = RsqrtF(squared);
    v->x *= k;
    v->y *= k;
    v->z *= k;
}

void Vec3NormalizeSafe(Vec3* v)
{
    double squared = Vec3LengthSquared(*v);
    if (squared == 0.0) {
        *v = Vec3{0.0, 0.0, 1.0};
        return;
    }
    double k = Rsqrt(squared);
    v->x *= k;
    v->y *= k;
    v->z *= k;
}

void Vec3NormalizeSafeInline(Vec3* v)
{
    double squared = v->x * v->x + v->y * v->y + v->z * v->z;
    if (squared == 0.0) {
        *v = Vec3{0.0, 0.0, 1.0};
        return;
    }
    // Both branches compute 1 / sqrt(squared) for the positive values that reach them.
    double k = squared > 0.05 ? Rsqrt(squared) : 1.0 / std::sqrt(squared);
    v->x *= k;
    v->y *= k;
    v->z *= k;
}

void Vec3fNormalizeSafeInline(Vec3f* v)
{
    float squared = v->x * v->x + v->y * v->y + v->z * v->z;
    if (squared == 0.0f) {
        *v = Vec3f{0.0f, 0.0f, 1.0f};
        return;
    }
    float k = squared > 0.05f ? RsqrtF(squared) : 1.0f / std::sqrt(squared);
    v->x *= k;
    v->y *= k;
    v->z *= k;
}

// Gives 0 for zero and negative inputs. A NaN input passes on to 1 / sqrt and stays NaN.
double Rsqrt(double x)
{
    return x <= 0.0 ? 0.0 : 1.0 / std::sqrt(x);
}
