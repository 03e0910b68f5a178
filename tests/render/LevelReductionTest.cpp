// The level-reduction jobs against an independent 6 x 6 convolution, and uniform areas kept
// exactly down the pyramid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "base/TexelAccess.h"
#include "base/TiledImage.h"
#include "render/ImageCopy.h"
#include "render/LevelReduction.h"

namespace {

// The weights sum to 1640 (rows 10, 162, 648, 648, 162 and 10), so dividing a weighted sum by 1640
// gives a weighted average of the source texels.
const int32_t kKernel[6][6] = {{0, 1, 4, 4, 1, 0},     {1, 16, 64, 64, 16, 1},
                               {4, 64, 256, 256, 64, 4}, {4, 64, 256, 256, 64, 4},
                               {1, 16, 64, 64, 16, 1}, {0, 1, 4, 4, 1, 0}};

int32_t Clamp(int32_t c, int32_t size)
{
    return c < 0 ? 0 : (c >= size ? size - 1 : c);
}

// One period of wrap, then clamp.
int32_t Wrap(int32_t c, int32_t size)
{
    // Enough for the taps used below, which reach at most 2 texels before or 3 past an edge: with
    // size 37, -2 becomes 35 and 38 becomes 1. The final Clamp catches sizes too small for one
    // period, such as 2 x 1.
    if (c < 0)
        c += size;
    else if (c >= size)
        c -= size;
    return Clamp(c, size);
}

// One image to reduce: pixel format, addressing mode and level-0 size.
struct Case {
    int32_t format;
    int32_t mode;
    int32_t width, height;
};

TEST(LevelReduction, MatchesIndependentConvolution)
{
    Case cases[] = {
        {kPixelRgba8, kAddressClamp, 37, 23},    {kPixelRgba8, kAddressWrapX, 37, 23},
        {kPixelRgba8, kAddressWrapXY, 5, 9},     {kPixelRgba8, kAddressClamp, 530, 270},
        {kPixelRgba16, kAddressClamp, 530, 270},
        {kPixelRgbaFloat, kAddressClamp, 37, 23}, {kPixelGray8, kAddressClamp, 21, 12},
        // Blocks across the tiles' seams in both directions, and at their corner across four.
        {kPixelRgba8, kAddressWrapXY, 530, 520}, {kPixelRgbaFloat, kAddressClamp, 530, 520},
        {kPixelRgba16, kAddressWrapX, 1100, 7},  {kPixelRgba8, kAddressClamp, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " mode " << c.mode << " "
                                        << c.width << " x " << c.height);
        TiledImage image;
        TiledImageBind(&image, nullptr);
        ASSERT_TRUE(TiledImageCreate(&image, c.width, c.height, c.format, c.mode));
        int32_t channels = image.channels;
        // A fixed seed, reseeded for each case, makes every failure reproducible.
        std::mt19937 random(9);
        std::vector<float> source(size_t(c.width) * c.height * channels);
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x) {
                uint32_t v[4];
                // All four values are drawn even when the format has fewer channels, so each pixel
                // uses the same number of random draws in every format.
                for (int32_t k = 0; k < 4; ++k) {
                    uint32_t r = random();
                    // Value ranges per format: float in [0, 4) in steps of 1/1024, 16-bit up to
                    // 32768, and 8-bit up to 255.
                    float value = c.format == kPixelRgbaFloat ? float(r % 4096) / 1024.0f
                                  : c.format == kPixelRgba16  ? float(r % 32769)
                                                              : float(r % 256);
                    if (k < channels)
                        source[(size_t(y) * c.width + x) * channels + k] = value;
                    // For the float format the float's bit pattern is passed as the channel word.
                    // The integer formats overwrite it with the plain integer value.
                    std::memcpy(&v[k], &value, 4);
                    if (c.format != kPixelRgbaFloat)
                        v[k] = uint32_t(value);
                }
                TiledImagePutPixel(x, y, &image, 0, v[0], v[1], v[2], v[3]);
            }
        ASSERT_EQ(TiledImageRebuildLevels(&image), 0);
        // The reference wraps only for 8-bit RGBA. The other formats are checked against clamped
        // addressing even when created with a wrap mode, as in the 1100 x 7 case.
        bool wrapX = c.format == kPixelRgba8 && (c.mode == kAddressWrapX || c.mode == kAddressWrapXY);
        bool wrapY = c.format == kPixelRgba8 && c.mode == kAddressWrapXY;
        for (int32_t y = 0; y < image.levelHeight[1]; ++y)
            for (int32_t x = 0; x < image.levelWidth[1]; ++x)
                for (int32_t k = 0; k < channels; ++k) {
                    double sum = 0.0;
                    // A separate float sum in row-major tap order, because the float format is
                    // compared for exact equality. Zero-weight taps would add nothing to it.
                    float floatSum = 0.0f;
                    for (int32_t j = 0; j < 6; ++j)
                        for (int32_t i = 0; i < 6; ++i) {
                            // Level-1 texel x draws on source columns 2x - 2 to 2x + 3, centred
                            // between 2x and 2x + 1. For x = 0 these are -2 to 3, and the two
                            // negative columns clamp to 0.
                            int32_t sx = 2 * x - 2 + i;
                            int32_t sy = 2 * y - 2 + j;
                            sx = wrapX ? Wrap(sx, c.width) : Clamp(sx, c.width);
                            sy = wrapY ? Wrap(sy, c.height) : Clamp(sy, c.height);
                            float value = source[(size_t(sy) * c.width + sx) * channels + k];
                            sum += kKernel[j][i] * double(value);
                            if (kKernel[j][i] != 0)
                                floatSum += float(kKernel[j][i]) * value;
                        }
                    int32_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
                    // Channels are returned as 32-bit words. For the float format they are
                    // reinterpreted as floats below.
                    TiledImageGetChannels(x, y, &image, 1, &c0, &c1, &c2, &c3);
                    int32_t got[4] = {c0, c1, c2, c3};
                    if (c.format == kPixelRgbaFloat) {
                        float value;
                        std::memcpy(&value, &got[k], 4);
                        // 0.0006097561f is 1/1640 in float.
                        ASSERT_EQ(value, floatSum * 0.0006097561f) << x << "," << y << " ch " << k;
                    } else {
                        // Rounds half up: a sum of 20500 gives 12.5 + 0.5, so 13.
                        int32_t expected = int32_t(std::floor(sum / 1640.0 + 0.5));
                        int32_t maximum = c.format == kPixelRgba16 ? 32768 : 255;
                        ASSERT_EQ(got[k], std::min(expected, maximum)) << x << "," << y << " ch " << k;
                    }
                }
        TiledImageRelease(&image);
    }
}

TEST(LevelReduction, UniformAreasKeepTheirValueAtEveryLevel)
{
    struct Uniform {
        int32_t format;
        float value;
    } cases[] = {{kPixelRgba8, 100.0f / 255.0f}, {kPixelRgba8, 200.0f / 255.0f},
                 {kPixelRgba8, 1.0f},           {kPixelRgba16, 1.0f},
                 {kPixelRgba16, 0.5f},          {kPixelRgbaFloat, 0.3f}};
    for (const Uniform& c : cases) {
        for (int32_t floatReduction : {0, 1}) {
            TiledImage image;
            TiledImageBind(&image, nullptr);
            ASSERT_TRUE(TiledImageCreate(&image, 301, 77, c.format, kAddressClamp));
            image.floatReduction = floatReduction;
            float value[4] = {c.value, c.value, c.value, 1.0f};
            for (int32_t y = 0; y < 77; ++y)
                for (int32_t x = 0; x < 301; ++x)
                    TiledImagePutPixelFloat(x, y, &image, 0, value);
            float stored[4];
            // The value is read back after it has been stored, so the 8-bit and 16-bit
            // quantisation of c.value is what every level must reproduce.
            TiledImageGetPixelFloat(0, 0, &image, 0, stored);
            ASSERT_EQ(TiledImageRebuildLevels(&image), 0);
            // Every level from 1 to the top is checked, not only the first reduction.
            for (int32_t level = 1; level <= image.topLevel; ++level)
                for (int32_t y = 0; y < image.levelHeight[level]; ++y)
                    for (int32_t x = 0; x < image.levelWidth[level]; ++x) {
                        float rgba[4];
                        TiledImageGetPixelFloat(x, y, &image, level, rgba);
                        // Float storage, or reduction in float, may drift slightly. The integer
                        // path must keep both colour and alpha exactly.
                        if (c.format == kPixelRgbaFloat || floatReduction) {
                            ASSERT_NEAR(rgba[0], stored[0], 1e-5f) << "level " << level;
                        } else {
                            ASSERT_EQ(rgba[0], stored[0]) << "format " << c.format << " level " << level;
                            ASSERT_EQ(rgba[3], stored[3]);
                        }
                    }
            TiledImageRelease(&image);
        }
    }
}

TEST(LevelReduction, OnePixelImageAndLevelsOutOfRange)
{
    TiledImage image;
    TiledImageBind(&image, nullptr);
    ASSERT_TRUE(TiledImageCreate(&image, 1, 1, kPixelRgba8, kAddressClamp));
    TiledImagePutRgba8(0, 0, &image, 0, 10, 20, 30, 255);
    ASSERT_EQ(QueueLevelJobs(&image, 0), 0);
    // With one pixel every tap clamps onto the same texel, and the weights sum to 1640, so level 1
    // must equal level 0.
    EXPECT_EQ(TiledImageGetTexel32(0, 0, &image, 1), TiledImageGetTexel32(0, 0, &image, 0));

    // Nothing is built from the top level on; a rectangle outside the level is clipped away.
    TiledImagePutRgba8(0, 0, &image, 1, 1, 2, 3, 4);
    EXPECT_EQ(QueueLevelJobs(&image, 1), 0);
    VRect outside = {5, 5, 9, 9};
    ReduceLevelInt(&image, 0, &outside);
    // The level-1 texel still holds what was written directly, with the first channel in the top
    // byte, as 0x01020304 for (1, 2, 3, 4) shows.
    EXPECT_EQ(TiledImageGetTexel32(0, 0, &image, 1), 0x01020304u);
    TiledImageRelease(&image);
}

}  // namespace
