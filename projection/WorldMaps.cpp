// World maps from the output point back to the sphere. Formulas run in single precision except
// where a step widens to double; E(u, v) is the direction of equirectangular coordinates.
#include "projection/WorldMaps.h"

#include <algorithm>
#include <cmath>

#include "projection/Complex.h"
#include "projection/ConformalSquare.h"
#include "projection/MapFormulas.h"
#include "projection/ProjectionCodes.h"
#include "projection/ProjectionContext.h"
#include "projection/SphereCoords.h"
#include "projection/SphereMaps.h"

namespace {

constexpr double kPiAsDouble = 3.1415927410125732;  // pi in single precision, widened
constexpr double kFourRootTwo = 5.656854249492384;

Vec3f Equirect(float u, float v)
{
    Vec3f d{0.0f, 0.0f, 0.0f};
    EquirectToDirectionF(u, v, &d);
    return d;
}

// Equirect for a body whose v depends on the point's row alone and u on its column alone: the
// circle of latitude comes from the piece's memo along a row, the sine and cosine of the
// longitude from the column's memo.
Vec3f EquirectAlongRow(const OutputSample* s, float u, float v)
{
    float circle[2];
    BodyMemoGet(s->memos ? &s->memos->rowCircle : nullptr, v, circle,
                [v](float out[2]) { EquirectCircleF(v, &out[0], &out[1]); });
    float turn[2];
    BodyMemoGet(s->memos ? &s->memos->columnTurn[uint32_t(s->column) % kColumnMemoSlots] : nullptr, u, turn,
                [u](float out[2]) { EquirectTurnF(u, &out[0], &out[1]); });
    return EquirectOnTurnF(turn[0], turn[1], circle[0], circle[1]);
}

void MapEquirectangular(OutputSample* s)
{
    float u = float(s->centredX + 0.5);
    float v = float((s->centredY + 0.25) * 2.0);
    if (u < 0.0f || u > 1.0f || v < 0.0f || v > 1.0f) {
        s->miss = 1;
        return;
    }
    if (s->directionUnused)
        return;
    s->d = EquirectAlongRow(s, 1.0f - u, v);
}

void MapSinusoidal(const ProjectionContext* ctx, OutputSample* s)
{
    const Viewport& view = ctx->viewport;
    float phi = float((double(s->y) - 0.5) * view.inverseScale * ctx->aspect * 2.0 * kPiAsDouble);
    if (phi >= kHalfPiF || phi <= -kHalfPiF) {
        s->miss = 1;
        return;
    }
    float lambda = float((double(s->x) - 0.5 - view.cx) * view.inverseScale * 2.0 * -kPiAsDouble /
                         std::cos(phi));
    if (lambda >= kPiF || lambda <= -kPiF) {
        s->miss = 1;
        return;
    }
    lambda += kPiF;
    if (lambda >= kPiF)
        lambda -= kTwoPiF;
    s->d = Equirect(lambda * 0.5f / kPiF, phi / kPiF + 0.5f);
}

// Hammer and Mollweide share the scaled point and the test of the outline ellipse, which finds
// Hammer's w = sqrt(1 - sum / 4) on the way.
[[gnu::always_inline]] inline bool HammerPoint(const OutputSample* s, double* a, double* b, float* sum,
                                              float* w)
{
    *a = s->centredX * kFourRootTwo;
    *b = s->centredY * kFourRootTwo;
    *sum = float(*a * *a * 0.25 + *b * *b);
    if (*sum > 2.0f)
        return false;
    *w = std::sqrt(1.0f - *sum * 0.25f);
    float q = float(*w * *b);
    return q >= -1.0f && q <= 1.0f;
}

void MapHammer(OutputSample* s)
{
    double a;
    double b;
    float sum;
    float w;
    if (!HammerPoint(s, &a, &b, &sum, &w)) {
        s->miss = 1;
        return;
    }
    if (s->directionUnused)
        return;
    float phi = std::asin(float(w * b));
    float n = float(std::sqrt(1.0 - double(sum) * 0.25) * a * -0.5);
    float m = sum * 0.5f - 1.0f;
    float lambda = PolarAngleF(n, m) * 2.0f + kPiF;
    s->d = Equirect(1.0f - lambda * 0.5f / kPiF, phi / kPiF + 0.5f);
}

void MapMollweide(OutputSample* s)
{
    double a;
    double b;
    float sum;
    float w;
    if (!HammerPoint(s, &a, &b, &sum, &w)) {
        s->miss = 1;
        return;
    }
    if (s->directionUnused)
        return;
    // 4 sqrt 2 and 1/sqrt 2 do not cancel exactly: at the poles the sines would come out a hair
    // above 1. Both are held to [-1, 1].
    float theta = float(std::asin(std::clamp(b * 0.707106781186548, -1.0, 1.0)));
    float phi = std::asin(std::clamp((std::sin(2.0f * theta) + 2.0f * theta) / kPiF, -1.0f, 1.0f));
    float c = float(std::cos(double(theta)) * 2.82842712474619);
    float lambda = c > 0.0f ? float(a * kPiAsDouble / c + kPiAsDouble) : 0.0f;
    s->d = Equirect(1.0f - lambda * 0.5f / kPiF, phi / kPiF + 0.5f);
}

// Werner's heart, in units of the pole-to-pole radius with the north pole at the origin, reaches
// 0.2920893730 above the pole (at the colatitude 1.1738 of its back meridian) and 1 below it, and
// 0.6434986 to either side: the doubled centred point is scaled so that the heart's height spans
// the window, and shifted so that its middle lies at the window's middle.
constexpr double kWernerScale = 0.6460446865239277;       // (1 + 0.2920893730478553) / 2
constexpr double kWernerPoleOffset = 0.35395531347607234;  // (1 - 0.2920893730478553) / 2

void MapWerner(OutputSample* s)
{
    float x2 = float(float(2.0 * s->centredX) * kWernerScale);
    float y2 = float(float(float(2.0 * s->centredY) * kWernerScale) + kWernerPoleOffset);
    float r = std::sqrt(x2 * x2 + y2 * y2);
    float theta = PolarAngleF(x2, y2);
    if (theta < 0.0f)
        theta += kTwoPiF;
    if (theta > kTwoPiF)
        theta -= kTwoPiF;
    if (1.0f - r == 0.0f) {
        s->miss = 1;
        return;
    }
    // Werner's heart: the radius is the colatitude c and a parallel keeps its true length, so
    // the angle about the pole is the longitude times sin(c) / c (1 at the pole itself).
    float c = r * kPiF;
    float lengthRatio = c > 0.0f ? std::sin(c) / c : 1.0f;
    if (lengthRatio <= 0.0f) {
        s->miss = 1;
        return;
    }
    float lambda = -(theta - kPiF) / lengthRatio;
    if (lambda < -kPiF || lambda > kPiF || r < 0.0f || r > 1.0f) {
        s->miss = 1;
        return;
    }
    s->d = Equirect((lambda + kPiF) / kTwoPiF, r);
}

void MapWetch(const ProjectionContext* ctx, OutputSample* s)
{
    float f = ctx->fovFactor;
    float a = ctx->aspect;
    float t = (s->x - 0.5f) * 2.0f;
    float sign = 1.0f;
    if (t < 0.0f) {
        sign = -1.0f;
        t = -t;
    }
    float w = float((double(s->y) - 0.5) * ctx->viewport.inverseScale * a * f);
    if (w < -0.5f || w > 0.5f) {
        s->miss = 1;
        return;
    }
    s->d = Equirect(0.5f - (1.0f - 1.0f / (f * t + 1.0f)) * sign / a * 0.33333334f, w + 0.5f);
}

void MapLozenge(OutputSample* s)
{
    float twoY = float(2.0 * s->centredY);
    float v = twoY + 0.5f;
    if (!(v > 0.0f && v < 1.0f)) {
        s->miss = 1;
        return;
    }
    float u = float(s->centredX + 0.5);
    float w = twoY >= 0.0f ? 1.0f - twoY : 1.0f + twoY;
    if (w <= 0.0f) {
        s->miss = 1;
        return;
    }
    u = (u - 0.5f) / w + 0.5f;
    if (!(u > 0.0f && u < 1.0f)) {
        s->miss = 1;
        return;
    }
    s->d = Equirect(1.0f - u, v);
}

void MapMercator(const ProjectionContext* ctx, OutputSample* s)
{
    const float height = (s->y - 0.5f) * ctx->aspect * kTwoPiF;
    float t[2];
    BodyMemoGet(s->memos ? &s->memos->rowLatitude : nullptr, height, t,
                [height](float out[2]) {
                    out[0] = std::atan(std::sinh(height));
                    out[1] = 0.0f;
                });
    s->d = EquirectAlongRow(s, 1.0f - s->x, (t[0] + kHalfPiF) * 0.31830987f);
}

void MapEqualAreaCylinder(OutputSample* s)
{
    double v = std::asin((double(s->y) - 0.5) * 2.0) / 3.141592653 + 0.5;
    s->d = Equirect(-s->x, float(v));
}

void MapEquiTall(OutputSample* s)
{
    float sy = std::sin((s->y - 0.5f) * -kPiF);
    float c = std::sqrt(1.0f - sy * sy);
    float alpha = (s->x - 0.5f) * 2.0f * kPiF;
    s->d = Vec3f{-std::sin(alpha) * c, sy, std::cos(alpha) * c};
}

void MapCylindrical(const ProjectionContext* ctx, OutputSample* s)
{
    Complex p{0.0, 0.0};
    ViewportToPlane(s->x, s->y, &p, ctx->viewport);
    float h = ctx->aspect < 1.0f ? ctx->aspect : 1.0f;
    float alpha = float(double(h * 2.0f) * p.re * kPiAsDouble);
    s->d = Vec3f{-std::sin(alpha), float(h * p.im * -8.0), std::cos(alpha)};
    Vec3fNormalizeSafeInline(&s->d);
}

void MapRobinson(const ProjectionContext* ctx, OutputSample* s)
{
    float x = float(s->centredX);
    float y = float(s->centredY);
    RobinsonInverse(&x, &y, &s->miss, ctx->outputTableCache);
    s->d = Equirect(x * 0.5f + 0.5f, y * 0.5f + 0.5f);
}

void MapSemicircle(OutputSample* s)
{
    s->miss = 0;
    Complex z{0.5 - s->centredY, s->centredX};
    if (z.re <= 0.0) {
        s->miss = 1;
        return;
    }
    z = ComplexMul(z, ComplexFromAngle(0.78539816325));
    z = ComplexSquare(z);
    Vec3f d{0.0f, 0.0f, 0.0f};
    PlaneToSpherePowerMapF(z.re, z.im, 2.0, &s->miss, &d, 1);
    Complex w = ComplexMul(Complex{d.z, -d.y}, ComplexFromAngle(-0.78539816325));
    s->d = Vec3f{-d.x, float(w.im), float(w.re)};
}

}  // namespace

void MapWorldMapOutput(int32_t outputCode, const ProjectionContext* ctx, OutputSample* sample)
{
    switch (outputCode) {
    case kOutputEquirectangular:
#if TARVOLA_OUTPUTS_296_TO_300
    case kOutputCosineFalloff:
#endif
        MapEquirectangular(sample);
        break;
    case kOutputHammer:
        MapHammer(sample);
        break;
    case kOutputWerner:
        MapWerner(sample);
        break;
    case kOutputSinusoidal:
        MapSinusoidal(ctx, sample);
        break;
    case kOutputCylindrical:
        MapCylindrical(ctx, sample);
        break;
    case kOutputWetch:
        MapWetch(ctx, sample);
        break;
    case kOutputLozenge:
        MapLozenge(sample);
        break;
    case kOutputWinkelTripel: {
        Complex point{sample->centredX, sample->centredY};
        WinkelTripelInverse(&point, ctx->lookupGridImage, &sample->d, &sample->miss);
        break;
    }
    case kOutputMollweide:
        MapMollweide(sample);
        break;
    case kOutputMercator:
        MapMercator(ctx, sample);
        break;
    case kOutputLagrange:
    case kOutputLagrangePlus:
        PlaneToSpherePowerMapF(sample->centredX, sample->centredY, 2.0, &sample->miss,
                               &sample->d, outputCode == kOutputLagrange ? 1 : 0);
        break;
    case kOutputLagrange3_4:
        PlaneToSpherePowerMapF(sample->centredX, sample->centredY, 1.3333333333333333,
                               &sample->miss, &sample->d, 1);
        break;
    case kOutputRobinson:
        MapRobinson(ctx, sample);
        break;
    case kOutputEquiTall:
        MapEquiTall(sample);
        break;
    case kOutputSemicircle:
        MapSemicircle(sample);
        break;
    case kOutputEqualAreaCylinder:
        MapEqualAreaCylinder(sample);
        break;
    default:
        sample->miss = 1;
        break;
    }
}
