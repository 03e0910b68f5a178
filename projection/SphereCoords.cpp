// Angle helpers and equirectangular conversions. The float path replaces the library
// arccosine by a cubic so that the per-pixel conversion stays cheap.
#include "projection/SphereCoords.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

float AcosPolynomialF(float w)
{
    return std::sqrt(1.0f - w) * (((-0.0187293f * w + 0.074261f) * w - 0.2121144f) * w + 1.5707288f);
}

}  // namespace

float FastAcosF(float x)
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

float PolarAngleF(float x, float y)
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

void CartesianToPolarF(float x, float y, float* angle, float* radius)
{
    float a = kThreeHalfPiF - PolarAngleF(x, y);
    if (a < 0.0f)
        a += kTwoPiF;
    *angle = a;
    *radius = std::sqrt(x * x + y * y);
}

void PolarToCartesianF(float* x, float* y, float angle, float radius)
{
    *x = std::cos(angle) * radius;
    *y = std::sin(angle) * radius;
}

void EquirectToDirection(double u, double v, Vec3* out)
{
    double y = std::sin((v - 0.5) * -kPi);
    double r = std::sqrt(1.0 - y * y);
    double a = (u - 0.5) * 2.0 * kPi;
    *out = Vec3{std::sin(a) * r, y, std::cos(a) * r};
}

void EquirectToDirectionF(float u, float v, Vec3f* out)
{
    float y = 0.0f;
    float r = 0.0f;
    EquirectCircleF(v, &y, &r);
    *out = EquirectOnCircleF(u, y, r);
}

void EquirectCircleF(float v, float* y, float* r)
{
    *y = std::sin((v - 0.5f) * -kPiF);
    *r = std::sqrt(1.0f - *y * *y);
}

Vec3f EquirectOnCircleF(float u, float y, float r)
{
    float sine = 0.0f;
    float cosine = 0.0f;
    EquirectTurnF(u, &sine, &cosine);
    return EquirectOnTurnF(sine, cosine, y, r);
}

void EquirectTurnF(float u, float* sine, float* cosine)
{
    float a = (u - 0.5f) * kTwoPiF;
    *sine = std::sin(a);
    *cosine = std::cos(a);
}

void DirectionToEquirect(Vec3* d, double* u, double* v)
{
    constexpr double kInversePi = 0.3183098861837907;
    double lat;
    if (d->y > 0.8) {
        if (d->y > 1.0)
            d->y = 1.0;
        lat = std::acos(d->y) * kInversePi;
    } else if (d->y < -0.8) {
        if (d->y < -1.0)
            d->y = -1.0;
        lat = 1.0 - std::acos(-d->y) * kInversePi;
    } else {
        lat = std::acos(d->y) * kInversePi;
    }
    if (std::isnan(lat))
        lat = 0.0;
    double a = std::atan2(d->x, d->z);
    if (std::isnan(a))
        a = std::atan2(-d->x, -d->z) + kPi;
    double lon = (a + kPi) * 0.15915494309189535;
    if (lon > 1.0)
        lon -= 1.0;
    *u = lon;
    *v = lat;
}

void DirectionToEquirectF(Vec3f d, float* u, float* v)
{
    float lat = FastAcosF(d.y) * 0.31830987f;
    if (std::isnan(lat))
        lat = 0.0f;
    *u = (std::atan2(d.x, d.z) + kPiF) * 0.15915494f;
    *v = lat;
}
