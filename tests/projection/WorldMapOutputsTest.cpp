// World map outputs against independent references: Werner's projection against PROJ's bonne
// with its standard parallel at the pole, and Mollweide's exact poles; and the memos of the
// bodies that keep a row's values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "MapperTestSupport.h"
#include "ProjReference.h"
#include "projection/ProjectionCodes.h"

namespace {

// The heart's extent by PROJ, in units of the pole-to-pole distance (the pole at the origin, y
// down): how far its back meridian rises above the pole, and how far it reaches to either side.
struct HeartExtent {
    double top;
    double side;
};

HeartExtent WernerHeartExtent(const ProjReference& werner)
{
    HeartExtent extent{0.0, 0.0};
    for (int32_t i = 0; i <= 20000; ++i) {
        const double phi = M_PI / 2.0 - M_PI * i / 20000.0;
        double px = 0.0;
        double py = 0.0;
        werner.Forward(M_PI, phi, &px, &py);
        extent.top = std::max(extent.top, py / M_PI);
        extent.side = std::max(extent.side, std::fabs(px) / M_PI);
    }
    return extent;
}

// Every output point of the Werner heart maps to the longitude and latitude whose Werner
// position, by PROJ, is that point: radius = colatitude, angle = longitude x sin(c) / c. The
// heart's height, by PROJ, spans the window and its width lies within it, so the heart is whole.
TEST(WorldMapOutputs, WernerAgreesWithProj)
{
    ProjReference werner("+proj=bonne +lat_1=90 +R=1");
    ASSERT_TRUE(werner.Valid());
    const HeartExtent extent = WernerHeartExtent(werner);
    EXPECT_NEAR(extent.top, 0.2921, 1e-4);
    const double scale = (1.0 + extent.top) / 2.0;
    const double poleOffset = (1.0 - extent.top) / 2.0;
    EXPECT_LE(extent.side / scale, 1.0);
    for (const float aspect : {0.5f, 1.0f}) {
        MapperFixtureContext fixture(kOutputWerner, kInputEquirectangular, aspect);
        const Viewport& view = fixture.ctx.viewport;
        int32_t mapped = 0;
        for (int32_t i = 0; i < 60; ++i) {
            for (int32_t j = 0; j < 30; ++j) {
                const float x = (float(i) + 0.37f) / 60.0f;
                const float y = (float(j) + 0.37f) / 30.0f;
                const PixelCell cell = fixture.Map(x, y);
                if (cell.status == kCellNoDirection)
                    continue;
                ++mapped;
                // The plane point of the output in the heart's own units: the pole at the
                // origin, the radius 1 at the south pole, y downward.
                const double cx = (double(x) - 0.5 - view.cx) * view.inverseScale;
                const double cy = (double(y) - 0.5) * view.inverseScale * fixture.ctx.aspect;
                const double x2 = 2.0 * cx * scale;
                const double y2 = 2.0 * cy * scale + poleOffset;
                const double lambda = (0.5 - double(cell.u)) * 2.0 * M_PI;
                const double phi = (0.5 - double(cell.v)) * M_PI;
                double px = 0.0;
                double py = 0.0;
                werner.Forward(lambda, phi, &px, &py);
                EXPECT_NEAR(px, -M_PI * x2, 2e-3) << x << ", " << y;
                EXPECT_NEAR(py, -M_PI * y2, 2e-3) << x << ", " << y;
            }
        }
        EXPECT_GT(mapped, aspect < 1.0f ? 600 : 1000) << aspect;
    }
}

// Mollweide's top and bottom centre are the poles: a direction, not a NaN, whatever the shape of
// the document puts exactly on them.
TEST(WorldMapOutputs, MollweidePolesGiveADirection)
{
    for (const float aspect : {1.0f, 0.5f}) {
        MapperFixtureContext fixture(kOutputMollweide, kInputEquirectangular, aspect);
        const float yTop = 0.5f - 0.25f / (fixture.ctx.viewport.inverseScale * aspect);
        for (const float y : {yTop, 1.0f - yTop}) {
            SCOPED_TRACE(testing::Message() << "aspect " << aspect << ", y " << y);
            const PixelCell cell = fixture.Map(0.5f, y);
            ASSERT_EQ(cell.status, kCellSphere);
            EXPECT_FALSE(std::isnan(cell.u));
            EXPECT_NEAR(cell.v, y < 0.5f ? 0.0f : 1.0f, 1e-3f);
        }
    }
}

// A body memo answers only for the bits of its key: +0 and -0, whose sines differ in sign, are
// two keys, and a NaN key finds its own bits again.
TEST(WorldMapOutputs, BodyMemosKeyOnBits)
{
    BodyMemo memo{};
    int32_t computed = 0;
    const auto sine = [&](float key) {
        float value[2];
        BodyMemoGet(&memo, key, value, [&](float out[2]) {
            ++computed;
            out[0] = std::sin(key);
            out[1] = 0.0f;
        });
        return value[0];
    };
    EXPECT_FALSE(std::signbit(sine(0.0f)));
    EXPECT_TRUE(std::signbit(sine(-0.0f)));
    EXPECT_TRUE(std::signbit(sine(-0.0f)));
    EXPECT_EQ(computed, 2);
    const float nan = std::nanf("");
    EXPECT_TRUE(std::isnan(sine(nan)));
    EXPECT_TRUE(std::isnan(sine(nan)));
    EXPECT_EQ(computed, 3);
}

// The bodies that keep a row's values from point to point (Mercator's latitude, the circle of
// latitude of Mercator and the equirectangular output) give every point the bits it gets mapped
// alone, whatever rows the points before it lay on.
TEST(WorldMapOutputs, RowMemosGiveTheBitsOfAPointMappedAlone)
{
    for (const int32_t output : {kOutputMercator, kOutputEquirectangular}) {
        SCOPED_TRACE(output);
        MapperFixtureContext along(output, kInputEquirectangular, 0.5f);
        int32_t compared = 0;
        for (int32_t k = 0; k < 3000; ++k) {
            // Along rows, met again after others, then down columns.
            const int32_t column = k < 1500 ? k % 50 : k / 30 % 50;
            const int32_t row = k < 1500 ? (k / 50 * 7) % 30 : k % 30;
            const float x = (float(column) + 0.25f) / 50.0f;
            const float y = (float(row) + 0.25f) / 30.0f;
            MapperFixtureContext alone(output, kInputEquirectangular, 0.5f);
            const PixelCell a = along.Map(x, y);
            const PixelCell b = alone.Map(x, y);
            ASSERT_EQ(a.status, b.status) << x << ", " << y;
            ASSERT_EQ(std::memcmp(&a.u, &b.u, sizeof a.u), 0) << x << ", " << y;
            ASSERT_EQ(std::memcmp(&a.v, &b.v, sizeof a.v), 0) << x << ", " << y;
            compared += a.status != kCellNoDirection ? 1 : 0;
        }
        EXPECT_GT(compared, 2000);
    }
}

}  // namespace
