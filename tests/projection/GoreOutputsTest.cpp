// The gore and folded-sphere outputs: every code maps a grid of points to finite directions or
// misses, gores keep to their outline, and a few points go where the formulas send them.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "GridTestSupport.h"
#include "projection/GoreOutputs.h"
#include "projection/SphereCoords.h"

namespace {

const int32_t kGoreCodes[] = {36, 37, 38, 53, 61, 63, 73, 74, 288, 300, 1042, 1044};

TEST(GoreOutputs, GridOfPointsGivesNoNaN)
{
    for (int32_t code : kGoreCodes) {
        for (float fov : {45.0f, 90.0f, 150.0f}) {
            SCOPED_TRACE(testing::Message() << code << " fov " << fov);
            OutputFixture f(code, 0.5f, fov);
            int hits = 0;
            for (int j = 0; j <= 60; ++j)
                for (int i = 0; i <= 60; ++i) {
                    OutputSample s = f.Sample(i / 60.0f, j / 60.0f);
                    PixelCell cell = FreshCell();
                    MapGoreOutput(code, &f.ctx, &s, &cell, &f.search);
                    ASSERT_LE(s.miss, 1);
                    if (s.miss)
                        continue;
                    ++hits;
                    ASSERT_TRUE(DirectionIsFinite(s.d)) << i << ", " << j;
                }
            EXPECT_GT(hits, 61 * 61 / 20);
        }
    }
}

// Every drawn point of a gore lies within half a gore's width of the gore's own meridian; a
// point whose longitude has no arcsine (beyond the polyconic's reach) is a miss, not the
// central meridian.
TEST(GoreOutputs, PointsKeepToTheirGore)
{
    OutputFixture f(36);
    const float n = f.ctx.goreCount;
    for (int j = 0; j <= 80; ++j)
        for (int i = 0; i <= 240; ++i) {
            double px = -0.5 + i / 240.0;
            double py = -0.25 + j / 160.0;
            OutputSample s = f.SampleAtPlane(px, py);
            PixelCell cell = FreshCell();
            MapGoreOutput(36, &f.ctx, &s, &cell, &f.search);
            if (s.miss)
                continue;
            double gore = std::floor((px + 0.5) * n);
            double meridian = -((gore + 0.5) / n - 0.5) * 6.283185307179586;
            double longitude = std::atan2(s.d.x, s.d.z);
            double offset = std::remainder(longitude - meridian, 6.283185307179586);
            double latitude = std::asin(std::fmax(-1.0, std::fmin(1.0, double(s.d.y))));
            // The polyconic gore narrows toward the poles; near them any longitude is close.
            if (std::cos(latitude) > 0.05) {
                EXPECT_LE(std::fabs(offset), 3.1415927 / n + 1e-3) << px << ", " << py;
            }
        }
    // Near the top of a gore's edge, tan(phi) e exceeds 1.
    OutputSample s = f.SampleAtPlane((6.9 / 12.0) - 0.5, 0.24);
    PixelCell cell = FreshCell();
    MapGoreOutput(36, &f.ctx, &s, &cell, &f.search);
    EXPECT_EQ(s.miss, 1);
}

struct Pin {
    int32_t code;
    double px, py;  // viewport plane point
    uint8_t miss;
    float dx, dy, dz;
};

TEST(GoreOutputs, PinnedDirections)
{
    // The middle of gore 6 of 12 at the equator lies on the meridian at -15 degrees.
    const float s15 = -0.25881904f;
    const float c15 = 0.96592583f;
    const Pin pins[] = {
        {36, 0.5 / 12.0, 0.0, 0, s15, 0, c15},
        {73, 0.5 / 12.0, 0.0, 0, s15, 0, c15},
        {74, 0.5 / 12.0, 0.0, 0, s15, 0, c15},
        // The middles of gore 12 of 24 (-7.5 degrees), gore 9 of 18 (-10 degrees), and of the
        // window of gores 3 of 12, whose middle gore is 6 (-15 degrees).
        {37, 0.5 / 24.0, 0.0, 0, -0.13052619f, 0, 0.99144486f},
        {1044, 0.5 / 18.0, 0.0, 0, -0.17364818f, 0, 0.98480775f},
        {61, 0.0, 0.0, 0, s15, 0, c15},
        // The window's centre is the seam between gores 5 and 6: a miss.
        {36, 0.0, 0.0, 1, 0, 0, 0},
        // Gores 6 of 12 draw gore indices 3 to 8 at half the scale; the centre is a seam.
        {53, 0.5 / 12.0, 0.0, 0, -0.13052619f, 0, 0.99144486f},
        {53, 0.0, 0.0, 1, 0, 0, 0},
        // The polar disc's centre (the output's centre, below the window's) looks up; the disc
        // sphere's centre too.
        {1042, 0.0, -0.135, 0, 0, 1, 0},
        {300, 0.0, 0.0, 0, 0, 1, 0},
    };
    for (const Pin& p : pins) {
        SCOPED_TRACE(testing::Message() << p.code << " at " << p.px << ", " << p.py);
        OutputFixture f(p.code);
        OutputSample s = f.SampleAtPlane(p.px, p.py);
        PixelCell cell = FreshCell();
        MapGoreOutput(p.code, &f.ctx, &s, &cell, &f.search);
        ASSERT_EQ(s.miss, p.miss);
        if (p.miss)
            continue;
        EXPECT_NEAR(s.d.x, p.dx, 1e-4f);
        EXPECT_NEAR(s.d.y, p.dy, 1e-4f);
        EXPECT_NEAR(s.d.z, p.dz, 1e-4f);
    }
}

TEST(GoreOutputs, FoldingSphereMarginMarksTheSearch)
{
    OutputFixture f(288);
    const float n = f.ctx.goreCount;
    const double h = 1.0 / (3.0 * n) / 2.0;
    OutputSample s = f.Sample(0.5f, 0.5f);
    s.centredX = -0.01 - 0.5 + h;
    s.centredY = 0.0;
    PixelCell cell = FreshCell();
    f.search.markerHit = 0;
    MapGoreOutput(288, &f.ctx, &s, &cell, &f.search);
    EXPECT_EQ(s.miss, 1);
    EXPECT_EQ(cell.status, kCellOnMarker);
    EXPECT_EQ(f.search.markerHit, 1);
}

TEST(GoreOutputs, UmbrellaDrawsOneGorePerSector)
{
    // Eight gores fan out from the centre, one along each axis and diagonal; the gaps between
    // them lie halfway.
    OutputFixture f(63, 1.0f, 90.0f);
    for (int k = 0; k < 8; ++k) {
        for (double half : {0.0, 0.5}) {
            double a = (k + half) * 6.283185307179586 / 8.0;
            OutputSample s = f.SampleAtPlane(0.3 * std::cos(a), 0.3 * std::sin(a));
            PixelCell cell = FreshCell();
            MapGoreOutput(63, &f.ctx, &s, &cell, &f.search);
            EXPECT_EQ(s.miss, half == 0.0 ? 0 : 1) << k << " " << half;
            if (!s.miss) {
                EXPECT_TRUE(DirectionIsFinite(s.d));
            }
        }
    }
}

}  // namespace
