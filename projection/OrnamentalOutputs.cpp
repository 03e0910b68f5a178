// Ornamental outputs: each body turns the output point into a direction or a miss.
#include "projection/OrnamentalOutputs.h"

#include <cmath>

#include "projection/PixelCell.h"
#include "projection/ProjectionCodes.h"
#include "projection/ProjectionContext.h"
#include "projection/OutputFormulas.h"
#include "projection/SphereCoords.h"
#include "projection/SphereMaps.h"
#include "projection/ViewRotation.h"

namespace {

// The pole of the equirectangular direction becomes the view axis at the disc's centre.
void SwapToViewAxis(Vec3f* d)
{
    // (x, y, z) becomes (x, -z, y), a quarter turn about x: for example, (0, 1, 0) goes to (0, 0,
    // 1).
    float y = d->y;
    d->y = -d->z;
    d->z = y;
}

Vec3f Equirect(float u, float v)
{
    Vec3f d;
    EquirectToDirectionF(u, v, &d);
    return d;
}

void MapPinwheel(float cx, float cy, OutputSample* s)
{
    // Doubling makes the output's disc the unit disc, and anything outside it misses. Longitude
    // gains a twist of pi * r^2, half a turn at the rim, while v = 1 - sqrt(1 - r) runs from 0 at
    // the centre to 1 at the rim.
    float a = 2.0f * cx;
    float b = 2.0f * cy;
    float q = a * a + b * b;
    if (q > 1.0f) {
        s->miss = 1;
        return;
    }
    float r = std::sqrt(q);
    float lambda = -PolarAngleF(cx, cy) + r * r * kPiF;
    if (lambda > kTwoPiF)
        lambda -= kTwoPiF;
    s->d = Equirect(lambda / kTwoPiF, 1.0f - std::sqrt(1.0f - r));
    SwapToViewAxis(&s->d);
}

void MapCurvy(float cx, float cy, OutputSample* s)
{
    float a = 2.0f * cx;
    float b = 2.0f * cy;
    // z = 1 - 2q, so z < -1 exactly when the point lies outside the unit disc.
    float z = (1.0f - a * a - b * b) * 2.0f - 1.0f;
    if (z < -1.0f) {
        s->miss = 1;
        return;
    }
    float root = std::sqrt((z + 1.0f) * 2.0f);
    // w has unit length, since 4q(1 - q) + (1 - 2q)^2 = 1; q = 0 gives (0, 0, 1) and q = 1 gives z
    // = -1.
    Vec3f w = Vec3fMake(-root * a, -root * b, z);
    float u = 0.0f;
    float v = 0.0f;
    DirectionToEquirectF(w, &u, &v);
    // Both coordinates are stretched about 0.5 by 7/4, so 0.7 becomes 0.85; a stretched value
    // outside [0, 1] misses.
    u = float((double(u) - 0.5) * 7.0 * 0.25 + 0.5);
    v = float((double(v) - 0.5) * 7.0 * 0.25 + 0.5);
    if (u < 0.0f || u > 1.0f || v < 0.0f || v > 1.0f) {
        s->miss = 1;
        return;
    }
    s->d = Equirect(u, v);
}

void MapGoggles(float cx, double centredY, OutputSample* s)
{
    // The sample stays a miss unless the stretched longitude below lands in [0, 1].
    s->miss = 1;
    float a = 2.0f * cx;
    float yg = float(2.0 * centredY / 1.399999976158142);
    float b = 2.0f * yg;
    float u = -PolarAngleF(cx, yg) / kTwoPiF;
    float r = std::sqrt(a * a + b * b);
    // v = 1 - 1 / (2.7r + 1) is 0 at the centre and approaches 1 far out. The direction is then
    // read back in equirect coordinates so that its longitude can be stretched about 0.5 by the
    // factor that divides y.
    Vec3f h = Equirect(u, 1.0f - 1.0f / (r * 2.7f + 1.0f));
    SwapToViewAxis(&h);
    float gu = 0.0f;
    float gv = 0.0f;
    DirectionToEquirectF(h, &gu, &gv);
    gu = (gu - 0.5f) * 1.3999999761581421f + 0.5f;
    if (gu >= 0.0f && gu <= 1.0f) {
        s->d = Equirect(gu, gv);
        s->miss = 0;
    }
}

void MapQuasar(float cx, float cy, OutputSample* s)
{
    float a = 2.0f * cx;
    float b = 2.0f * cy;
    float q = a * a + b * b;
    // v = q^(1/8) = r^(1/4), so r = 0.0625 gives v = 0.5; this output sets no miss of its own.
    float eighthRoot = std::sqrt(std::sqrt(std::sqrt(q)));
    s->d = Equirect(-PolarAngleF(cx, cy) * 0.15915493667125702f, eighthRoot);
    SwapToViewAxis(&s->d);
}

void MapLoop(float cx, float cy, OutputSample* s)
{
    float a = -2.0f * cy;
    float b = 2.0f * cx;
    float q = a * a + b * b;
    if (q > 1.0f || a == 1.0f) {
        s->miss = 1;
        return;
    }
    // (t, 0) is the centre of the circle through (1, 0) and the point, from (1 - t)^2 = (a - t)^2
    // + b^2; a = 1 is excluded above because it zeroes the denominator.
    float t = (q - 1.0f) / (2.0f * a - 2.0f);
    if (t > 0.5f) {
        s->miss = 1;
        return;
    }
    float rho = std::sqrt(b * b + (a - t) * (a - t)) * 0.5f;
    // On the loop's axis (b = 0) the second term grows without bound: its limit gives u = 0.5.
    float u = 0.5f;
    if (b != 0.0f) {
        float lean = (1.0f - a) / b * (t - a);
        float sLen = std::sqrt((a - 1.0f) * (a - 1.0f) + lean * lean);
        // This guard keeps the division below from dividing by zero.
        if (sLen == 0.0f)
            u = 0.0f;
        else
            u = b > 0.0f ? 0.5f - 0.5f / sLen : 0.5f + 0.5f / sLen;
    }
    // v = 0.5 / rho is one over that circle's radius: the rim point (-1, 0) gives t = 0, radius 1
    // and v = 1.
    float v = rho != 0.0f ? 0.5f / rho : 0.0f;
    s->d = Equirect(u, v);
}

void MapTwoCircles(float cx, float cy, OutputSample* s)
{
    bool turn = false;
    // Each half is a disc of radius 0.25 centred at x = -0.25 or +0.25, since a = 4 * xc, with a
    // small tolerance at the rim.
    float xc = cx + 0.25f;
    if (cx >= 0.0f) {
        xc = cx - 0.25f;
        turn = true;
    }
    float a = 4.0f * xc;
    float b = 4.0f * cy;
    float q = a * a + b * b;
    float theta = -PolarAngleF(xc, cy);
    if (q > 1.001f) {
        s->miss = 1;
        return;
    }
    s->d = Equirect(theta / kTwoPiF, 1.0f - 1.0f / (std::sqrt(q) + 1.0f));
    SwapToViewAxis(&s->d);
    // The right disc is turned half a turn about y, which negates x and z.
    if (turn)
        s->d = Vec3fMake(-s->d.x, s->d.y, -s->d.z);
}

// A rectilinear view of the raw point, fitted to the output's shorter side.
Vec3f RectilinearRay(float xr, float yr, float aspect, float f)
{
    // The scale applied is 1 / aspect when aspect <= 1 and aspect otherwise, so it is never below
    // 1.
    Vec3f w = aspect <= 1.0f ? Vec3fMake(-(xr / aspect) * f, -yr * f, 1.0f)
                             : Vec3fMake(-xr * f, -aspect * yr * f, 1.0f);
    Vec3fNormalizeSafe(&w);
    return w;
}

void MapSwoop(const ProjectionContext* ctx, float cx, float cy, OutputSample* s)
{
    float xr = s->x - 0.5f;
    float yr = s->y - 0.5f;
    float f = ctx->fovFactor;
    float a = 2.0f * cx;
    float b = 2.0f * cy;
    float theta = -PolarAngleF(cx, cy);
    float r = std::sqrt(a * a + b * b);
    Vec3f h = Equirect(theta / kTwoPiF, 1.0f - 1.0f / (r * f + 1.0f));
    SwapToViewAxis(&h);
    Vec3f w = RectilinearRay(xr, yr, ctx->aspect, f);
    // t is 0 on the vertical centre line and 1 at the left and right edges: xr = 0.25 gives 0.25,
    // a quarter of the way from the rectilinear ray to h.
    float t = (2.0f * xr) * (2.0f * xr);
    s->d = Vec3fMake(w.x + (h.x - w.x) * t, w.y + (h.y - w.y) * t, w.z + (h.z - w.z) * t);
    Vec3fNormalizeSafeInline(&s->d);
}

void MapPanels(const ProjectionContext* ctx, bool four, OutputSample* s)
{
    float f = ctx->fovFactor;
    float a = ctx->aspect;
    float xs = (s->x - 0.5f) * f + 0.5f;
    float ys = (s->y - 0.5f) * f + 0.5f;
    float panel = 0.0f;
    Vec3f w;
    if (four) {
        if (xs > 0.25f)
            panel = 1.0f;
        if (xs > 0.5f)
            panel = 2.0f;
        if (xs > 0.75f)
            panel = 3.0f;
        // Each panel has width 0.25 and is centred at panel * 0.25 + 0.125; times 8 its half width
        // becomes 1, so the ray's x spans -1 to 1 at z = 1. Example: xs = 0.6 gives panel 2,
        // centred at 0.625.
        w = Vec3fMake(-(xs - (panel * 0.25f + 0.125f)) * 8.0f, -(ys - 0.5f) * a * 8.0f, 1.0f);
    } else {
        if (xs < 0.33333334f)
            panel = -1.0f;
        else if (xs > 0.6666667f)
            panel = 1.0f;
        w = Vec3fMake(-(xs - (panel * 0.33333334f + 0.5f)) * 10.392304f,
                      -(ys - 0.5f) * a * 10.392304f, 1.0f);
    }
    Vec3fNormalizeSafe(&w);
    // Panel 0 keeps the ray; each other panel is shifted in longitude by its index times the
    // panel's share of a turn.
    if (panel == 0.0f) {
        s->d = w;
        return;
    }
    float u = 0.0f;
    float v = 0.0f;
    DirectionToEquirectF(w, &u, &v);
    u -= panel * (four ? 0.25f : 0.33333334f);
    s->d = Equirect(u, v);
}

void MapComplexPower(const ProjectionContext* ctx, int32_t code, OutputSample* s)
{
    Complex z = ComplexMake(s->centredX, s->centredY);
    // The hyperdouble and the Mercator cross take z^2 / 2; the other two take z^3.
    if (code == kOutputHyperdouble || code == kOutputMercatorCross)
        z = ComplexScale(0.5, ComplexMul(z, z));
    else
        z = ComplexMul(ComplexMul(z, z), z);
    double f = double(ctx->fovFactor);
    if (code == kOutputMercatorCross || code == kOutputMercatorStar) {
        z = ComplexScale(f * f, z);
        double u = z.re + 0.5;
        // atan(sinh(y)) is the latitude at Mercator height y, shifted and scaled into (0, 1), so
        // im = 0 gives v = 0.5.
        double v = (std::atan(std::sinh(z.im * 6.283185307179586)) + 1.5707963267948966) *
                   0.31830987;
        s->d = Equirect(float(1.0 - u), float(v));
    } else {
        // The other two outputs reach the sphere through PlaneToSphereF, scaled by 5 times the
        // field factor.
        PlaneToSphereF(float(z.re * f * 5.0), float(z.im * f * 5.0), &s->d);
    }
}

void MapUnFish(const ProjectionContext* ctx, OutputSample* s)
{
    float xr = s->x - 0.5f;
    float yr = s->y - 0.5f;
    float px = float(s->centredX * 0.5);
    float py = float(s->centredY);
    float g = ctx->halfAngleFactor;
    float alpha = xr * 0.5f * 1.039501f * g;
    float beta = (yr * 0.5f * ctx->outputHeight / ctx->filterHeight) * 2.0204333f * g;
    UnFishWarp(alpha, beta, &px, &py, &s->miss);
    if (!s->miss)
        UnFishToDirection(px, py, &s->d, &s->miss);
}

}  // namespace

void MapOrnamentalOutput(int32_t outputCode, const ProjectionContext* ctx, OutputSample* sample,
                         PixelCell*, FaceLookupState*)
{
    float cx = float(sample->centredX);
    float cy = float(sample->centredY);
    Complex plane;
    switch (outputCode) {
    case kOutputPinwheel:
        MapPinwheel(cx, cy, sample);
        break;
    case kOutputCurvy:
        MapCurvy(cx, cy, sample);
        break;
    case kOutputGoggles:
        MapGoggles(cx, sample->centredY, sample);
        break;
    case kOutputQuasar:
        MapQuasar(cx, cy, sample);
        break;
    case kOutputLoop:
        MapLoop(cx, cy, sample);
        break;
    case kOutputTwoCircles:
        MapTwoCircles(cx, cy, sample);
        break;
    // MapStarPoint reads the arm count from ctx->outputCode, not from this code.
    case kOutputStar3:
    case kOutputStar5:
        MapStarPoint(ctx, &sample->miss, cx, cy, &sample->d);
        break;
    case kOutputSwoop:
        MapSwoop(ctx, cx, cy, sample);
        break;
    case kOutputTriptych:
    case kOutputTetraptych:
        MapPanels(ctx, outputCode == kOutputTetraptych, sample);
        break;
    case kOutputHyperdouble:
    case kOutputHypertriple:
    case kOutputMercatorCross:
    case kOutputMercatorStar:
        MapComplexPower(ctx, outputCode, sample);
        break;
    case kOutputThorn:
    case kOutputThornLevo:
        ThornMap(cx, cy,
                 ThornOptions{ctx->gridColumns, ctx->gridRows,
                              uint8_t(outputCode == kOutputThornLevo ? 1 : 0), 1},
                 &sample->d, &sample->miss, ctx->lookupGridImage);
        break;
    case kOutputUnFish:
        MapUnFish(ctx, sample);
        break;
    case kOutputTwoCylinders:
        // The cylinder outputs use the viewport's plane point, not the centred point.
        ViewportToPlane(sample->x, sample->y, &plane, ctx->viewport);
        MapTwoCylinders(&sample->miss, &plane, &sample->d);
        break;
    case kOutputThreeCylinders:
        ViewportToPlane(sample->x, sample->y, &plane, ctx->viewport);
        MapThreeCylinders(&sample->miss, &plane, &sample->d);
        break;
    default:
        sample->miss = 1;
        break;
    }
}

void MapStarPoint(const ProjectionContext* ctx, uint8_t* miss, float x, float y, Vec3f* d)
{
    // Three or five arms: c shifts the star vertically through b, and m is subtracted from the
    // sector index to form k0.
    bool five = ctx->outputCode == kOutputStar5;
    float n = five ? 5.0f : 3.0f;
    float c = five ? 0.81f : 0.616f;
    float m = five ? 2.0f : 1.0f;
    *miss = 1;
    float a = 2.0f * x;
    float b = (c - 1.0f) * 0.5f + 2.0f * y;
    float r = std::sqrt(a * a + b * b);
    float w = kPiF / n;
    float theta = PolarAngleF(a, b);
    // s counts arm sectors of the angle shifted by half a sector: theta = 0 with three arms gives
    // s = 0.5.
    float s = float(double(theta + w) / 6.283185307 * double(n));
    float k0 = 0.0f;
    // Inside r = 0.4 no sector offset applies and lo and hi span a full turn; beyond that radius,
    // k0 picks the point's sector.
    if (r > 0.4f) {
        float whole = s < 0.0f ? std::trunc(s - 1.0f) : std::trunc(s);
        k0 = float(double(whole - m) * 6.283185307 / double(n));
    }
    float t = theta + w - k0;
    // Three passes bring t into [0, 2pi] when it lies at most three turns outside that range.
    for (int32_t pass = 0; pass < 3; ++pass) {
        if (t < 0.0f)
            t += kTwoPiF;
        if (t > kTwoPiF)
            t -= kTwoPiF;
    }
    t += k0;
    float g = 1.0f;
    // g falls from 1 at r = 0.4 to 0 at r = 1; at r = 0.7, g = 0.5 and the angular offset is
    // doubled, so the arms narrow outward. g = 0 stays a miss.
    if (r > 0.4f)
        g = 1.0f - (r - 0.4f) / 0.6f;
    if (g == 0.0f)
        return;
    t = -((t - kPiF - k0) / g + k0);
    float lo = -kPiF;
    float hi = kPiF;
    if (r > 0.4f) {
        lo = -kPiF / n - k0;
        hi = kPiF / n - k0;
    }
    if (t >= lo && t <= hi && r >= 0.0f && r <= 1.0f) {
        *miss = 0;
        *d = Equirect((t + kPiF + kPiF / n) / kTwoPiF, r);
        SwapToViewAxis(d);
    }
}

void MapTwoCylinders(uint8_t* miss, Complex* point, Vec3f* d)
{
    *miss = 1;
    *point = ComplexMul(*point, ComplexFromAngle(-0.78539816325));
    float a = float(-point->re);
    float b = float(-point->im);
    float sa = std::sin(a);
    float ca = std::cos(a);
    float sb = std::sin(b);
    float cb = std::cos(b);
    // This candidate is written to d even on a miss; only miss marks it.
    Vec3 wide = Vec3Make(double(sa), double(b), double(ca));
    // The squared lengths compared are about 1 + b^2 and 1 + a^2, so the cylinder is chosen by
    // whether |b| >= |a|. Example: a = 0.2 and b = 0.5 pick (a, sb, cb), and cos^2 0.5 + 0.04 is
    // about 0.81 < 1, a hit.
    if (sa * sa + b * b + ca * ca >= sb * sb + a * a + cb * cb) {
        if (double(b) >= -3.141592653 && double(b) <= 3.141592653 && cb * cb + a * a < 1.0f) {
            *miss = 0;
            wide = Vec3Make(double(a), double(sb), double(cb));
        }
    } else if (double(a) >= -3.141592653 && double(a) <= 3.141592653 && ca * ca + b * b < 1.0f) {
        *miss = 0;
    }
    Vec3RotateZ(&wide, 0.78539816325);
    *d = Vec3fFromVec3(wide);
    Vec3fNormalizeSafe(d);
}

void MapThreeCylinders(uint8_t* miss, Complex* point, Vec3f* d)
{
    *miss = 1;
    float a = float(-point->re);
    float b = float(-point->im);
    float sa = std::sin(a);
    float ca = std::cos(a);
    float sb = std::sin(b);
    float cb = std::cos(b);
    *d = Vec3fMake(sa, b, ca);
    if (double(a) >= -3.141592653 && double(a) <= 3.141592653 && ca * ca + b * b < 1.0f &&
        sa * sa + b * b < 1.0f) {
        *d = Vec3fMake(sa, b, ca);
        *miss = 0;
    }
    // For |b| <= pi/2 four horizontal candidates are tried; each one that passes overwrites d, so
    // the last passing candidate wins.
    if (double(b) >= -1.5707963267948966 && double(b) <= 1.5707963267948966) {
        float across[4] = {a, float(point->re - 3.141592653), float(1.5707963267948966 - point->re),
                           float(point->re + 1.5707963267948966)};
        for (int32_t k = 0; k < 4; ++k) {
            float c = across[k];
            if (!(cb * cb + c * c < 1.0f && sb * sb + c * c < 1.0f))
                continue;
            *miss = 0;
            switch (k) {
            case 0:
                *d = Vec3fMake(c, sb, cb);
                break;
            case 1:
                *d = Vec3fMake(c, sb, -cb);
                break;
            case 2:
                *d = Vec3fMake(-cb, sb, c);
                break;
            default:
                *d = Vec3fMake(cb, sb, c);
                break;
            }
        }
    }
    Vec3fNormalizeSafeInline(d);
}
