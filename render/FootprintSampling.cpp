// Footprint sampling of the source: ellipse, level and anisotropic taps.
#include "render/FootprintSampling.h"

#include <bit>
#include <cmath>

#include "base/TexelAccess.h"
#include "projection/ProjectionContext.h"
#include "render/FastSqrt.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr double kLog2OfE = 1.442695040888963;
constexpr double kMinimumDeterminant = 0.000001;
constexpr int32_t kMaxTaps = 20;

void RgbaClear(float rgba[4])
{
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0.0f;
}

// Derivatives from the neighbours: this cell minus the first (along x) and minus the second
// (along y); a missing neighbour's pair is taken from the other one.
int32_t NeighbourDerivatives(float ua, float va, float ub, float vb, float uc, float vc,
                             float derivatives[4])
{
    int32_t missing = kNeighboursPresent;
    if (ua == -1.0f)
        missing += kFirstNeighbourMissing;
    if (ub == -1.0f)
        missing += kSecondNeighbourMissing;
    derivatives[0] = uc - ua;
    derivatives[1] = vc - va;
    derivatives[2] = uc - ub;
    derivatives[3] = vc - vb;
    if (missing == kFirstNeighbourMissing) {
        derivatives[0] = uc - ub;
        derivatives[1] = vc - vb;
    } else if (missing == kSecondNeighbourMissing) {
        derivatives[2] = uc - ua;
        derivatives[3] = vc - va;
    }
    return missing;
}

void FootprintRecordFill(FootprintRecord* record, const TiledImage* image, float duDx, float dvDx,
                         float duDy, float dvDy)
{
    record->scale = 1.0f;
    record->width = float(image->levelWidth[0]);
    record->height = float(image->levelHeight[0]);
    record->foldMode = image->edgeFoldMode;
    record->duDx = duDx;
    record->dvDx = dvDx;
    record->duDy = duDy;
    record->dvDy = dvDy;
    record->discontinuity = 0;
}

// std::fmax(x, bound) for a positive bound, a NaN x giving the bound, without the library call.
double AtLeast(double x, double bound)
{
    return x > bound ? x : bound;
}

// A NaN level (from NaN derivatives) ends at level 0 like a negative one.
float ClampLevel(float level, const TiledImage* image)
{
    if (!(level >= 0.0f))
        return 0.0f;
    const float top = float(image->topLevel);
    return level > top ? top : level;
}

float FoldHalfTurn(float d)
{
    double folded = d;
    if (folded > 0.5)
        folded -= 1.0;
    else if (folded < -0.5)
        folded += 1.0;
    return float(folded);
}

}  // namespace

uint8_t ProjectionContextGetSeamPixel(const ProjectionContext* context)
{
    return context->workingFlags[0];
}

void ProjectionContextSetSeamPixel(ProjectionContext* context, uint8_t seamPixel)
{
    context->workingFlags[0] = seamPixel;
}

// The level lives in the renderer's first working word, which the context build clears to the
// bits of 0.0.
float ProjectionContextGetFootprintLevel(const ProjectionContext* context)
{
    return std::bit_cast<float>(context->workingWord1);
}

void ProjectionContextSetFootprintLevel(ProjectionContext* context, float level)
{
    context->workingWord1 = std::bit_cast<int32_t>(level);
}

// WrapFootprintDerivatives, inline in the measure of every footprint's ellipse.
[[gnu::always_inline]] static inline void WrapDerivatives(FootprintRecord* record)
{
    record->discontinuity = 0;
    switch (record->foldMode) {
    case kFoldWrapU:
    case kFoldSphere:
        record->duDx = FoldHalfTurn(record->duDx);
        record->duDy = FoldHalfTurn(record->duDy);
        if (std::fabs(record->dvDx) > 0.5f || std::fabs(record->dvDy) > 0.5f)
            record->discontinuity = 1;
        break;
    case kFoldClamp:
        if (std::fabs(record->duDx) > 0.5f || std::fabs(record->dvDx) > 0.5f ||
            std::fabs(record->duDy) > 0.5f || std::fabs(record->dvDy) > 0.5f)
            record->discontinuity = 1;
        break;
    default:
        break;
    }
    const float scaleX = record->scale * record->width;
    const float scaleY = record->scale * record->height;
    record->duDx *= scaleX;
    record->duDy *= scaleX;
    record->dvDx *= scaleY;
    record->dvDy *= scaleY;
}

void WrapFootprintDerivatives(FootprintRecord* record)
{
    WrapDerivatives(record);
}

namespace {

// FootprintMeasureEllipse; without `levelBelowOne`, a minor radius of a pixel or less gives level 0
// without its logarithm, where the level would be 0 or below, which every reader of the level
// takes as 0.
[[gnu::always_inline]] inline void MeasureEllipse(float duDx, float dvDx, float duDy, float dvDy, const TiledImage* image,
                                                  float sharpening, bool levelBelowOne, FootprintEllipse* ellipse)
{
    FootprintRecord record;
    FootprintRecordFill(&record, image, duDx, dvDx, duDy, dvDy);
    WrapDerivatives(&record);
    const double ux = record.duDx;
    const double vx = record.dvDx;
    const double uy = record.duDy;
    const double vy = record.dvDy;

    // A footprint below one pixel is widened to one: the source is never sampled finer than
    // its own texels.
    const double shrink = 1.0 - double(sharpening) / 2.0;
#if defined(__SSE2__) && !(defined(TARVOLA_MODULE_BITS) && TARVOLA_MODULE_BITS == 32)
    // The scalar form below with its independent pairs (ea and ec, the two axes) in the two
    // lanes of SSE2: the same operations on each, a division and a square root less on the chain
    // of a pixel. _mm_max_pd(x, bound) is AtLeast: the bound where x is not above it or a NaN.
    const __m128d squares =
        _mm_max_pd(_mm_add_pd(_mm_mul_pd(_mm_setr_pd(vx, ux), _mm_setr_pd(vx, ux)),
                              _mm_mul_pd(_mm_setr_pd(vy, uy), _mm_setr_pd(vy, uy))),
                   _mm_set1_pd(1.0));
    double ea = _mm_cvtsd_f64(squares);
    double ec = _mm_cvtsd_f64(_mm_unpackhi_pd(squares, squares));
    double eb = -2.0 * (ux * vx + uy * vy);
    const double ef = AtLeast(ea * ec - eb * eb / 4.0, kMinimumDeterminant);
    const __m128d scaled = _mm_div_pd(squares, _mm_set1_pd(ef));
    eb /= ef;
    ea = _mm_cvtsd_f64(scaled);
    ec = _mm_cvtsd_f64(_mm_unpackhi_pd(scaled, scaled));

    const double root = std::sqrt((ea - ec) * (ea - ec) + eb * eb);
    // x - root is x + -root, bit for bit (a NaN, of either sign, gives the bound).
    const __m128d sums = _mm_max_pd(_mm_add_pd(_mm_set1_pd(ea + ec), _mm_setr_pd(-root, root)),
                                    _mm_set1_pd(kMinimumDeterminant));
    const __m128d axes = _mm_mul_pd(_mm_sqrt_pd(_mm_div_pd(_mm_set1_pd(2.0), sums)), _mm_set1_pd(shrink));
    const double major = _mm_cvtsd_f64(axes);
    double minor = _mm_cvtsd_f64(_mm_unpackhi_pd(axes, axes));
#else
    double ea = AtLeast(vx * vx + vy * vy, 1.0);
    double ec = AtLeast(ux * ux + uy * uy, 1.0);
    double eb = -2.0 * (ux * vx + uy * vy);
    const double ef = AtLeast(ea * ec - eb * eb / 4.0, kMinimumDeterminant);
    ea /= ef;
    eb /= ef;
    ec /= ef;

    const double root = RenderSqrt((ea - ec) * (ea - ec) + eb * eb);
    const double major = RenderSqrt(2.0 / AtLeast(ea + ec - root, kMinimumDeterminant)) * shrink;
    double minor = RenderSqrt(2.0 / AtLeast(ea + ec + root, kMinimumDeterminant)) * shrink;
#endif
    minor = AtLeast(minor, 0.5);

    ellipse->ea = ea;
    ellipse->eb = eb;
    ellipse->ec = ec;
    ellipse->major = major;
    ellipse->minor = minor;
    ellipse->level = levelBelowOne || minor > 1.0 ? float(std::log(minor) * kLog2OfE) : 0.0f;
    ellipse->discontinuity = record.discontinuity;
}

}  // namespace

void FootprintMeasureEllipse(float duDx, float dvDx, float duDy, float dvDy,
                             const TiledImage* image, float sharpening, FootprintEllipse* ellipse)
{
    MeasureEllipse(duDx, dvDx, duDy, dvDy, image, sharpening, true, ellipse);
}

void SampleFootprint(float ua, float va, float ub, float vb, float uc, float vc, float u, float v,
                     const TiledImage* image, float rgba[4], float sharpening,
                     ProjectionContext* context)
{
    float d[4];
    const int32_t missing = NeighbourDerivatives(ua, va, ub, vb, uc, vc, d);
    SampleAnisotropic(d[0], d[1], d[2], d[3], u, v, missing, image, rgba, sharpening, context);
}

void SampleFootprintPoint(float ua, float va, float ub, float vb, float uc, float vc, float u,
                          float v, const TiledImage* image, float rgba[4], float sharpening,
                          ProjectionContext* context)
{
    float d[4];
    const int32_t missing = NeighbourDerivatives(ua, va, ub, vb, uc, vc, d);
    SamplePointLevel(d[0], d[1], d[2], d[3], u, v, missing, image, rgba, sharpening, context);
}

void SampleAnisotropic(float duDx, float dvDx, float duDy, float dvDy, float u, float v,
                       int32_t missing, const TiledImage* image, float rgba[4], float sharpening,
                       ProjectionContext* context)
{
    if (std::isnan(u) || std::isnan(v)) {
        RgbaClear(rgba);
        return;
    }
    if (missing == kFirstNeighbourMissing) {
        duDx = duDy;
        dvDx = dvDy;
    } else if (missing == kSecondNeighbourMissing) {
        duDy = duDx;
        dvDy = dvDx;
    }

    FootprintEllipse ellipse;
    if (missing == kBothNeighboursMissing || ProjectionContextGetSeamPixel(context) == 1) {
        // No footprint of its own: the level of the last one measured, and a circle.
        ellipse.ea = ellipse.eb = ellipse.ec = 1.0;
        ellipse.major = ellipse.minor = 1.0;
        ellipse.level = ProjectionContextGetFootprintLevel(context);
        ellipse.discontinuity = 0;
    } else {
        // The level is read through ClampLevel alone, here and where a later pixel takes it.
        MeasureEllipse(duDx, dvDx, duDy, dvDy, image, sharpening, false, &ellipse);
        ProjectionContextSetFootprintLevel(context, ellipse.level);
    }

    const float level = ClampLevel(ellipse.level, image);
    const int32_t whole = int32_t(level);
    const float fraction = level - float(whole);
    const double ratio = ellipse.major / ellipse.minor;

    // A footprint close to a circle takes one trilinear sample. So does one whose derivatives
    // jump across an edge that does not wrap, where they mean nothing; that sample is folded
    // like every other, so that coordinates beyond the image never reach the 5 x 5 sampler.
    if (!(ratio >= 1.25) || ellipse.discontinuity) {
        SampleTrilinear(image, whole, fraction, u, v, rgba);
        return;
    }
    if (ellipse.major <= 1.0 && ellipse.minor <= 1.0) {
        SampleTrilinear(image, 0, 0.0f, u, v, rgba);
        return;
    }

    double rounded = std::floor(ratio + 0.5);
    rounded = rounded > double(kMaxTaps) ? double(kMaxTaps) : rounded;
    int32_t taps = int32_t(rounded);
    double stretch = 1.0;
    if (ratio > 1.25 && ratio < 1.5) {
        // Two taps that move apart smoothly as the ratio grows, so the change from one tap to
        // two leaves no visible step.
        taps = 2;
        stretch = (ratio - 1.25) * 4.0;
    }
    const double theta = std::atan2(-ellipse.eb, ellipse.ec - ellipse.ea) / 2.0;
    const double length = stretch * ellipse.major / double(taps);
    const double du = std::cos(theta) * length * double(image->inverseWidth[0]);
    const double dv = std::sin(theta) * length * double(image->inverseHeight[0]);
    TiledImageSampleFoldedTaps(image, whole, fraction, u, v, du, dv, taps, rgba);
}

void SamplePointLevel(float duDx, float dvDx, float duDy, float dvDy, float u, float v,
                      int32_t missing, const TiledImage* image, float rgba[4], float,
                      ProjectionContext* context)
{
    int32_t foldLevel = 0;
    if (FoldSampleCoords(&u, &v, &foldLevel, image->edgeFoldMode, image) != 0 || std::isnan(u) ||
        std::isnan(v)) {
        RgbaClear(rgba);
        return;
    }
    float level;
    if (missing == kBothNeighboursMissing || ProjectionContextGetSeamPixel(context) == 1) {
        level = ProjectionContextGetFootprintLevel(context);
    } else {
        FootprintRecord record;
        FootprintRecordFill(&record, image, duDx, dvDx, duDy, dvDy);
        WrapFootprintDerivatives(&record);
        record.duDx = std::fabs(record.duDx);
        record.dvDx = std::fabs(record.dvDx);
        record.duDy = std::fabs(record.duDy);
        record.dvDy = std::fabs(record.dvDy);
        level = FootprintLevel(&record, image);
    }
    const int32_t whole = int32_t(ClampLevel(level, image));

    // The folded coordinates lie in 0..1; u = 1 names the column just past the last, which the
    // clamp keeps inside.
    const float maxX = float(image->levelWidth[whole] - 1);
    const float maxY = float(image->levelHeight[whole] - 1);
    float x = std::trunc(float(image->levelWidth[whole]) * u);
    float y = std::trunc(float(image->levelHeight[whole]) * v);
    x = x < 0.0f ? 0.0f : (x > maxX ? maxX : x);
    y = y < 0.0f ? 0.0f : (y > maxY ? maxY : y);
    TiledImageGetPixelFloat(int32_t(x), int32_t(y), image, whole, rgba);
}

void SampleTrilinear(const TiledImage* image, int32_t level, float fraction, float u, float v,
                     float rgba[4])
{
    TiledImageSampleFolded(image, level, fraction, u, v, rgba);
}
