// The overlays splatted into a piece's cells: ink conservation of a segment, the contour step
// against exact contours of linear fields, the graticule's seam, polar bands and middle line,
// the indicatrix circle's length, the unusable corners, and the edge segments by case.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "host/SettingsRecord.h"
#include "projection/PixelCell.h"
#include "projection/ProjectionContext.h"
#include "render/JobScheduler.h"
#include "render/Overlays.h"
#include "render/PieceCells.h"
#include "render/PieceRecord.h"
#include "render/SeamSupersampling.h"

namespace {

// A piece of width x height pixels at the origin with its grid of (width + 2) x (height + 2)
// cells, all cleared.
class OverlayPiece : public ::testing::Test {
protected:
    void Build(int32_t width, int32_t height)
    {
        std::memset(static_cast<void*>(&piece), 0, sizeof(piece));
        piece.plan.pieceRect = VRect{0, 0, height, width};
        piece.plan.cellGridWidth = width + 2;
        piece.plan.cellGridHeight = height + 2;
        cells.assign(size_t(width + 2) * size_t(height + 2), PixelCell{});
        context = std::make_unique<ProjectionContext>();
        std::memset(static_cast<void*>(context.get()), 0, sizeof(ProjectionContext));
        context->cellGrid = cells.data();
        context->piece = &piece;
        for (PixelCell& cell : cells) {
            cell.gridU = kNoGridCoordinate;
            cell.gridV = kNoGridCoordinate;
            cell.indicatrixDistance = 1.0f;
            cell.markerDistance = 1.0f;
        }
    }
    void SetUp() override
    {
        Build(4, 4);
        std::memset(static_cast<void*>(&settings), 0, sizeof(settings));
        settings.gridSpacing = 1;
        savedSettings = gSettings;
        gSettings = &settings;
    }
    void TearDown() override { gSettings = savedSettings; }

    PixelCell& Cell(int32_t x, int32_t y) { return *PieceCellAddress(x, y, context.get()); }
    double Total(float PixelCell::*ink) const
    {
        double sum = 0.0;
        for (const PixelCell& cell : cells)
            sum += cell.*ink;
        return sum;
    }
    // The ink-weighted mean position of a channel, in pixel coordinates of the cells.
    void Centroid(float PixelCell::*ink, double* cx, double* cy) const
    {
        double sum = 0.0, sx = 0.0, sy = 0.0;
        const int32_t w = piece.plan.cellGridWidth;
        for (size_t i = 0; i < cells.size(); ++i) {
            const double v = cells[i].*ink;
            sum += v;
            sx += v * double(int32_t(i) % w - 1);
            sy += v * double(int32_t(i) / w - 1);
        }
        *cx = sx / sum;
        *cy = sy / sum;
    }
    void ClearInks()
    {
        for (PixelCell& cell : cells)
            cell.graticuleInk = cell.edgeInk = cell.lineInk = 0.0f;
    }
    // Draws the graticule, one drawing cell at a time, for a row of cells whose corners step
    // evenly in u from u0 and lie at the latitudes vTop and vBottom; the ink of each.
    std::vector<double> DrawGraticuleRow(int32_t cellCount, float u0, float du, float vTop, float vBottom)
    {
        std::vector<double> ink;
        for (int32_t i = 0; i < cellCount; ++i) {
            float ua = u0 + du * float(i), ub = u0 + du * float(i + 1);
            ua -= std::floor(ua);
            ub -= std::floor(ub);
            ClearInks();
            DrawGraticuleCell(GraticuleCorners{ua, vTop, ub, vTop, ua, vBottom, ub, vBottom}, 2, 2,
                              settings.gridSpacing, context.get());
            ink.push_back(Total(&PixelCell::graticuleInk));
        }
        return ink;
    }

    PieceRecord piece;
    std::vector<PixelCell> cells;
    std::unique_ptr<ProjectionContext> context;
    SettingsRecord settings;
    SettingsRecord* savedSettings = nullptr;
};

using OverlaySplat = OverlayPiece;

TEST_F(OverlaySplat, SegmentAddsItsLengthTimesTheWidthFactor)
{
    struct Case {
        float x0, y0, x1, y1, width;
        int32_t channel;
    } cases[] = {
        {0.0f, 0.0f, 1.0f, 1.0f, 1.0f, kOverlayGraticule}, {0.25f, 0.0f, 0.25f, 1.0f, 1.0f, kOverlayEdge},
        {0.1f, 0.7f, 0.9f, 0.2f, 0.7f, kOverlayLine},      {0.5f, 0.5f, 0.5f, 0.5f, 1.0f, kOverlayLine},
        {0.0f, 0.3f, 1.0f, 0.3f, 2.5f, kOverlayEdge},
    };
    float PixelCell::*inks[3] = {&PixelCell::graticuleInk, &PixelCell::edgeInk, &PixelCell::lineInk};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1);
        ClearInks();
        DrawOverlaySegment(c.x0, c.y0, c.x1, c.y1, 2, 2, context.get(), c.width, c.channel);
        const double length = std::hypot(double(c.x1 - c.x0), double(c.y1 - c.y0));
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_NEAR(Total(inks[k]), k == c.channel ? length * c.width : 0.0, 1e-6);
        if (length > 0.0) {
            double cx = 0.0, cy = 0.0;
            Centroid(inks[c.channel], &cx, &cy);
            // The drawing cell (2, 2) spans the cells 1 to 2: its point (fx, fy) is (1 + fx, 1 + fy).
            EXPECT_NEAR(cx, 1.0 + (c.x0 + c.x1) / 2.0, 1e-6);
            EXPECT_NEAR(cy, 1.0 + (c.y0 + c.y1) / 2.0, 1e-6);
        }
    }
}

TEST_F(OverlaySplat, QuarterLineSplitsThreeToOneAcrossAndEvenlyDown)
{
    DrawOverlaySegment(0.25f, 0.0f, 0.25f, 1.0f, 2, 2, context.get(), 2.0f, kOverlayEdge);
    EXPECT_FLOAT_EQ(Cell(1, 1).edgeInk, 0.75f);
    EXPECT_FLOAT_EQ(Cell(1, 2).edgeInk, 0.75f);
    EXPECT_FLOAT_EQ(Cell(2, 1).edgeInk, 0.25f);
    EXPECT_FLOAT_EQ(Cell(2, 2).edgeInk, 0.25f);
}

TEST_F(OverlaySplat, InkAccumulatesAndCellsBeyondTheGridAreDropped)
{
    SplatOverlayValue(0.5f, 0.5f, 1.0f, 2, 2, context.get(), kOverlayLine);
    SplatOverlayValue(0.5f, 0.5f, 1.0f, 2, 2, context.get(), kOverlayLine);
    EXPECT_FLOAT_EQ(Cell(2, 2).lineInk, 0.5f);
    // The grid covers cells -1 to 4: drawing cell (5, 5) keeps only its corner a, (-1, -1) only d.
    SplatOverlayValue(0.0f, 0.0f, 1.0f, 5, 5, context.get(), kOverlayLine);
    SplatOverlayValue(0.5f, 0.5f, 1.0f, -1, -1, context.get(), kOverlayLine);
    EXPECT_FLOAT_EQ(Cell(4, 4).lineInk, 1.0f);
    EXPECT_FLOAT_EQ(Cell(-1, -1).lineInk, 0.25f);
    EXPECT_NEAR(Total(&PixelCell::lineInk), 2.0 + 1.0 + 0.25, 1e-6);
    // There is no fourth channel.
    SplatOverlayValue(0.5f, 0.5f, 1.0f, 2, 2, context.get(), 3);
    EXPECT_NEAR(Total(&PixelCell::lineInk) + Total(&PixelCell::edgeInk) + Total(&PixelCell::graticuleInk), 3.25, 1e-6);
}

// The exact contour of a linear field inside the unit square, clipped by Liang-Barsky.
bool ClipLineToSquare(double alpha, double beta, double level, double p[2][2])
{
    // The line alpha x + beta y = level, parametrised along its direction.
    const double norm2 = alpha * alpha + beta * beta;
    const double ox = alpha * level / norm2, oy = beta * level / norm2;
    const double dx = -beta, dy = alpha;
    double t0 = -1e9, t1 = 1e9;
    const double pk[4] = {-dx, dx, -dy, dy};
    const double qk[4] = {ox, 1.0 - ox, oy, 1.0 - oy};
    for (int k = 0; k < 4; ++k) {
        if (pk[k] == 0.0) {
            if (qk[k] < 0.0)
                return false;
            continue;
        }
        const double r = qk[k] / pk[k];
        if (pk[k] < 0.0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
    }
    if (t0 >= t1)
        return false;
    p[0][0] = ox + t0 * dx;
    p[0][1] = oy + t0 * dy;
    p[1][0] = ox + t1 * dx;
    p[1][1] = oy + t1 * dy;
    return true;
}

using OverlayContour = OverlayPiece;

TEST_F(OverlayContour, LinearFieldsGiveTheExactContourLengthAndPlace)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coefficient(-1.0, 1.0);
    int32_t drawn = 0;
    for (int32_t trial = 0; trial < 400; ++trial) {
        const double alpha = coefficient(random), beta = coefficient(random), level = coefficient(random);
        const float a = 0.0f, b = float(alpha), c = float(beta), d = float(alpha + beta);
        ClearInks();
        ContourOverlayCell(a, b, c, d, float(level), 2, 2, context.get(), 1.0f, kOverlayLine);
        double p[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
        const bool crosses = ClipLineToSquare(alpha, beta, level, p);
        const double length = crosses ? std::hypot(p[1][0] - p[0][0], p[1][1] - p[0][1]) : 0.0;
        SCOPED_TRACE(testing::Message() << "alpha " << alpha << " beta " << beta << " level " << level);
        EXPECT_NEAR(Total(&PixelCell::lineInk), length, 1e-5);
        if (length > 1e-3) {
            ++drawn;
            double cx = 0.0, cy = 0.0;
            Centroid(&PixelCell::lineInk, &cx, &cy);
            EXPECT_NEAR(cx, 1.0 + (p[0][0] + p[1][0]) / 2.0, 1e-4);
            EXPECT_NEAR(cy, 1.0 + (p[0][1] + p[1][1]) / 2.0, 1e-4);
        }
    }
    EXPECT_GT(drawn, 100);
}

TEST_F(OverlayContour, SaddlesCutOffTheCornersAtOrAboveTheThreshold)
{
    struct Case {
        float a, b, c, d;
        float fx[2];  // where each cut-off corner's segment sits across
    } cases[] = {{1.0f, 0.0f, 0.0f, 1.0f, {0.25f, 0.75f}}, {0.0f, 1.0f, 1.0f, 0.0f, {0.75f, 0.25f}}};
    for (const Case& c : cases) {
        ClearInks();
        ContourOverlayCell(c.a, c.b, c.c, c.d, 0.5f, 2, 2, context.get(), 1.0f, kOverlayGraticule);
        // Two segments of length sqrt(0.5), one near each corner at or above 0.5.
        EXPECT_NEAR(Total(&PixelCell::graticuleInk), 2.0 * std::sqrt(0.5), 1e-6);
        const float segment = float(std::sqrt(0.5));
        const float expectA = segment * ((1.0f - c.fx[0]) * 0.75f + (1.0f - c.fx[1]) * 0.25f);
        EXPECT_NEAR(Cell(1, 1).graticuleInk, expectA, 1e-6);
    }
}

TEST_F(OverlayContour, ValuesAllOnTheThresholdAndComplementsBehave)
{
    ContourOverlayCell(0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 2, 2, context.get(), 1.0f, kOverlayLine);
    EXPECT_EQ(Total(&PixelCell::lineInk), 0.0);
    // A case and its complement draw the same segment.
    ContourOverlayCell(0.9f, 0.1f, 0.2f, 0.3f, 0.5f, 2, 2, context.get(), 1.0f, kOverlayLine);
    std::vector<float> first;
    for (const PixelCell& cell : cells)
        first.push_back(cell.lineInk);
    ClearInks();
    ContourOverlayCell(-0.9f, -0.1f, -0.2f, -0.3f, -0.5f, 2, 2, context.get(), 1.0f, kOverlayLine);
    for (size_t i = 0; i < cells.size(); ++i)
        EXPECT_NEAR(cells[i].lineInk, first[i], 1e-6) << i;
}

TEST_F(OverlayContour, CornersWithoutCoordinatesDrawNoCrossingOfTheirOwn)
{
    struct Case {
        float a, b, c, d;
        double ink;
    } cases[] = {
        // a takes d's value (plus a hair): a crossing between b and d only.
        {kNoGridCoordinate, 0.2f, 0.4f, 0.6f, -1.0},
        // d without coordinates takes c's value: everything is above the threshold.
        {0.3f, 0.3f, 0.3f, kNoGridCoordinate, 0.0},
        {kNoGridCoordinate, kNoGridCoordinate, 0.3f, kNoGridCoordinate, 0.0},
        {kNoGridCoordinate, kNoGridCoordinate, kNoGridCoordinate, kNoGridCoordinate, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c << " " << c.d);
        ClearInks();
        ContourOverlayCell(c.a, c.b, c.c, c.d, 0.25f, 2, 2, context.get(), 1.0f, kOverlayGraticule);
        const double total = Total(&PixelCell::graticuleInk);
        ASSERT_TRUE(std::isfinite(total));
        if (c.ink >= 0.0)
            EXPECT_NEAR(total, c.ink, 1e-6);
        else
            EXPECT_GT(total, 0.0);
    }
    // The first case draws as if a held d's value exactly.
    ClearInks();
    ContourOverlayCell(kNoGridCoordinate, 0.2f, 0.4f, 0.6f, 0.25f, 2, 2, context.get(), 1.0f, kOverlayGraticule);
    const double withNone = Total(&PixelCell::graticuleInk);
    ClearInks();
    ContourOverlayCell(0.6f, 0.2f, 0.4f, 0.6f, 0.25f, 2, 2, context.get(), 1.0f, kOverlayGraticule);
    EXPECT_NEAR(withNone, Total(&PixelCell::graticuleInk), 1e-4);
}

using OverlayGraticule = OverlayPiece;

TEST_F(OverlayGraticule, MeridiansEveryFiveDegreesAndOnlyFourInThePolarBands)
{
    settings.gridSpacing = 2;  // 5 degrees: 36 bands of latitude
    struct Case {
        float vTop, vBottom;
        int32_t meridians;
    } cases[] = {
        {0.40f, 0.41f, 72},      // mid latitudes: every 5 degrees
        {0.001f, 0.01f, 4},      // first band at the pole
        {0.975f, 0.99f, 4},      // last band
        {1.0f / 36 + 0.001f, 1.0f / 36 + 0.01f, 72},  // the band next to the polar one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "v " << c.vTop);
        // 144 cells round the turn, starting a quarter cell past a meridian so that none lies on
        // a corner.
        const float du = 1.0f / 144.0f;
        const std::vector<double> ink = DrawGraticuleRow(144, du * 0.25f, du, c.vTop, c.vBottom);
        int32_t lines = 0;
        double total = 0.0;
        for (double v : ink) {
            lines += v > 0.0 ? 1 : 0;
            total += v;
        }
        EXPECT_EQ(lines, c.meridians);
        // Each meridian runs straight down one cell: length 1.
        EXPECT_NEAR(total, double(c.meridians), 1e-4);
    }
}

TEST_F(OverlayGraticule, CellOnTheSeamDrawsTheZeroMeridianOnce)
{
    settings.gridSpacing = 4;  // 10 degrees
    DrawGraticuleCell(GraticuleCorners{0.99f, 0.5f, 0.01f, 0.5f, 0.99f, 0.5f, 0.01f, 0.5f}, 2, 2,
                      settings.gridSpacing, context.get());
    // One vertical line of length 1 through the middle of the cell: a quarter in each corner.
    for (int32_t y = 1; y <= 2; ++y)
        for (int32_t x = 1; x <= 2; ++x)
            EXPECT_NEAR(Cell(x, y).graticuleInk, 0.25f, 1e-5);
    EXPECT_NEAR(Total(&PixelCell::graticuleInk), 1.0, 1e-5);
}

TEST_F(OverlayGraticule, CellCrossedByThreeParallelsDrawsTheMiddleOne)
{
    settings.gridSpacing = 2;
    const float step = 1.0f / 36.0f;
    // From 10.5 to 13.5 bands: the parallels 11, 12 and 13 cross; 12 lies halfway down.
    const float top = 10.5f * step, bottom = 13.5f * step;
    DrawGraticuleCell(GraticuleCorners{0.301f, top, 0.302f, top, 0.301f, bottom, 0.302f, bottom}, 2, 2,
                      settings.gridSpacing, context.get());
    EXPECT_NEAR(Total(&PixelCell::graticuleInk), 1.0, 1e-4);
    EXPECT_NEAR(Cell(1, 1).graticuleInk, 0.25f, 1e-4);
    EXPECT_NEAR(Cell(2, 2).graticuleInk, 0.25f, 1e-4);
}

TEST_F(OverlayGraticule, NoGridUnmappedCornersAndUnknownSettingsDrawNothing)
{
    struct Case {
        int32_t setting;
        float u0, v0;
    } cases[] = {{1, 0.1f, 0.3f}, {8, 0.1f, 0.3f}, {0, 0.1f, 0.3f}, {4, -1.0f, -1.0f}};
    for (const Case& c : cases) {
        settings.gridSpacing = c.setting;
        DrawGraticuleCell(GraticuleCorners{c.u0, c.v0, 0.4f, c.v0, c.u0, 0.6f, 0.4f, 0.6f}, 2, 2,
                          settings.gridSpacing, context.get());
        EXPECT_EQ(Total(&PixelCell::graticuleInk), 0.0) << c.setting;
    }
}

using OverlayOutline = OverlayPiece;

TEST_F(OverlayOutline, IndicatrixCircleInkIsItsCircumference)
{
    Build(40, 40);
    const double cx = 20.3, cy = 19.6, radius = 11.0;
    for (int32_t y = -1; y <= 40; ++y)
        for (int32_t x = -1; x <= 40; ++x) {
            const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            Cell(x, y).indicatrixDistance = float(0.005 * r2 / (radius * radius));
            Cell(x, y).status = 0;
        }
    for (int32_t y = 0; y <= 40; ++y)
        for (int32_t x = 0; x <= 40; ++x)
            DrawIndicatrixAndMarkerLines(y, x, context.get(), kOutlineIndicatrix);
    // The marching-squares polygon is inscribed in the circle: a little short of 2 pi r.
    const double circumference = 2.0 * M_PI * radius;
    EXPECT_NEAR(Total(&PixelCell::lineInk), circumference, circumference * 0.01);
    EXPECT_EQ(Total(&PixelCell::graticuleInk), 0.0);
}

TEST_F(OverlayOutline, MarkersDrawOnlyWhereFlaggedAndAtSevenTenths)
{
    for (int32_t y = -1; y <= 4; ++y)
        for (int32_t x = -1; x <= 4; ++x) {
            Cell(x, y).markerDistance = float(x) - 1.5f;  // the contour x = 1.5
            Cell(x, y).status = 0;
        }
    DrawIndicatrixAndMarkerLines(2, 2, context.get(), kOutlineMarkers);
    EXPECT_EQ(Total(&PixelCell::lineInk), 0.0);
    Cell(2, 2).markerFlag = 1;
    DrawIndicatrixAndMarkerLines(2, 2, context.get(), kOutlineMarkers);
    EXPECT_NEAR(Total(&PixelCell::lineInk), 0.7, 1e-6);
}

TEST_F(OverlayOutline, UnusableCornersTakeTheirNeighbours)
{
    struct Case {
        int32_t kinds[4];  // a, b, c, d
        float values[4];
        int32_t renderMode;
        double ink;
    } cases[] = {
        // a lies inside a circle, but outside the output's shape: it takes b's value.
        {{kCellNoDirection, 0, 0, 0}, {0.0f, 1.0f, 1.0f, 1.0f}, kRenderOrdinary, 0.0},
        {{kCellOnMarker, 0, 0, 0}, {0.0f, 1.0f, 1.0f, 1.0f}, kRenderOrdinary, 0.0},
        {{0, 0, 0, 0}, {0.0f, 1.0f, 1.0f, 1.0f}, kRenderOrdinary, -1.0},
        // b and d unusable: b takes a, d takes c; a vertical contour becomes none.
        {{0, kCellNoDirection, 0, kCellNoDirection}, {0.0f, 1.0f, 0.0f, 1.0f}, kRenderOrdinary, 0.0},
        // The brick preview makes every corner unusable: each takes its last candidate, so
        // (0, 0, 1, 1) becomes (1, 1, 1, 1) and (0, 0, 0, 1) becomes (1, 0, 0, 1).
        {{0, 0, 0, 0}, {0.0f, 0.0f, 1.0f, 1.0f}, kRenderBrickSphere, 0.0},
        {{0, 0, 0, 0}, {0.0f, 0.0f, 0.0f, 1.0f}, kRenderBrickSphere, -1.0},
    };
    for (const Case& c : cases) {
        ClearInks();
        context->renderMode = c.renderMode;
        const int32_t xs[4] = {1, 2, 1, 2}, ys[4] = {1, 1, 2, 2};
        for (int32_t k = 0; k < 4; ++k) {
            Cell(xs[k], ys[k]).status = c.kinds[k];
            Cell(xs[k], ys[k]).indicatrixDistance = c.values[k];
        }
        DrawIndicatrixAndMarkerLines(2, 2, context.get(), kOutlineIndicatrix);
        if (c.ink >= 0.0)
            EXPECT_EQ(Total(&PixelCell::lineInk), c.ink);
        else
            EXPECT_GT(Total(&PixelCell::lineInk), 0.0);
    }
}

using OverlayEdges = OverlayPiece;

TEST_F(OverlayEdges, SegmentsByCornerCase)
{
    const double half = std::sqrt(0.5);
    struct Case {
        int32_t a, b, c, d;
        double edgeInk, secondInk;  // the first segment's channel and the second's
    } cases[] = {
        {1, 1, 1, 1, 0.0, 0.0},
        {2, 1, 1, 1, half, 0.0},        // a alone: (0, ly) to (tx, 0)
        {1, 2, 1, 1, half, 0.0},        // b alone
        {2, 2, 1, 1, 1.0, 0.0},         // top against bottom
        {2, 3, 1, 1, 1.0, 0.5},         // and a split along the top half
        {1, 1, 2, 1, half, 0.0},        // c alone
        {2, 1, 2, 1, 1.0, 0.0},         // left against right
        {2, 1, 3, 1, 1.0, 0.5},         // and a split along the left half
        {1, 2, 2, 1, half, half},       // the diagonal pair b, c against a, d
        {2, 2, 2, 1, half, 0.0},        // d alone
        {2, 3, 3, 1, half, half},       // a alone and d alone
        {2, 2, 3, 1, 1.0, 0.5},         // a = b, c differs
        {2, 3, 2, 1, 1.0, 0.5},         // a = c, b differs
        {2, 3, 4, 1, 1.0, 1.0},         // all different
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << c.b << c.c << c.d);
        ClearInks();
        const EdgeCorners corners = {{c.a, c.b, c.c, c.d}, 0.5f, 0.5f, 0.5f, 0.5f};
        DrawEdgeSegmentsFromCorners(corners, 2, 2, 0, context.get(), kOverlayLine);
        EXPECT_NEAR(Total(&PixelCell::edgeInk), c.edgeInk, 1e-6);
        EXPECT_NEAR(Total(&PixelCell::lineInk), c.secondInk, 1e-6);
    }
}

TEST_F(OverlayEdges, CrossingsPlaceTheSegmentAndClampMergesNegativeKinds)
{
    // Left against right, crossing the top at 0.2 and the bottom at 0.6.
    const EdgeCorners slanted = {{3, 0, 3, 0}, 0.2f, 0.6f, 0.5f, 0.5f};
    DrawEdgeSegmentsFromCorners(slanted, 2, 2, 0, context.get(), kOverlayEdge);
    EXPECT_NEAR(Total(&PixelCell::edgeInk), std::hypot(0.4, 1.0), 1e-6);
    double cx, cy;
    Centroid(&PixelCell::edgeInk, &cx, &cy);
    EXPECT_NEAR(cx, 1.4, 1e-6);
    EXPECT_NEAR(cy, 1.5, 1e-6);

    ClearInks();
    const EdgeCorners tabAndGap = {{kCellOnMarker, kCellNoDirection, 0, 0}, 0.5f, 0.5f, 0.5f, 0.5f};
    DrawEdgeSegmentsFromCorners(tabAndGap, 2, 2, 1, context.get(), kOverlayEdge);
    EXPECT_EQ(Total(&PixelCell::edgeInk), 0.0);
    DrawEdgeSegmentsFromCorners(tabAndGap, 2, 2, 0, context.get(), kOverlayEdge);
    EXPECT_GT(Total(&PixelCell::edgeInk), 0.0);
}

TEST_F(OverlayEdges, CornerRecordIsReadInItsOwnCornerOrder)
{
    // The record keeps its corners BR, BL, TR, TL: TL alone differs, with the boundary crossing
    // the left side at 0.8 and the top at 0.6.
    PixelCornerRecord record;
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    record.cornerKinds[kCornerTL] = 5;
    record.cornerKinds[kCornerTR] = 1;
    record.cornerKinds[kCornerBL] = 1;
    record.cornerKinds[kCornerBR] = 1;
    record.topCrossingX = 0.6f;
    record.bottomCrossingX = 0.1f;
    record.leftCrossingY = 0.8f;
    record.rightCrossingY = 0.1f;
    DrawEdgeSegments(&record, 2, 2, 0, context.get(), kOverlayEdge);
    EXPECT_NEAR(Total(&PixelCell::edgeInk), std::hypot(0.6, 0.8), 1e-6);
    double cx, cy;
    Centroid(&PixelCell::edgeInk, &cx, &cy);
    EXPECT_NEAR(cx, 1.3, 1e-6);
    EXPECT_NEAR(cy, 1.4, 1e-6);
}

}  // namespace
