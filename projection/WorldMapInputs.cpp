// Final coordinates are computed in single precision from the equirectangular angles of the
// direction; a few maps widen to double where the formula needs it.
#include "projection/WorldMapInputs.h"

#include <cmath>

#include "projection/Complex.h"
#include "projection/MapFormulas.h"
#include "projection/SphereCoords.h"
#include "projection/SphereMaps.h"

namespace {

float FloorToInt(float value)
{
    return float(value >= 0.0f ? int32_t(value) : int32_t(value - 1.0f));
}

}  // namespace

void MapHalfEquiInput(const InputSample& s, InputPoint* p)
{
    p->u = 1.0f - ((s.eu - 0.5f) * 2.0f + 0.5f);
    p->v = s.ev;
    if (p->u < 0.0f || p->u > 1.0f)
        InputPointMiss(p);
}

// A quarter of the equirectangular map, 90 degrees of longitude: its middle column shows the
// longitude 15 degrees east of the view's centre, so that the quarter spans 30 degrees west to
// 60 degrees east.
void MapQuarterEquiInput(const InputSample& s, InputPoint* p)
{
    p->u = float(1.0 - ((double(s.eu) - 0.5 + 0.041666666666666664) * 4.0 + 0.5));
    p->v = s.ev;
    if (p->u < 0.0f || p->u > 1.0f)
        InputPointMiss(p);
}

void MapCylindricalInput(const InputSample& s, float aspect, InputPoint* p)
{
    p->u = 1.0f - s.eu;
    p->v = float(double(std::tan((s.ev - 0.5f) * kPiF)) * 0.125 / aspect + 0.5);
    if (p->v < 0.0f || p->v > 1.0f) {
        InputPointMiss(p);
        return;
    }
    InputRegionByHalf(p);
}

void MapMercatorInput(const InputSample& s, float aspect, InputPoint* p)
{
    p->u = 1.0f - s.eu;
    float t = std::tan((s.ev - 0.5f) * kPiF);
    p->v = float(std::log(double(std::sqrt(t * t + 1.0f) + t)) / (aspect * kTwoPiF) + 0.5);
    if (p->v < 0.0f || p->v > 1.0f)
        p->missed = 1;
}

void MapEqualAreaCylinderInput(const InputSample& s, InputPoint* p)
{
    p->u = 1.0f - s.eu;
    p->v = float(std::sin((double(s.ev) - 0.5) * 3.141592653) * 0.5 + 0.5);
}

void MapMollweideInput(const InputSample& s, float* mollweideTable, InputPoint* p)
{
    const float phi = (s.ev - 0.5f) * kPiF;
    float theta = MollweideAuxAngle(phi, mollweideTable);
    float l = (s.eu - 0.5f) * 2.0f * kPiF;
    p->u = 1.0f - (std::cos(theta) * l / kPiF + 1.0f) * 0.5f;
    p->v = (std::sin(theta) + 1.0f) * 0.5f;
    InputRegionByHalf(p);
}

void MapRobinsonInput(const InputSample& s, InputPoint* p)
{
    float a = float(((1.0 - double(s.eu)) - 0.5) * 2.0);
    float b = float((double(s.ev) - 0.5) * 2.0);
    if (b < -1.0f || b > 1.0f) {
        p->missed = 1;
        p->u = a * 0.5f + 0.5f;
        p->v = b * 0.5f + 0.5f;
        return;
    }
    float length = 0.0f;
    float y = RobinsonForward(b, &length);
    float x = a * length;
    if (x < -1.0f || x > 1.0f)
        p->missed = 1;
    p->u = x * 0.5f + 0.5f;
    p->v = y * 0.5f + 0.5f;
    InputRegionByHalf(p);
}

void MapHammerInput(const InputSample& s, InputPoint* p)
{
    float latitude = float((double(s.ev) - 0.5) * 3.141592653);
    float longitude = float((double(s.eu) - 0.5) * 6.283185307);
    float c = std::cos(latitude);
    float denominator = float(std::sqrt(std::cos(longitude / 2.0f) * c + 1.0));
    float x;
    float y;
    if (denominator == 0.0f) {
        x = 0.0f;
        y = latitude >= 0.0f ? 1.0f : -1.0f;
    } else {
        x = std::sin(longitude / 2.0f) * c / denominator;
        y = std::sin(latitude) / denominator;
    }
    p->u = 0.5f - x * 0.5f;
    p->v = y * 0.5f + 0.5f;
    InputRegionByHalf(p);
}

// The Winkel Tripel map is 2.5707963 wide and 1.5707963 high on either side of its middle; a
// source of that shape holds it exactly. The output draws it centred and as large as it fits in
// a document of any other shape (a 2:1 one leaves bands at its sides), so a source of another
// shape is read the same way: the map at its middle, filling the source's width or its height.
constexpr double kWinkelTripelHalfWidth = 2.570796326312263;
constexpr double kWinkelTripelHalfHeight = 1.5707963267948966;

void MapWinkelTripelInput(const InputSample& s, float aspect, InputPoint* p)
{
    double latitude = (double(s.ev) - 0.5) * 3.141592653589793;
    double longitude = (double(s.eu) - 0.5) * 6.283185307179586;
    Complex plane = WinkelTripelForward(Complex{longitude, latitude});
    const double mapAspect = kWinkelTripelHalfHeight / kWinkelTripelHalfWidth;
    double across = 1.0;
    double down = 1.0;
    if (double(aspect) > mapAspect)
        down = mapAspect / double(aspect);
    else if (double(aspect) > 0.0)
        across = double(aspect) / mapAspect;
    p->u = float(0.5 - plane.re / kWinkelTripelHalfWidth * 0.5 * across);
    p->v = float(plane.im / kWinkelTripelHalfHeight * 0.5 * down + 0.5);
    InputRegionByHalf(p);
}

void MapLagrangeInput(const InputSample& s, InputPoint* p)
{
    Vec3 wide = Vec3FromVec3f(s.d);
    Complex plane{0.0, 0.0};
    SphereToLagrangePlane(&wide, &plane, 0.5);
    p->u = float(plane.re * 0.5 + 0.5);
    p->v = float(plane.im * 0.5 + 0.5);
    InputRegionByHalf(p);
}

void MapNicolosiInput(const InputSample& s, InputPoint* p)
{
    if (s.eu < 0.25f || s.eu > 0.75f) {
        InputPointMiss(p);
        return;
    }
    float lambda = (s.eu - 0.5f) * kTwoPiF;
    float phi = (s.ev - 0.5f) * kPiF;
    bool mirror = lambda < 0.0f;
    if (mirror)
        lambda = -lambda;
    bool small = lambda < 0.01f;
    float smallLambda = lambda;
    if (small)
        lambda = 0.01f;
    float a = lambda * 2.0f * kInvPiF;
    if (std::fabs(a) < 0.0001f) {
        InputPointMiss(p);
        return;
    }
    float cx = a / 2.0f - 0.5f / a;
    float radius = std::fabs(cx - a);
    Vec3f toPole{0.0f - cx, -1.0f, 0.0f};
    Vec3f toEquator{a - cx, 0.0f, 0.0f};
    Vec3fNormalize(&toPole);
    Vec3fNormalize(&toEquator);
    float alpha =
        FastAcosF(toPole.x * toEquator.x + toPole.y * toEquator.y + toPole.z * toEquator.z);
    float theta = alpha * phi * 2.0f / kPiF;
    p->u = 1.0f - ((std::cos(theta) * radius + cx) * 0.5f + 0.5f);
    p->v = (std::sin(theta) * radius) * 0.5f + 0.5f;
    if (small)
        p->u = (p->u - 0.5f) * (smallLambda / 0.01f) + 0.5f;
    if (mirror)
        p->u = 1.0f - p->u;
}

void MapOrteliusInput(const InputSample& s, InputPoint* p)
{
    constexpr double kQuarterPiSquared = 2.46740110027234;
    float phi = float((double(s.ev) - 0.5) * 3.1415927410125732);
    float lambda = float((double(s.eu) - 0.5) * 6.2831854820251465);
    float sign = lambda < 0.0f ? -1.0f : 1.0f;
    lambda = std::fabs(lambda);
    p->v = s.ev;
    if (lambda == 0.0f) {
        p->u = 0.5f;
        return;
    }
    // At the poles phi^2 may pass pi^2/4 by a rounding; the oval's width there is 0.
    double x;
    if (lambda >= kHalfPiF) {
        x = std::sqrt(std::fmax(0.0, kQuarterPiSquared - double(phi) * phi)) + (lambda - kHalfPiF);
    } else {
        float f = float((kQuarterPiSquared / lambda + lambda) * 0.5);
        x = std::sqrt(std::fmax(0.0, double(f) * f - double(phi) * phi)) + (lambda - f);
    }
    p->u = float(0.5 - x * sign * 0.15915494);
    InputRegionByHalf(p);
}

void MapGoresInput(float goreCount, bool radial, const InputSample& s, InputPoint* p)
{
    // A cell of the output without a direction (off its map) lies in no gore: its point stays
    // not a number, as every other input gives it, and no NaN reaches a gore's number.
    if (std::isnan(s.eu) || std::isnan(s.ev)) {
        p->u = s.eu;
        p->v = s.ev;
        p->region = -1;
        return;
    }
    const float n = goreCount;
    const float c0 = n * 0.5f - 0.5f;
    float a = float(1.0 - double(s.eu));
    float g = FloorToInt(n * a);
    float offset = g - c0;
    float lambda = float((double(a) - 0.5) * 6.283185307);
    float phi = float((double(s.ev) - 0.5) * 3.141592653);
    double centre = 6.283185307 / n * offset;
    float e = float(std::sin(phi) * (lambda - centre));
    double u;
    double v;
    double tanPhi = std::tan(double(phi));
    if (tanPhi == 0.0) {
        // On the equator the polyconic terms reach their limits sin E / tan phi -> lambda -
        // centre and (1 - cos E) / tan phi -> 0.
        u = double(lambda) / 6.283185307 + 0.5;
        v = double(phi) / 3.141592653 + 0.5;
    } else {
        double k = 1.0 / tanPhi;
        u = (std::sin(e) * k + centre) / 6.283185307 + 0.5;
        v = ((1.0 - std::cos(e)) * k + phi) / 3.141592653 + 0.5;
    }
    p->u = float(u);
    p->v = float(v);
    if (radial) {
        if (p->v > 0.5f) {
            InputPointMiss(p);
            p->region = -1;
            return;
        }
        float g2 = FloorToInt(n * p->u);
        float f2 = n * p->u - g2;
        float alpha = (offset + 0.5f) * -6.2831854820251465f / n;
        float b = (f2 - 0.5f) * 2.0f / n;
        float turnedV = std::cos(alpha) * p->v + std::sin(alpha) * b + 0.5f;
        float turnedU = std::cos(alpha) * b - std::sin(alpha) * p->v + 0.5f;
        p->u = turnedU;
        p->v = turnedV;
    }
    p->region = int32_t(offset);
    if (InputOutsideUnit(p->u, p->v)) {
        InputPointMiss(p);
        p->region = -1;
    }
}

void MapSpinnerInput(bool guessWidth, float aspect, const InputSample& s, InputPoint* p)
{
    float x = s.eu;
    if (guessWidth)
        x = float(double(float((s.eu - 0.5f) * float(aspect / 0.222563115884176))) + 0.5);
    p->u = 1.0f - x;
    const Vec3f d = s.d;
    float rho = std::sqrt(d.x * d.x + d.z * d.z);
    if (rho == 0.0f)
        rho = 1e-8f;
    p->v = float(-(double(d.y / rho) * 1.430781245109842)) * 0.5f + 0.5f;
    if (InputOutsideUnit(p->u, p->v)) {
        InputPointMiss(p);
        return;
    }
    InputRegionByHalf(p);
}
