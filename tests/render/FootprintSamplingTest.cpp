// Footprint sampling: the ellipse against the singular values of the derivative matrix, the
// level choice, the taps along the major axis, the wrap at periodic edges and the point variant.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

#include "base/KernelTable.h"
#include "base/TexelAccess.h"
#include "base/TiledImage.h"
#include "projection/ProjectionContext.h"
#include "render/FootprintSampling.h"
#include "render/LevelReduction.h"

namespace {

class FootprintFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildLanczosKernelTable(&kernel);
        TiledImageBind(&image, &kernel);
        context = std::make_unique<ProjectionContext>();
        std::memset(static_cast<void*>(context.get()), 0, sizeof(ProjectionContext));
    }
    void TearDown() override { TiledImageRelease(&image); }

    void MakeRandom(int32_t w, int32_t h, int32_t fold, uint32_t seed)
    {
        ASSERT_TRUE(TiledImageCreate(&image, w, h, kPixelRgba8,
                                     fold == kFoldClamp ? kAddressClamp : kAddressWrapX));
        image.edgeFoldMode = fold;
        std::mt19937 random(seed);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                TiledImagePutRgba8(x, y, &image, 0, random() % 256, random() % 256, random() % 256,
                                   255);
        for (int32_t level = 0; level < image.topLevel; ++level) {
            VRect rect = TiledImageLevelRect(&image, level + 1);
            ReduceLevelInt(&image, level, &rect);
        }
    }
    // Derivatives in level-0 pixels to normalised units.
    void Normalise(const double pixels[4], float out[4]) const
    {
        out[0] = float(pixels[0] / image.levelWidth[0]);
        out[1] = float(pixels[1] / image.levelHeight[0]);
        out[2] = float(pixels[2] / image.levelWidth[0]);
        out[3] = float(pixels[3] / image.levelHeight[0]);
    }
    // The mean of trilinear samples at the given pixel offsets from (u, v).
    void MeanOfTaps(int32_t level, float fraction, float u, float v, const double (*offsets)[2],
                    int32_t n, float out[4]) const
    {
        float sum[4] = {0, 0, 0, 0};
        for (int32_t i = 0; i < n; ++i) {
            float tap[4];
            SampleTrilinear(&image, level, fraction,
                            float(u + offsets[i][0] / image.levelWidth[0]),
                            float(v + offsets[i][1] / image.levelHeight[0]), tap);
            for (int32_t k = 0; k < 4; ++k)
                sum[k] += tap[k];
        }
        for (int32_t k = 0; k < 4; ++k)
            out[k] = sum[k] / float(n);
    }

    KernelTable kernel;
    TiledImage image;
    std::unique_ptr<ProjectionContext> context;
};

void ExpectRgbaNear(const float* a, const float* b, float tolerance)
{
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_NEAR(a[k], b[k], tolerance) << "channel " << k;
}

TEST(WrapFootprintDerivatives, FoldsWrappingAxisAndFlagsJumps)
{
    struct Case {
        int32_t fold;
        float d[4];
        float expect[4];  // normalised, before the scale to pixels
        uint8_t discontinuity;
    } cases[] = {
        // A neighbour across the seam of a full-sphere source is a small step the other way.
        {kFoldSphere, {-0.98f, 0.0f, 0.0f, 0.01f}, {0.02f, 0.0f, 0.0f, 0.01f}, 0},
        {kFoldWrapU, {0.3f, 0.1f, 0.7f, 0.0f}, {0.3f, 0.1f, -0.3f, 0.0f}, 0},
        {kFoldSphere, {0.1f, 0.6f, 0.0f, 0.0f}, {0.1f, 0.6f, 0.0f, 0.0f}, 1},
        {kFoldWrapU, {0.0f, 0.0f, 0.0f, -0.51f}, {0.0f, 0.0f, 0.0f, -0.51f}, 1},
        // A clamped source never folds; any large step is a discontinuity.
        {kFoldClamp, {-0.98f, 0.0f, 0.0f, 0.0f}, {-0.98f, 0.0f, 0.0f, 0.0f}, 1},
        {kFoldClamp, {0.5f, 0.5f, -0.5f, 0.2f}, {0.5f, 0.5f, -0.5f, 0.2f}, 0},
    };
    for (const Case& c : cases) {
        FootprintRecord record{1.0f, 200.0f, 100.0f, c.fold, c.d[0], c.d[1], c.d[2], c.d[3], 7};
        WrapFootprintDerivatives(&record);
        EXPECT_NEAR(record.duDx, c.expect[0] * 200.0f, 1e-4f);
        EXPECT_NEAR(record.dvDx, c.expect[1] * 100.0f, 1e-4f);
        EXPECT_NEAR(record.duDy, c.expect[2] * 200.0f, 1e-4f);
        EXPECT_NEAR(record.dvDy, c.expect[3] * 100.0f, 1e-4f);
        EXPECT_EQ(record.discontinuity, c.discontinuity) << "fold " << c.fold;
    }
}

TEST_F(FootprintFixture, EllipseRadiiAreSingularValues)
{
    MakeRandom(512, 256, kFoldClamp, 1);
    // Derivative matrices in pixels: du/dx, dv/dx, du/dy, dv/dy. Each row of the matrix is at
    // least a pixel long, so the widening of sub-pixel footprints does not apply.
    const double cases[][4] = {
        {4.0, 0.0, 0.0, 1.0},           {3.0, 1.0, -2.0, 5.0},       {2.8284271, 2.8284271, -0.70710678, 0.70710678},
        {10.0, 9.0, 9.0, 10.0},         {-6.0, 2.0, 1.5, 7.5},       {8.0, 0.0, 0.0, 8.0},
        {1.2, -3.4, 5.6, 7.8},          {30.0, 1.0, 0.5, 2.0},
    };
    for (const auto& j : cases) {
        // Closed-form singular values of [[du/dx, du/dy], [dv/dx, dv/dy]].
        const double a = j[0], c = j[1], b = j[2], d = j[3];
        const double sumSquares = a * a + b * b + c * c + d * d;
        const double det = a * d - b * c;
        const double disc = std::sqrt(sumSquares * sumSquares - 4.0 * det * det);
        const double sigmaMax = std::sqrt((sumSquares + disc) / 2.0);
        const double sigmaMin = std::sqrt((sumSquares - disc) / 2.0);
        float n[4];
        Normalise(j, n);
        FootprintEllipse ellipse;
        FootprintMeasureEllipse(n[0], n[1], n[2], n[3], &image, 0.0f, &ellipse);
        EXPECT_NEAR(ellipse.major, sigmaMax, 1e-4 * sigmaMax) << a << " " << c << " " << b << " " << d;
        EXPECT_NEAR(ellipse.minor, std::fmax(sigmaMin, 0.5), 1e-4 * sigmaMax);
        EXPECT_EQ(ellipse.discontinuity, 0);
    }
}

TEST_F(FootprintFixture, LevelFromMinorRadius)
{
    MakeRandom(512, 256, kFoldClamp, 2);
    struct Case {
        double j[4];
        float sharpening;
        double major, minor, level;
        double tolerance;
    } cases[] = {
        {{4.0, 0.0, 0.0, 1.0}, 0.0f, 4.0, 1.0, 0.0, 2e-3},
        {{2.8284271, 2.8284271, -0.70710678, 0.70710678}, 0.0f, 4.0, 1.0, 0.0, 2e-3},
        {{8.0, 0.0, 0.0, 8.0}, 0.0f, 8.0, 8.0, 3.0, 2e-3},
        {{8.0, 0.0, 0.0, 8.0}, 0.3f, 6.8, 6.8, std::log2(6.8), 2e-3},
        // Below a pixel: both axes are widened to about one pixel.
        {{0.1, 0.1, 0.1, 0.1}, 0.0f, 1.0, 1.0, 0.0, 0.02},
        // Sharpening cannot push the minor radius below half a pixel.
        {{1.0, 0.0, 0.0, 1.0}, 1.8f, 0.1, 0.5, -1.0, 2e-3},
    };
    for (const Case& c : cases) {
        float n[4];
        Normalise(c.j, n);
        FootprintEllipse ellipse;
        FootprintMeasureEllipse(n[0], n[1], n[2], n[3], &image, c.sharpening, &ellipse);
        EXPECT_NEAR(ellipse.major, c.major, c.tolerance);
        EXPECT_NEAR(ellipse.minor, c.minor, c.tolerance);
        EXPECT_NEAR(ellipse.level, c.level, c.tolerance);
    }
}

TEST_F(FootprintFixture, TapsAlongTheMajorAxis)
{
    MakeRandom(256, 128, kFoldClamp, 3);
    const float u = 0.4f, v = 0.55f;
    float got[4], want[4];

    // Four taps a pixel apart along u, centred on the point, at level 0.
    const double alongU[4][2] = {{-1.5, 0}, {-0.5, 0}, {0.5, 0}, {1.5, 0}};
    const double j1[4] = {4.0, 0.0, 0.0, 1.0};
    float n[4];
    Normalise(j1, n);
    SampleAnisotropic(n[0], n[1], n[2], n[3], u, v, kNeighboursPresent, &image, got, 0.0f,
                      context.get());
    MeanOfTaps(0, 0.0f, u, v, alongU, 4, want);
    ExpectRgbaNear(got, want, 1e-5f);
    EXPECT_FLOAT_EQ(ProjectionContextGetFootprintLevel(context.get()), 0.0f);

    // Turned by 45 degrees: the same taps along the diagonal.
    const double h = std::sqrt(0.5);
    const double diagonal[4][2] = {{-1.5 * h, -1.5 * h}, {-0.5 * h, -0.5 * h}, {0.5 * h, 0.5 * h}, {1.5 * h, 1.5 * h}};
    const double j2[4] = {2.8284271, 2.8284271, -0.70710678, 0.70710678};
    Normalise(j2, n);
    SampleAnisotropic(n[0], n[1], n[2], n[3], u, v, kNeighboursPresent, &image, got, 0.0f,
                      context.get());
    MeanOfTaps(0, 0.0f, u, v, diagonal, 4, want);
    ExpectRgbaNear(got, want, 1e-4f);

    // Ratio 1.3: two taps at 0.2 of the full spacing (major / 2) apart, at level 1.
    const double j3[4] = {2.6, 0.0, 0.0, 2.0};
    Normalise(j3, n);
    SampleAnisotropic(n[0], n[1], n[2], n[3], u, v, kNeighboursPresent, &image, got, 0.0f,
                      context.get());
    const double half = 0.2 * 1.3 / 2.0;
    const double pair[2][2] = {{-half, 0}, {half, 0}};
    MeanOfTaps(1, 0.0f, u, v, pair, 2, want);
    ExpectRgbaNear(got, want, 1e-5f);

    // Close to a circle: one trilinear sample at log2 of the minor radius.
    const double j4[4] = {6.0, 0.0, 0.0, 5.0};
    Normalise(j4, n);
    SampleAnisotropic(n[0], n[1], n[2], n[3], u, v, kNeighboursPresent, &image, got, 0.0f,
                      context.get());
    const float level = float(std::log2(5.0));
    SampleTrilinear(&image, 2, level - 2.0f, u, v, want);
    ExpectRgbaNear(got, want, 1e-4f);
}

TEST_F(FootprintFixture, MissingNeighboursAndSeamPixels)
{
    MakeRandom(128, 64, kFoldClamp, 4);
    float got[4], want[4];
    // The first neighbour missing: the second neighbour's differences serve both axes.
    SampleFootprint(-1.0f, -1.0f, 0.5f, 0.45f, 0.5f, 0.5f, 0.5f, 0.5f, &image, got, 0.0f,
                    context.get());
    SampleAnisotropic(0.0f, 0.05f, 0.0f, 0.05f, 0.5f, 0.5f, kNeighboursPresent, &image, want, 0.0f,
                      context.get());
    ExpectRgbaNear(got, want, 0.0f);
    // The second missing: the first neighbour's serve both.
    SampleFootprint(0.46f, 0.5f, -1.0f, 0.2f, 0.5f, 0.5f, 0.5f, 0.5f, &image, got, 0.0f,
                    context.get());
    SampleAnisotropic(0.04f, 0.0f, 0.04f, 0.0f, 0.5f, 0.5f, kNeighboursPresent, &image, want, 0.0f,
                      context.get());
    ExpectRgbaNear(got, want, 0.0f);

    // Both missing, or a seam pixel: the level the context measured last, and a circle.
    ProjectionContextSetFootprintLevel(context.get(), 2.25f);
    SampleFootprint(-1.0f, -1.0f, -1.0f, -1.0f, 0.3f, 0.3f, 0.3f, 0.3f, &image, got, 0.0f,
                    context.get());
    SampleTrilinear(&image, 2, 0.25f, 0.3f, 0.3f, want);
    ExpectRgbaNear(got, want, 0.0f);
    ProjectionContextSetSeamPixel(context.get(), 1);
    SampleAnisotropic(0.3f, 0.0f, 0.0f, 0.1f, 0.3f, 0.3f, kNeighboursPresent, &image, got, 0.0f,
                      context.get());
    ExpectRgbaNear(got, want, 0.0f);
    EXPECT_FLOAT_EQ(ProjectionContextGetFootprintLevel(context.get()), 2.25f);

    ProjectionContextSetSeamPixel(context.get(), 0);
    const float nan = std::nanf("");
    SampleAnisotropic(0.0f, 0.0f, 0.0f, 0.0f, nan, 0.5f, kNeighboursPresent, &image, got, 0.0f,
                      context.get());
    const float zero[4] = {0, 0, 0, 0};
    ExpectRgbaNear(got, zero, 0.0f);
    SamplePointLevel(0.0f, 0.0f, 0.0f, 0.0f, 0.5f, nan, kNeighboursPresent, &image, got, 0.0f,
                     context.get());
    ExpectRgbaNear(got, zero, 0.0f);
}

TEST_F(FootprintFixture, SeamOfAFullSphereSourceDrawsNoBlur)
{
    MakeRandom(64, 32, kFoldSphere, 5);
    float got[4], want[4];
    // Neighbour at u = 0.99 of a cell at u = 0.01: a step of 0.02 across the seam, not 0.98.
    SampleFootprint(0.99f, 0.5f, 0.01f, 0.5f - 1.0f / 32.0f, 0.01f, 0.5f, 0.01f, 0.5f, &image, got,
                    0.0f, context.get());
    SampleAnisotropic(0.02f, 0.0f, 0.0f, 1.0f / 32.0f, 0.01f, 0.5f, kNeighboursPresent, &image,
                      want, 0.0f, context.get());
    ExpectRgbaNear(got, want, 0.0f);
    EXPECT_LT(ProjectionContextGetFootprintLevel(context.get()), 0.5f);
}

TEST_F(FootprintFixture, DiscontinuityTakesOneFoldedSample)
{
    MakeRandom(64, 64, kFoldClamp, 6);
    float got[4], want[4];
    // A jump of the derivatives across a clamped edge with a point left of the image: one plain
    // two-level sample at the point folded into the image.
    SampleAnisotropic(0.6f, 0.0f, 0.0f, 0.03f, -0.2f, 0.5f, kNeighboursPresent, &image, got, 0.0f,
                      context.get());
    const float level = ProjectionContextGetFootprintLevel(context.get());
    const float clamped = level > float(image.topLevel) ? float(image.topLevel) : level;
    const int32_t whole = int32_t(clamped);
    TiledImageSampleNormalised(&image, whole, clamped - float(whole), 0.0f, 0.5f, want);
    ExpectRgbaNear(got, want, 0.0f);
}

TEST_F(FootprintFixture, PointLevelReadsTheNearestTexelOfTheLevel)
{
    MakeRandom(128, 64, kFoldClamp, 7);
    struct Case {
        double pixels;  // the footprint's extent along both axes
        int32_t level;
        float u, v;
    } cases[] = {
        {1.0, 0, 0.3f, 0.7f}, {5.0, 2, 0.3f, 0.7f}, {20.0, 4, 0.61f, 0.2f}, {1000.0, 7, 0.5f, 0.5f},
        {2.5, 1, 1.0f, 0.999f},
    };
    for (const Case& c : cases) {
        const double j[4] = {c.pixels, 0.0, 0.0, c.pixels};
        float n[4];
        Normalise(j, n);
        float got[4], want[4];
        SamplePointLevel(n[0], n[1], n[2], n[3], c.u, c.v, kNeighboursPresent, &image, got, 0.0f,
                         context.get());
        int32_t x = int32_t(float(image.levelWidth[c.level]) * c.u);
        int32_t y = int32_t(float(image.levelHeight[c.level]) * c.v);
        x = x >= image.levelWidth[c.level] ? image.levelWidth[c.level] - 1 : x;
        TiledImageGetPixelFloat(x, y, &image, c.level, want);
        ExpectRgbaNear(got, want, 0.0f);
    }
}

}  // namespace
