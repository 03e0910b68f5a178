// Gore and folded-sphere outputs.
#include "projection/GoreOutputs.h"

#include <cmath>

#include "projection/PixelCell.h"
#include "projection/ProjectionCodes.h"
#include "projection/ProjectionContext.h"
#include "projection/OutputFormulas.h"
#include "projection/SphereCoords.h"
#include "projection/ViewRotation.h"

namespace {

constexpr float kGoreSpan = 6.284608364105225f;  // the gore layout's unit, slightly above 2 pi

// A floor that differs on negative integers: 2.5 → 2, -0.5 → -1, but -2 → -3.
float TruncFloor(float v)
{
    return v < 0.0f ? std::trunc(v - 1.0f) : std::trunc(v);
}

// The latitude of the inverse polyconic projection at (e, yv), by Newton's method.
float PolyconicLatitude(float e, float yv)
{
    // With yv = 0 the Newton loop is skipped and a small fixed latitude comes back instead of 0.
    if (yv == 0.0f)
        return 4.999999873689376e-05f;
    float phi = yv;
    float r = yv * yv + e * e;
    // Runs at most 10 steps. It stops once a step is below 5e-6, or when one exceeds 10, in which
    // case phi keeps that large value.
    for (int32_t step = 0; step < 10; ++step) {
        float t = std::tan(phi);
        // At phi = 0 the step's denominator is infinite and the step is 0.
        if (t == 0.0f)
            break;
        float delta = -(((t * phi + 1.0f) * yv - phi) - (phi * phi + r) * 0.5f * t) /
                      ((phi - yv) / t - 1.0f);
        phi += delta;
        if (std::fabs(delta) < 5e-06f || std::fabs(delta) > 10.0f)
            break;
    }
    return phi;
}

void MarkMarginHit(const PixelCell* cell, FaceLookupState* search)
{
    if (cell->status == kCellOnMarker)
        search->markerHit = 1;
}

}  // namespace

void MapGoreOutput(int32_t outputCode, const ProjectionContext* ctx, OutputSample* sample,
                   PixelCell* cell, FaceLookupState* search)
{
    Complex plane;
    switch (outputCode) {
    case kOutputGores12:
    case kOutputGores24:
    case kOutputGoresMulti:
    case kOutputGores6Of12:
    case kOutputGores3Of12:
    case kOutputUmbrella:
    case kOutputTunableEllipsoid:
    case kOutputTunableEgg:
    case kOutputGores18:
        // Every gore layout maps through plane coordinates and MapGorePoint, which reads the
        // layout from ctx->outputCode.
        ViewportToPlane(sample->x, sample->y, &plane, ctx->viewport);
        MapGorePoint(ctx, search, &sample->miss, float(plane.re), float(plane.im), &sample->d);
        break;
    case kOutputPolarDisc:
        plane = ComplexMake(sample->centredX, sample->centredY);
        MapDiscToSphere(&plane, &sample->d, &sample->miss);
        break;
    case kOutputFoldingSphere:
        FoldingSpherePoint(float(sample->centredX), float(sample->centredY), ctx->goreCount,
                           1.0f, &sample->d, &sample->miss, cell);
        MarkMarginHit(cell, search);
        break;
#if TARVOLA_OUTPUTS_296_TO_300
    case kOutputDiscSphere:
        ViewportToPlane(sample->x, sample->y, &plane, ctx->viewport);
        DiscSpherePoint(float(plane.re), float(plane.im), ctx->goreCount,
                        1.0f + ctx->tabSize * 0.01f, &sample->d, &sample->miss, cell);
        MarkMarginHit(cell, search);
        break;
#endif
    default:
        // Unknown codes miss.
        sample->miss = 1;
        break;
    }
}

void MapGorePoint(const ProjectionContext* ctx, FaceLookupState* search, uint8_t* miss, float px,
                  float py, Vec3f* d)
{
    const int32_t code = ctx->outputCode;
    const float n = ctx->goreCount;
    // The scale is 1 for six-of-twelve, 0.5 for three-of-twelve and 2 for all other gore codes.
    float scale = code == kOutputGores6Of12 ? 1.0f : (code == kOutputGores3Of12 ? 0.5f : 2.0f);
    float xs = scale * px;
    float ys = scale * py;
    int32_t umbrellaGore = 0;
    if (code == kOutputUmbrella) {
        float beta = 0.0f;
        float rho = 0.0f;
        CartesianToPolarF(px, py, &beta, &rho);
        // Picks one of eight sectors around the origin from the polar angle, offset by π/n, folded
        // by fmod.
        double sector = std::floor(double(kPiF / n + beta) * 8.0 / 6.2831854820251465);
        umbrellaGore = int32_t(std::fmod(18.0 - sector, 8.0));
        float alpha = (float(umbrellaGore) * 0.125f) * kTwoPiF;
        float fold = ctx->fov / 180.0f;
        // Only folds between 0.5 and 1 get the extra amount, which is 0 at both ends and peaks at
        // 0.3·0.0625 = 0.01875 when fold is 0.75.
        if (fold > 0.5f && fold < 1.0f)
            fold += (0.0625f - (fold - 0.75f) * (fold - 0.75f)) * 0.3f;
        float ca = std::cos(alpha);
        float sa = std::sin(alpha);
        float x0 = xs;
        float y0 = ys;
        // Turns the point by the sector angle, scales it by fold, and shifts it to that gore's
        // column.
        xs = fold * (ca * x0 - sa * y0) + (2.0f * float(umbrellaGore) - n + 1.0f) / (2.0f * n) * 2.0f;
        ys = fold * (sa * x0 + ca * y0) - 0.5f;
    }
    *miss = 1;
    search->markerHit = 0;
    // xs from -1 to 1 spans n gores: gore is the integer column, and e0 the fraction within it.
    float across = (xs + 1.0f) * 0.5f * n;
    if (code == kOutputGores3Of12)
        across += 0.5f;
    float gore = TruncFloor(across);
    float e0 = across - gore;
    float lo = 0.0f;
    float hi = std::trunc(n);
    float latitudeLimit = kHalfPiF;
    if (code == kOutputGores6Of12) {
        lo = 3.0f;
        hi = 9.0f;
    } else if (code == kOutputGores3Of12) {
        lo = 5.0f;
        hi = 8.0f;
    } else if (code == kOutputUmbrella) {
        lo = float(umbrellaGore);
        hi = lo + 1.0f;
        // Umbrella latitude limit: fov 180 gives π/2, and fov 90 gives 0.
        latitudeLimit = ctx->fov * kPiF / 180.0f - kHalfPiF;
    }
    // Only gores in [lo, hi) are drawn: 3 to 8 for six-of-twelve, 5 to 7 for three-of-twelve, and
    // only the sector's own gore for the umbrella.
    if (!(gore >= lo && gore < hi))
        return;
    float e = (e0 - 0.5f) / n * kGoreSpan;
    float yv = ys * 0.5f * kGoreSpan;
    const float stretch = ctx->goreScale;
    if (code == kOutputTunableEllipsoid || code == kOutputTunableEgg) {
        float c = stretch - 1.0f;
        c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
        // m runs from 1 (stretch ≤ 1) to 1.38 (stretch ≥ 2); stretch 1.5 gives c = 0.5 and m =
        // 0.75·0.38 + 1 = 1.285.
        float m = (1.0f - (1.0f - c) * (1.0f - c)) * 0.38f + 1.0f;
        e *= m;
        yv *= m;
    }
    float phi = PolyconicLatitude(e, yv);
    if (!(double(phi) > -1.5707963267948966 && phi < latitudeLimit))
        return;
    float sinPhi = std::sin(phi);
    // On the equator the longitude takes its limit e; beyond the projection's range (no
    // arcsine) the point lies outside every gore.
    float lambda = sinPhi == 0.0f ? e : std::asin(std::tan(phi) * e) / sinPhi;
    if (std::isnan(lambda))
        return;
    // A longitude of 0 lands at u = 0.5, the middle of the gore.
    float u = float(double(lambda) / 6.283185307 + 0.5);
    float v = phi / kPiF + 0.5f;
    if (code == kOutputTunableEllipsoid || code == kOutputTunableEgg) {
        int32_t variant = code == kOutputTunableEllipsoid ? kGoreVariantEllipsoid : kGoreVariantEgg;
        float* table = ctx->outputTableCache;
        float psi = GoreProfileParamAt(v, table, stretch, variant);
        float point[3];
        GoreProfilePoint(psi, point, stretch, variant);
        float cosPhi = std::cos(phi);
        float q = cosPhi == 0.0f ? 1.0f : point[0] / cosPhi;
        u = (u - 0.5f) / (q / (table[kGoreProfileEntries - 1] / kPiF)) + 0.5f;
    }
    float halfWidth = 1.0f / (2.0f * n);
    // A gore spans u within 1/(2n) of 0.5. For n = 12, u must lie in about [0.4583, 0.5417].
    if (!(u >= 0.5f - halfWidth && u <= 0.5f + halfWidth))
        return;
    *miss = 0;
    // Adds the gore's offset to u and wraps the sum into [0, 1). Example: n = 12, gore 0, u = 0.5
    // gives 1.0417, which wraps to 0.0417.
    float whole = gore / n + 0.5f + u + 0.5f / n;
    whole -= std::floor(whole);
    EquirectToDirectionF(1.0f - whole, v, d);
}

void MapDiscToSphere(Complex* point, Vec3f* d, uint8_t* miss)
{
    float a = float(2.0 * point->re);
    float b = float(2.0 * point->im);
    d->x = a;
    d->y = b;
    float q = a * a + b * b;
    // The point is doubled first, so only points within 0.5 of the origin are inside. Example:
    // (0.3, 0.3) gives q = 0.72, inside.
    if (q > 1.0f || q < 0.0f) {
        *miss = 1;
        return;
    }
    *miss = 0;
    // The polar angle becomes the horizontal coordinate, and the doubled radius √q becomes the
    // vertical one.
    EquirectToDirectionF(-PolarAngleF(float(point->re), float(point->im)) / kTwoPiF,
                         std::sqrt(q), d);
}
