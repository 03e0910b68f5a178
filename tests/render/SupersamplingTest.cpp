// Seam supersampling and sample points against stand-in mappers: corner classes, the boundary
// search against the exact area split and brute-force point sampling, the sub-sample grids,
// and the footprint of an affine map against its Jacobian.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/CellShading.h"
#include "render/RenderEntry.h"
#include "render/SamplePoints.h"
#include "render/SeamSupersampling.h"
#include "ShadingTestSupport.h"

namespace {

const uint32_t kRed[4] = {255, 0, 0, 255};
const uint32_t kBlue[4] = {0, 0, 255, 255};

// A straight boundary a x + b y + c = 0 in piece coordinates; side A (>= 0) shows the red half of
// the source, side B the blue half, each through a gentle affine map.
struct Boundary {
    double a, b, c;
    bool SideA(double x, double y) const { return a * x + b * y + c >= 0.0; }
};

StandInPoint TwoRegionPoint(const Boundary& line, double x, double y)
{
    if (line.SideA(x, y))
        return StandInPoint{0, 0, float(0.1 + 0.002 * x), float(0.1 + 0.002 * y), -1};
    return StandInPoint{1, 0, float(0.6 + 0.002 * x), float(0.1 + 0.002 * y), -1};
}

// Area of pixel (x, y), the square [x - 1, x] x [y - 1, y], on side A: the square clipped by the
// half-plane, by the shoelace formula.
double ExactAreaOnSideA(const Boundary& line, int32_t x, int32_t y)
{
    const double square[4][2] = {{x - 1.0, y - 1.0}, {double(x), y - 1.0}, {double(x), double(y)}, {x - 1.0, double(y)}};
    std::vector<std::pair<double, double>> polygon;
    for (int32_t i = 0; i < 4; ++i) {
        const double* p = square[i];
        const double* q = square[(i + 1) % 4];
        const double fp = line.a * p[0] + line.b * p[1] + line.c;
        const double fq = line.a * q[0] + line.b * q[1] + line.c;
        if (fp >= 0.0)
            polygon.emplace_back(p[0], p[1]);
        if ((fp >= 0.0) != (fq >= 0.0)) {
            const double t = fp / (fp - fq);
            polygon.emplace_back(p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1]));
        }
    }
    double area = 0.0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const auto& p = polygon[i];
        const auto& q = polygon[(i + 1) % polygon.size()];
        area += p.first * q.second - q.first * p.second;
    }
    return std::fabs(area) / 2.0;
}

// The fraction of an n x n grid of point samples of the pixel that falls on side A.
double PointSampledSideA(const Boundary& line, int32_t x, int32_t y, int32_t n)
{
    int32_t hits = 0;
    for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i)
            hits += line.SideA(x - 1.0 + (i + 0.5) / n, y - 1.0 + (j + 0.5) / n) ? 1 : 0;
    return double(hits) / double(n * n);
}

class SupersamplingFixture : public ShadingFixture {
protected:
    // Red left half and blue right half, 64 x 64.
    void MakeTwoColourSource()
    {
        MakeImage(0, 64, 64, kAddressClamp, kFoldClamp, [](int32_t x, int32_t, uint32_t* c) {
            const uint32_t* colour = x < 32 ? kRed : kBlue;
            for (int32_t k = 0; k < 4; ++k)
                c[k] = colour[k];
        });
    }
    void RenderAt(int32_t quality)
    {
        settings->runMode = kRunOwnBuffer;
        settings->previewQuality = quality;
        RenderPieceCells(&piece);
    }
    // Maps the piece's cells and shades one pixel with a fresh record.
    PixelCornerRecord ShadeOne(ProjectionContext* context, int32_t x, int32_t y, int32_t quality,
                               float colour[4])
    {
        MapPieceCells(context, &piece);
        PixelCornerRecord record;
        std::memset(&record, 0, sizeof record);
        record.cornerClass = -1;
        ShadePixel(colour, 0.0f, Part()->workingImage, x, y, context, quality, 1, &record, &piece);
        return record;
    }
};

TEST(CornerKeys, ConstantsAndClasses)
{
    // The key mixes kind and source region so that neither alone decides.
    EXPECT_EQ(CornerKey(5, 0), 5.0f);
    EXPECT_EQ(CornerKey(0, 1), 0.707192f + 3.1415925f);
    EXPECT_NE(CornerKey(1, 0), CornerKey(0, 1));
    EXPECT_EQ(CornerKey(-10001, 2), (2.0f * 0.707192f + -10001.0f) + 2.0f * 3.1415925f);

    struct Case {
        float tl, tr, bl, br;
        int32_t cornerClass;
    } cases[] = {
        {1, 1, 1, 1, 0}, {1, 1, 2, 2, 1}, {1, 2, 1, 2, 2}, {1, 2, 2, 2, 3}, {1, 2, 1, 1, 4},
        {1, 1, 2, 1, 5}, {1, 1, 1, 2, 6}, {1, 2, 3, 3, 7}, {1, 2, 2, 1, 7}, {1, 2, 3, 4, 7},
    };
    for (const Case& c : cases) {
        PixelCornerRecord record{};
        record.cornerKeys[kCornerTL] = c.tl;
        record.cornerKeys[kCornerTR] = c.tr;
        record.cornerKeys[kCornerBL] = c.bl;
        record.cornerKeys[kCornerBR] = c.br;
        EXPECT_EQ(ClassifyCornerKinds(&record), c.cornerClass)
            << c.tl << " " << c.tr << " " << c.bl << " " << c.br;
    }
}

TEST(CircularMeanCoord, WrapsAcrossTheSeam)
{
    struct Case {
        float a, b;
        int32_t wrap;
        float mean;
    } cases[] = {
        {0.95f, 0.05f, 1, 0.0f}, {0.95f, 0.05f, 0, 0.5f}, {-1.0f, 0.3f, 1, 0.3f},
        {0.3f, -1.0f, 0, 0.3f},  {0.9f, 0.2f, 1, 0.05f},  {0.2f, 0.4f, 1, 0.3f},
        {0.1f, 0.7f, 1, 0.9f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CircularMeanCoord(c.a, c.b, c.wrap), c.mean, 1e-6f) << c.a << " " << c.b;
    EXPECT_FLOAT_EQ(WrapCoordHalf(0.7f, 1), -0.3f);
    EXPECT_FLOAT_EQ(WrapCoordHalf(-0.7f, 1), 0.3f);
    EXPECT_FLOAT_EQ(WrapCoordHalf(0.7f, 0), 0.7f);
    EXPECT_FLOAT_EQ(WrapCoordHalf(0.4f, 1), 0.4f);
}

TEST_F(SupersamplingFixture, StraightBoundaryMatchesTheExactAreaSplit)
{
    MakeTwoColourSource();
    const Boundary lines[] = {
        {1.0, 0.0, -4.3},             // vertical, 0.3 into column 5
        {0.0, 1.0, -6.77},            // horizontal
        {1.0, 0.37, -7.1},            // steep
        {0.31, 1.0, -5.45},           // shallow
        {1.0, 1.0, -12.05},           // diagonal, cutting corners off
        {-1.0, 1.0, 0.4},             // the other diagonal
        {0.8, -0.6, -1.3},
    };
    for (const Boundary& line : lines) {
        ReleasePiece();
        MakePiece(VRect{0, 0, 14, 14});
        gStandIn = [line](double x, double y) { return TwoRegionPoint(line, x, y); };
        RenderAt(kQualityBest);
        for (int32_t y = 0; y < 14; ++y)
            for (int32_t x = 0; x < 14; ++x) {
                float colour[4];
                PieceCellGetColour(x, y, Part()->contexts, colour);
                const double exact = ExactAreaOnSideA(line, x, y);
                const double sampled = PointSampledSideA(line, x, y, 128);
                EXPECT_NEAR(colour[0], exact, 1.0 / 64.0) << "line " << line.a << " " << line.b << " " << line.c
                                                           << " pixel " << x << " " << y;
                EXPECT_NEAR(colour[2], 1.0 - exact, 1.0 / 64.0);
                EXPECT_NEAR(colour[0], sampled, 1.0 / 64.0);
                EXPECT_NEAR(colour[3], 1.0f, 1e-5f);
            }
    }
}

TEST_F(SupersamplingFixture, BoundarySearchLocatesAVerticalEdge)
{
    MakeTwoColourSource();
    ProjectionContext* context = MakePiece(VRect{0, 0, 8, 8});
    // Pixel (5, 3) spans x 4..5; the boundary is at pixel-local x = 0.3, blue to its right.
    const Boundary line{-1.0, 0.0, 4.3};
    gStandIn = [line](double x, double y) { return TwoRegionPoint(line, x, y); };
    float colour[4];
    const PixelCornerRecord record = ShadeOne(context, 5, 3, kQualityBest, colour);
    EXPECT_EQ(record.cornerClass, 2);
    EXPECT_EQ(record.sampleCount, 2);
    EXPECT_NEAR(record.topCrossingX, 0.3f, 1.0f / 64.0f);
    EXPECT_EQ(record.topCrossingX, record.bottomCrossingX);
    // The search ends at an odd multiple of 1/64.
    EXPECT_EQ(std::fmod(double(record.topCrossingX) * 64.0, 2.0), 1.0);
    EXPECT_NEAR(colour[2], 0.7f, 1.0f / 64.0f);
    EXPECT_NEAR(colour[0], 0.3f, 1.0f / 64.0f);
    EXPECT_EQ(record.cornerKinds[kCornerTL], 0);
    EXPECT_EQ(record.cornerKinds[kCornerTR], 1);
}

TEST_F(SupersamplingFixture, RegionInsideAPixelIsFoundThroughItsCentre)
{
    MakeTwoColourSource();
    ProjectionContext* context = MakePiece(VRect{0, 0, 8, 8});
    // A small blue disc around the centre of pixel (4, 4) that touches none of its corners.
    gStandIn = [](double x, double y) {
        const double dx = x - 3.5, dy = y - 3.5;
        if (dx * dx + dy * dy < 0.3 * 0.3)
            return StandInPoint{7, 0, 0.75f, 0.5f, -1};
        return StandInPoint{0, 0, 0.25f, 0.5f, -1};
    };
    float best[4];
    PixelCornerRecord record = ShadeOne(context, 4, 4, kQualityBest, best);
    EXPECT_EQ(record.seamFlags, kSeamLeftRight | kSeamTopBottom);
    EXPECT_EQ(record.cornerClass, 0);
    EXPECT_EQ(record.sampleCount, 49);
    int32_t inside = 0;
    for (int32_t j = -3; j <= 3; ++j)
        for (int32_t i = -3; i <= 3; ++i)
            inside += (i / 6.0) * (i / 6.0) + (j / 6.0) * (j / 6.0) < 0.09 ? 1 : 0;
    EXPECT_NEAR(best[2], inside / 49.0, 1e-4);

    // Quality 2 sees only the corners: pure red, no extra mapping, no class.
    float better[4];
    const int64_t callsBefore = gStandInCalls;
    MapPieceCells(context, &piece);
    const int64_t gridCalls = gStandInCalls - callsBefore;
    record.cornerClass = -1;
    ShadePixel(better, 0.0f, Part()->workingImage, 4, 4, context, kQualityBetter, 1, &record, &piece);
    EXPECT_EQ(gStandInCalls - callsBefore, gridCalls);
    EXPECT_EQ(record.cornerClass, -1);
    EXPECT_NEAR(better[0], 1.0f, 1e-5f);
    EXPECT_NEAR(better[2], 0.0f, 1e-5f);
}

TEST_F(SupersamplingFixture, UniformPixelAtBestEqualsBetterAfterOneCentreMapping)
{
    MakeImage(0, 64, 64, kAddressClamp, kFoldClamp, [](int32_t x, int32_t y, uint32_t* c) {
        c[0] = (x * 37 + y * 11) % 256;
        c[1] = (x * 5 + y * 71) % 256;
        c[2] = 128;
        c[3] = 255;
    });
    ProjectionContext* context = MakePiece(VRect{0, 0, 6, 6});
    gStandIn = [](double x, double y) {
        return StandInPoint{2, 1, float(0.3 + 0.011 * x + 0.004 * y), float(0.2 - 0.003 * x + 0.009 * y), -1};
    };
    float better[4], best[4];
    PixelCornerRecord record = ShadeOne(context, 3, 3, kQualityBetter, better);
    const int64_t afterBetter = gStandInCalls;
    record = ShadeOne(context, 3, 3, kQualityBest, best);
    // One grid mapping plus the centre.
    EXPECT_EQ(gStandInCalls - afterBetter, int64_t(8 * 8) + 1);
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(better[k], best[k]);
    EXPECT_EQ(record.seamFlags, 0);
    EXPECT_EQ(record.sampleCount, 1);
}

TEST_F(SupersamplingFixture, SubSampleGridsAndAlphaWeighting)
{
    MakeTwoColourSource();
    ProjectionContext* context = MakePiece(VRect{0, 0, 8, 8});
    // Left of pixel-local x = 0.49 in column 3 red, right of it nothing (transparent).
    gStandIn = [](double x, double) {
        if (x < 2.49)
            return StandInPoint{0, 0, 0.25f, 0.5f, -1};
        return StandInPoint{-5, 0, -1.0f, -1.0f, -1};
    };
    MapPieceCells(context, &piece);
    PixelCornerRecord record{};
    record.seamFlags = kSeamLeftRight;
    float colour[4];
    SampleSourceAtPoint(3, 3, ComplexMake(0.5, 0.5), 0.0f, colour, context, Part()->workingImage,
                        kSampleSubPixels, &record, &piece);
    EXPECT_EQ(record.sampleCount, 41);
    EXPECT_NEAR(colour[0], 1.0f, 1e-5f);
    EXPECT_NEAR(colour[3], 20.0f / 41.0f, 1e-6f);

    // A column of 41 down the pixel at pixel-local x = 0.3, all on the red side.
    record.seamFlags = kSeamTopBottom;
    SampleSourceAtPoint(3, 3, ComplexMake(0.3, 0.5), 0.0f, colour, context, Part()->workingImage,
                        kSampleSubPixels, &record, &piece);
    EXPECT_EQ(record.sampleCount, 41);
    EXPECT_NEAR(colour[0], 1.0f, 1e-5f);
    EXPECT_NEAR(colour[3], 1.0f, 1e-6f);

    // Every sample transparent: transparent black.
    record.seamFlags = kSeamLeftRight | kSeamTopBottom;
    SampleSourceAtPoint(6, 6, ComplexMake(0.5, 0.5), 0.0f, colour, context, Part()->workingImage,
                        kSampleSubPixels, &record, &piece);
    EXPECT_EQ(record.sampleCount, 49);
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(colour[k], 0.0f);

    // Modes other than 0 take one point whatever the flags.
    record.seamFlags = kSeamLeftRight;
    SampleSourceAtPoint(3, 3, ComplexMake(0.2, 0.5), 0.0f, colour, context, Part()->workingImage,
                        kSampleRemappedPoint, &record, &piece);
    EXPECT_EQ(record.sampleCount, 1);
    EXPECT_EQ(record.seamFlags, 0);
}

TEST_F(SupersamplingFixture, CornersDifferingOnlyInOutsideAreSupersampled)
{
    MakeTwoColourSource();
    ProjectionContext* context = MakePiece(VRect{0, 0, 8, 8});
    // Same kind and region everywhere, but u leaves the source right of x = 3.
    gStandIn = [](double x, double) { return StandInPoint{0, 0, float(0.9 + (x - 3.0) * 0.2), 0.5f, -1}; };
    float colour[4];
    const PixelCornerRecord record = ShadeOne(context, 4, 4, kQualityBest, colour);
    EXPECT_EQ(record.seamFlags, kSeamLeftRight);
    EXPECT_EQ(record.cornerClass, 0);
    EXPECT_EQ(record.sampleCount, 41);
}

TEST_F(SupersamplingFixture, ThreeRegionsTakeTheFullGrid)
{
    MakeTwoColourSource();
    ProjectionContext* context = MakePiece(VRect{0, 0, 8, 8});
    // Pixel (4, 4): TL on face 1, TR on face 2, BL and BR on face 3.
    gStandIn = [](double x, double y) {
        if (y > 3.5)
            return StandInPoint{3, 0, 0.7f, 0.5f, -1};
        return StandInPoint{x < 3.5 ? 1 : 2, 0, 0.3f, 0.5f, -1};
    };
    float colour[4];
    const PixelCornerRecord record = ShadeOne(context, 4, 4, kQualityBest, colour);
    EXPECT_EQ(record.cornerClass, 7);
    EXPECT_EQ(record.sampleCount, 49);
    // Of the 7 rows of sub-samples, the 3 below the pixel's middle row lie on face 3 (blue).
    EXPECT_NEAR(colour[2], 3.0f / 7.0f, 1e-4f);
}

TEST_F(SupersamplingFixture, CubeFacesSampleTheirSlots)
{
    MakeTwoColourSource();
    const uint32_t green[4] = {0, 255, 0, 255};
    const uint32_t white[4] = {255, 255, 255, 255};
    MakeImage(6, 16, 16, kAddressClamp, kFoldClamp, [&](int32_t, int32_t, uint32_t* c) {
        std::memcpy(c, green, sizeof green);
    });
    MakeImage(8, 16, 16, kAddressClamp, kFoldClamp, [&](int32_t, int32_t, uint32_t* c) {
        std::memcpy(c, white, sizeof white);
    });
    ProjectionContext* context = MakePiece(VRect{0, 0, 4, 4});
    struct Case {
        int32_t face;
        float rgb[3];
    } cases[] = {{3, {0, 1, 0}}, {9, {1, 1, 1}}, {-1, {1, 0, 0}}};
    for (const Case& c : cases) {
        gStandIn = [&c](double, double) { return StandInPoint{0, 0, 0.25f, 0.5f, c.face}; };
        PixelCornerRecord record{};
        float colour[4];
        SampleSourceAtPoint(2, 2, ComplexMake(0.5, 0.5), 0.0f, colour, context,
                            Part()->workingImage, kSampleRemappedPoint, &record, &piece);
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_NEAR(colour[k], c.rgb[k], 1e-5f) << "face " << c.face;
    }
}

TEST_F(SupersamplingFixture, AffineFootprintEqualsTheJacobian)
{
    MakeTwoColourSource();
    ProjectionContext* context = MakePiece(VRect{0, 0, 8, 8});
    const double a = 0.013, b = -0.004, d = 0.006, e = 0.021;
    // Region 0 left of x = 4.2, above y = 4.2 and below y = 1: samples near the boundaries have
    // only some square corners in their own region, and each way of reflecting them is taken.
    gStandIn = [=](double x, double y) {
        const int32_t status = (x < 4.2 ? 0 : 1) + (y < 4.2 ? 0 : 2) + (y < 1.0 ? 4 : 0);
        return StandInPoint{status, 0, float(0.3 + a * x + b * y), float(0.4 + d * x + e * y), -1};
    };
    struct Case {
        float sx, sy;
        bool found;
    } cases[] = {
        {2.0f, 2.0f, true},   // all four square corners usable
        {2.0f, 1.3f, true},   // the upper corners across: the lower ones reflected
        {2.0f, 3.9f, true},   // the lower corners across
        {3.9f, 2.0f, true},   // the right corners across
        {3.9f, 3.9f, false},  // only the upper left corner in the sample's region
    };
    for (const Case& c : cases) {
        PixelCell sample;
        PieceMapPoint(c.sx, c.sy, Part()->workingImage, context, &sample, &piece);
        float corners[6];
        EXPECT_EQ(EstimateFootprintCorners(c.sx, c.sy, Part()->workingImage, context,
                                           context->sourceImage, &sample, &piece, corners),
                  c.found);
        float footprint[4];
        ComputeFootprintAxes(c.sx, c.sy, Part()->workingImage, context, context->sourceImage,
                             &sample, &piece, footprint);
        const double want[4] = {a, d, b, e};
        for (int32_t k = 0; k < 4; ++k)
            EXPECT_NEAR(footprint[k], c.found ? want[k] : 0.0, 1e-6) << c.sx << " " << c.sy << " " << k;
    }
}

}  // namespace
