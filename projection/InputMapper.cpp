// Per input code, the direction's point in the source. Final coordinates are computed in
// single precision from the equirectangular angles of the direction; a few rows widen to double
// where the formula needs it.
#include "projection/InputMapper.h"

#include <cmath>

#include "host/StringUtils.h"
#include "projection/Complex.h"
#include "projection/MapFormulas.h"
#include "projection/ProjectionCodes.h"
#include "projection/SphereCoords.h"
#include "projection/SphereMaps.h"

namespace {

constexpr float kInvPiF = 0.31830987f;
constexpr float kInvTwoPiF = 0.15915494f;

// What one case hands back besides u and v.
struct InputPoint {
    float u;
    float v;
    uint8_t missed;
    int32_t cubeFace;
    int32_t region;
};

void SetMiss(InputPoint* p)
{
    p->missed = 1;
    p->u = -1.0f;
    p->v = -1.0f;
}

bool OutsideUnit(float u, float v)
{
    return u < 0.0f || u > 1.0f || v < 0.0f || v > 1.0f;
}

void RegionByHalf(InputPoint* p)
{
    if (p->u > 0.5f)
        p->region = 3;
}

// Disc inputs: the radius r along the polar angle of (d.x, d.y), with sin = -x/rho and
// cos = -y/rho.
void PolarDisc(Vec3f d, float r, float verticalScale, InputPoint* p)
{
    float theta = PolarAngleF(d.x, d.y);
    p->u = std::sin(theta) * 0.5f * r + 0.5f;
    p->v = std::cos(theta) * 0.5f * r / verticalScale + 0.5f;
}

void MapEllipsoid(Vec3f d, float f, InputPoint* p)
{
    float s = std::sqrt((d.z + 1.0f) * 0.5f);
    float k = RsqrtF((d.z + 1.0f) * 2.0f);
    Vec3f w{f * d.x * k, f * d.y * k, s};
    Vec3fNormalizeSafe(&w);
    p->u = 1.0f - (w.x * 0.5f + 0.5f);
    p->v = 1.0f - (w.y * 0.5f + 0.5f);
}

float FloorToInt(float value)
{
    return float(value >= 0.0f ? int32_t(value) : int32_t(value - 1.0f));
}

// Gores side by side, each in the polyconic projection about its own central meridian.
void MapGores(int32_t code, float eu, float ev, InputPoint* p)
{
    float n = code == kInputGores6 ? 6.0f : 12.0f;
    float c0 = code == kInputGores6 ? 2.5f : 5.5f;
    float a = float(1.0 - double(eu));
    float g = FloorToInt(n * a);
    float offset = g - c0;
    float lambda = float((double(a) - 0.5) * 6.283185307);
    float phi = float((double(ev) - 0.5) * 3.141592653);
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
    if (code == kInputGores12Radial) {
        if (p->v > 0.5f) {
            SetMiss(p);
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
    if (OutsideUnit(p->u, p->v)) {
        SetMiss(p);
        p->region = -1;
    }
}

void MapNicolosi(float eu, float ev, InputPoint* p)
{
    if (eu < 0.25f || eu > 0.75f) {
        SetMiss(p);
        return;
    }
    float lambda = (eu - 0.5f) * kTwoPiF;
    float phi = (ev - 0.5f) * kPiF;
    bool mirror = lambda < 0.0f;
    if (mirror)
        lambda = -lambda;
    bool small = lambda < 0.01f;
    float smallLambda = lambda;
    if (small)
        lambda = 0.01f;
    float a = lambda * 2.0f * kInvPiF;
    if (std::fabs(a) < 0.0001f) {
        SetMiss(p);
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

void MapRobinson(float eu, float ev, InputPoint* p)
{
    float a = float(((1.0 - double(eu)) - 0.5) * 2.0);
    float b = float((double(ev) - 0.5) * 2.0);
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
    RegionByHalf(p);
}

void MapZenithNadir(Vec3f d, InputPoint* p, float* blendWeight)
{
    float a = 0.0f;
    float b = 0.0f;
    int16_t face = CubeFaceSplit(d, &a, &b);
    if (face == 2) {
        p->region = 2;
        p->u = float(double(a) * 0.25 + 0.75);
    } else {
        p->region = 3;
        p->u = float(double(a) * 0.25 + 0.25);
    }
    p->v = b * 0.5f + 0.5f;
    float w = 1.0f;
    w = float(std::fmin(double(w), 15.0 * p->v));
    w = float(std::fmin(double(w), 15.0 * (1.0 - p->v)));
    w = float(std::fmin(double(w), 30.0 * p->u));
    w = float(std::fmin(double(w), 30.0 * (1.0 - p->u)));
    w = float(std::fmin(double(w), 30.0 * std::fabs(0.5 - p->u)));
    if (w < 0.0f)
        w = 0.0f;
    if (w > 1.0f)
        w = 1.0f;
    *blendWeight = w;
    if (OutsideUnit(p->u, p->v) || (face != 2 && face != 5)) {
        SetMiss(p);
        p->region = -1;
    }
}

void MapOrtelius(float eu, float ev, InputPoint* p)
{
    constexpr double kQuarterPiSquared = 2.46740110027234;
    float phi = float((double(ev) - 0.5) * 3.1415927410125732);
    float lambda = float((double(eu) - 0.5) * 6.2831854820251465);
    float sign = lambda < 0.0f ? -1.0f : 1.0f;
    lambda = std::fabs(lambda);
    p->v = ev;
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
    RegionByHalf(p);
}

void MapSpinner(int32_t code, float aspect, Vec3f d, float eu, InputPoint* p)
{
    float x = eu;
    if (code == kInputSpinnerGuessWidth)
        x = float(double(float((eu - 0.5f) * float(aspect / 0.222563115884176))) + 0.5);
    p->u = 1.0f - x;
    float rho = std::sqrt(d.x * d.x + d.z * d.z);
    if (rho == 0.0f)
        rho = 1e-8f;
    p->v = float(-(double(d.y / rho) * 1.430781245109842)) * 0.5f + 0.5f;
    if (OutsideUnit(p->u, p->v)) {
        SetMiss(p);
        return;
    }
    RegionByHalf(p);
}

}  // namespace

int16_t CubeFaceSplit(Vec3f d, float* a, float* b)
{
    float ax = std::fabs(d.x);
    float ay = std::fabs(d.y);
    float az = std::fabs(d.z);
    float sa = -1.0f;
    float sb = 1.0f;
    int16_t face = 0;
    if (d.z > 0.0f) {
        face = 3;
        sb = -1.0f;
    }
    // A tie between |x| and |y| above |z| lies on the edge of the x and y faces; it goes to
    // the x face, whose coordinates there are (z/x, +-1), the same point the y face would give.
    if (ax > az && ax >= ay) {
        sa = 1.0f;
        sb = d.x > 0.0f ? -1.0f : 1.0f;
        face = d.x > 0.0f ? 4 : 1;
        *a = sa * d.z / d.x;
        *b = sb * d.y / d.x;
        return face;
    }
    if (ay > ax && ay > az) {
        sa = d.y > 0.0f ? -1.0f : 1.0f;
        sb = 1.0f;
        face = d.y > 0.0f ? 5 : 2;
        *a = sa * d.x / d.y;
        *b = sb * d.z / d.y;
        return face;
    }
    *a = sa * d.x / d.z;
    *b = sb * d.y / d.z;
    return face;
}

void MapDirectionToInput(int32_t code, int32_t flip, float aspect, Vec3f* d, float* u, float* v,
                         uint8_t* missed, float* mollweideTable, int32_t* cubeFace,
                         int32_t* sourceRegion, float* blendWeight, const SolidRecord* inputSolid,
                         FaceLookupState* inputSearch)
{
    (void)inputSolid;
    (void)inputSearch;
    InputPoint p{0.0f, 0.0f, 0, -1, 2};
    Vec3f dir = *d;
    float eu = 0.0f;
    float ev = 0.0f;
    DirectionToEquirectF(dir, &eu, &ev);
    const float phi = (ev - 0.5f) * kPiF;

    switch (code) {
    case kInputEquirectangular:
        p.u = 1.0f - eu;
        p.v = ev;
        break;
    case kInputMirrorBall: {
        float k = RsqrtF((dir.z + 1.0f) * 2.0f);
        p.u = 1.0f - (k * dir.x * 0.5f + 0.5f);
        p.v = 1.0f - (k * dir.y * 0.5f + 0.5f);
        break;
    }
    case kInputPolar:
        PolarDisc(dir, FastAcosF(dir.z) * kInvPiF, 1.0f, &p);
        break;
    case kInputOrthographic:
        if (dir.z < 0.0f || 1.0f - dir.y * dir.y < 0.0f) {
            SetMiss(&p);
            break;
        }
        p.u = 1.0f - (dir.x + 1.0f) * 0.5f;
        p.v = 1.0f - (dir.y + 1.0f) * 0.5f;
        break;
    case kInputCylindrical:
        p.u = 1.0f - eu;
        p.v = float(double(std::tan((ev - 0.5f) * kPiF)) * 0.125 / aspect + 0.5);
        if (p.v < 0.0f || p.v > 1.0f) {
            SetMiss(&p);
            break;
        }
        RegionByHalf(&p);
        break;
    case kInputEllipsoid:
        MapEllipsoid(dir, 1.1490611f, &p);
        break;
    case kInputMylar:
        MapEllipsoid(dir, 1.55f, &p);
        break;
    case kInputMollweide: {
        float theta = MollweideAuxAngle(phi, mollweideTable);
        float l = (eu - 0.5f) * 2.0f * kPiF;
        p.u = 1.0f - (std::cos(theta) * l / kPiF + 1.0f) * 0.5f;
        p.v = (std::sin(theta) + 1.0f) * 0.5f;
        RegionByHalf(&p);
        break;
    }
    case kInputCircular180: {
        float r = FastAcosF(dir.z) * kInvPiF * 2.0f;
        if (r > 1.0f) {
            SetMiss(&p);
            break;
        }
        PolarDisc(dir, r, 1.0f, &p);
        break;
    }
    case kInputFullFrame180: {
        float r = FastAcosF(dir.z) * kInvPiF * (std::sqrt(aspect * aspect + 1.0f) * 2.0f);
        PolarDisc(dir, r, aspect, &p);
        if (OutsideUnit(p.u, p.v))
            SetMiss(&p);
        break;
    }
    case kInputOneCubeFace:
        if (double(dir.z) < 0.3) {
            p.missed = 1;
            p.u = 0.0f;
            p.v = 0.0f;
            break;
        }
        p.u = -(dir.x / dir.z) * 0.5f + 0.5f;
        p.v = -(dir.y / dir.z) * 0.5f + 0.5f;
        if (OutsideUnit(p.u, p.v)) {
            SetMiss(&p);
            p.region = -1;
        }
        break;
    case kInputTilingCubeFace: {
        float a = 0.0f;
        float b = 0.0f;
        int16_t face = CubeFaceSplit(dir, &a, &b);
        p.u = a * 0.5f + 0.5f;
        p.v = b * 0.5f + 0.5f;
        p.region = face + 1;
        if (OutsideUnit(p.u, p.v))
            SetMiss(&p);
        break;
    }
    case kInputGores12:
    case kInputGores12Radial:
    case kInputGores6:
        MapGores(code, eu, ev, &p);
        break;
    case kInputHalfEqui:
        p.u = 1.0f - ((eu - 0.5f) * 2.0f + 0.5f);
        p.v = ev;
        if (p.u < 0.0f || p.u > 1.0f)
            SetMiss(&p);
        break;
    case kInputNicolosi:
        MapNicolosi(eu, ev, &p);
        break;
    case kInputStereographic: {
        if (dir.z < 0.0f) {
            SetMiss(&p);
            break;
        }
        float t = std::tan(FastAcosF(dir.z) * 0.5f) * 0.5f;
        Vec2f n{dir.x, dir.y};
        Vec2fNormalize(&n);
        p.u = 0.5f - n.x * t;
        p.v = 0.5f - n.y * t;
        break;
    }
    case kInputQuarterEqui:
        p.u = float(1.0 - ((double(eu) - 0.5 + 0.041666666666666664) * 4.0 + 0.5));
        p.v = ev;
        if (p.u < 0.0f || p.u > 1.0f)
            SetMiss(&p);
        break;
    case kInputRobinson:
        MapRobinson(eu, ev, &p);
        break;
    case kInputMercator: {
        p.u = 1.0f - eu;
        float t = std::tan((ev - 0.5f) * kPiF);
        p.v = float(std::log(double(std::sqrt(t * t + 1.0f) + t)) / (aspect * kTwoPiF) + 0.5);
        if (p.v < 0.0f || p.v > 1.0f)
            p.missed = 1;
        break;
    }
    case kInputLagrange: {
        Vec3 wide = Vec3FromVec3f(dir);
        Complex plane{0.0, 0.0};
        SphereToLagrangePlane(&wide, &plane, 0.5);
        p.u = float(plane.re * 0.5 + 0.5);
        p.v = float(plane.im * 0.5 + 0.5);
        RegionByHalf(&p);
        break;
    }
    case kInputWinkelTripel: {
        double latitude = (double(ev) - 0.5) * 3.141592653589793;
        double longitude = (double(eu) - 0.5) * 6.283185307179586;
        Complex plane = WinkelTripelForward(Complex{longitude, latitude});
        p.u = float(0.5 - plane.re / 2.570796326312263 * 0.5);
        p.v = float(plane.im / 1.5707963267948966 * 0.5 + 0.5);
        RegionByHalf(&p);
        break;
    }
    case kInputHammer: {
        float latitude = float((double(ev) - 0.5) * 3.141592653);
        float longitude = float((double(eu) - 0.5) * 6.283185307);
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
        p.u = 0.5f - x * 0.5f;
        p.v = y * 0.5f + 0.5f;
        RegionByHalf(&p);
        break;
    }
    case kInputEqualAreaCylinder:
        p.u = 1.0f - eu;
        p.v = float(std::sin((double(ev) - 0.5) * 3.141592653) * 0.5 + 0.5);
        break;
    case kInputZenithAndNadir:
        MapZenithNadir(dir, &p, blendWeight);
        break;
    case kInputHorizontalCross:
    case kInputVerticalCross: {
        float a = 0.0f;
        float b = 0.0f;
        int16_t face = CubeFaceSplit(dir, &a, &b);
        if (code == kInputVerticalCross && face == 0) {
            a = -a;
            b = -b;
        }
        p.u = a * 0.5f + 0.5f;
        p.v = b * 0.5f + 0.5f;
        p.cubeFace = face;
        p.region = face + 1;
        break;
    }
    case kInputSoccer:
        // The net of the soccer ball's solid comes with the solids; until then the source
        // shows no direction, as when the face search finds no triangle.
        p.missed = 1;
        p.u = 0.0f;
        p.v = 0.0f;
        break;
    case kInputOrteliusOval:
        MapOrtelius(eu, ev, &p);
        break;
    case kInputSpinner360:
    case kInputSpinnerGuessWidth:
        MapSpinner(code, aspect, dir, eu, &p);
        break;
    default:
        break;
    }
    if (flip != 0)
        p.u = 1.0f - p.u;
    *u = p.u;
    *v = p.v;
    *missed = p.missed;
    *cubeFace = p.cubeFace;
    *sourceRegion = p.region;
}
