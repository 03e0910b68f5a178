// Corner analysis of a pixel and the supersampling of pixels that straddle a seam.
#include "render/SeamSupersampling.h"

#include <cstring>

#include "projection/PixelCell.h"
#include "projection/ProjectionContext.h"
#include "render/FootprintSampling.h"
#include "render/HostPixelOutput.h"
#include "render/PieceCells.h"
#include "render/PieceRecord.h"
#include "render/SamplePoints.h"

namespace {

// The number of bisection steps in FindCornerBoundary. Each step halves the bracket, so the
// reported t is an odd multiple of 1/64, from 1/64 to 63/64.
constexpr int32_t kBoundarySteps = 6;

// A pixel-local position. The key pairs used in the searches put (0, 0) at the top-left corner and
// (1, 1) at the bottom-right, with (0.5, 0.5) the centre.
Complex PixelPoint(double px, double py)
{
    return ComplexMake(px, py);
}

// The key of the output point at a pixel-local position.
float MapPointKey(int32_t x, int32_t y, Complex p, ProjectionContext* context,
                  const TiledImage* workingImage, PieceRecord* piece)
{
    PixelCell cell;
    // The pixel spans x - 1..x and y - 1..y in the mapped coordinates. So p = (0.5, 0.5) lands on
    // (x - 0.5, y - 0.5), the same point the centre probe in SupersampleAdaptive uses.
    PieceMapPoint(float(double(x - 1) + p.re), float(double(y - 1) + p.im), workingImage, context,
                  &cell, piece);
    return CellCornerKey(&cell);
}

}  // namespace

// Folds a kind and a region into one float, so corners compare with a single equality. Equal pairs
// give equal keys because the arithmetic is the same. For kind 1 and region 2: 1.414384 + 1 =
// 2.414384, and adding 6.283185 gives about 8.697569.
float CornerKey(int32_t kind, int32_t sourceRegion)
{
    const float r = float(sourceRegion);
    return (r * 0.707192f + float(kind)) + r * 3.1415925f;
}

float CellCornerKey(const PixelCell* cell)
{
    return CornerKey(cell->status, cell->sourceRegion);
}

// Corner kinds, regions, seam flags and keys are filled first. Then every context gets the
// seam-pixel flag, and only then does sampling run, so the samplers see the flag.
void AnalysePixelCorners(float sharpening, const TiledImage* workingImage, int32_t x, int32_t y,
                         ProjectionContext* contexts, int32_t quality, int32_t contextCount,
                         PixelCornerRecord* record, PieceRecord* piece)
{
    // Both are reset because the flags below are only OR-ed in, and only the two-sample path sets
    // a sample count.
    record->seamFlags = 0;
    record->sampleCount = 0;
    int32_t outside[4];
    PixelCell* cells[4];
    PieceCellCorners(x, y, contexts, cells);
    for (int32_t c = 0; c < 4; ++c) {
        // Each corner's three fields from its cell, with the getters' defaults outside the grid.
        const PixelCell* cell = cells[c];
        record->cornerKinds[c] = cell ? cell->status : kKindOutsideGrid;
        record->cornerRegions[c] = cell ? cell->sourceRegion : kRegionOutsideGrid;
        outside[c] = cell ? cell->outside : 0;
    }
    const int32_t* kinds = record->cornerKinds;
    const int32_t* regions = record->cornerRegions;
    // The outside flag counts here but is not part of the key. So a pixel can carry seam flags
    // while all four keys match, and it then classifies as class 0.
    auto differ = [&](int32_t a, int32_t b) {
        return kinds[a] != kinds[b] || regions[a] != regions[b] || outside[a] != outside[b];
    };
    // A difference along the bottom or top edge means a boundary runs between left and right
    // corners. The next test does the same for the right and left edges.
    if (differ(kCornerBL, kCornerBR) || differ(kCornerTL, kCornerTR))
        record->seamFlags |= kSeamLeftRight;
    if (differ(kCornerBR, kCornerTR) || differ(kCornerBL, kCornerTL))
        record->seamFlags |= kSeamTopBottom;
    for (int32_t c = 0; c < 4; ++c)
        record->cornerKeys[c] = CornerKey(kinds[c], regions[c]);

    const uint8_t seamPixel = record->seamFlags != 0 ? 1 : 0;
    for (int32_t i = 0; i < contextCount; ++i)
        ProjectionContextSetSeamPixel(&contexts[i], seamPixel);

    // Any quality other than 2 or 3 shades as "good", so that no pixel is left unshaded.
    if (quality >= kQualityBest)
        SupersampleAdaptive(x, y, record->colour, sharpening, contexts, workingImage, record, piece);
    else if (quality == kQualityBetter)
        SupersampleFixed(x, y, sharpening, record->colour, contexts, workingImage,
                         kSampleCornerFootprint, record, piece);
    else
        SupersampleFixed(x, y, sharpening, record->colour, contexts, workingImage,
                         kSampleCornerPoint, record, piece);
}

// With any seam flag the pixel goes straight to corner classification. Otherwise a single
// footprint sample at the centre serves, unless the centre probe disagrees.
void SupersampleAdaptive(int32_t x, int32_t y, float colour[4], float sharpening,
                         ProjectionContext* context, const TiledImage* workingImage,
                         PixelCornerRecord* record, PieceRecord* piece)
{
    if (record->seamFlags != 0) {
        SupersampleByCornerClass(x, y, colour, sharpening, context, workingImage, record, piece);
        return;
    }
    // The corners agree, but a region smaller than the pixel may lie inside it: its centre
    // tells.
    PixelCell centre;
    PieceMapPointKind(float(x) - 0.5f, float(y) - 0.5f, workingImage, context, &centre, piece);
    // With no seam flags, all four corners share kind and region, so the bottom-right one stands
    // for all of them.
    if (centre.status == record->cornerKinds[kCornerBR] &&
        centre.sourceRegion == record->cornerRegions[kCornerBR]) {
        SupersampleFixed(x, y, sharpening, colour, context, workingImage, kSampleCornerFootprint,
                         record, piece);
        return;
    }
    // The four keys are still equal, so the classifier returns 0 and the pixel ends in fixed
    // sub-pixel sampling.
    record->seamFlags = kSeamLeftRight | kSeamTopBottom;
    SupersampleByCornerClass(x, y, colour, sharpening, context, workingImage, record, piece);
}

void SupersampleByCornerClass(int32_t x, int32_t y, float colour[4], float sharpening,
                              ProjectionContext* context, const TiledImage* workingImage,
                              PixelCornerRecord* record, PieceRecord* piece)
{
    // This is stored first because SampleSubPixelsByMode switches on record->cornerClass. Classes
    // 0 and 7, or a failed boundary search, fall through to fixed sub-pixel sampling.
    const int32_t cornerClass = ClassifyCornerKinds(record);
    record->cornerClass = cornerClass;
    if (cornerClass >= 1 && cornerClass <= 6 &&
        SampleSubPixelsByMode(x, y, sharpening, colour, context, workingImage, record, piece))
        return;
    SupersampleFixed(x, y, sharpening, colour, context, workingImage, kSampleSubPixels, record,
                     piece);
}

void SupersampleFixed(int32_t x, int32_t y, float sharpening, float colour[4],
                      ProjectionContext* context, const TiledImage* workingImage, int32_t mode,
                      PixelCornerRecord* record, PieceRecord* piece)
{
    SampleSourceAtPoint(x, y, PixelPoint(0.5, 0.5), sharpening, colour, context, workingImage,
                        mode, record, piece);
}

// Compares the keys by exact equality. 0: all equal. 1: top pair and bottom pair each equal but
// different from each other. 2: likewise for the left and right pairs. 3 to 6: only the top-left,
// top-right, bottom-left or bottom-right differs, in that order. 7: anything else, such as three
// distinct keys or diagonal pairs.
int32_t ClassifyCornerKinds(const PixelCornerRecord* record)
{
    const float br = record->cornerKeys[kCornerBR];
    const float bl = record->cornerKeys[kCornerBL];
    const float tr = record->cornerKeys[kCornerTR];
    const float tl = record->cornerKeys[kCornerTL];
    if (tl == tr && tr == bl && bl == br)
        return 0;
    if (tl == tr && bl == br && tl != bl)
        return 1;
    if (tl == bl && tr == br && tl != tr)
        return 2;
    if (tl != tr && tr == bl && bl == br)
        return 3;
    if (tl != tr && tl == bl && bl == br)
        return 4;
    if (bl != tr && br == tl && tl == tr)
        return 5;
    if (br != tr && bl == tl && tl == tr)
        return 6;
    return 7;
}

bool SampleSubPixelsByMode(int32_t x, int32_t y, float sharpening, float colour[4],
                           ProjectionContext* context, const TiledImage* workingImage,
                           PixelCornerRecord* record, PieceRecord* piece)
{
    record->topCrossingX = 0.5f;
    record->bottomCrossingX = 0.5f;
    record->leftCrossingY = 0.5f;
    record->rightCrossingY = 0.5f;
    const float* keys = record->cornerKeys;
    const float kBR = keys[kCornerBR];
    const float kBL = keys[kCornerBL];
    const float kTR = keys[kCornerTR];
    const float kTL = keys[kCornerTL];
    auto search = [&](Complex p0, Complex p1, float key1, float key2, double* t, Complex* at) {
        return FindCornerBoundary(x, y, p0, p1, key1, key2, context, workingImage, piece, t, at);
    };

    double t1 = 0.0;
    double t2 = 0.0;
    Complex at1{};
    Complex at2{};
    Complex p1{};
    Complex p2{};
    float weight = 0.0f;
    switch (record->cornerClass) {
    case 1:
        // The boundary is horizontal, so it is searched down the middle column. The weight 1 - t1
        // is the share of the pixel below it, on p2's side; with t1 = 21/64 the weight is 43/64.
        if (!search(PixelPoint(0.5, 0.0), PixelPoint(0.5, 1.0), kTL, kBL, &t1, &at1))
            return false;
        p1 = PixelPoint(0.5, 0.0);
        p2 = PixelPoint(0.5, 1.0);
        weight = float(1.0 - t1);
        break;
    case 2:
        if (!search(PixelPoint(0.0, 0.5), PixelPoint(1.0, 0.5), kTL, kTR, &t1, &at1))
            return false;
        p1 = PixelPoint(0.0, 0.5);
        p2 = PixelPoint(1.0, 0.5);
        weight = float(1.0 - t1);
        break;
    case 3:
        if (!search(PixelPoint(0.0, 0.0), PixelPoint(1.0, 0.0), kTL, kTR, &t1, &at1) ||
            !search(PixelPoint(0.0, 0.0), PixelPoint(0.0, 1.0), kTL, kBL, &t2, &at2))
            return false;
        p1 = PixelPoint(1.0, 1.0);
        p2 = PixelPoint(0.0, 0.0);
        // The top-left corner stands alone. t1 along the top edge and t2 down the left edge are
        // the legs of its corner triangle. The triangle's area, t1 t2 / 2, is the weight for p2 at
        // that corner; t1 = t2 = 0.5 gives 0.125. Cases 4 to 6 measure their legs from their own
        // lone corner in the same way.
        weight = float(t1 * t2 / 2.0);
        break;
    case 4:
        if (!search(PixelPoint(0.0, 0.0), PixelPoint(1.0, 0.0), kTL, kTR, &t1, &at1) ||
            !search(PixelPoint(1.0, 0.0), PixelPoint(1.0, 1.0), kTR, kBR, &t2, &at2))
            return false;
        p1 = PixelPoint(0.0, 1.0);
        p2 = PixelPoint(1.0, 0.0);
        weight = float((1.0 - t1) * t2 / 2.0);
        break;
    case 5:
        if (!search(PixelPoint(0.0, 1.0), PixelPoint(1.0, 1.0), kBL, kBR, &t1, &at1) ||
            !search(PixelPoint(0.0, 0.0), PixelPoint(0.0, 1.0), kTL, kBL, &t2, &at2))
            return false;
        p1 = PixelPoint(1.0, 0.0);
        p2 = PixelPoint(0.0, 1.0);
        weight = float(t1 * (1.0 - t2) / 2.0);
        break;
    case 6:
        if (!search(PixelPoint(0.0, 1.0), PixelPoint(1.0, 1.0), kBL, kBR, &t1, &at1) ||
            !search(PixelPoint(1.0, 0.0), PixelPoint(1.0, 1.0), kTR, kBR, &t2, &at2))
            return false;
        p1 = PixelPoint(0.0, 0.0);
        p2 = PixelPoint(1.0, 1.0);
        weight = float((1.0 - t1) * (1.0 - t2) / 2.0);
        break;
    default:
        return false;
    }

    float c1[4];
    float c2[4];
    SampleSourceAtPoint(x, y, p1, sharpening, c1, context, workingImage, kSampleRemappedPoint,
                        record, piece);
    SampleSourceAtPoint(x, y, p2, sharpening, c2, context, workingImage, kSampleRemappedPoint,
                        record, piece);
    RgbaLerpAlpha(colour, c1, c2, weight);
    record->sampleCount = 2;

    // The crossings the searches found; the other two stay as the samples left them.
    switch (record->cornerClass) {
    case 1:
        // Class 1's crossing is one point in the middle column, so its height serves for both the
        // left and right edges. Class 2 uses the width the same way for top and bottom.
        record->leftCrossingY = float(at1.im);
        record->rightCrossingY = float(at1.im);
        break;
    case 2:
        record->topCrossingX = float(at1.re);
        record->bottomCrossingX = float(at1.re);
        break;
    case 3:
        record->topCrossingX = float(at1.re);
        record->leftCrossingY = float(at2.im);
        break;
    case 4:
        record->topCrossingX = float(at1.re);
        record->rightCrossingY = float(at2.im);
        break;
    case 5:
        record->bottomCrossingX = float(at1.re);
        record->leftCrossingY = float(at2.im);
        break;
    case 6:
        record->bottomCrossingX = float(at1.re);
        record->rightCrossingY = float(at2.im);
        break;
    default:
        break;
    }
    return true;
}

// Bisects from p0 to p1 for where the key changes from p0's key. Both ends and every midpoint must
// carry key1 or key2. A third key makes the search fail, and the caller then falls back to
// sub-pixel sampling.
bool FindCornerBoundary(int32_t x, int32_t y, Complex p0, Complex p1, float key1, float key2,
                        ProjectionContext* context, const TiledImage* workingImage,
                        PieceRecord* piece, double* t, Complex* crossing)
{
    const float k0 = MapPointKey(x, y, p0, context, workingImage, piece);
    if (k0 != key1 && k0 != key2)
        return false;
    const float kEnd = MapPointKey(x, y, p1, context, workingImage, piece);
    if (kEnd != key1 && kEnd != key2)
        return false;
    double lo = 0.0;
    double hi = 1.0;
    double mid = 0.5;
    Complex point = p0;
    for (int32_t step = 0; step < kBoundarySteps; ++step) {
        mid = (lo + hi) / 2.0;
        point = ComplexLerp(mid, p0, p1);
        const float key = MapPointKey(x, y, point, context, workingImage, piece);
        if (key != key1 && key != key2)
            return false;
        // Only equality with p0's key steers the bracket, so p0 may match either key. If every
        // probe matches it, t ends at 63/64 and the crossing lies near p1.
        if (key == k0)
            lo = mid;
        else
            hi = mid;
    }
    *t = mid;
    *crossing = point;
    return true;
}
