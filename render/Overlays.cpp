// Overlay lines splatted into the inks of a piece's pixel cells.
#include "render/Overlays.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "projection/PixelCell.h"
#include "projection/ProjectionContext.h"
#include "render/FastSqrt.h"
#include "render/PieceCells.h"
#include "render/PieceRecord.h"
#include "render/SeamSupersampling.h"

// Contour levels and widths of the two outline modes.
constexpr float kIndicatrixThreshold = 0.005f;
constexpr float kMarkerThreshold = 0.0f;
constexpr float kIndicatrixWidth = 1.0f;
constexpr float kMarkerWidth = 0.7f;
// A corner without graticule coordinates is set just above a neighbour's value, so that it
// never puts a crossing of its own into the cell.
constexpr float kNoCoordinateNudge = 0.00001f;

static float* OverlayInk(PixelCell* cell, int32_t channel)
{
    switch (channel) {
    case kOverlayGraticule:
        return &cell->graticuleInk;
    case kOverlayEdge:
        return &cell->edgeInk;
    case kOverlayLine:
        return &cell->lineInk;
    default:
        return nullptr;
    }
}

static void AddOverlayInk(int32_t x, int32_t y, const ProjectionContext* context, int32_t channel, float amount)
{
    PixelCell* cell = PieceCellAddress(x, y, context);
    if (!cell)
        return;
    if (float* ink = OverlayInk(cell, channel))
        *ink += amount;
}

void SplatOverlayValue(float fx, float fy, float value, int32_t y, int32_t x,
                       const ProjectionContext* context, int32_t channel)
{
    const float w = value;
    AddOverlayInk(x - 1, y - 1, context, channel, w * (1.0f - fx) * (1.0f - fy));
    AddOverlayInk(x, y - 1, context, channel, w * fx * (1.0f - fy));
    AddOverlayInk(x - 1, y, context, channel, w * (1.0f - fx) * fy);
    AddOverlayInk(x, y, context, channel, w * fx * fy);
}

void DrawOverlaySegment(float x0, float y0, float x1, float y1, int32_t y, int32_t x,
                        const ProjectionContext* context, float widthFactor, int32_t channel)
{
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const float length = RenderSqrtF(dx * dx + dy * dy);
    SplatOverlayValue((x0 + x1) / 2.0f, (y0 + y1) / 2.0f, length * widthFactor, y, x, context, channel);
}

// Where the contour crosses the edge from corner p to corner q, as a fraction from p; the two
// forms keep the division well conditioned whichever side is higher.
static float ContourCrossing(float p, float q)
{
    if (p == q)
        return 0.5f;
    if (p > q)
        return -p / (q - p);
    return 1.0f + q / (p - q);
}

void ContourOverlayCell(float a, float b, float c, float d, float threshold, int32_t y, int32_t x,
                        const ProjectionContext* context, float widthFactor, int32_t channel)
{
    // A corner without coordinates takes d's value, nudged; when d has none it first takes
    // that of its nearest corner that has one, so that no corner keeps the -2.0.
    if (d == kNoGridCoordinate) {
        if (c != kNoGridCoordinate)
            d = c + kNoCoordinateNudge;
        else if (b != kNoGridCoordinate)
            d = b + kNoCoordinateNudge;
        else if (a != kNoGridCoordinate)
            d = a + kNoCoordinateNudge;
    }
    if (a == kNoGridCoordinate)
        a = d + kNoCoordinateNudge;
    if (b == kNoGridCoordinate)
        b = d + kNoCoordinateNudge;
    if (c == kNoGridCoordinate)
        c = d + kNoCoordinateNudge;

    const float t = threshold;
    int32_t k = (a >= t ? 1 : 0) + (b >= t ? 2 : 0) + (c >= t ? 4 : 0) + (d >= t ? 8 : 0);
    if (k == 15)
        k = (a > t ? 1 : 0) + (b > t ? 2 : 0) + (c > t ? 4 : 0) + (d > t ? 8 : 0);
    if (k == 0 || k == 15)
        return;

    a -= t;
    b -= t;
    c -= t;
    d -= t;
    const float sab = ContourCrossing(a, b);
    const float sac = ContourCrossing(a, c);
    const float sbd = ContourCrossing(b, d);
    const float scd = ContourCrossing(c, d);

    switch (k) {
    case 1:
    case 14:
        DrawOverlaySegment(sab, 0.0f, 0.0f, sac, y, x, context, widthFactor, channel);
        break;
    case 2:
    case 13:
        DrawOverlaySegment(sab, 0.0f, 1.0f, sbd, y, x, context, widthFactor, channel);
        break;
    case 3:
    case 12:
        DrawOverlaySegment(0.0f, sac, 1.0f, sbd, y, x, context, widthFactor, channel);
        break;
    case 4:
    case 11:
        DrawOverlaySegment(scd, 1.0f, 0.0f, sac, y, x, context, widthFactor, channel);
        break;
    case 5:
    case 10:
        DrawOverlaySegment(sab, 0.0f, scd, 1.0f, y, x, context, widthFactor, channel);
        break;
    case 6:
        DrawOverlaySegment(sab, 0.0f, 1.0f, sbd, y, x, context, widthFactor, channel);
        DrawOverlaySegment(scd, 1.0f, 0.0f, sac, y, x, context, widthFactor, channel);
        break;
    case 7:
    case 8:
        DrawOverlaySegment(scd, 1.0f, 1.0f, sbd, y, x, context, widthFactor, channel);
        break;
    case 9:
        DrawOverlaySegment(sab, 0.0f, 0.0f, sac, y, x, context, widthFactor, channel);
        DrawOverlaySegment(scd, 1.0f, 1.0f, sbd, y, x, context, widthFactor, channel);
        break;
    default:
        break;
    }
}

// Latitude bands of the grid settings 2 to 7 (5, 6, 10, 15, 30 and 45 degrees); 0 draws nothing.
static int32_t GraticuleBandCount(int32_t gridSetting)
{
    switch (gridSetting) {
    case 2:
        return 36;
    case 3:
        return 30;
    case 4:
        return 18;
    case 5:
        return 12;
    case 6:
        return 6;
    case 7:
        return 4;
    default:
        return 0;
    }
}

// The number of the grid line at or below value / spacing. A corner off the map has no
// coordinate (NaN), and a quotient beyond the integers has no line: both count as below every
// line, so that their cell draws none (and no NaN reaches an integer conversion).
static int32_t GridLineBelow(float value, float spacing)
{
    const float line = std::floor(value / spacing);
    if (!(line >= -2147483648.0f && line < 2147483648.0f))
        return INT32_MIN;
    return int32_t(line);
}

static int32_t GraticuleIndex(float value, float spacing)
{
    if (value == kNoGridCoordinate)
        return 0;
    return GridLineBelow(value, spacing);
}

// The number of the middle line between the lowest and highest index of a cell.
static float GraticuleMiddleLine(int32_t lo, int32_t hi)
{
    return float(std::floor((lo + hi) / 2.0) + 1.0);
}

void DrawGraticuleCell(const GraticuleCorners& corners, int32_t y, int32_t x, int32_t gridSpacing,
                       const ProjectionContext* context)
{
    const float ua = corners.ua, va = corners.va, ub = corners.ub, vb = corners.vb;
    const float uc = corners.uc, vc = corners.vc, ud = corners.ud, vd = corners.vd;
    const int32_t n = GraticuleBandCount(gridSpacing);
    if (n == 0)
        return;

    // Near the poles the meridians would crowd together: the two polar bands carry only the
    // meridians every 90 degrees.
    const float latitudeSpacing = 1.0f / float(n);
    const float reference = x == 0 ? vb : va;
    const int32_t band = GridLineBelow(reference, latitudeSpacing);
    const int32_t m = (reference == kNoGridCoordinate || band < 1 || band >= n - 1) ? 2 : n;

    const float longitudeSpacing = 0.5f / float(m);
    float u[4] = {ua, ub, uc, ud};
    int32_t index[4];
    for (int32_t i = 0; i < 4; ++i)
        index[i] = GraticuleIndex(u[i], longitudeSpacing);
    int32_t lo = std::min(std::min(index[0], index[1]), std::min(index[2], index[3]));
    int32_t hi = std::max(std::max(index[0], index[1]), std::max(index[2], index[3]));
    if (lo >= 0) {
        // A cell on the seam u = 0 / 1: its high corners are taken round to below 0, so that
        // it draws the meridian u = 0 and not every meridian between.
        if (hi - lo > m) {
            const int32_t limit = lo + m;
            for (int32_t i = 0; i < 4; ++i) {
                if (index[i] > limit) {
                    index[i] -= 2 * m;
                    u[i] -= 1.0f;
                }
            }
            lo = std::min(std::min(index[0], index[1]), std::min(index[2], index[3]));
            hi = std::max(std::max(index[0], index[1]), std::max(index[2], index[3]));
        }
        if (hi != lo)
            ContourOverlayCell(u[0], u[1], u[2], u[3], GraticuleMiddleLine(lo, hi) * 0.5f / float(m), y, x,
                               context, 1.0f, kOverlayGraticule);
    }

    const float v[4] = {va, vb, vc, vd};
    for (int32_t i = 0; i < 4; ++i)
        index[i] = GraticuleIndex(v[i], latitudeSpacing);
    lo = std::min(std::min(index[0], index[1]), std::min(index[2], index[3]));
    hi = std::max(std::max(index[0], index[1]), std::max(index[2], index[3]));
    if (lo >= 0 && hi != lo)
        ContourOverlayCell(v[0], v[1], v[2], v[3], GraticuleMiddleLine(lo, hi) / float(n), y, x, context, 1.0f,
                           kOverlayGraticule);
}

// One corner of an outline cell: its distance value and whether it may be contoured.
struct OutlineCorner {
    float value;
    int32_t kind;
    bool usable;
};

// An unusable corner takes over the first usable of its candidates, or the last one when none
// is usable.
static void OutlineCornerReplace(OutlineCorner* corner, const OutlineCorner& first, const OutlineCorner& second,
                                 const OutlineCorner& third)
{
    if (corner->usable)
        return;
    if (first.usable)
        *corner = first;
    else if (second.usable)
        *corner = second;
    else
        *corner = third;
}

void DrawIndicatrixAndMarkerLines(int32_t y, int32_t x, const ProjectionContext* context, int32_t mode)
{
    const bool markers = mode == kOutlineMarkers;
    if (markers && PieceCellGetMarkerSide(x, y, context) == 0)
        return;
    const float threshold = markers ? kMarkerThreshold : kIndicatrixThreshold;
    const float width = markers ? kMarkerWidth : kIndicatrixWidth;
    const bool brickPreview = context && context->renderMode == kRenderBrickSphere;

    const int32_t cx[4] = {x - 1, x, x - 1, x};
    const int32_t cy[4] = {y - 1, y - 1, y, y};
    OutlineCorner corner[4];
    for (int32_t i = 0; i < 4; ++i) {
        corner[i].value = markers ? PieceCellGetMarkerDistance(cx[i], cy[i], context)
                                  : PieceCellGetIndicatrixDistance(cx[i], cy[i], context);
        corner[i].kind = PieceCellGetKind(cx[i], cy[i], context);
        corner[i].usable = !brickPreview && corner[i].kind != kCellNoDirection && corner[i].kind != kCellOnMarker;
    }
    OutlineCorner& a = corner[0];
    OutlineCorner& b = corner[1];
    OutlineCorner& c = corner[2];
    OutlineCorner& d = corner[3];
    OutlineCornerReplace(&a, b, c, d);
    OutlineCornerReplace(&b, a, d, c);
    OutlineCornerReplace(&c, d, a, b);
    OutlineCornerReplace(&d, c, b, a);

    int32_t above = 0;
    for (int32_t i = 0; i < 4; ++i)
        above += corner[i].value > threshold ? 1 : 0;
    if (above == 0 || above == 4)
        return;
    ContourOverlayCell(a.value, b.value, c.value, d.value, threshold, y, x, context, width, kOverlayLine);
}

void DrawEdgeSegmentsFromCorners(const EdgeCorners& corners, int32_t y, int32_t x, int32_t clamp,
                                 const ProjectionContext* context, int32_t channel)
{
    int32_t kind[4];
    for (int32_t i = 0; i < 4; ++i)
        kind[i] = (clamp && corners.kinds[i] < 0) ? 0 : corners.kinds[i];
    const int32_t a = kind[0];
    const int32_t b = kind[1];
    const int32_t c = kind[2];
    const int32_t d = kind[3];
    const float tx = corners.topX;
    const float bx = corners.bottomX;
    const float ly = corners.leftY;
    const float ry = corners.rightY;
    const float mid = (ly + ry) / 2.0f;

    const int32_t k = (a != d ? 1 : 0) + (b != d ? 2 : 0) + (c != d ? 4 : 0);
    switch (k) {
    case 1:
        DrawOverlaySegment(0.0f, ly, tx, 0.0f, y, x, context, 1.0f, kOverlayEdge);
        break;
    case 2:
        DrawOverlaySegment(tx, 0.0f, 1.0f, ry, y, x, context, 1.0f, kOverlayEdge);
        break;
    case 3:
        DrawOverlaySegment(0.0f, ly, 1.0f, ry, y, x, context, 1.0f, kOverlayEdge);
        if (a != b)
            DrawOverlaySegment(tx, 0.0f, tx, mid, y, x, context, 1.0f, channel);
        break;
    case 4:
        DrawOverlaySegment(0.0f, ly, bx, 1.0f, y, x, context, 1.0f, kOverlayEdge);
        break;
    case 5:
        DrawOverlaySegment(tx, 0.0f, bx, 1.0f, y, x, context, 1.0f, kOverlayEdge);
        if (a != c)
            DrawOverlaySegment(0.0f, ly, (tx + bx) / 2.0f, ly, y, x, context, 1.0f, channel);
        break;
    case 6:
        DrawOverlaySegment(0.0f, ly, bx, 1.0f, y, x, context, 1.0f, kOverlayEdge);
        DrawOverlaySegment(tx, 0.0f, 1.0f, ry, y, x, context, 1.0f, channel);
        break;
    case 7:
        if (a == b && b == c) {
            DrawOverlaySegment(bx, 1.0f, 1.0f, ry, y, x, context, 1.0f, kOverlayEdge);
        } else if (b == c) {
            DrawOverlaySegment(0.0f, ly, tx, 0.0f, y, x, context, 1.0f, kOverlayEdge);
            DrawOverlaySegment(bx, 1.0f, 1.0f, ry, y, x, context, 1.0f, channel);
        } else if (a == b) {
            DrawOverlaySegment(0.0f, ly, 1.0f, ry, y, x, context, 1.0f, kOverlayEdge);
            DrawOverlaySegment(bx, mid, bx, 1.0f, y, x, context, 1.0f, channel);
        } else if (a == c) {
            DrawOverlaySegment(tx, 0.0f, bx, 1.0f, y, x, context, 1.0f, kOverlayEdge);
            DrawOverlaySegment((tx + bx) / 2.0f, ry, 1.0f, ry, y, x, context, 1.0f, channel);
        } else {
            DrawOverlaySegment(tx, 0.0f, bx, 1.0f, y, x, context, 1.0f, kOverlayEdge);
            DrawOverlaySegment(0.0f, ly, 1.0f, ry, y, x, context, 1.0f, channel);
        }
        break;
    default:
        break;
    }
}

void DrawEdgeSegments(const PixelCornerRecord* record, int32_t y, int32_t x, int32_t clamp,
                      const ProjectionContext* context, int32_t channel)
{
    EdgeCorners corners;
    corners.kinds[0] = record->cornerKinds[kCornerTL];
    corners.kinds[1] = record->cornerKinds[kCornerTR];
    corners.kinds[2] = record->cornerKinds[kCornerBL];
    corners.kinds[3] = record->cornerKinds[kCornerBR];
    corners.topX = record->topCrossingX;
    corners.bottomX = record->bottomCrossingX;
    corners.leftY = record->leftCrossingY;
    corners.rightY = record->rightCrossingY;
    DrawEdgeSegmentsFromCorners(corners, y, x, clamp, context, channel);
}
