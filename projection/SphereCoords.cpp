// Angle helpers and equirectangular conversions; the float forms every mapped point runs are
// inline in the header.
#include "projection/SphereCoords.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

// 3pi/2 minus an angle in (0, 2pi] lies in [-pi/2, 3pi/2), and negatives are wrapped to give [0,
// 2pi). For example, (0, 1) gives pi/2, and PolarToCartesianF turns that back into (0, 1).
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

// v = 0 gives y = 1, v = 1 gives y = -1, and u = 0.5 points along +z.
void EquirectToDirection(double u, double v, Vec3* out)
{
    double y = std::sin((v - 0.5) * -kPi);
    double r = std::sqrt(1.0 - y * y);
    double a = (u - 0.5) * 2.0 * kPi;
    *out = Vec3{std::sin(a) * r, y, std::cos(a) * r};
}

// Near the poles y is clamped before acos. A NaN latitude becomes 0. atan2 lies in [-pi, pi], so
// lon lies in [0, 1], and any value above 1 is wrapped.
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
