// The ornamental outputs: every code maps a grid of output points to finite directions or
// misses, and a few points per code go where the formulas send them by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "GridTestSupport.h"
#include "projection/OrnamentalOutputs.h"

namespace {

const int32_t kOrnamentalCodes[] = {19, 22, 23, 24, 39, 40, 48, 49, 52, 57,
                                    58, 65, 66, 67, 68, 83, 87, 88, 159, 160};

TEST(OrnamentalOutputs, GridOfPointsGivesNoNaN)
{
    for (int32_t code : kOrnamentalCodes) {
        SCOPED_TRACE(code);
        OutputFixture f(code);
        int hits = 0;
        for (int j = 0; j <= 40; ++j)
            for (int i = 0; i <= 40; ++i) {
                OutputSample s = f.Sample(i / 40.0f, j / 40.0f);
                PixelCell cell = FreshCell();
                MapOrnamentalOutput(code, &f.ctx, &s, &cell, &f.search);
                ASSERT_LE(s.miss, 1);
                if (s.miss)
                    continue;
                ++hits;
                ASSERT_TRUE(DirectionIsFinite(s.d)) << i << ", " << j;
            }
        EXPECT_GT(hits, 41 * 41 / 8);
    }
}

struct Pin {
    int32_t code;
    float x, y;  // unit coordinates
    uint8_t miss;
    float dx, dy, dz;
};

TEST(OrnamentalOutputs, PinnedDirections)
{
    const float r2 = 0.70710678f;
    const Pin pins[] = {
        // Discs whose centre is the pole of the equirectangular direction, turned to +z.
        {19, 0.5f, 0.5f, 0, 0, 0, 1},
        {22, 0.5f, 0.5f, 0, 0, 0, 1},
        {23, 0.5f, 0.5f, 0, 0, 0, 1},
        {24, 0.5f, 0.5f, 0, 0, 0, 1},
        {52, 0.5f, 0.5f, 0, 0, 0, 1},
        {57, 0.5f, 0.5f, 0, 0, 0, 1},
        {65, 0.5f, 0.5f, 0, 0, 0, 1},
        {66, 0.5f, 0.5f, 0, 0, 0, 1},
        {67, 0.5f, 0.5f, 0, 0, 0, 1},
        {68, 0.5f, 0.5f, 0, 0, 0, 1},
        {88, 0.5f, 0.5f, 0, 0, 0, 1},
        // The loop's centre: t = 0.5, rho = 0.25, v = 2 wraps to the north pole.
        {39, 0.5f, 0.5f, 0, 0, 1, 0},
        // Two circles: the left disc's centre faces +z, the right one's -z.
        {40, 0.25f, 0.5f, 0, 0, 0, 1},
        {40, 0.75f, 0.5f, 0, 0, 0, -1},
        {40, 0.02f, 0.02f, 1, 0, 0, 0},
        // Tetraptych, second panel at the output's centre: the ray (-1, 0, 1) moved a quarter
        // turn of longitude.
        {58, 0.5f, 0.5f, 0, -r2, 0, -r2},
        // Star 3 at the centre: r = 0.192 inside the core disc, longitude pi from the swap.
        {48, 0.5f, 0.5f, 0, 0, 0.56726894f, 0.82353259f},
        {48, 0.02f, 0.02f, 1, 0, 0, 0},
    };
    for (const Pin& p : pins) {
        SCOPED_TRACE(testing::Message() << p.code << " at " << p.x << ", " << p.y);
        OutputFixture f(p.code);
        OutputSample s = f.Sample(p.x, p.y);
        PixelCell cell = FreshCell();
        MapOrnamentalOutput(p.code, &f.ctx, &s, &cell, &f.search);
        ASSERT_EQ(s.miss, p.miss);
        if (p.miss)
            continue;
        Vec3f d = s.d;
        float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Curvy and goggles read their latitude through the polynomial arccosine (6.8e-5).
        EXPECT_NEAR(d.x / length, p.dx, 2e-4f);
        EXPECT_NEAR(d.y / length, p.dy, 2e-4f);
        EXPECT_NEAR(d.z / length, p.dz, 2e-4f);
    }
}

TEST(OrnamentalOutputs, Cylinders)
{
    // Two cylinders: after the eighth turn the point is a = 0.5, b = 0, on the first cylinder;
    // the direction is turned back by the eighth turn about z.
    Complex p = ComplexMake(-0.5 * 0.70710678118654752, -0.5 * 0.70710678118654752);
    uint8_t miss = 9;
    Vec3f d;
    MapTwoCylinders(&miss, &p, &d);
    EXPECT_EQ(miss, 0);
    float s = std::sin(0.5f) * 0.70710678f;
    EXPECT_NEAR(d.x, s, 1e-6f);
    EXPECT_NEAR(d.y, s, 1e-6f);
    EXPECT_NEAR(d.z, std::cos(0.5f), 1e-6f);
    // The centre of both lies on the cylinders' common line, outside each (cos^2 0 = 1).
    p = ComplexMake(0.0, 0.0);
    MapTwoCylinders(&miss, &p, &d);
    EXPECT_EQ(miss, 1);

    p = ComplexMake(-0.5, 0.0);
    MapThreeCylinders(&miss, &p, &d);
    EXPECT_EQ(miss, 0);
    EXPECT_NEAR(d.x, std::sin(0.5f), 1e-6f);
    EXPECT_NEAR(d.y, 0.0f, 1e-6f);
    EXPECT_NEAR(d.z, std::cos(0.5f), 1e-6f);
    p = ComplexMake(0.0, 0.0);
    MapThreeCylinders(&miss, &p, &d);
    EXPECT_EQ(miss, 1);
}

TEST(OrnamentalOutputs, StarTipsAreNotDrawn)
{
    OutputFixture f(49);
    uint8_t miss = 0;
    Vec3f d;
    // r = 1 exactly along the upward arm: g = 0.
    float b = (0.81f - 1.0f) * 0.5f;
    MapStarPoint(&f.ctx, &miss, 0.0f, (-1.0f - b) / 2.0f, &d);
    EXPECT_EQ(miss, 1);
}

}  // namespace
