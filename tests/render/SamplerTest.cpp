// Edge folding, the 5 x 5 kernel samplers, the level blend and the level-of-detail helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "base/KernelTable.h"
#include "base/TexelAccess.h"
#include "base/TiledImage.h"
#include "render/Samplers.h"

namespace {

// The fixture builds a Lanczos kernel table and binds the image to it; each test then sizes the
// image with TiledImageCreate, and the destructor releases it. The table is declared before the
// image, so it is built first and is still alive when the image is released.
struct SamplerFixture : testing::Test {
    KernelTable table;
    TiledImage image;
    SamplerFixture()
    {
        BuildLanczosKernelTable(&table);
        TiledImageBind(&image, &table);
    }
    ~SamplerFixture() override { TiledImageRelease(&image); }
    // Fills level 0 only, from a seeded generator, so the same seed always gives the same pixels,
    // and a second image filled with it matches the first.
    void FillRandom(uint32_t seed)
    {
        std::mt19937 random(seed);
        for (int32_t y = 0; y < image.levelHeight[0]; ++y)
            for (int32_t x = 0; x < image.levelWidth[0]; ++x) {
                float rgba[4];
                for (float& c : rgba)
                    c = float(random() % 1000) / 999.0f;
                TiledImagePutPixelFloat(x, y, &image, 0, rgba);
            }
    }
};

TEST(FoldSampleCoords, Modes)
{
    struct Case {
        int32_t mode;
        float u, v;
        float expectU, expectV;
    } cases[] = {
        {kFoldClamp, 1.2f, -0.1f, 1.0f, 0.0f},
        {kFoldWrapU, 1.2f, -0.1f, 0.2f, 0.0f},
        {kFoldWrapU, -0.25f, 0.5f, 0.75f, 0.5f},
        {kFoldWrapU, -1.0f, 0.5f, 1.0f, 0.5f},
        {kFoldWrapU, 2.0f, 1.5f, 0.0f, 1.0f},
        // Over a pole the sphere continues half a turn round, running back down.
        {kFoldSphere, 0.1f, -0.2f, 0.6f, 0.2f},
        {kFoldSphere, 0.1f, 1.3f, 0.6f, 0.7f},
        {kFoldSphere, 0.7f, -0.2f, 0.2f, 0.2f},
        {kFoldSphere, 0.3f, 2.25f, 0.3f, 0.25f},
        {kFoldSphere, -0.25f, 0.5f, 0.75f, 0.5f},
        {kFoldClamp, 1.0f, 0.5f, 1.0f, 0.5f},
        {kFoldWrapU, 1.0f, 0.5f, 1.0f, 0.5f},
        {kFoldSphere, 1.0f, 0.5f, 1.0f, 0.5f},
        {99, 3.0f, -2.0f, 3.0f, -2.0f},
    };
    for (const Case& c : cases) {
        float u = c.u;
        float v = c.v;
        // Each fold must return 0 and leave the level as it was; no table is passed.
        int32_t level = 3;
        EXPECT_EQ(FoldSampleCoords(&u, &v, &level, c.mode, nullptr), 0);
        EXPECT_NEAR(u, c.expectU, 1e-6f) << "mode " << c.mode << " (" << c.u << ", " << c.v << ")";
        EXPECT_NEAR(v, c.expectV, 1e-6f) << "mode " << c.mode << " (" << c.u << ", " << c.v << ")";
        EXPECT_EQ(level, 3);
    }
}

// Every tap of a constant image has the same value, so the kernel sum must give that value back
// exactly, at any point and under every addressing mode.
TEST_F(SamplerFixture, ConstantImagesSampleExactly)
{
    struct Case {
        int32_t format;
        float value[4];
        int32_t mode;
    } cases[] = {
        {kPixelRgba8, {37.0f / 255.0f, 200.0f / 255.0f, 0.0f, 1.0f}, kAddressClamp},
        {kPixelRgba8, {1.0f, 1.0f, 128.0f / 255.0f, 1.0f}, kAddressWrapXY},
        {kPixelRgba16, {0.25f, 1.0f, 0.0f, 1.0f}, kAddressWrapX},
        {kPixelRgba16, {12345.0f / 32768.0f, 0.5f, 1.0f, 0.75f}, kAddressClamp},
    };
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (const Case& c : cases) {
        ASSERT_TRUE(TiledImageCreate(&image, 700, 530, c.format, c.mode));
        for (int32_t y = 0; y < 530; ++y)
            for (int32_t x = 0; x < 700; ++x)
                TiledImagePutPixelFloat(x, y, &image, 0, c.value);
        float stored[4];
        // The expected value is the pixel as the format stores it, read back after the 8- or
        // 16-bit round trip, not the float that was put in.
        TiledImageGetPixelFloat(0, 0, &image, 0, stored);
        for (int32_t n = 0; n < 2000; ++n) {
            // The first four samples are the corners: n & 1 picks u 0 or 1, and n >> 1 picks the
            // top or, scaled by 0.999, just inside the bottom. That forces taps past the edges.
            // The other 1996 samples are random.
            float u = n < 4 ? float(n & 1) : unit(random);
            float v = n < 4 ? float(n >> 1) * 0.999f : unit(random);
            float rgba[4];
            TiledImageSampleNormalised(&image, 0, 0.0f, u, v, rgba);
            for (int32_t k = 0; k < 4; ++k)
                ASSERT_EQ(rgba[k], stored[k]) << "format " << c.format << " at " << u << ", " << v;
        }
    }
}

// The same 5 x 5 block sampled across a tile border and well inside a tile gives one value.
TEST_F(SamplerFixture, TileBorderMatchesTileInside)
{
    // The shifted image is the 1000 x 1000 window of the first at offset (100, 100), so point (x,
    // y) in one is (x - 100, y - 100) in the other. The same 5 x 5 block therefore sits at a
    // different place relative to the tiles in each image. Every probe keeps all its taps inside
    // both images, so clamping never changes a tap.
    for (int32_t format : {kPixelRgba8, kPixelRgba16, kPixelRgbaFloat}) {
        ASSERT_TRUE(TiledImageCreate(&image, 1100, 1100, format, kAddressClamp));
        FillRandom(11);
        TiledImage shifted;
        TiledImageBind(&shifted, &table);
        ASSERT_TRUE(TiledImageCreate(&shifted, 1000, 1000, format, kAddressClamp));
        for (int32_t y = 0; y < 1000; ++y)
            for (int32_t x = 0; x < 1000; ++x) {
                float rgba[4];
                TiledImageGetPixelFloat(x + 100, y + 100, &image, 0, rgba);
                TiledImagePutPixelFloat(x, y, &shifted, 0, rgba);
            }
        for (auto [x, y] : {std::pair{511.25f, 300.75f}, std::pair{512.5f, 510.0f},
                            std::pair{509.625f, 513.375f}, std::pair{1023.5f, 1024.25f}}) {
            float a[4], b[4];
            // Each format has its own sampler; float falls to the default branch.
            switch (format) {
            case kPixelRgba8:
                TiledImageSampleRgba8(&image, 0, x, y, &a[0], &a[1], &a[2], &a[3]);
                TiledImageSampleRgba8(&shifted, 0, x - 100, y - 100, &b[0], &b[1], &b[2], &b[3]);
                break;
            case kPixelRgba16:
                TiledImageSampleRgba16(&image, 0, x, y, &a[0], &a[1], &a[2], &a[3]);
                TiledImageSampleRgba16(&shifted, 0, x - 100, y - 100, &b[0], &b[1], &b[2], &b[3]);
                break;
            default:
                TiledImageSampleRgbaF32(&image, 0, x, y, &a[0], &a[1], &a[2], &a[3]);
                TiledImageSampleRgbaF32(&shifted, 0, x - 100, y - 100, &b[0], &b[1], &b[2], &b[3]);
                break;
            }
            // Results must match to the bit, not just be close.
            for (int32_t k = 0; k < 4; ++k)
                EXPECT_EQ(a[k], b[k]) << "format " << format << " at " << x << ", " << y;
        }
        // The shifted image is bound to the fixture's table and released within each pass of the
        // format loop.
        TiledImageRelease(&shifted);
    }
}

// An independent 5 x 5 sum over chosen columns, for the edge addressing.
float ReferenceRed8(const TiledImage& image, const KernelTable& table, const int32_t columns[5],
                    const int32_t rows[5], int32_t px, int32_t py)
{
    // Sums in 64-bit integers, first along each row and then down the rows, taking weights in
    // reverse tap order at the given phase. The final factor is 2^-22, which is 1/(2048 * 2048).
    int64_t total = 0;
    for (int32_t i = 0; i < 5; ++i) {
        int64_t row = 0;
        for (int32_t j = 0; j < 5; ++j) {
            int32_t r, g, b, a;
            TiledImageGetRgba8Raw(columns[j], rows[i], &image, 0, &r, &g, &b, &a);
            row += int64_t(r) * table.weights2048[(4 - j) * kKernelPhases + px];
        }
        total += row * table.weights2048[(4 - i) * kKernelPhases + py];
    }
    return float(total) * 2.3841858e-7f;
}

TEST_F(SamplerFixture, EdgeTapsFollowTheAddressingMode)
{
    constexpr int32_t kW = 40;
    struct Case {
        int32_t mode;
        float x;
        int32_t columns[5];
        int32_t phase;
    } cases[] = {
        {kAddressWrapXY, -0.375f, {kW - 2, kW - 1, 0, 1, 2}, 16},
        {kAddressClamp, -0.375f, {0, 0, 0, 1, 2}, 16},
        // Further left the nearest pixel is -1 (not 0) and the phase stays in the table.
        {kAddressWrapX, -1.25f, {kW - 3, kW - 2, kW - 1, 0, 1}, 32},
        {kAddressClamp, -1.25f, {0, 0, 0, 0, 1}, 32},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(TiledImageCreate(&image, kW, 30, kPixelRgba8, c.mode));
        // Every case uses seed 5, so all cases sample the same pixels and differ only in
        // addressing.
        FillRandom(5);
        int32_t rows[5] = {8, 9, 10, 11, 12};
        float r, g, b, a;
        TiledImageSampleRgba8(&image, 0, c.x, 10.0f, &r, &g, &b, &a);
        // Only red is checked, and exactly, against the independent sum.
        EXPECT_EQ(r, ReferenceRed8(image, table, c.columns, rows, c.phase, 64))
            << "mode " << c.mode << " x " << c.x;
    }
}

// The AVX2 sums of a 5 x 5 block give the SSE2 sums' bits: every format, blocks inside a tile,
// across tile borders and over the image's edges, values above full intensity and, in float,
// of every sign and size.
TEST_F(SamplerFixture, WideSumsGiveTheSameBits)
{
    // The first call's result is passed back on both exits, so later tests find the setting as it
    // was. A false result from the second call skips the test.
    const bool wide = SamplerUseWideSums(true);
    if (!SamplerUseWideSums(true)) {
        SamplerUseWideSums(wide);
        GTEST_SKIP() << "the processor has no AVX2";
    }
    for (int32_t format : {kPixelRgba8, kPixelRgba16, kPixelRgbaFloat}) {
        ASSERT_TRUE(TiledImageCreate(&image, 1100, 600, format, kAddressWrapX));
        std::mt19937 random(23);
        for (int32_t y = 0; y < image.levelHeight[0]; ++y)
            for (int32_t x = 0; x < image.levelWidth[0]; ++x) {
                float rgba[4];
                for (float& c : rgba) {
                    const float unit = float(random() % 1000) / 999.0f;
                    // Integer formats get values up to 1.99, above full intensity. Float gets
                    // (unit - 0.25) times 2^k with k from 0 to 23, which covers both signs and
                    // magnitudes up to about six million.
                    c = format == kPixelRgbaFloat ? (unit - 0.25f) * float(1 << (random() % 24)) : unit * 1.99f;
                }
                TiledImagePutPixelFloat(x, y, &image, 0, rgba);
            }
        int32_t mismatches = 0;
        for (int32_t k = 0; k < 4000; ++k) {
            // x runs from -10 to 1109.99 and y from -10 to 609.99, so some blocks hang past every
            // edge.
            const float x = float(random() % 112000) / 100.0f - 10.0f;
            const float y = float(random() % 62000) / 100.0f - 10.0f;
            float sums[2][4];
            // Pass 0 uses the SSE2 sums and pass 1 the AVX2 sums. memcmp compares bytes, so even a
            // zero of the other sign counts as a mismatch.
            for (int32_t pass = 0; pass < 2; ++pass) {
                SamplerUseWideSums(pass == 1);
                float* s = sums[pass];
                if (format == kPixelRgba8)
                    TiledImageSampleRgba8(&image, 0, x, y, &s[0], &s[1], &s[2], &s[3]);
                else if (format == kPixelRgba16)
                    TiledImageSampleRgba16(&image, 0, x, y, &s[0], &s[1], &s[2], &s[3]);
                else
                    TiledImageSampleRgbaF32(&image, 0, x, y, &s[0], &s[1], &s[2], &s[3]);
            }
            // Every mismatch is counted, but only the first three are reported.
            if (std::memcmp(sums[0], sums[1], sizeof sums[0]) != 0 && ++mismatches <= 3)
                ADD_FAILURE() << "format " << format << " at " << x << ", " << y << ": " << sums[1][0]
                              << " against " << sums[0][0];
        }
        EXPECT_EQ(mismatches, 0) << "format " << format;
    }
    SamplerUseWideSums(wide);
}

// The folded samples (one, and the mean of a footprint's taps) with the AVX2 sums inline give the
// general form's bits: every format and fold mode, two levels blended or one, taps inside tiles,
// across tile borders, past the edges and at coordinates that fold to no number.
TEST_F(SamplerFixture, WideFoldedSamplesGiveTheSameBits)
{
    const bool wide = SamplerUseWideSums(true);
    if (!SamplerUseWideSums(true)) {
        SamplerUseWideSums(wide);
        GTEST_SKIP() << "the processor has no AVX2";
    }
    const float infinity = INFINITY;
    for (int32_t format : {kPixelRgba8, kPixelRgba16, kPixelRgbaFloat}) {
        ASSERT_TRUE(TiledImageCreate(&image, 1100, 600, format, kAddressWrapX));
        std::mt19937 random(29);
        // Every level gets its own random values, because the folded samplers may blend two
        // levels.
        for (int32_t level = 0; level <= image.topLevel; ++level)
            for (int32_t y = 0; y < image.levelHeight[level]; ++y)
                for (int32_t x = 0; x < image.levelWidth[level]; ++x) {
                    float rgba[4];
                    for (float& c : rgba)
                        c = float(random() % 1000) / 999.0f * 1.5f;
                    TiledImagePutPixelFloat(x, y, &image, level, rgba);
                }
        int32_t mismatches = 0;
        for (int32_t fold : {kFoldClamp, kFoldWrapU, kFoldSphere}) {
            // The fold mode is set on the image directly and applies to the folded samplers below.
            image.edgeFoldMode = fold;
            for (int32_t k = 0; k < 1500; ++k) {
                // u and v span [-0.2, 1.2), past both edges. At k = 7, 507 and 1007, u is
                // infinite.
                float u = float(random() % 14000) / 10000.0f - 0.2f;
                const float v = float(random() % 14000) / 10000.0f - 0.2f;
                if (k % 500 == 7)
                    u = infinity;
                // Levels 0 to 4. Every third sample uses fraction 0, which reads a single level.
                // The footprint has 1 to 6 taps with offsets under 0.001 each way.
                const int32_t level = int32_t(random() % 5);
                const float fraction = k % 3 == 0 ? 0.0f : float(random() % 100) / 100.0f;
                const int32_t taps = 1 + int32_t(random() % 6);
                const double du = (double(random() % 200) - 100.0) / 100000.0;
                const double dv = (double(random() % 200) - 100.0) / 100000.0;
                // For each pass, index 0 holds the single folded sample and index 1 holds the mean
                // over the taps.
                float samples[2][2][4];
                for (int32_t pass = 0; pass < 2; ++pass) {
                    SamplerUseWideSums(pass == 1);
                    TiledImageSampleFolded(&image, level, fraction, u, v, samples[pass][0]);
                    TiledImageSampleFoldedTaps(&image, level, fraction, u, v, du, dv, taps, samples[pass][1]);
                }
                if (std::memcmp(samples[0], samples[1], sizeof samples[0]) != 0 && ++mismatches <= 3)
                    ADD_FAILURE() << "format " << format << " fold " << fold << " at " << u << ", " << v
                                  << " level " << level << " + " << fraction << ", " << taps << " taps";
            }
        }
        EXPECT_EQ(mismatches, 0) << "format " << format;
    }
    SamplerUseWideSums(wide);
}

// Each level is filled with its own index in red, so blending level L with fraction f reads L + f:
// level 2 at 0.25 gives 2.25. At the top level the expected topLevel - 0.5 is the half-way mix of
// the top level and the one below it.
TEST_F(SamplerFixture, LevelBlend)
{
    ASSERT_TRUE(TiledImageCreate(&image, 64, 64, kPixelRgbaFloat, kAddressClamp));
    for (int32_t level = 0; level <= image.topLevel; ++level) {
        float value[4] = {float(level), 0.0f, 0.0f, 1.0f};
        for (int32_t y = 0; y < image.levelHeight[level]; ++y)
            for (int32_t x = 0; x < image.levelWidth[level]; ++x)
                TiledImagePutPixelFloat(x, y, &image, level, value);
    }
    float r, g, b, a;
    TiledImageSampleLevels(&image, 2, 0.0f, 0.3f, 0.6f, &r, &g, &b, &a);
    EXPECT_FLOAT_EQ(r, 2.0f);
    TiledImageSampleLevels(&image, 2, 0.25f, 0.3f, 0.6f, &r, &g, &b, &a);
    EXPECT_FLOAT_EQ(r, 2.25f);
    TiledImageSampleLevels(&image, image.topLevel, 0.5f, 0.3f, 0.6f, &r, &g, &b, &a);
    EXPECT_FLOAT_EQ(r, float(image.topLevel) - 0.5f);
    float rgba[4];
    TiledImageSamplePixelCentre(&image, 1, 0.0f, 3.0f, 4.0f, rgba);
    EXPECT_FLOAT_EQ(rgba[0], 1.0f);
    TiledImageSampleBilinear(0.5f, 0.5f, &image, 3, rgba);
    EXPECT_FLOAT_EQ(rgba[0], 3.0f);
}

TEST_F(SamplerFixture, BilinearBlendsNeighbours)
{
    ASSERT_TRUE(TiledImageCreate(&image, 4, 2, kPixelRgbaFloat, kAddressClamp));
    // WrapU folding lets the bilinear taps cross the right edge back to column 0.
    image.edgeFoldMode = kFoldWrapU;
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            float value[4] = {float(x), float(y), 0.0f, 1.0f};
            TiledImagePutPixelFloat(x, y, &image, 0, value);
        }
    float rgba[4];
    // Between the centres of columns 1 and 2 and rows 0 and 1.
    TiledImageSampleBilinear(0.5f, 0.5f, &image, 0, rgba);
    EXPECT_FLOAT_EQ(rgba[0], 1.5f);
    EXPECT_FLOAT_EQ(rgba[1], 0.5f);
    // Right of the last centre the wrap reaches back to column 0.
    TiledImageSampleBilinear(0.9375f, 0.25f, &image, 0, rgba);
    EXPECT_FLOAT_EQ(rgba[0], 3.0f + (0.0f - 3.0f) * 0.25f);
}

TEST(LevelOfDetail, Helpers)
{
    // FastLog2 is exact on powers of two from 2 to 2^19, gives 0 at both 1 and 0.5, and elsewhere
    // stays within 0.02 of log2.
    for (int32_t power = 1; power < 20; ++power)
        EXPECT_EQ(FastLog2(std::ldexp(1.0f, power)), float(power)) << power;
    EXPECT_EQ(FastLog2(1.0f), 0.0f);
    EXPECT_EQ(FastLog2(0.5f), 0.0f);
    for (float x = 1.5f; x < 5000.0f; x *= 1.37f)
        EXPECT_NEAR(FastLog2(x), std::log2(x), 0.02f) << x;
    EXPECT_EQ(FloatGetExponent(1.0f), 0);
    // 0.75 is 1.5 * 2^-1, so its exponent is -1.
    EXPECT_EQ(FloatGetExponent(0.75f), -1);

    TiledImage image;
    // The image is bound to no table; this test never samples it.
    TiledImageBind(&image, nullptr);
    ASSERT_TRUE(TiledImageCreate(&image, 64, 64, kPixelRgba8, kAddressClamp));
    FootprintRecord footprint = {1.0f, 64.0f, 64.0f, kFoldClamp, 4.0f, 1.0f, 2.0f, 4.0f, 0};
    // The first footprint picks level 2. A huge duDx gives exactly the top level and not beyond
    // it, and the second footprint gives level 0.
    EXPECT_NEAR(FootprintLevel(&footprint, &image), 2.0f, 1e-5f);
    footprint.duDx = 10000.0f;
    EXPECT_EQ(FootprintLevel(&footprint, &image), float(image.topLevel));
    footprint = {1.0f, 64.0f, 64.0f, kFoldClamp, 1.0f, 0.5f, 0.5f, 1.0f, 0};
    EXPECT_EQ(FootprintLevel(&footprint, &image), 0.0f);
    TiledImageRelease(&image);
}

}  // namespace
