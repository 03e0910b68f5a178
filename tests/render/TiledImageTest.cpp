// Level sizes and tile layout of tiled images, their creation and release, and the one-pixel
// accessors with the addressing modes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/TexelAccess.h"
#include "base/TiledImage.h"

namespace {

// Binds the image on construction and releases it in the destructor, so each loop iteration below
// gets a fresh image and its tiles are freed even when an ASSERT returns from the test early.
struct ImageFixture {
    TiledImage image;
    ImageFixture() { TiledImageBind(&image, nullptr); }
    ~ImageFixture() { TiledImageRelease(&image); }
};

// Each case pins the top level, the tile count over all levels and the level sizes. For 1000 x 500
// the top level is 10, so there are eleven levels: level 0 needs two 512-pixel tile columns and
// each of levels 1 to 10 fits in one tile, giving 2 + 10 = 12. A 1 x 1 image still has a level 1
// of 1 x 1, so it has two tiles.
TEST(TiledImageLayout, WorkedExamples)
{
    struct Case {
        int32_t width, height;
        int32_t topLevel;
        int32_t tiles;
        std::vector<std::pair<int32_t, int32_t>> firstLevels;
        std::pair<int32_t, int32_t> lastLevels[2];  // top level - 1 and top level
    } cases[] = {
        {1000, 500, 10, 12, {{1000, 500}, {500, 250}, {250, 126}, {126, 64}, {64, 32}}, {{2, 1}, {1, 1}}},
        {513, 257, 10, 0, {{513, 257}, {258, 130}, {130, 66}, {66, 34}}, {{2, 1}, {1, 1}}},
        {6000, 3000, 13, 0, {{6000, 3000}, {3000, 1500}}, {{2, 1}, {1, 1}}},
        {50, 50, 6, 7, {{50, 50}, {26, 26}, {14, 14}, {8, 8}, {4, 4}, {2, 2}}, {{2, 2}, {1, 1}}},
        {1, 1, 1, 2, {{1, 1}, {1, 1}}, {{1, 1}, {1, 1}}},
        {3, 1, 2, 3, {{3, 1}, {2, 1}, {1, 1}}, {{2, 1}, {1, 1}}},
    };
    // 6000 x 3000: level 0 has 12 x 6 tiles, level 1 6 x 3, level 2 3 x 2, level 3 2 x 1.
    cases[2].tiles = 72 + 18 + 6 + 2 + 10;
    // 513 x 257: level 0 has 2 x 1 tiles, every other level one.
    cases[1].tiles = 2 + 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(TiledImageCountLevels(c.width, c.height), c.topLevel);
        EXPECT_EQ(TiledImageTileCount(c.width, c.height), c.tiles);
        // In the larger levels the halved sizes come out even: 250 gives 126 and 513 gives 258,
        // not 125 and 256.
        for (size_t level = 0; level < c.firstLevels.size(); ++level) {
            int32_t w, h;
            TiledImageLevelSize(c.width, c.height, int32_t(level), &w, &h);
            EXPECT_EQ(w, c.firstLevels[level].first) << "level " << level;
            EXPECT_EQ(h, c.firstLevels[level].second) << "level " << level;
        }
        // Every case expects the top level to be 1 x 1, reached from 2 x 1 or 2 x 2.
        for (int32_t k = 0; k < 2; ++k) {
            int32_t w, h;
            TiledImageLevelSize(c.width, c.height, c.topLevel - 1 + k, &w, &h);
            EXPECT_EQ(w, c.lastLevels[k].first);
            EXPECT_EQ(h, c.lastLevels[k].second);
        }

        ImageFixture f;
        ASSERT_TRUE(TiledImageCreate(&f.image, c.width, c.height, kPixelRgba8, kAddressClamp));
        EXPECT_EQ(f.image.topLevel, c.topLevel);
        EXPECT_EQ(f.image.tileCount, c.tiles);
        // Tiles are numbered in one run across the levels, from level 0 upward, so the last tile
        // of the top level has index tileCount - 1.
        EXPECT_EQ(f.image.lastTile[c.topLevel], c.tiles - 1);
        // The index guard keeps the read inside levelWidth when the top level is the last slot; in
        // that case it checks level 0's width instead of the zero that an unused level above the
        // top should hold.
        EXPECT_EQ(f.image.levelWidth[c.topLevel + 1 < kMaxLevels ? c.topLevel + 1 : 0],
                  c.topLevel + 1 < kMaxLevels ? 0 : c.width);
        // A level above the top yields the all-zero rect, which the OR of its four sides checks in
        // one compare.
        VRect beyond = TiledImageLevelRect(&f.image, c.topLevel + 1);
        EXPECT_EQ(beyond.bottom | beyond.right | beyond.top | beyond.left, 0);
    }
}

// The 1000 columns split at 512: tile 0 spans columns 0 to 512 and tile 1 the remaining 488, each
// with the full 500 rows.
TEST(TiledImageLayout, TilesOfTheFirstLevelOf1000x500)
{
    ImageFixture f;
    ASSERT_TRUE(TiledImageCreate(&f.image, 1000, 500, kPixelRgbaFloat, kAddressClamp));
    VRect first = TiledImageTileRect(&f.image, 0);
    VRect second = TiledImageTileRect(&f.image, 1);
    EXPECT_EQ(first.right - first.left, 512);
    EXPECT_EQ(first.bottom - first.top, 500);
    EXPECT_EQ(second.left, 512);
    EXPECT_EQ(second.right - second.left, 488);
    // Level 1 starts at tile index 2, right after the two tiles of level 0.
    EXPECT_EQ(f.image.firstTile[1], 2);
    EXPECT_EQ(f.image.tilesPerRow[0], 2);
    // The rect is in top, left, bottom, right order, and the pixel count covers every level, so
    // the byte total is that count times the 16 bytes of a float RGBA texel.
    EXPECT_EQ(f.image.totalBytes, uint64_t(TiledImagePixelCount(VRect{0, 0, 500, 1000})) * 16u);
}

TEST(TiledImageLayout, CountsBeyond32Bits)
{
    // 65536 x 65536 pixels: level 0 alone is 2^32 pixels.
    int64_t pixels = TiledImagePixelCount(VRect{0, 0, 65536, 65536});
    EXPECT_GT(pixels, int64_t(1) << 32);
    int64_t expected = 0;
    // The loop includes the level equal to TiledImageCountLevels, since that function returns the
    // top level's index, not the number of levels.
    for (int32_t level = 0; level <= TiledImageCountLevels(65536, 65536); ++level) {
        int32_t w, h;
        TiledImageLevelSize(65536, 65536, level, &w, &h);
        expected += int64_t(w) * h;
    }
    EXPECT_EQ(pixels, expected);
}

// Each refused create leaves the image without tiles: a zero width, format 6 (which the format
// table lists with zero bytes per pixel), and a null image.
TEST(TiledImageCreation, RefusalsAndRecreation)
{
    ImageFixture f;
    EXPECT_FALSE(TiledImageCreate(&f.image, 0, 10, kPixelRgba8, kAddressClamp));
    EXPECT_FALSE(TiledImageCreate(&f.image, 10, 10, 6, kAddressClamp));
    EXPECT_FALSE(TiledImageCreate(nullptr, 10, 10, kPixelRgba8, kAddressClamp));
    EXPECT_EQ(f.image.tileCount, 0);

    ASSERT_TRUE(TiledImageCreate(&f.image, 600, 40, kPixelRgba16, kAddressWrapX));
    // New tiles hold no stale memory: every level reads as zero.
    for (int32_t level = 0; level <= f.image.topLevel; ++level) {
        for (int32_t i = f.image.firstTile[level]; i <= f.image.lastTile[level]; ++i) {
            const TileEntry& tile = f.image.tiles[i];
            std::vector<uint8_t> zeros(size_t(tile.width) * tile.height * 8, 0);
            EXPECT_EQ(std::memcmp(tile.data, zeros.data(), zeros.size()), 0);
        }
    }
    // For the 16-bit format the full-scale value is 32768, not 65535, which is why the
    // nearest-level stores below top out at 32768.
    EXPECT_EQ(f.image.valueRange, 32768.0f);
    EXPECT_EQ(f.image.edgeFoldMode, kFoldClamp);
    // Creating again over an existing image resets contentTag and rebuilds the size-derived fields
    // for 20 x 30: aspectY is 30 / 20 = 1.5, aspectX stays 1, and halfInverseWidth is 0.5 / 20 =
    // 0.025.
    f.image.contentTag = 101;
    ASSERT_TRUE(TiledImageCreate(&f.image, 20, 30, kPixelRgba8, kAddressClamp));
    EXPECT_EQ(f.image.contentTag, 0);
    EXPECT_EQ(f.image.tileCount, TiledImageTileCount(20, 30));
    EXPECT_EQ(f.image.aspectY, 1.5f);
    EXPECT_EQ(f.image.aspectX, 1.0f);
    EXPECT_EQ(f.image.halfInverseWidth, 0.025f);

    TiledImage other;
    TiledImageBind(&other, nullptr);
    ASSERT_TRUE(TiledImageCreate(&other, 20, 30, kPixelRgbaFloat, kAddressClamp));
    // Both images have the same width and height, but one is packed 8-bit and the other float
    // RGBA: the sizes match while the layouts, which differ here only by format, do not.
    EXPECT_TRUE(TiledImageSameSize(&f.image, &other));
    EXPECT_FALSE(TiledImageSameLayout(&f.image, &other));
    TiledImageRelease(&other);

    // Here the third argument picks the format: 1 gives grey 8-bit, 2 grey 16-bit and 7 packed
    // RGBA 8-bit.
    EXPECT_TRUE(TiledImageCreateByDepth(&f.image, 8, 8, 1, kAddressClamp));
    EXPECT_EQ(f.image.pixelFormat, kPixelGray8);
    EXPECT_TRUE(TiledImageCreateByDepth(&f.image, 8, 8, 2, kAddressClamp));
    EXPECT_EQ(f.image.pixelFormat, kPixelGray16);
    EXPECT_TRUE(TiledImageCreateByDepth(&f.image, 8, 8, 7, kAddressClamp));
    EXPECT_EQ(f.image.pixelFormat, kPixelRgba8);
}

// TiledImageNew allocates the image itself and marks it selfOwned, so TiledImageDelete frees it
// and nulls the caller's pointer; a zero width makes New return null.
TEST(TiledImageCreation, NewAndDelete)
{
    TiledImage* image = TiledImageNew(nullptr, 100, 100, kPixelRgba8, kAddressClamp);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->selfOwned, 1);
    TiledImageDelete(&image);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(TiledImageNew(nullptr, 0, 100, kPixelRgba8, kAddressClamp), nullptr);
    // Calls with null must simply return, which the test checks by getting past them.
    TiledImageDelete(nullptr);
    TiledImageRelease(nullptr);
    TiledImageSetKernelTable(nullptr, nullptr);

    ImageFixture embedded;
    ASSERT_TRUE(TiledImageCreate(&embedded.image, 4, 4, kPixelRgba8, kAddressClamp));
    TiledImage* slot = &embedded.image;
    TiledImageDelete(&slot);
    EXPECT_EQ(slot, &embedded.image);  // not self-owned: only the tiles go
    EXPECT_EQ(embedded.image.tileCount, 0);
}

// Put-then-get through the float accessors, and the addressing of reads outside the level.
TEST(TexelAccess, RoundTripsPerFormat)
{
    // The read column is what a float put and get give back: 8-bit turns 0.5 into 127.5 and keeps
    // 127, 16-bit stores 0.5 as an exact level, and float keeps values outside 0..1.
    struct Case {
        int32_t format;
        float stored[4];
        float read[4];
    } cases[] = {
        {kPixelRgba8, {1.0f, 0.5f, 0.0f, 1.0f}, {1.0f, 127.0f / 255.0f, 0.0f, 1.0f}},
        {kPixelRgba16, {1.0f, 0.5f, 0.0f, 1.0f}, {1.0f, 0.5f, 0.0f, 1.0f}},
        {kPixelRgbaFloat, {1.5f, 0.25f, -0.125f, 0.75f}, {1.5f, 0.25f, -0.125f, 0.75f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ImageFixture f;
        ASSERT_TRUE(TiledImageCreate(&f.image, 600, 520, c.format, kAddressClamp));
        // Inside the second tile column and row, and at the far corner.
        for (auto [x, y] : {std::pair{513, 515}, std::pair{599, 519}, std::pair{0, 0}}) {
            TiledImagePutPixelFloat(x, y, &f.image, 0, c.stored);
            float rgba[4];
            TiledImageGetPixelFloat(x, y, &f.image, 0, rgba);
            for (int32_t k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(rgba[k], c.read[k]) << x << "," << y << " channel " << k;
        }
        // Clamped reads beyond the level take the edge pixel.
        float rgba[4];
        // The point (650, 700) clamps to (599, 519), the last point the loop stored, so channel 0
        // reads c.read[0].
        TiledImageGetPixelFloat(650, 700, &f.image, 0, rgba);
        EXPECT_FLOAT_EQ(rgba[0], c.read[0]);
        // A put outside the level stores nothing.
        float other[4] = {0.25f, 0.25f, 0.25f, 0.25f};
        // Column 600 is one past the last of the 600 columns, and the check at (599, 519) sees the
        // earlier value unchanged.
        TiledImagePutPixelFloat(600, 519, &f.image, 0, other);
        TiledImageGetPixelFloat(599, 519, &f.image, 0, rgba);
        EXPECT_FLOAT_EQ(rgba[0], c.read[0]);
    }
}

// A finished pixel stored at the nearest level: a hair below a level keeps it, half a level goes
// up, values outside 0..1 (and NaN) are held to it in the whole-number formats; floats are kept.
TEST(TexelAccess, NearestLevelStores)
{
    // hair is 2^-16, so 100/255 - hair times 255 is still within a hair of 100 and stays 100.
    // Worked: 0.5 × 255 = 127.5 goes up to 128, 0.998 × 255 ≈ 254.49 gives 254, and in 16-bit 0.5
    // × 32768 = 16384, with 2.0 held to 32768.
    const float hair = 1.0f / 65536.0f;
    struct Case {
        int32_t format;
        float stored[4];
        uint32_t channels[4];  // as stored: integers, or the floats' bits
    } cases[] = {
        {kPixelRgba8, {100.0f / 255.0f - hair, 0.5f, 0.99999f, 1.0f}, {100, 128, 255, 255}},
        {kPixelRgba8, {-0.2f, 1.7f, std::nanf(""), 0.998f}, {0, 255, 0, 254}},
        {kPixelRgba16, {12850.0f / 32768.0f - hair, 0.5f, 32767.4f / 32768.0f, 1.0f}, {12850, 16384, 32767, 32768}},
        {kPixelRgba16, {-1.0f, 2.0f, std::nanf(""), 0.0f}, {0, 32768, 0, 0}},
        {kPixelRgbaFloat, {1.5f, 0.25f, -0.125f, 0.75f}, {0x3FC00000u, 0x3E800000u, 0xBE000000u, 0x3F400000u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ImageFixture f;
        ASSERT_TRUE(TiledImageCreate(&f.image, 600, 520, c.format, kAddressClamp));
        TiledImagePutPixelNearest(513, 515, &f.image, 0, c.stored);
        int32_t got[4];
        TiledImageGetChannels(513, 515, &f.image, 0, &got[0], &got[1], &got[2], &got[3]);
        for (int32_t k = 0; k < 4; ++k)
            EXPECT_EQ(uint32_t(got[k]), c.channels[k]) << "channel " << k;
        // Outside the level nothing is stored.
        TiledImagePutPixelNearest(600, 519, &f.image, 0, c.stored);
        TiledImageGetChannels(599, 519, &f.image, 0, &got[0], &got[1], &got[2], &got[3]);
        // Tiles start zeroed, so a 0 at (599, 519) shows that the out-of-level put at column 600
        // wrote nothing there.
        EXPECT_EQ(got[0], 0);
    }
}

TEST(TexelAccess, PackedRgba8Layout)
{
    ImageFixture f;
    ASSERT_TRUE(TiledImageCreate(&f.image, 4, 4, kPixelRgba8, kAddressClamp));
    // Only the low 8 bits of each channel are kept, so 0x112 stores 0x12, and red lands in the top
    // byte of the 32-bit texel, giving 0x12345678.
    TiledImagePutRgba8(1, 2, &f.image, 0, 0x112, 0x34, 0x56, 0x78);
    EXPECT_EQ(TiledImageGetTexel32(1, 2, &f.image, 0), 0x12345678u);
    TiledImagePutPixel(2, 2, &f.image, 0, 0x9A, 0xBC, 0xDE, 0xF0);
    int32_t r, g, b, a;
    TiledImageGetChannels(2, 2, &f.image, 0, &r, &g, &b, &a);
    EXPECT_EQ(r, 0x9A);
    EXPECT_EQ(a, 0xF0);

    ImageFixture grey;
    ASSERT_TRUE(TiledImageCreate(&grey.image, 4, 4, kPixelGray8, kAddressClamp));
    float rgba[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    TiledImagePutPixelFloat(0, 0, &grey.image, 0, rgba);
    EXPECT_EQ(TiledImageGetTexel8(0, 0, &grey.image, 0), 0);  // float puts serve 3, 4 and 9 only
    TiledImagePutGrey8(1, 1, &grey.image, 0, 77);
    EXPECT_EQ(TiledImageGetTexel8(-5, 9, &grey.image, 0), 0);
    EXPECT_EQ(TiledImageGetTexel8(1, 1, &grey.image, 0), 77);

    // The image was bound but never created, so it has no tiles: puts are dropped and both reads
    // give 0.
    ImageFixture empty;
    TiledImagePutGrey8(0, 0, &empty.image, 0, 1);
    EXPECT_EQ(TiledImageGetTexel8(0, 0, &empty.image, 0), 0);
    EXPECT_EQ(TiledImageGetTexel32Clamped(0, 0, &empty.image, 0), 0u);
}

// Each pixel stores its own x in red and its y in green, so a read tells which pixel the
// addressing mode picked. WrapX wraps columns and clamps rows, and the unknown mode 42 reads as
// clamp.
TEST(TexelAccess, AddressingModes)
{
    constexpr int32_t kW = 7;
    constexpr int32_t kH = 5;
    struct Case {
        int32_t mode;
        int32_t x, y;
        int32_t expectX, expectY;
    } cases[] = {
        {kAddressWrapXY, -1, 0, kW - 1, 0},
        {kAddressClamp, -1, 0, 0, 0},
        {kAddressWrapX, 2, kH, 2, kH - 1},
        {kAddressWrapX, kW, 1, 0, 1},
        {kAddressWrapXY, 2 * kW + 5, 1, kW - 1, 1},
        {kAddressWrapXY, 3, -2, 3, kH - 2},
        {kAddressWrapXY, -3 * kW, 1, 0, 1},
        {kAddressClamp, 99, 99, kW - 1, kH - 1},
        {42, -1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        ImageFixture f;
        ASSERT_TRUE(TiledImageCreate(&f.image, kW, kH, kPixelRgba8, c.mode));
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                TiledImagePutRgba8(x, y, &f.image, 0, uint32_t(x), uint32_t(y), 0, 255);
        int32_t r, g, b, a;
        TiledImageGetRgba8(c.x, c.y, &f.image, 0, &r, &g, &b, &a);
        EXPECT_EQ(r, c.expectX) << "mode " << c.mode << " at " << c.x << "," << c.y;
        EXPECT_EQ(g, c.expectY) << "mode " << c.mode << " at " << c.x << "," << c.y;

        // The formats other than packed 8-bit clamp whatever the mode.
        ImageFixture wide;
        // The 16-bit image holds 11 at column 0 and 22 at column 6, so reading column -1 gives 11
        // under every mode, where a wrap would give 22.
        ASSERT_TRUE(TiledImageCreate(&wide.image, kW, kH, kPixelRgba16, c.mode));
        TiledImagePutRgba16(0, 0, &wide.image, 0, 11, 0, 0, 0);
        TiledImagePutRgba16(kW - 1, 0, &wide.image, 0, 22, 0, 0, 0);
        TiledImageGetRgba16(-1, 0, &wide.image, 0, &r, &g, &b, &a);
        EXPECT_EQ(r, 11);
    }
}

// For each format with a size, bytes per pixel equal channels times channel bytes; formats 6 and 8
// report zero for all three.
TEST(TexelAccess, FormatTable)
{
    struct Case {
        int32_t format, bytes, channels, channelBytes;
    } cases[] = {{0, 1, 1, 1}, {1, 2, 1, 2}, {2, 2, 1, 2}, {3, 4, 4, 1}, {4, 8, 4, 2},
                 {5, 4, 1, 4}, {6, 0, 0, 0}, {7, 6, 3, 2}, {8, 0, 0, 0}, {9, 16, 4, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(PixelFormatBytes(c.format), c.bytes) << c.format;
        EXPECT_EQ(PixelFormatChannels(c.format), c.channels) << c.format;
        EXPECT_EQ(PixelFormatChannelBytes(c.format), c.channelBytes) << c.format;
    }
}

}  // namespace
