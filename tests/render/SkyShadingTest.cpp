// The sky shading and its ramps: the Fresnel term against Snell's law, the sky ramp's rows, the
// falloff tables against the softened Lambert term they stand for, NaN-safe lookups, and the
// shading of each sky region.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "projection/PixelCell.h"
#include "projection/ProjectionCodes.h"
#include "projection/ProjectionContext.h"
#include "render/ColourRamps.h"
#include "render/SkyShading.h"

namespace {

// Reflectance of unpolarised light from Snell's law: the mean of the s and p reflectances.
double SnellReflectance(double cosIncidence, double index)
{
    const double sinI = std::sqrt(1.0 - cosIncidence * cosIncidence);
    const double sinT = sinI / index;
    const double cosT = std::sqrt(1.0 - sinT * sinT);
    const double rs = (cosIncidence - index * cosT) / (cosIncidence + index * cosT);
    const double rp = (cosT - index * cosIncidence) / (cosT + index * cosIncidence);
    return (rs * rs + rp * rp) / 2.0;
}

TEST(SkyFresnel, AgreesWithSnellsLawForGlassOfIndex158)
{
    for (int32_t degrees = 0; degrees < 90; degrees += 3) {
        const double z = std::cos(degrees * M_PI / 180.0);
        const float direction[3] = {float(std::sqrt(1.0 - z * z)), 0.0f, float(z)};
        EXPECT_NEAR(FresnelReflectance(direction), SnellReflectance(double(direction[2]), 1.58), 1e-6) << degrees;
    }
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    EXPECT_NEAR(FresnelReflectance(normal), 0.0505, 5e-5);
    EXPECT_NEAR(FresnelReflectance(normal), (0.58 / 2.58) * (0.58 / 2.58), 1e-7);
    const float below[3] = {0.0f, 1.0f, 0.0f};
    const float behind[3] = {0.0f, 0.6f, -0.8f};
    EXPECT_FLOAT_EQ(FresnelReflectance(below), 0.3364f);
    EXPECT_FLOAT_EQ(FresnelReflectance(behind), 0.3364f);
}

TEST(SkyRamp, KeepsEveryRowAndInterpolatesBetweenThem)
{
    const int32_t rows[21][3] = {
        {49, 107, 156},  {51, 113, 162},  {70, 133, 176},  {86, 144, 185},  {109, 159, 196}, {135, 178, 211},
        {162, 196, 225}, {189, 214, 238}, {208, 226, 243}, {220, 232, 245}, {218, 226, 240}, {200, 200, 202},
        {168, 166, 158}, {137, 132, 119}, {113, 107, 92},  {94, 88, 72},    {72, 67, 54},    {50, 46, 37},
        {30, 27, 22},    {13, 11, 10},    {13, 11, 10},
    };
    for (int32_t i = 0; i < 21; ++i) {
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_EQ(SkyRamp21[i][k], rows[i][k]) << i;
        // Row i sits at v = 1 - i / 10.
        float rgb[3];
        RampColour21Wrap(1.0f - float(i) / 10.0f, rgb);
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_NEAR(rgb[k], rows[i][k] / 255.0, 2e-6) << i;
    }
    float rgb[3];
    RampColour21Wrap(0.95f, rgb);  // halfway between rows 0 and 1
    EXPECT_NEAR(rgb[1], (107 + 113) / 2.0 / 255.0, 1e-5);

    struct Clamp {
        float v;
        int32_t row;
    } clamps[] = {{2.0f, 0}, {-5.0f, 20}, {std::numeric_limits<float>::quiet_NaN(), 20},
                  {std::numeric_limits<float>::infinity(), 0}, {-std::numeric_limits<float>::infinity(), 20}};
    for (const Clamp& c : clamps) {
        RampColour21(c.v, SkyRamp21, rgb);
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_NEAR(rgb[k], rows[c.row][k] / 255.0, 2e-6) << c.v;
    }
}

// The Lambert term max(0, cos) averaged over the bell (1 - (d / w)^2)^p of half-width w degrees:
// what each falloff channel stands for (the parameters are those the tables were fitted with).
double SoftenedLambert(double degrees, double w, double p)
{
    const int steps = 4000;
    double sum = 0.0, mass = 0.0;
    for (int k = 0; k < steps; ++k) {
        const double d = -w + (k + 0.5) * 2.0 * w / steps;
        const double bell = std::pow(1.0 - (d / w) * (d / w), p);
        sum += bell * std::max(0.0, std::cos((degrees + d) * M_PI / 180.0));
        mass += bell;
    }
    return sum / mass;
}

TEST(SkyFalloff, KeepsTheGivenRowsAndFollowsTheSoftenedLambertTerm)
{
    struct Channel {
        const float* table;
        float kept[7];  // entries 0, 20, ..., 120
        int32_t firstZero;
        double width, power;
    } channels[] = {
        {GlobeFalloff.red, {0.9821f, 0.9340f, 0.7945f, 0.5772f, 0.3069f, 0.0760f, 0.0034f}, 141, 36.78125, 4.25},
        {GlobeFalloff.green, {0.9908f, 0.9423f, 0.8016f, 0.5824f, 0.3064f, 0.0545f, 0.0002f}, 129, 25.5875, 4.0},
        {GlobeFalloff.blue, {0.9980f, 0.9492f, 0.8074f, 0.5866f, 0.3084f, 0.0252f, 0.0000f}, 113, 11.48125, 3.75},
    };
    for (const Channel& c : channels) {
        SCOPED_TRACE(testing::Message() << "first zero " << c.firstZero);
        for (int32_t r = 0; r < 7; ++r)
            EXPECT_EQ(c.table[20 * r], c.kept[r]) << 20 * r;
        // Entries 140 to 200 read 0 to four decimals; from the first zero on they are exactly 0.
        for (int32_t i = 140; i < kFalloffEntries; ++i)
            EXPECT_LT(c.table[i], 0.00005f) << i;
        for (int32_t i = c.firstZero; i < kFalloffEntries; ++i)
            EXPECT_EQ(c.table[i], 0.0f) << i;
        EXPECT_GT(c.table[c.firstZero - 1], 0.0f);
        // The term meets the kept rows to within 4e-4; the smooth correction that makes them
        // exact stays as small between them.
        for (int32_t i = 1; i < kFalloffEntries; ++i) {
            EXPECT_LE(c.table[i], c.table[i - 1]) << i;
            EXPECT_NEAR(c.table[i], SoftenedLambert(i * 0.9, c.width, c.power), 7e-4) << i;
        }
        // As smooth as the term itself: no kink where the kept rows meet the computed ones.
        for (int32_t i = 1; i + 1 < kFalloffEntries; ++i) {
            const double bend = double(c.table[i + 1]) - 2.0 * c.table[i] + c.table[i - 1];
            const double modelBend = SoftenedLambert((i + 1) * 0.9, c.width, c.power) -
                                     2.0 * SoftenedLambert(i * 0.9, c.width, c.power) +
                                     SoftenedLambert((i - 1) * 0.9, c.width, c.power);
            EXPECT_NEAR(bend, modelBend, 5e-5) << i;
        }
    }
}

TEST(SkyFalloff, LookupReadsEntriesByCosineAngleAndNeverBeyondTheEnds)
{
    const float* red = GlobeFalloff.red;
    struct Case {
        float t;
        float expected;
    } cases[] = {
        {1.0f, red[0]},   {0.0f, red[100]},  {-1.0f, red[200]}, {-3.0f, red[200]}, {7.0f, red[0]},
        {0.995f, (red[0] + red[1]) / 2.0f},  {std::numeric_limits<float>::quiet_NaN(), red[200]},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(RampValue201(c.t, red), c.expected, 1e-6) << c.t;
}

// A context and a cell of the shading: the output and input codes and the cell's region kind.
struct SkyFixture {
    SkyFixture(int32_t output, int32_t input, int32_t kind)
    {
        context = std::make_unique<ProjectionContext>();
        std::memset(static_cast<void*>(context.get()), 0, sizeof(ProjectionContext));
        context->outputCode = output;
        context->inputCode = input;
        context->viewport.inverseScale = 1.0;
        context->aspect = 1.0f;
        std::memset(static_cast<void*>(&cell), 0, sizeof(cell));
        cell.status = kind;
        cell.direction = Vec3f{0.0f, 0.0f, 1.0f};
        cell.blendWeight = 1.0f;
    }
    void Shade(float colour[4]) { ShadeSkyPixel(colour, context.get(), &cell); }

    std::unique_ptr<ProjectionContext> context;
    PixelCell cell;
};

TEST(SkyShade, GlobeFacingTheFirstLightGetsItsFullHighlightAndTheSkyReflection)
{
    SkyFixture sky(kOutputQuickGlobe, 1, kCellSphere);
    sky.cell.direction = Vec3f{0.54f, 0.42f, 0.7293833f};
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.8f};
    sky.Shade(colour);
    // A black surface keeps only the glow of 0.7 (the second light is far away), then mirrors
    // half the sky colour at the direction's height by the Fresnel weight.
    const float direction[3] = {0.54f, 0.42f, 0.7293833f};
    const double f = SnellReflectance(0.7293833, 1.58);
    EXPECT_NEAR(f, FresnelReflectance(direction), 1e-6);
    float skyColour[3];
    RampColour21Wrap(0.42f, skyColour);
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_NEAR(colour[k], 0.7 + (skyColour[k] * 0.5 - 0.7) * f, 1e-5) << k;
    EXPECT_EQ(colour[3], 0.8f);
}

TEST(SkyShade, GlobeDirectionsPastUnitLengthStayFinite)
{
    for (int32_t output : {kOutputQuickGlobe, kOutputGilbertGlobe}) {
        SkyFixture sky(output, 1, kCellSphere);
        // A direction a rounding longer than 1 puts the light's cosine above 1.
        sky.cell.direction = Vec3f{0.54f * 1.0001f, 0.42f * 1.0001f, 0.7293833f * 1.0001f};
        float colour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        sky.Shade(colour);
        for (int32_t k = 0; k < 4; ++k)
            EXPECT_TRUE(std::isfinite(colour[k])) << k;
        EXPECT_GT(colour[0], 0.7f);
    }
}

TEST(SkyShade, GlobeBelowTheHorizonReflectsAtTheFixedWeight)
{
    SkyFixture sky(kOutputGilbertGlobe, 1, kCellSphere);
    sky.cell.direction = Vec3f{0.0f, -1.0f, 0.0f};  // straight down: past 90 degrees from both lights
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    sky.Shade(colour);
    // Little beyond the ambient 0.24 stays lit; no highlight; the ground colour is mirrored.
    const float s1 = -0.42f, s2 = -0.66f;
    const float r1 = RampValue201(1.0f - std::acos(s1) / 1.5707964f, GlobeFalloff.red);
    const float r2 = RampValue201(1.0f - std::acos(s2) / 1.5707964f, GlobeFalloff.red);
    const float lit = ((1.0f - r1) * r2 + r1) * 0.76f + 0.24f;
    float ground[3];
    RampColour21Wrap(-1.0f, ground);
    EXPECT_NEAR(colour[0], lit + (ground[0] * 0.5f - lit) * 0.3364f, 1e-6);
}

TEST(SkyShade, RegionsAndTheirTints)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        int32_t output, input, kind;
        float skyValue, planeY, weight;
        float in[4];
        float out[4];
    } cases[] = {
        {"globe outside its disc", kOutputQuickGlobe, 1, 0, 0, 0, 1, {0.2f, 0.4f, 0.6f, 1}, {0.2f, 0.4f, 0.6f, 1}},
        {"zenith & nadir weight", 1, kInputZenithAndNadir, kCellSphere, 0, 0, 0.25f, {0.2f, 0.4f, 0.6f, 0.8f},
         {0.2f, 0.4f, 0.6f, 0.2f}},
        {"zenith & nadir elsewhere", 1, kInputZenithAndNadir, 0, 0, 0, 0.25f, {0.2f, 0.4f, 0.6f, 0.8f},
         {0.2f, 0.4f, 0.6f, 0.8f}},
        {"folding sphere", kOutputFoldingSphere, 1, kCellBackSide, 0, 0, 1, {0.0f, 0.5f, 1.0f, 0.5f},
         {0.6f, 0.8f, 1.0f, 0.5f}},
        {"folding sphere front", kOutputFoldingSphere, 1, kCellSphere, 0, 0, 1, {0.0f, 0.5f, 1.0f, 0.5f},
         {0.0f, 0.5f, 1.0f, 0.5f}},
        {"disc sphere centre", kOutputDiscSphere, 1, kCellBackSide, 0, 0, 1, {0.2f, 0.4f, 0.6f, 0.7f},
         {1.0f, 1.0f, 1.0f, 0.7f}},
        {"disc sphere rim", kOutputDiscSphere, 1, kCellBackSide, 1, 0, 1, {0.2f, 0.4f, 0.6f, 0.7f},
         {0.0f, 0.0f, 0.0f, 0.7f}},
        {"cosine falloff centre", kOutputCosineFalloff, 1, kCellSphere, 0, 0.5f, 1, {0.2f, 0.4f, 0.6f, 0.7f},
         {0.2f, 0.4f, 0.6f, 0.7f}},
        {"cosine falloff quarter", kOutputCosineFalloff, 1, kCellSphere, 0, 0.75f, 1, {0.2f, 0.4f, 0.6f, 0.7f},
         {0.0f, 0.0f, 0.0f, 0.7f}},
        {"cosine falloff gap", kOutputCosineFalloff, 1, kCellNoSource, 0, 0.75f, 1, {0.2f, 0.4f, 0.6f, 0.7f},
         {0.2f, 0.4f, 0.6f, 0.7f}},
        {"plain output", 1, 1, kCellSphere, nan, nan, nan, {0.2f, 0.4f, 0.6f, 0.7f}, {0.2f, 0.4f, 0.6f, 0.7f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkyFixture sky(c.output, c.input, c.kind);
        sky.cell.foldDistance = c.skyValue;
        sky.cell.mappedY = c.planeY;
        sky.cell.blendWeight = c.weight;
        float colour[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        sky.Shade(colour);
        for (int32_t k = 0; k < 4; ++k)
            EXPECT_NEAR(colour[k], c.out[k], 1e-6) << k;
    }
}

TEST(SkyShade, DiscSphereFadesFromWhiteThroughTheColourToBlack)
{
    SkyFixture sky(kOutputDiscSphere, 1, kCellBackSide);
    // q = v^4 = 0.5 at v = 2^-1/4: the colour itself, between the two fades.
    sky.cell.foldDistance = float(std::pow(0.5, 0.25));
    float colour[4] = {0.25f, 0.49f, 0.64f, 1.0f};
    sky.Shade(colour);
    EXPECT_NEAR(colour[0], 0.25f, 1e-5);
    EXPECT_NEAR(colour[2], 0.64f, 1e-5);
    // q = 0.25: halfway from white to the colour in square-root space.
    sky.cell.foldDistance = float(std::pow(0.25, 0.25));
    float other[4] = {0.25f, 0.49f, 0.64f, 1.0f};
    sky.Shade(other);
    EXPECT_NEAR(other[0], 0.75f * 0.75f, 1e-5);
    EXPECT_NEAR(other[1], 0.85f * 0.85f, 1e-5);
}

}  // namespace
