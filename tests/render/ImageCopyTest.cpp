// Copies, resampling, the test pattern and hole filling of tiled images.
#include <gtest/gtest.h>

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

}  // namespace
