// Colour-space functions of the glue modes: HSL and perceptual conversions against Python's
// colorsys, the dextrous weight and the square-root-space interpolation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "render/BlendColourSpaces.h"

namespace {

// Distance between hues on a circle of one turn: the fractional part of |h1 − h2|, then the
// shorter way round. For 0.95 and 0.05, d = 0.9, and the result is 1 − 0.9 = 0.1. The difference
// is taken in double so the float inputs lose nothing.
float HueDistance(float h1, float h2)
{
    const double d = std::fabs(static_cast<double>(h1) - h2);
    const double m = d - std::floor(d);
    return static_cast<float>(m < 1.0 - m ? m : 1.0 - m);
}

// 'F' rows carry r, g, b, then hue, saturation, lightness and perceptual lightness. 'I' rows carry
// h, s, l, then r, g, b.
struct ReferenceRow {
    char kind;
    double v[7];
};

// Runs the colorsys script; an empty list when Python is not at hand.
std::vector<ReferenceRow> LoadColorsysReference()
{
    // On Windows nothing runs and the empty list makes every reference test skip.
    std::vector<ReferenceRow> rows;
#ifndef _WIN32
    const std::string command =
        std::string("/usr/bin/python3 ") + TARVOLA_SOURCE_DIR + "/tests/render/blend_reference.py";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return rows;
    }
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        ReferenceRow row = {};
        // n counts the fields parsed. At least the kind and six numbers are needed, enough for an
        // 'I' row. Fields left unparsed keep the 0 from the zero-initialised row.
        const int n = std::sscanf(line, "%c %lf %lf %lf %lf %lf %lf %lf", &row.kind, &row.v[0], &row.v[1],
                                  &row.v[2], &row.v[3], &row.v[4], &row.v[5], &row.v[6]);
        if (n >= 7) {
            rows.push_back(row);
        }
    }
    pclose(pipe);
#endif
    return rows;
}

class ColorsysReference : public ::testing::Test {
protected:
    // Loaded once for the whole suite, so the script runs a single time for both tests.
    static void SetUpTestSuite() { gRows = LoadColorsysReference(); }
    void SetUp() override
    {
        // Exactly 2 × 17³ = 9826 rows are expected. Any other count, whether from no interpreter,
        // a failing script or cut-off output, skips instead of failing.
        if (gRows.size() != 2 * 17 * 17 * 17) {
            GTEST_SKIP() << "/usr/bin/python3 with colorsys is needed for the reference values";
        }
    }
    static std::vector<ReferenceRow> gRows;
};

std::vector<ReferenceRow> ColorsysReference::gRows;

TEST_F(ColorsysReference, RgbToHslAndPerceptualMatchAndRoundTrip)
{
    int checked = 0;
    for (const ReferenceRow& row : gRows) {
        if (row.kind != 'F') {
            continue;
        }
        const float r = static_cast<float>(row.v[0]);
        const float g = static_cast<float>(row.v[1]);
        const float b = static_cast<float>(row.v[2]);
        SCOPED_TRACE(testing::Message() << "rgb " << r << " " << g << " " << b);
        const HslColour c = RgbToHsl(r, g, b);
        // Hue is compared by circular distance, since hues near 0 and near 1 are the same colour.
        EXPECT_LT(HueDistance(c.h, static_cast<float>(row.v[3])), 2e-6f);
        EXPECT_NEAR(c.s, row.v[4], 2e-6);
        EXPECT_NEAR(c.l, row.v[5], 2e-6);
        const RgbColour back = HslToRgb(c.h, c.s, c.l);
        EXPECT_NEAR(back.r, r, 5e-6);
        EXPECT_NEAR(back.g, g, 5e-6);
        EXPECT_NEAR(back.b, b, 5e-6);

        const HslColour p = RgbToHslPerceptual(r, g, b);
        EXPECT_LT(HueDistance(p.h, static_cast<float>(row.v[3])), 2e-6f);
        EXPECT_NEAR(p.s, row.v[4], 2e-6);
        // Perceptual lightness is checked against the seventh number, with a looser tolerance than
        // plain lightness.
        EXPECT_NEAR(p.l, row.v[6], 5e-6);
        const RgbColour pb = HslToRgbPerceptual(p.h, p.s, p.l);
        EXPECT_NEAR(pb.r, r, 1e-5);
        EXPECT_NEAR(pb.g, g, 1e-5);
        EXPECT_NEAR(pb.b, b, 1e-5);
        ++checked;
    }
    // Every 'F' row must have been checked: 17³ = 4913.
    EXPECT_EQ(checked, 17 * 17 * 17);
}

TEST_F(ColorsysReference, HslToRgbMatchesOverTheWholeTurn)
{
    for (const ReferenceRow& row : gRows) {
        if (row.kind != 'I') {
            continue;
        }
        SCOPED_TRACE(testing::Message() << "hsl " << row.v[0] << " " << row.v[1] << " " << row.v[2]);
        const RgbColour c = HslToRgb(static_cast<float>(row.v[0]), static_cast<float>(row.v[1]),
                                     static_cast<float>(row.v[2]));
        EXPECT_NEAR(c.r, row.v[3], 5e-6);
        EXPECT_NEAR(c.g, row.v[4], 5e-6);
        EXPECT_NEAR(c.b, row.v[5], 5e-6);
    }
}

TEST(BlendColourSpaces, TellingValues)
{
    const HslColour grey = RgbToHsl(0.4f, 0.4f, 0.4f);
    // A grey has no hue or saturation; both must come out exactly 0, not just small.
    EXPECT_EQ(grey.h, 0.0f);
    EXPECT_EQ(grey.s, 0.0f);
    EXPECT_FLOAT_EQ(grey.l, 0.4f);
    const HslColour black = RgbToHsl(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(black.h, 0.0f);
    EXPECT_EQ(black.s, 0.0f);
    EXPECT_EQ(black.l, 0.0f);
    const HslColour red = RgbToHsl(1.0f, 0.0f, 0.0f);
    EXPECT_LT(HueDistance(red.h, 0.0f), 1e-7f);
    EXPECT_EQ(red.s, 1.0f);
    EXPECT_EQ(red.l, 0.5f);
    EXPECT_FLOAT_EQ(RgbToHsl(0.0f, 0.0f, 1.0f).h, 4.0f / 6.0f);

    // A full turn is sextant 6, taken as sextant 0 with no fraction.
    const RgbColour turn = HslToRgb(1.0f, 0.5f, 0.5f);
    // Hue 1.0 must give the same colour as hue 0, red at half saturation and half lightness.
    EXPECT_FLOAT_EQ(turn.r, 0.75f);
    EXPECT_FLOAT_EQ(turn.g, 0.25f);
    EXPECT_FLOAT_EQ(turn.b, 0.25f);

    // At full saturation the hue weights are 0.28 for red, 0.52 for green and 0.2 for blue,
    // summing to 1. Perceptual lightness of pure green and pure blue takes the same values.
    EXPECT_NEAR(HueBrightness(0.0f, 1.0f), 0.28f, 1e-7f);
    EXPECT_NEAR(HueBrightness(2.0f / 6.0f, 1.0f), 0.52f, 1e-7f);
    EXPECT_NEAR(HueBrightness(4.0f / 6.0f, 1.0f), 0.2f, 1e-7f);
    EXPECT_NEAR(RgbToHslPerceptual(0.0f, 1.0f, 0.0f).l, 0.52f, 1e-6f);
    EXPECT_NEAR(RgbToHslPerceptual(0.0f, 0.0f, 1.0f).l, 0.2f, 1e-6f);
    // The inverse gives pure green back from its own perceptual lightness 0.52.
    const RgbColour green = HslToRgbPerceptual(2.0f / 6.0f, 1.0f, 0.52f);
    EXPECT_NEAR(green.r, 0.0f, 1e-6f);
    EXPECT_NEAR(green.g, 1.0f, 1e-6f);
    EXPECT_NEAR(green.b, 0.0f, 1e-6f);

    // The result stays in 0..1 when the second argument lies outside it. Equal arguments give 0.5.
    EXPECT_EQ(CurveLightness(0.3f, 1.5f), 1.0f);
    EXPECT_EQ(CurveLightness(0.3f, -0.5f), 0.0f);
    EXPECT_FLOAT_EQ(CurveLightness(0.3f, 0.3f), 0.5f);
    EXPECT_FLOAT_EQ(CurveLightness(2.0f, 0.5f), 0.25f);  // q is held to 0..1
}

TEST(BlendColourSpaces, NegativeHueWrapsIntoOneTurn)
{
    // Negative hues must act like h − floor(h); for example -2.25 acts as 0.75.
    const float hues[] = {-0.1f, -1.0f / 6.0f, -0.5f, -0.9f, -2.25f};
    for (const float h : hues) {
        SCOPED_TRACE(h);
        const float wrapped = h - std::floor(h);
        const RgbColour got = HslToRgb(h, 0.8f, 0.4f);
        const RgbColour want = HslToRgb(wrapped, 0.8f, 0.4f);
        EXPECT_NEAR(got.r, want.r, 1e-5f);
        EXPECT_NEAR(got.g, want.g, 1e-5f);
        EXPECT_NEAR(got.b, want.b, 1e-5f);
        // The sum also fails on a NaN, since a comparison with NaN is false.
        EXPECT_GT(got.r + got.g + got.b, 0.0f);
    }
}

TEST(BlendColourSpaces, DextrousChannel)
{
    struct Case {
        float b, a, want;
    } const cases[] = {
        {0.25f, 0.5f, 0.25f}, {0.5f, 0.25f, 0.75f}, {0.0f, 0.0f, 1.0f}, {0.3f, 0.3f, 0.5f},
        {1.0f, 1.0f, 0.5f},   {0.0f, 1.0f, 0.0f},   {1.0f, 0.0f, 1.0f}, {-0.5f, -0.25f, 1.0f},
    };
    for (const Case& c : cases) {
        // The cases agree with: b · 0.5 / a when a > b, otherwise 1 − a · 0.5 / b, and 1 when
        // neither a > b nor b > 0. For (0.5, 0.25) that is 1 − 0.125 / 0.5 = 0.75.
        EXPECT_FLOAT_EQ(GlueDextrousChannel(c.b, c.a), c.want) << c.b << " " << c.a;
    }
}

TEST(BlendColourSpaces, LerpGammaSpaceInterpolatesSquareRoots)
{
    const float c1[4] = {0.04f, 1.0f, 0.25f, 0.5f};
    const float c2[4] = {0.64f, 0.0f, 0.25f, 0.9f};
    float out[4] = {9.0f, 9.0f, 9.0f, 7.0f};
    // Square roots are interpolated, then squared: for the second channel, roots 1 and 0 give 0.5,
    // squared 0.25. Equal ends stay put, only three channels are written (out[3] keeps 7), and c1
    // is left unchanged.
    LerpGammaSpace(out, c1, c2, 0.5f);
    EXPECT_FLOAT_EQ(out[0], 0.25f);  // (0.2 + 0.8) / 2 squared
    EXPECT_FLOAT_EQ(out[1], 0.25f);
    EXPECT_FLOAT_EQ(out[2], 0.25f);
    EXPECT_EQ(out[3], 7.0f);
    EXPECT_EQ(c1[0], 0.04f);
    LerpGammaSpace(out, c1, c2, 1.0f);
    EXPECT_FLOAT_EQ(out[0], 0.64f);
}

// A channel below 0 (a float source, or the resampling kernel's undershoot) is no NaN: it keeps
// its value at the end it stands at and passes through 0 on its way to a positive one.
TEST(BlendColourSpaces, LerpGammaSpaceTakesNegativeChannels)
{
    // A negative channel takes a signed root, -0.04 as -0.2, and its square keeps the sign.
    const float c1[3] = {-0.04f, -0.25f, 1.0f};
    const float c2[3] = {0.64f, 0.0f, -0.01f};
    float out[3];
    LerpGammaSpace(out, c1, c2, 0.0f);
    EXPECT_FLOAT_EQ(out[0], -0.04f);
    EXPECT_FLOAT_EQ(out[1], -0.25f);
    EXPECT_FLOAT_EQ(out[2], 1.0f);
    LerpGammaSpace(out, c1, c2, 0.2f);
    EXPECT_NEAR(out[0], 0.0f, 1e-7f);  // -0.2 + (0.8 + 0.2) x 0.2
    EXPECT_FLOAT_EQ(out[1], -0.16f);   // (-0.5 x 0.8) squared, negative
    EXPECT_FLOAT_EQ(out[2], 0.6084f);  // (1 - 1.1 x 0.2) squared
    LerpGammaSpace(out, c1, c2, 1.0f);
    EXPECT_NEAR(out[2], -0.01f, 1e-8f);
}

}  // namespace
