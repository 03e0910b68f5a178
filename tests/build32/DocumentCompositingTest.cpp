// The 32-bit module's compositing on the document's scale: the 8-bit glue modes over every pair
// of 8-bit values against their closed forms, the 16-bit path against the 1.15 table, the
// steps before the blend, and the fast square root against sqrtf.
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "base/TiledImage.h"
#include "build32/DocumentCompositing.h"
#include "projection/ProjectionCodes.h"
#include "render/BlendModes.h"
#include "render/FastSqrt.h"
#include "render/HostPixelOutput.h"

namespace {

std::vector<int32_t> TriangleRamp()
{
    std::vector<int32_t> ramp(256);
    for (int32_t v = 0; v < 256; ++v)
        ramp[size_t(v)] = v < 128 ? 2 * v : 511 - 2 * v;
    return ramp;
}

int32_t ClampByte(int32_t v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

struct ClosedForm {
    int32_t mode;
    std::function<int32_t(int32_t a, int32_t b)> expected;
};

// Each glue mode's 8-bit closed form, written out from the mode's definition.
const std::vector<ClosedForm>& ClosedForms()
{
    static const std::vector<ClosedForm> forms = {
        {kGlueProceduralPlus, [](int32_t a, int32_t b) {
             const int32_t w = b < 128 ? 2 * b : 511 - 2 * b;
             return ((255 - w) * b + w * a) / 256;
         }},
        {kGlueProceduralMinus, [](int32_t a, int32_t b) { return std::min(a + a * b / 256, 255); }},
        {kGlueDifference, [](int32_t a, int32_t b) { return ((255 - b) * a + (255 - a) * b) / 256; }},
        {kGlueLighten, [](int32_t a, int32_t b) { return std::max(a, b); }},
        {kGlueDarken, [](int32_t a, int32_t b) { return std::min(a, b); }},
        {kGlueAdd, [](int32_t a, int32_t b) { return std::min(a + b, 255); }},
        {kGlueSubtract, [](int32_t a, int32_t b) { return std::max(a - b, 0); }},
        {kGlueMultiply, [](int32_t a, int32_t b) { return a * b / 256; }},
        {kGlueScreen, [](int32_t a, int32_t b) { return a + (255 - a) * b / 256; }},
        {kGlueExclusion, [](int32_t a, int32_t b) { return ((256 - a) * b + (255 - b) * a) / 256; }},
        {kGlueLinearLight, [](int32_t a, int32_t b) {
             return a <= 127 ? std::max(b + 2 * a - 256, 0) : std::min(b + 2 * a - 255, 255);
         }},
        {kGlueVividB, [](int32_t a, int32_t b) { return ClampByte(2 * a - b); }},
        {kGlueSimilarity, [](int32_t a, int32_t b) { return 255 - std::abs(a + b - 255); }},
        {kGlueHardDiff, [](int32_t a, int32_t b) { return std::abs(a - b); }},
        {kGlueDodge, [](int32_t a, int32_t b) { return ClampByte(b * 256 / (256 - a)); }},
        {kGlueBurn, [](int32_t a, int32_t b) {
             // Truncation toward zero of a negative quotient, as C division does.
             const int32_t n = (b - 255) * 256;
             const int32_t q = -((-n) / (a + 1));
             return ClampByte(q + 255);
         }},
        {kGlueAce, [](int32_t a, int32_t b) { return ((256 - a) * b + a * a) / 256; }},
        {kGlueKing, [](int32_t a, int32_t b) { return ((b + 1) * a + (255 - b) * b) / 256; }},
        {kGlueQueen, [](int32_t a, int32_t b) { return ((a + 1) * b + (255 - a) * a) / 256; }},
        {kGlueJack, [](int32_t a, int32_t b) { return ((b + 1) * b + (255 - b) * a) / 256; }},
        {kGlueAnd, [](int32_t a, int32_t b) { return a & b; }},
        {kGlueOr, [](int32_t a, int32_t b) { return a | b; }},
        {kGlueXor, [](int32_t a, int32_t b) { return a ^ b; }},
        {kGlueMultibright, [](int32_t a, int32_t b) {
             const double t = float(a * b * 1.53787e-5);
             return int32_t((2.0 - t) * t * 255.0);
         }},
        {kGlueHardMix, [](int32_t a, int32_t b) { return a + b >= 256 ? 255 : 0; }},
        {kGlueScreendim, [](int32_t a, int32_t b) {
             const float t = float(1.0 - (255 - a) * (255 - b) * 1.53787e-5);
             return int32_t(t * t * 255.0f);
         }},
    };
    return forms;
}

TEST(GlueEightBit, EveryPairMatchesTheClosedForm)
{
    const std::vector<int32_t> ramp = TriangleRamp();
    for (const ClosedForm& form : ClosedForms()) {
        int32_t mismatches = 0;
        for (int32_t a = 0; a < 256; ++a) {
            for (int32_t b = 0; b < 256; ++b) {
                const int32_t got = Glue8Channel(form.mode, a, b, ramp.data());
                if (got != form.expected(a, b) && ++mismatches <= 3)
                    ADD_FAILURE() << "mode " << form.mode << " a " << a << " b " << b << ": " << got
                                  << ", expected " << form.expected(a, b);
            }
        }
        EXPECT_EQ(mismatches, 0) << "mode " << form.mode;
    }
}

// Products of two bytes shifted by eight bits: the multiply and screen forms stay within two steps
// of the exact a * b / 255 and a + b - a * b / 255.
TEST(GlueEightBit, ProductsStayNearTheExactValues)
{
    const std::vector<int32_t> ramp = TriangleRamp();
    for (int32_t a = 0; a < 256; ++a) {
        for (int32_t b = 0; b < 256; ++b) {
            EXPECT_NEAR(Glue8Channel(kGlueMultiply, a, b, ramp.data()), a * b / 255.0, 2.0);
            EXPECT_NEAR(Glue8Channel(kGlueScreen, a, b, ramp.data()), a + b - a * b / 255.0, 2.0);
        }
    }
}

TEST(GlueEightBit, EveryPerChannelModeStaysInRange)
{
    const std::vector<int32_t> ramp = TriangleRamp();
    for (int32_t mode = kGlueNormal; mode <= kGlueModeLast; ++mode) {
        for (int32_t a = 0; a < 256; ++a) {
            for (int32_t b = 0; b < 256; ++b) {
                const int32_t got = Glue8Channel(mode, a, b, ramp.data());
                ASSERT_GE(got, 0) << "mode " << mode << " a " << a << " b " << b;
                ASSERT_LE(got, 255) << "mode " << mode << " a " << a << " b " << b;
            }
        }
    }
}

TEST(GlueEightBit, NamedCases)
{
    const std::vector<int32_t> ramp = TriangleRamp();
    // Procedural + over an under of 64: the top weighs 128 of 255.
    EXPECT_EQ(Glue8Channel(kGlueProceduralPlus, 200, 64, ramp.data()), (127 * 64 + 128 * 200) >> 8);
    EXPECT_EQ(Glue8Channel(kGlueHardMix, 128, 128, ramp.data()), 255);
    EXPECT_EQ(Glue8Channel(kGlueHardMix, 127, 128, ramp.data()), 0);
    // Dodge has no special case for a full top: 256 * b / 1, clamped.
    EXPECT_EQ(Glue8Channel(kGlueDodge, 255, 0, ramp.data()), 0);
    EXPECT_EQ(Glue8Channel(kGlueDodge, 255, 1, ramp.data()), 255);
    // King of white over white and of black over black.
    EXPECT_EQ(Glue8Channel(kGlueKing, 255, 255, ramp.data()), 255);
    EXPECT_EQ(Glue8Channel(kGlueKing, 0, 0, ramp.data()), 0);
    // Codes outside the modes keep the top.
    EXPECT_EQ(Glue8Channel(0, 17, 200, ramp.data()), 17);
    EXPECT_EQ(Glue8Channel(63, 17, 200, ramp.data()), 17);
}

// King on bytes follows the 1.15 king within the rounding of the scales.
TEST(GlueEightBit, KingFollowsTheFixedPointForm)
{
    const std::vector<int32_t> ramp = TriangleRamp();
    for (int32_t a = 0; a < 256; a += 5) {
        for (int32_t b = 0; b < 256; b += 5) {
            const int32_t fa = a * 32768 / 255, fb = b * 32768 / 255;
            const double fixed = double(((fa - fb + 32768) * fb) >> 15) * 255.0 / 32768.0;
            EXPECT_NEAR(Glue8Channel(kGlueKing, a, b, ramp.data()), fixed, 2.0) << a << " " << b;
        }
    }
}

struct CrossCase {
    void (*glue)(int32_t*, int32_t*, int32_t*, int32_t, int32_t, int32_t);
    // Index of the weight of each output channel: 0..2 the top's R, G, B, 3..5 the under's.
    int32_t weight[3];
};

TEST(GlueEightBit, CrossingModesOverEveryPair)
{
    const CrossCase cases[] = {
        {GlueNorth8, {1, 2, 0}},
        {GlueSouth8, {2, 0, 1}},
        {GlueEast8, {4, 5, 3}},
        {GlueWest8, {5, 3, 4}},
    };
    for (const CrossCase& c : cases) {
        for (int32_t p = 0; p < 256; ++p) {
            for (int32_t q = 0; q < 256; ++q) {
                // Every channel gets a different value, so that a wrong weight shows.
                const int32_t v[6] = {p, q, (p + 3 * q) & 255, q ^ 0x5A, 255 - p, (7 * p + q) & 255};
                int32_t r = v[0], g = v[1], b = v[2];
                c.glue(&r, &g, &b, v[3], v[4], v[5]);
                const int32_t got[3] = {r, g, b};
                for (int32_t k = 0; k < 3; ++k) {
                    const int32_t w = v[c.weight[k]];
                    const int32_t expected = ((256 - w) * v[k] + w * v[3 + k]) / 256;
                    ASSERT_EQ(got[k], expected) << "channel " << k << " p " << p << " q " << q;
                }
            }
        }
    }
}

// A 16-bit document blends the host's values with the 1.15 table directly.
TEST(DocumentScaleBlend, SixteenBitIsTheFixedPointTable)
{
    const std::vector<int32_t> ramp = TriangleRamp();
    for (int32_t mode = kGlueNormal; mode <= kGlueModeLast; ++mode) {
        for (int32_t i = 0; i <= 32; ++i) {
            const int32_t a[3] = {i * 1024, 32768 - i * 1000, (i * 7919) % 32769};
            const int32_t b[3] = {32768 - i * 1024, i * 999, (i * 104729) % 32769};
            int32_t got[3];
            BlendOnScale(a, b, got, mode, kScale16Bit, ramp.data());
            const float top[4] = {a[0] / 32768.0f, a[1] / 32768.0f, a[2] / 32768.0f, 1.0f};
            const float under[4] = {b[0] / 32768.0f, b[1] / 32768.0f, b[2] / 32768.0f, 1.0f};
            float viaFloat[4];
            BlendPixel(top, under, viaFloat, mode);
            for (int32_t k = 0; k < 3; ++k)
                ASSERT_EQ(got[k], int32_t(viaFloat[k] * 32768.0f)) << "mode " << mode << " i " << i;
        }
    }
}

// The whole-pixel modes on bytes come near the 1.15 result brought to bytes: the byte lightness
// (luma weights summing to 255, shifted by 8) runs up to a step or so darker. Bright and dim
// switch on a comparison of lumas and are not near anything at the switch.
TEST(DocumentScaleBlend, EightBitWholePixelModesFollowTheFixedPointOnes)
{
    const std::vector<int32_t> ramp = TriangleRamp();
    const int32_t modes[] = {kGlueColor, kGlueLuminance, kGlueSaturation, kGlueHue, kGlueWax, kGlueWane,
                             kGlueFrontal, kGlueSinister, kGlueAnterior, kGluePosterior};
    for (int32_t mode : modes) {
        for (int32_t i = 0; i < 64; ++i) {
            const int32_t a[3] = {(i * 37) & 255, (i * 91 + 40) & 255, (i * 13 + 200) & 255};
            const int32_t b[3] = {(i * 53 + 17) & 255, (255 - i * 3) & 255, (i * 29) & 255};
            int32_t got[3];
            BlendOnScale(a, b, got, mode, kScale8Bit, ramp.data());
            int32_t fa[3], fb[3], fixed[3];
            for (int32_t k = 0; k < 3; ++k) {
                fa[k] = int32_t(float(a[k]) / 255.0f * 32768.0f);
                fb[k] = int32_t(float(b[k]) / 255.0f * 32768.0f);
            }
            BlendFixedChannels(fa, fb, fixed, mode);
            for (int32_t k = 0; k < 3; ++k)
                EXPECT_NEAR(got[k], fixed[k] * 255.0 / 32768.0, 4.0) << "mode " << mode << " i " << i;
        }
    }
}

struct TopCase {
    float rendered[4];
    int32_t scale;
    bool grey;
    int32_t expected[4];
};

TEST(DocumentScaleBlend, TopBeforeTheBlend)
{
    const TopCase cases[] = {
        // The nearest levels; alpha is boosted by 1.007: 0.995 becomes full, 0.5 becomes
        // 0.5 * 255 * 1.007 = 128.39, so 128.
        {{0.5f, 0.25f, 0.0f, 0.995f}, 255, false, {128, 64, 0, 255}},
        {{0.5f, 0.25f, 0.0f, 0.5f}, 255, false, {128, 64, 0, 128}},
        // Only red over: 102 excess -> (102 * 60) >> 8 = 23, half each to green and blue.
        {{1.4f, 0.2f, 0.2f, 1.0f}, 255, false, {255, 51 + 11, 51 + 11, 255}},
        // Red and green over: blue receives all of (excess * 60) >> 8.
        {{1.2f, 1.1f, 0.5f, 1.0f}, 32768, false, {32768, 32768, 16384 + ((6554 + 3277) * 60 >> 8), 32768}},
        // Negative light counts as none; grey goes into the first channel.
        {{-0.5f, 1.0f, 0.0f, 1.0f}, 255, true, {(150 * 255) >> 8, 255, 0, 255}},
        {{2.0f, 2.0f, 2.0f, 0.0f}, 255, false, {255, 255, 255, 0}},
        // Below zero stays zero: a top of -1 would make burn divide by zero.
        {{-1.0f, -0.001f, 0.5f, -0.5f}, 255, false, {0, 0, 128, 0}},
    };
    for (const TopCase& c : cases) {
        int32_t top[4];
        FinishTopOnScale(c.rendered, c.scale, c.grey, top);
        for (int32_t k = 0; k < 4; ++k)
            EXPECT_EQ(top[k], c.expected[k]) << "channel " << k << " of " << c.rendered[0] << ", " << c.rendered[1];
    }
}

// The alpha from which an export lays its pixels over the backdrop lies below the alpha this
// module's compositing makes full on the 8-bit and the 16-bit scale, and a hair below it (alphas
// 2^-22 of it apart).
TEST(DocumentScaleBlend, ExportOpaqueAlphaLiesJustBelowTheFullTop)
{
    for (const int32_t format : {int32_t(kPixelRgba8), int32_t(kPixelRgba16)}) {
        TiledImage image{};
        ASSERT_TRUE(TiledImageCreate(&image, 1, 1, format, kAddressClamp));
        const int32_t scale = int32_t(image.valueRange);
        const float from = ExportOpaqueAlpha(&image);
        TiledImageRelease(&image);
        int32_t firstFull = -1;
        for (int32_t i = 0; i < 64; ++i) {
            const float alpha = float(double(from) * (1.0 + (i - 16) * 0x1p-22));
            const float rendered[4] = {0.5f, 0.5f, 0.5f, alpha};
            int32_t top[4];
            FinishTopOnScale(rendered, scale, false, top);
            if (alpha < from) {
                EXPECT_LT(top[3], scale) << scale << " " << i;
            }
            if (top[3] == scale && firstFull < 0)
                firstFull = i;
        }
        EXPECT_GE(firstFull, 16) << scale;
        EXPECT_LE(firstFull, 32) << scale;
    }
}

TEST(FastSquareRoot, FollowsSqrtfOverALogarithmicSweep)
{
    double worst = 0.0;
    for (double e = -30.0; e <= 30.0; e += 0.001) {
        const float x = float(std::pow(10.0, e));
        const double exact = std::sqrt(double(x));
        worst = std::max(worst, std::fabs(double(FastSqrtF(x)) - exact) / exact);
    }
    EXPECT_LT(worst, 1e-5);
}

TEST(FastSquareRoot, NamedValues)
{
    EXPECT_NEAR(FastSqrtF(4.0f), 2.0f, 1e-4f);
    EXPECT_EQ(FastSqrtF(0.0f), 0.0f);
    EXPECT_EQ(FastSqrtF(-0.0f), 0.0f);
    EXPECT_EQ(FastSqrtF(std::nanf("")), 0.0f);
    EXPECT_NEAR(FastSqrtF(2.0f), std::sqrt(2.0f), 2e-5f);
}

}  // namespace
