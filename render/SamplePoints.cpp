// Sample points of a pixel: their mapping, footprints and alpha-weighted average.
#include "render/SamplePoints.h"

#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "base/TiledImage.h"
#include "host/WorkState.h"
#include "projection/OutputMapper.h"
#include "projection/PixelCell.h"
#include "projection/ProjectionContext.h"
#include "render/FootprintSampling.h"
#include "render/JobScheduler.h"
#include "render/PieceCells.h"
#include "render/PieceRecord.h"
#include "render/SeamSupersampling.h"
#include "render/SkyShading.h"
#include "render/StatusColours.h"

PiecePointMapper gPiecePointMapper = MapOutputPoint;

namespace {

constexpr int32_t kFirstFaceSlot = 3;
constexpr int32_t kLastFace = 5;

// Sub-sample offsets along one axis: count points from -half to +half, step 1 / (count - 1).
struct OffsetAxis {
    int32_t first;
    int32_t last;
    float divisor;
};

void SubSampleAxes(int32_t seamFlags, OffsetAxis* columns, OffsetAxis* rows)
{
    *columns = OffsetAxis{0, 0, 1.0f};
    *rows = OffsetAxis{0, 0, 1.0f};
    switch (seamFlags) {
    case kSeamLeftRight:
        *columns = OffsetAxis{-20, 20, 40.0f};
        break;
    case kSeamTopBottom:
        *rows = OffsetAxis{-20, 20, 40.0f};
        break;
    case kSeamLeftRight | kSeamTopBottom:
        *columns = OffsetAxis{-3, 3, 6.0f};
        *rows = OffsetAxis{-3, 3, 6.0f};
        break;
    default:
        break;
    }
}

// The face image of a cube or face-split input, else the context's source.
const TiledImage* SampleSourceImage(const PixelCell* cell, const ProjectionContext* context,
                                    const PieceRecord* piece)
{
    if (cell->cubeFace == -1 || !piece || !piece->workState)
        return context->sourceImage;
    int32_t face = cell->cubeFace;
    face = face < 0 ? 0 : (face > kLastFace ? kLastFace : face);
    return &piece->workState->imageSlots[kFirstFaceSlot + face];
}

// CircularMeanCoord, inline where the corners of every pixel meet.
[[gnu::always_inline]] inline float MeanCoord(float a, float b, int32_t wrap)
{
    if (a == -1.0f)
        return b;
    if (b == -1.0f)
        return a;
    if (wrap == 0)
        return (a + b) / 2.0f;
    const float lo = a < b ? a : b;
    const float hi = a < b ? b : a;
    if (hi - lo > 0.5f) {
        const float m = (lo + 1.0f + hi) / 2.0f;
        return m - std::floor(m);
    }
    return (lo + hi) / 2.0f;
}

// A corner of the square around a sample, mapped the first time it is asked for.
struct SquareCorner {
    float x;
    float y;
    bool mapped;
    PixelCell cell;
};

bool SquareCornerUsable(SquareCorner* corner, const TiledImage* workingImage,
                        ProjectionContext* context, const PixelCell* sample, PieceRecord* piece)
{
    if (!corner->mapped) {
        PieceMapPoint(corner->x, corner->y, workingImage, context, &corner->cell, piece);
        corner->mapped = true;
    }
    return corner->cell.status == sample->status &&
           corner->cell.sourceRegion == sample->sourceRegion;
}

struct SourcePoint {
    float u;
    float v;
};

SourcePoint CornerPoint(const SquareCorner& corner)
{
    return SourcePoint{corner.cell.u, corner.cell.v};
}

// The point on the far side of the sample, at the corner's offset folded across a wrapping
// source's seam.
SourcePoint ReflectCorner(const SquareCorner& corner, const PixelCell* sample, int32_t wrapU,
                          int32_t wrapV)
{
    const float du = WrapCoordHalf(corner.cell.u - sample->u, wrapU);
    const float dv = WrapCoordHalf(corner.cell.v - sample->v, wrapV);
    return SourcePoint{sample->u - du, sample->v - dv};
}

// How near to 0 or 1 a source v lies on the pole itself: well inside the first texel row of
// any source, well above the rounding of a direction at the pole.
constexpr float kPoleRowV = 1e-6f;

void ClearRgba(float colour[4])
{
    colour[0] = colour[1] = colour[2] = colour[3] = 0.0f;
}

// True for a v on a pole row of a source drawn over the whole sphere.
bool AtSourcePole(float v)
{
    return v <= kPoleRowV || v >= 1.0f - kPoleRowV;
}

// A corner that lands on a pole of a source drawn over the whole sphere has no longitude of
// its own: its u is whatever the inverse map made of the pole, often half a turn away from the
// pixel. It takes the u of the other corner of its column, so that the pixel's footprint spans
// one row, not the whole width, and its centre lies above its other corners.
void TakePoleLongitudes(float vTL, float vTR, float vBL, float vBR, float* uTL, float* uTR, float* uBL,
                        float* uBR)
{
    const float tl = *uTL, tr = *uTR, bl = *uBL, br = *uBR;
    if (AtSourcePole(vTL) && !AtSourcePole(vBL))
        *uTL = bl;
    if (AtSourcePole(vBL) && !AtSourcePole(vTL))
        *uBL = tl;
    if (AtSourcePole(vTR) && !AtSourcePole(vBR))
        *uTR = br;
    if (AtSourcePole(vBR) && !AtSourcePole(vTR))
        *uBR = tr;
}

// The alpha-weighted average of count samples from their sums, transparent where no alpha.
void FinishSampleSums(float sumA, float sumR, float sumG, float sumB, int32_t count, float colour[4])
{
    if (sumA > 0.0f) {
#if defined(__SSE2__)
        // The four divisions side by side in one: the same quotients.
        _mm_storeu_ps(colour, _mm_div_ps(_mm_setr_ps(sumR, sumG, sumB, sumA), _mm_setr_ps(sumA, sumA, sumA, float(count))));
#else
        colour[0] = sumR / sumA;
        colour[1] = sumG / sumA;
        colour[2] = sumB / sumA;
        colour[3] = sumA / float(count);
#endif
    } else {
        ClearRgba(colour);
    }
}

// One point from the pixel's mapped corners, without mapping anything; returns the cell that
// stands for the point (its bottom-right corner, read in place, or `blank` made a cell of no
// direction outside the grid).
const PixelCell* SampleFromCorners(int32_t x, int32_t y, float sharpening, float colour[4],
                                   ProjectionContext* context, int32_t mode, PieceRecord* piece, PixelCell* blank)
{
    PixelCell* corners[4];
    PieceCellCorners(x, y, context, corners);
    const PixelCell* br = corners[0];
    if (!br) {
        std::memset(static_cast<void*>(blank), 0, sizeof(PixelCell));
        blank->status = kCellNoDirection;
        return blank;
    }
    const TiledImage* image = SampleSourceImage(br, context, piece);
    if (CellDrawable(br, context)) {
        ColourFromMapStatus(br->status, context, colour);
        return br;
    }
    // The other corners' coordinates, 0 outside the grid as the getters give.
    const PixelCell* bl = corners[1];
    const PixelCell* tr = corners[2];
    const PixelCell* tl = corners[3];
    float uBL = bl ? bl->u : 0.0f;
    const float vBL = bl ? bl->v : 0.0f;
    float uTR = tr ? tr->u : 0.0f;
    const float vTR = tr ? tr->v : 0.0f;
    float uTL = tl ? tl->u : 0.0f;
    const float vTL = tl ? tl->v : 0.0f;
    float uBR = br->u;
    if (image->edgeFoldMode == kFoldSphere)
        TakePoleLongitudes(vTL, vTR, vBL, br->v, &uTL, &uTR, &uBL, &uBR);
    const int32_t wrapU = image->addressingMode != kAddressClamp ? 1 : 0;
    const int32_t wrapV = image->addressingMode == kAddressWrapXY ? 1 : 0;
    const float meanU = MeanCoord(MeanCoord(uBL, uTL, wrapU), MeanCoord(uTR, uBR, wrapU), wrapU);
    const float meanV = MeanCoord(MeanCoord(vBL, vTL, wrapV), MeanCoord(vTR, br->v, wrapV), wrapV);
    if (mode == kSampleCornerFootprint)
        SampleFootprint(uBL, vBL, uTR, vTR, uBR, br->v, meanU, meanV, image, colour, sharpening,
                        context);
    else
        SampleFootprintPoint(uBL, vBL, uTR, vTR, uBR, br->v, meanU, meanV, image, colour,
                             sharpening, context);
    return br;
}

}  // namespace

void PieceMapPoint(float x, float y, const TiledImage* workingImage,
                   const ProjectionContext* context, PixelCell* cell, PieceRecord* piece)
{
    PieceRenderParts* part = PieceGetRenderParts(piece);
    gPiecePointMapper(x, y, workingImage, context, cell, part ? &part->lookups : nullptr);
}

void PieceMapPointKind(float x, float y, const TiledImage* workingImage,
                       const ProjectionContext* context, PixelCell* cell, PieceRecord* piece)
{
    // A stand-in mapper of the tests has no shorter form.
    if (gPiecePointMapper != MapOutputPoint) {
        PieceMapPoint(x, y, workingImage, context, cell, piece);
        return;
    }
    PieceRenderParts* part = PieceGetRenderParts(piece);
    MapOutputPointKind(x, y, workingImage, context, cell, part ? &part->lookups : nullptr);
}

void SampleSourceAtPoint(int32_t x, int32_t y, Complex point, float sharpening, float colour[4],
                         ProjectionContext* context, const TiledImage* workingImage, int32_t mode,
                         PixelCornerRecord* record, PieceRecord* piece)
{
    record->topCrossingX = 0.0f;
    record->bottomCrossingX = 0.0f;
    record->leftCrossingY = 0.0f;
    record->rightCrossingY = 0.0f;
    if (mode != kSampleSubPixels)
        record->seamFlags = 0;
    const bool remapped = mode == kSampleSubPixels || mode == kSampleRemappedPoint;
    if (!remapped) {
        // The one point of the pixel's corners, with the sums of the loop of the remapped points
        // below over one sample.
        float sample[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        PixelCell blank;
        ShadeSkyPixel(sample, context, SampleFromCorners(x, y, sharpening, sample, context, mode, piece, &blank));
        FinishSampleSums(0.0f + sample[3], 0.0f + sample[3] * sample[0], 0.0f + sample[3] * sample[1],
                         0.0f + sample[3] * sample[2], 1, colour);
        record->sampleCount = 1;
        return;
    }

    OffsetAxis columns;
    OffsetAxis rows;
    SubSampleAxes(record->seamFlags, &columns, &rows);
    FootprintCache cache;
    for (int32_t k = 0; k < kFootprintCacheSize; ++k)
        cache.kinds[k] = kFootprintCacheEmpty;

    float sumA = 0.0f;
    float sumR = 0.0f;
    float sumG = 0.0f;
    float sumB = 0.0f;
    int32_t count = 0;
    PixelCell scratch;
    for (int32_t j = rows.first; j <= rows.last; ++j) {
        const float dy = float(j) / rows.divisor;
        for (int32_t i = columns.first; i <= columns.last; ++i) {
            const float dx = float(i) / columns.divisor;
            float sample[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            const float sx = float(double(x - 1) + point.re + double(dx));
            const float sy = float(double(y - 1) + point.im + double(dy));
            float footprint[4];
            MapSubPixelSamples(sx, sy, workingImage, context, context->sourceImage, &scratch, footprint,
                               piece, &cache);
            if (!scratch.fill) {
                const TiledImage* image = SampleSourceImage(&scratch, context, piece);
                ProjectionContextSetSeamPixel(context, 0);
                SampleAnisotropic(footprint[0], footprint[1], footprint[2], footprint[3], scratch.u, scratch.v,
                                  kNeighboursPresent, image, sample, sharpening, context);
            } else {
                ColourFromMapStatus(scratch.status, context, sample);
            }
            // Each crossing ends at the last sub-sample along its edge that still lies in
            // that edge's corner region.
            const int32_t kind = scratch.status;
            const float px = float(point.re + double(dx));
            const float py = float(point.im + double(dy));
            if (j == rows.first && kind == record->cornerKinds[kCornerTL])
                record->topCrossingX = px;
            if (j == rows.last && kind == record->cornerKinds[kCornerBL])
                record->bottomCrossingX = px;
            if (i == columns.first && kind == record->cornerKinds[kCornerTL])
                record->leftCrossingY = py;
            if (i == columns.last && kind == record->cornerKinds[kCornerTR])
                record->rightCrossingY = py;
            ShadeSkyPixel(sample, context, &scratch);
            count += 1;
            sumA += sample[3];
            sumR += sample[3] * sample[0];
            sumG += sample[3] * sample[1];
            sumB += sample[3] * sample[2];
        }
    }
    FinishSampleSums(sumA, sumR, sumG, sumB, count, colour);
    record->sampleCount = count;
}

void MapSubPixelSamples(float sx, float sy, const TiledImage* workingImage,
                        ProjectionContext* context, const TiledImage* sourceImage,
                        PixelCell* scratch, float footprint[4], PieceRecord* piece,
                        FootprintCache* cache)
{
    PieceMapPoint(sx, sy, workingImage, context, scratch, piece);
    footprint[0] = footprint[1] = footprint[2] = footprint[3] = 0.0f;
    if (MarkCellDrawable(scratch, context))
        return;
    for (int32_t k = 0; k < kFootprintCacheSize; ++k) {
        if (cache->kinds[k] == scratch->status) {
            std::memcpy(footprint, cache->footprints[k], sizeof cache->footprints[k]);
            return;
        }
        if (cache->kinds[k] == kFootprintCacheEmpty) {
            ComputeFootprintAxes(sx, sy, workingImage, context, sourceImage, scratch, piece,
                                 footprint);
            cache->kinds[k] = scratch->status;
            std::memcpy(cache->footprints[k], footprint, sizeof cache->footprints[k]);
            return;
        }
    }
    ComputeFootprintAxes(sx, sy, workingImage, context, sourceImage, scratch, piece, footprint);
}

void ComputeFootprintAxes(float sx, float sy, const TiledImage* workingImage,
                          ProjectionContext* context, const TiledImage* sourceImage,
                          const PixelCell* sample, PieceRecord* piece, float footprint[4])
{
    float q[6];
    if (!EstimateFootprintCorners(sx, sy, workingImage, context, sourceImage, sample, piece, q)) {
        footprint[0] = footprint[1] = footprint[2] = footprint[3] = 0.0f;
        return;
    }
    footprint[0] = q[0] - q[4];
    footprint[1] = q[1] - q[5];
    footprint[2] = q[0] - q[2];
    footprint[3] = q[1] - q[3];
}

bool EstimateFootprintCorners(float sx, float sy, const TiledImage* workingImage,
                              ProjectionContext* context, const TiledImage* sourceImage,
                              const PixelCell* sample, PieceRecord* piece, float corners[6])
{
    SquareCorner pp{sx + 0.5f, sy + 0.5f, false, {}};
    SquareCorner pm{sx + 0.5f, sy - 0.5f, false, {}};
    SquareCorner mp{sx - 0.5f, sy + 0.5f, false, {}};
    SquareCorner mm{sx - 0.5f, sy - 0.5f, false, {}};
    const int32_t wrapU = sourceImage->addressingMode != kAddressClamp ? 1 : 0;
    const int32_t wrapV = sourceImage->addressingMode == kAddressWrapXY ? 1 : 0;

    SourcePoint qpp{-1.0f, -1.0f};
    SourcePoint qpm{-1.0f, -1.0f};
    SourcePoint qmp{-1.0f, -1.0f};
    auto usable = [&](SquareCorner* corner) {
        return SquareCornerUsable(corner, workingImage, context, sample, piece);
    };
    bool found = true;
    if (usable(&pp) && usable(&pm)) {
        qpp = CornerPoint(pp);
        qpm = CornerPoint(pm);
        qmp = ReflectCorner(pm, sample, wrapU, wrapV);
    } else if (usable(&pp) && usable(&mp)) {
        qpp = CornerPoint(pp);
        qmp = CornerPoint(mp);
        qpm = ReflectCorner(mp, sample, wrapU, wrapV);
    } else if (usable(&mm) && usable(&pm)) {
        qpm = CornerPoint(pm);
        qmp = ReflectCorner(pm, sample, wrapU, wrapV);
        qpp = ReflectCorner(mm, sample, wrapU, wrapV);
    } else if (usable(&mm) && usable(&mp)) {
        qmp = CornerPoint(mp);
        qpm = ReflectCorner(mp, sample, wrapU, wrapV);
        qpp = ReflectCorner(mm, sample, wrapU, wrapV);
    } else {
        found = false;
    }
    corners[0] = qpp.u;
    corners[1] = qpp.v;
    corners[2] = qpm.u;
    corners[3] = qpm.v;
    corners[4] = qmp.u;
    corners[5] = qmp.v;
    return found;
}

float WrapCoordHalf(float d, int32_t wrap)
{
    if (wrap != 1)
        return d;
    if (d > 0.5f)
        return d - 1.0f;
    if (d < -0.5f)
        return d + 1.0f;
    return d;
}

float CircularMeanCoord(float a, float b, int32_t wrap)
{
    return MeanCoord(a, b, wrap);
}
