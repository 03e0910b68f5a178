// Copies, resampling, the test pattern and hole filling of tiled images (with the 32-bit module's
// taps and alpha rule for float images).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/KernelTable.h"
#include "base/TexelAccess.h"
#include "base/TiledImage.h"
#include "render/ImageCopy.h"

namespace {

struct CopyFixture : testing::Test {
    KernelTable table;
    TiledImage a;
    TiledImage b;
    CopyFixture()
    {
        BuildLanczosKernelTable(&table);
        TiledImageBind(&a, &table);
        TiledImageBind(&b, &table);
    }
    ~CopyFixture() override
    {
        TiledImageRelease(&a);
        TiledImageRelease(&b);
    }
};

TEST_F(CopyFixture, TestPattern)
{
    ASSERT_TRUE(TiledImageCreate(&a, 8, 8, kPixelRgba8, kAddressClamp));
    TiledImageFillTestPattern(&a);
    int32_t r, g, bl, al;
    TiledImageGetRgba8(0, 0, &a, 0, &r, &g, &bl, &al);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 85);
    EXPECT_EQ(bl, 170);
    EXPECT_EQ(al, 255);
    TiledImageGetRgba8(1, 0, &a, 0, &r, &g, &bl, &al);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g, 86);
    EXPECT_EQ(bl, 171);
    ASSERT_TRUE(TiledImageCreate(&b, 8, 8, kPixelRgba16, kAddressClamp));
    TiledImageFillTestPattern(&b);
    TiledImageGetRgba16(3, 5, &b, 0, &r, &g, &bl, &al);
    EXPECT_EQ(r, (3 ^ 5) * 128);
    EXPECT_EQ(al, 32640);
}

TEST_F(CopyFixture, CopyOrResample)
{
    ASSERT_TRUE(TiledImageCreate(&a, 128, 128, kPixelRgba8, kAddressClamp));
    ASSERT_TRUE(TiledImageCreate(&b, 128, 128, kPixelRgba8, kAddressClamp));
    TiledImageFillTestPattern(&a);
    TiledImageCopyOrResample(&a, &b);
    for (int32_t y = 0; y < 128; ++y)
        for (int32_t x = 0; x < 128; ++x)
            ASSERT_EQ(TiledImageGetTexel32(x, y, &a, 0), TiledImageGetTexel32(x, y, &b, 0));
    // The levels were rebuilt from the copy.
    EXPECT_NE(TiledImageGetTexel32(3, 3, &b, 1), 0u);

    // Another format: level 0 stays as it was.
    TiledImage other;
    TiledImageBind(&other, &table);
    ASSERT_TRUE(TiledImageCreate(&other, 128, 128, kPixelRgbaFloat, kAddressClamp));
    TiledImageCopyOrResample(&a, &other);
    float rgba[4];
    TiledImageGetPixelFloat(7, 9, &other, 0, rgba);
    EXPECT_EQ(rgba[1], 0.0f);
    TiledImageRelease(&other);

    // Halving a uniform image keeps its colour.
    ASSERT_TRUE(TiledImageCreate(&a, 256, 256, kPixelRgba8, kAddressClamp));
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 256; ++x)
            TiledImagePutRgba8(x, y, &a, 0, 40, 80, 120, 255);
    TiledImageRebuildLevels(&a);
    TiledImageCopyOrResample(&a, &b);
    int32_t r, g, bl, al;
    TiledImageGetRgba8(64, 64, &b, 0, &r, &g, &bl, &al);
    EXPECT_EQ(r, 40);
    EXPECT_EQ(bl, 120);
}

TEST_F(CopyFixture, CopyTilesNeedsIdenticalLayouts)
{
    ASSERT_TRUE(TiledImageCreate(&a, 600, 40, kPixelRgba8, kAddressClamp));
    TiledImageFillTestPattern(&a);
    ASSERT_TRUE(TiledImageCreate(&b, 600, 40, kPixelRgba8, kAddressClamp));
    TiledImageCopyTiles(&a, &b);
    EXPECT_EQ(TiledImageGetTexel32(550, 30, &b, 0), TiledImageGetTexel32(550, 30, &a, 0));
    ASSERT_TRUE(TiledImageCreate(&b, 600, 40, kPixelRgba16, kAddressClamp));
    TiledImageCopyTiles(&a, &b);
    int32_t r, g, bl, al;
    TiledImageGetRgba16(550, 30, &b, 0, &r, &g, &bl, &al);
    EXPECT_EQ(al, 0);
}

TEST_F(CopyFixture, FillHoles)
{
    ASSERT_TRUE(TiledImageCreate(&a, 64, 48, kPixelRgbaFloat, kAddressClamp));
    // Opaque: colours unchanged.
    TiledImageFillTestPattern(&a);
    float before[4], after[4];
    TiledImageGetPixelFloat(10, 20, &a, 0, before);
    TiledImageFillHoles(&a);
    TiledImageGetPixelFloat(10, 20, &a, 0, after);
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(before[k], after[k]);

    // Fully transparent: black and opaque.
    ASSERT_TRUE(TiledImageCreate(&b, 64, 48, kPixelRgba8, kAddressClamp));
    TiledImageFillHoles(&b);
    EXPECT_EQ(TiledImageGetTexel32(30, 30, &b, 0), 0x000000FFu);

    // A hole in a green field takes green; a faint pixel counts as a hole.
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            TiledImagePutRgba8(x, y, &b, 0, 0, 255, 0, (x > 20 && x < 30) ? (x == 25 ? 2 : 0) : 255);
    TiledImageFillHoles(&b);
    int32_t r, g, bl, al;
    TiledImageGetRgba8(25, 10, &b, 0, &r, &g, &bl, &al);
    EXPECT_EQ(r, 0);
    EXPECT_GT(g, 250);
    EXPECT_EQ(al, 255);
}

struct Pixel {
    int32_t x, y;
    float rgba[4];
};

// Fills a whole level with one colour.
void FillLevel(TiledImage* image, int32_t level, const float rgba[4])
{
    for (int32_t y = 0; y < image->levelHeight[level]; ++y)
        for (int32_t x = 0; x < image->levelWidth[level]; ++x)
            TiledImagePutPixelFloat(x, y, image, level, rgba);
}

// One push or pull from level 0 under the 64-bit or the 32-bit module's rule, and the pixel it
// leaves at (x, y) of `level` against `want`, each channel within `tolerance` of its size.
void ExpectStep(TiledImage* image, void (*step)(TiledImage*, int32_t), bool module32, int32_t level, int32_t x,
                int32_t y, const float want[4], double tolerance)
{
    UseFloatHoleTaps32(module32);
    step(image, 0);
    UseFloatHoleTaps32(false);
    float got[4];
    TiledImageGetPixelFloat(x, y, image, level, got);
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_NEAR(got[k], want[k], tolerance * (1.0 + std::fabs(want[k]))) << k;
}

struct PushCase {
    const char* name;
    std::vector<Pixel> level0;  // on a clear level 0
    float module64[4];          // level-1 pixel (1, 1) after the push
    float module32[4];
};

// The push of a float image: the 64-bit module's plus about (2x', 2y') with taps below 1/63 left
// out; the 32-bit module's plus about (2x' + 1, 2y' + 1), every tap by its own alpha.
TEST_F(CopyFixture, FloatHolePushTapsOfEachModule)
{
    const float c1[3] = {0.2f, 0.4f, 0.6f};
    const float c2[3] = {0.9f, 0.1f, 0.3f};
    const auto mix = [&](int32_t k) { return (0.5f * c1[k] + 0.01f * c2[k]) / 0.51f; };
    const PushCase cases[] = {
        {"the odd pixel", {{3, 3, {c1[0], c1[1], c1[2], 1.0f}}}, {0, 0, 0, 0}, {c1[0], c1[1], c1[2], 1}},
        {"the even pixel", {{2, 2, {c2[0], c2[1], c2[2], 1.0f}}}, {c2[0], c2[1], c2[2], 1}, {0, 0, 0, 0}},
        {"a faint tap of both pluses",
         {{3, 2, {c1[0], c1[1], c1[2], 0.5f}}, {2, 3, {c2[0], c2[1], c2[2], 0.01f}}},
         {c1[0], c1[1], c1[2], 1},
         {mix(0), mix(1), mix(2), 1}},
        {"a faint odd pixel alone", {{3, 3, {c2[0], c2[1], c2[2], 0.01f}}}, {0, 0, 0, 0}, {c2[0], c2[1], c2[2], 1}},
    };
    for (const PushCase& c : cases) {
        for (const bool module32 : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (module32 ? ", 32-bit" : ", 64-bit"));
            ASSERT_TRUE(TiledImageCreate(&a, 8, 8, kPixelRgbaFloat, kAddressClamp));
            const float clear[4] = {0, 0, 0, 0};
            FillLevel(&a, 0, clear);
            for (const Pixel& p : c.level0)
                TiledImagePutPixelFloat(p.x, p.y, &a, 0, p.rgba);
            ExpectStep(&a, TiledImageReduceAlphaWeighted, module32, 1, 1, 1, module32 ? c.module32 : c.module64, 1e-6);
        }
    }
}

struct PullCase {
    const char* name;
    float level1[3];  // every pixel of level 1, opaque
    float pixel[4];   // level-0 pixel (2, 2)
    float module64[4];
    float module32[4];
};

// The pull of a float image: the 64-bit module recolours every pixel up to alpha 0.02 with the
// clamped sample of the level above; the 32-bit module only pixels of alpha exactly 0, with the
// float sampler, unclamped. Both leave every pixel opaque.
TEST_F(CopyFixture, FloatHolePullAlphaRuleOfEachModule)
{
    const PullCase cases[] = {
        {"a clear pixel", {0.3f, 0.5f, 0.7f}, {0.9f, 0.9f, 0.9f, 0.0f}, {0.3f, 0.5f, 0.7f, 1}, {0.3f, 0.5f, 0.7f, 1}},
        {"a faint pixel", {0.3f, 0.5f, 0.7f}, {0.9f, 0.8f, 0.1f, 0.01f}, {0.3f, 0.5f, 0.7f, 1}, {0.9f, 0.8f, 0.1f, 1}},
        {"a half-covered pixel", {0.3f, 0.5f, 0.7f}, {0.9f, 0.8f, 0.1f, 0.5f}, {0.9f, 0.8f, 0.1f, 1}, {0.9f, 0.8f, 0.1f, 1}},
        {"out-of-range light", {-0.25f, 2.0f, 70000.0f}, {0, 0, 0, 0}, {0.0f, 2.0f, 65535.0f, 1}, {-0.25f, 2.0f, 70000.0f, 1}},
    };
    for (const PullCase& c : cases) {
        for (const bool module32 : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (module32 ? ", 32-bit" : ", 64-bit"));
            ASSERT_TRUE(TiledImageCreate(&a, 8, 8, kPixelRgbaFloat, kAddressClamp));
            const float parent[4] = {c.level1[0], c.level1[1], c.level1[2], 1.0f};
            FillLevel(&a, 1, parent);
            TiledImagePutPixelFloat(2, 2, &a, 0, c.pixel);
            ExpectStep(&a, TiledImagePullHoles, module32, 0, 2, 2, module32 ? c.module32 : c.module64, 1e-5);
        }
    }
}

}  // namespace
