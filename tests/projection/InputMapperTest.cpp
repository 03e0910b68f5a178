// The world-map inputs against PROJ's forward projections, and the input mapper's edge rules:
// the cube split's ties, the gores on the equator, the Ortelius oval at the poles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ProjReference.h"
#include "projection/FaceInputs.h"
#include "projection/InputMapper.h"
#include "projection/MapFormulas.h"
#include "projection/ProjectionCodes.h"
#include "projection/SphereCoords.h"

namespace {

// A view with no flip, a square source and no table, for the edge tests where neither the source's
// shape nor a lookup table matters.
const InputView kPlainView{0, 1.0f, nullptr, nullptr};

// One world-map input checked against a PROJ definition on a grid of whole degrees.
struct ProjCase {
    int32_t inputCode;
    const char* definition;
    // Step in degrees for both longitude and latitude, taken from -175 and -85.
    int32_t stepDegrees;
    // Points whose latitude lies beyond this are skipped, and the forward y at this latitude on
    // the central meridian sets the map's half-height.
    double maxLatitudeDegrees;
    float aspect;  // source height / width, for Mercator
    // Largest absolute difference allowed in u and in v.
    double tolerance;
};

// The direction of geographic (lon, lat): east is to the right of an equirectangular source.
Vec3f GeographicDirection(double lon, double lat)
{
    // Inverts the equirectangular placement u = 0.5 - lon / (2 pi), v = 0.5 - lat / pi: 90 degrees
    // east, 45 north is the source point (0.25, 0.25).
    Vec3f d;
    EquirectToDirectionF(float(0.5 - lon / (2.0 * M_PI)), float(0.5 - lat / M_PI), &d);
    return d;
}

class InputMapperProjTest : public testing::TestWithParam<ProjCase> {};

TEST_P(InputMapperProjTest, AgreesWithProjForward)
{
    const ProjCase& c = GetParam();
    ProjReference proj(c.definition);
    ASSERT_TRUE(proj.Valid());
    double xMax;
    double yMax;
    double unused;
    // The equator's x at longitude pi is the map's half-width, so u = 0.5 + x / (2 xMax) runs from
    // 0 at one edge to 1 at the other, and v subtracts so that north is at the top.
    proj.Forward(M_PI, 0.0, &xMax, &unused);
    proj.Forward(0.0, c.maxLatitudeDegrees * M_PI / 180.0, &unused, &yMax);
    // Every entry starts marked not built, as the table formulas expect, and one table serves
    // every point of a case.
    std::vector<float> table(kMapTableEntries, kTableNotBuilt);
    for (int32_t lonDeg = -175; lonDeg <= 175; lonDeg += c.stepDegrees) {
        for (int32_t latDeg = -85; latDeg <= 85; latDeg += c.stepDegrees) {
            if (std::fabs(double(latDeg)) > c.maxLatitudeDegrees)
                continue;
            double lon = lonDeg * M_PI / 180.0;
            double lat = latDeg * M_PI / 180.0;
            double x;
            double y;
            proj.Forward(lon, lat, &x, &y);
            // For Winkel Tripel the case's aspect 1.5708 / 2.5708 is the map's own yMax / xMax
            // (half-height pi / 2, half-width 1 + pi / 2), so the map fills the source with no
            // bands.
            const InputView view{0, c.aspect, table.data(), nullptr};
            const InputPoint p =
                MapDirectionToInput(c.inputCode, view, GeographicDirection(lon, lat), nullptr);
            double expectedU = 0.5 + x / (2.0 * xMax);
            double expectedV = 0.5 - y / (2.0 * yMax);
            EXPECT_EQ(p.missed, 0) << lonDeg << ", " << latDeg;
            EXPECT_NEAR(p.u, expectedU, c.tolerance) << lonDeg << ", " << latDeg;
            EXPECT_NEAR(p.v, expectedV, c.tolerance) << lonDeg << ", " << latDeg;
        }
    }
}

// The directions pass through the polynomial arccosine (within 6.8e-5 radians), which bounds
// the agreement at about 2e-5 of the image.
INSTANTIATE_TEST_SUITE_P(
    WorldMaps, InputMapperProjTest,
    testing::Values(ProjCase{7, "+proj=moll +R=1", 5, 90.0, 0.5f, 2e-4},
                    ProjCase{23, "+proj=hammer +R=1", 5, 90.0, 0.5f, 5e-5},
                    ProjCase{17, "+proj=robin +R=1", 5, 90.0, 0.5f, 2e-4},
                    ProjCase{24, "+proj=cea +R=1", 5, 90.0, 0.5f, 5e-5},
                    ProjCase{30, "+proj=ortel +R=1", 5, 90.0, 0.5f, 2e-4},
                    ProjCase{22, "+proj=wintri +R=1", 5, 90.0,
                             float(1.5707963267948966 / 2.570796326312263), 5e-5}),
    [](const testing::TestParamInfo<ProjCase>& info) {
        // Each input code appears once, so its number alone gives a distinct test name, e.g.
        // Input7.
        return "Input" + std::to_string(info.param.inputCode);
    });

// A Winkel Tripel source of another shape than the map's own holds the map at its middle, as
// large as it fits, as the output draws it: in a 2:1 source the map fills the height and leaves
// bands at the sides; in a square one it fills the width.
TEST(InputMapperTest, WinkelTripelSourceOfAnotherShapeHoldsTheMapAtItsMiddle)
{
    ProjReference wintri("+proj=wintri +R=1");
    ASSERT_TRUE(wintri.Valid());
    double xMax = 0.0;
    double yMax = 0.0;
    double unused = 0.0;
    wintri.Forward(M_PI, 0.0, &xMax, &unused);
    wintri.Forward(0.0, M_PI / 2.0, &unused, &yMax);
    for (const float aspect : {0.5f, 1.0f}) {
        // The map's share of the source's width and height.
        const double across = std::min(1.0, double(aspect) * xMax / yMax);
        const double down = std::min(1.0, yMax / (double(aspect) * xMax));
        for (int32_t lonDeg = -175; lonDeg <= 175; lonDeg += 35) {
            for (int32_t latDeg = -85; latDeg <= 85; latDeg += 17) {
                const double lon = lonDeg * M_PI / 180.0;
                const double lat = latDeg * M_PI / 180.0;
                double x = 0.0;
                double y = 0.0;
                wintri.Forward(lon, lat, &x, &y);
                const InputView view{0, aspect, nullptr, nullptr};
                const InputPoint p = MapDirectionToInput(kInputWinkelTripel, view,
                                                         GeographicDirection(lon, lat), nullptr);
                // Scaling the offset from 0.5 keeps the bands equal on both sides.
                EXPECT_NEAR(p.u, 0.5 + x / (2.0 * xMax) * across, 5e-5) << aspect << ": " << lonDeg;
                EXPECT_NEAR(p.v, 0.5 - y / (2.0 * yMax) * down, 5e-5) << aspect << ": " << latDeg;
            }
        }
    }
}

// The quarter-equi source spans 90 degrees of longitude from 30 degrees west to 60 degrees east
// of the view's centre (its middle 15 degrees east), every latitude, and nothing beyond.
TEST(InputMapperTest, QuarterEquiSpansThirtyWestToSixtyEast)
{
    // u is (lon + 30) / 90 and v is 0.5 - lat / 180: longitude 0 gives u 0.3333 and latitude -60
    // gives v 0.8333; half a degree outside either edge misses, reported as -1, -1.
    struct Case {
        double lonDeg;
        double latDeg;
        float u;
        float v;
        uint8_t missed;
    } const cases[] = {
        {15.0, 0.0, 0.5f, 0.5f, 0},     {-29.5, 45.0, 0.0056f, 0.25f, 0},
        {59.5, -60.0, 0.9944f, 0.8333f, 0}, {-30.5, 0.0, -1.0f, -1.0f, 1},
        {60.5, 0.0, -1.0f, -1.0f, 1},   {0.0, 0.0, 0.3333f, 0.5f, 0},
    };
    for (const Case& c : cases) {
        const InputView view{0, 0.5f, nullptr, nullptr};
        const InputPoint p = MapDirectionToInput(
            kInputQuarterEqui, view,
            GeographicDirection(c.lonDeg * M_PI / 180.0, c.latDeg * M_PI / 180.0), nullptr);
        EXPECT_EQ(p.missed, c.missed) << c.lonDeg;
        EXPECT_NEAR(p.u, c.u, 2e-4) << c.lonDeg;
        EXPECT_NEAR(p.v, c.v, 2e-4) << c.lonDeg;
    }
}

// PROJ's Mercator at R = 1 spans x in [-pi, pi], so u divides by 2 pi; in a square source v does
// too, which holds latitudes up to about 85 degrees, beyond the loop's 80.
TEST(InputMapperTest, MercatorAgreesWithProj)
{
    ProjReference merc("+proj=merc +R=1");
    ASSERT_TRUE(merc.Valid());
    const float aspect = 1.0f;
    for (int32_t lonDeg = -175; lonDeg <= 175; lonDeg += 25) {
        for (int32_t latDeg = -80; latDeg <= 80; latDeg += 5) {
            double lon = lonDeg * M_PI / 180.0;
            double lat = latDeg * M_PI / 180.0;
            double x;
            double y;
            merc.Forward(lon, lat, &x, &y);
            const InputView view{0, aspect, nullptr, nullptr};
            const InputPoint p =
                MapDirectionToInput(kInputMercator, view, GeographicDirection(lon, lat), nullptr);
            EXPECT_NEAR(p.u, 0.5 + x / (2.0 * M_PI), 5e-5) << lonDeg << ", " << latDeg;
            EXPECT_NEAR(p.v, 0.5 - y / (2.0 * M_PI * aspect), 2e-4) << lonDeg << ", " << latDeg;
        }
    }
}

TEST(InputMapperTest, CubeSplitTiesStayOnTheFace)
{
    // h is 1 / sqrt 2, so each case lies on a diagonal where |x| = |y| and two side faces tie.
    const float h = 0.70710677f;
    struct Case {
        Vec3f d;
    } cases[] = {{{h, h, 0.0f}}, {{-h, h, 0.0f}}, {{h, -h, 0.0f}}, {{-h, -h, 0.0f}},
                 {{0.6f, 0.6f, 0.52915026f}}, {{-0.6f, 0.6f, -0.52915026f}}};
    for (const Case& c : cases) {
        // Both outputs start at 9 so that one left unwritten fails the bound of 1.
        float a = 9.0f;
        float b = 9.0f;
        int16_t face = CubeFaceSplit(c.d, &a, &b);
        EXPECT_TRUE(face == 1 || face == 4 || face == 2 || face == 5) << face;
        EXPECT_LE(std::fabs(a), 1.0f);
        EXPECT_LE(std::fabs(b), 1.0f);
    }
    // Just off the tie on either side the coordinates meet the tie's value.
    float a0, b0, a1, b1, a2, b2;
    // Nudging x or y by 1e-6 moves off the tie to one face or the other; at the tie each side's
    // coordinate reaches magnitude 1, and comparing a0 with a1 checks that the tie itself agrees
    // with the side where x is larger.
    CubeFaceSplit(Vec3f{h, h, 0.1f}, &a0, &b0);
    CubeFaceSplit(Vec3f{h + 1e-6f, h, 0.1f}, &a1, &b1);
    CubeFaceSplit(Vec3f{h, h + 1e-6f, 0.1f}, &a2, &b2);
    EXPECT_NEAR(std::fabs(b0), 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(b1), 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(a2), 1.0f, 1e-5f);
    EXPECT_NEAR(a0, a1, 1e-5f);
}

// Three directions 1e-4 apart in v around the equator must give u within 1e-3 of each other and v
// at 0.5, with no NaN from either gore input.
TEST(InputMapperTest, GoresAreContinuousAcrossTheEquator)
{
    for (int32_t code : {kInputGores12, kInputGores6}) {
        for (float eu : {0.3f, 0.47f, 0.52f, 0.81f}) {
            float values[3][2];
            float evs[3] = {0.5f - 1e-4f, 0.5f, 0.5f + 1e-4f};
            for (int32_t k = 0; k < 3; k++) {
                Vec3f d;
                EquirectToDirectionF(eu, evs[k], &d);
                const InputPoint p = MapDirectionToInput(code, kPlainView, d, nullptr);
                ASSERT_FALSE(std::isnan(p.u));
                ASSERT_FALSE(std::isnan(p.v));
                values[k][0] = p.u;
                values[k][1] = p.v;
            }
            EXPECT_NEAR(values[1][0], values[0][0], 1e-3f) << code << " " << eu;
            EXPECT_NEAR(values[1][0], values[2][0], 1e-3f) << code << " " << eu;
            EXPECT_NEAR(values[1][1], 0.5f, 1e-3f) << code << " " << eu;
        }
    }
}

// ev 0 and 1 are the poles themselves and 1e-7 inside them, where the oval's u must stay finite
// and within [0, 1].
TEST(InputMapperTest, OrteliusIsFiniteAtThePoles)
{
    for (float eu : {0.1f, 0.3f, 0.45f, 0.7f, 0.95f}) {
        for (float ev : {0.0f, 1e-7f, 1.0f - 1e-7f, 1.0f}) {
            Vec3f d;
            EquirectToDirectionF(eu, ev, &d);
            const InputPoint p = MapDirectionToInput(kInputOrteliusOval, kPlainView, d, nullptr);
            EXPECT_FALSE(std::isnan(p.u)) << eu << ", " << ev;
            EXPECT_GE(p.u, 0.0f);
            EXPECT_LE(p.u, 1.0f);
        }
    }
}

TEST(InputMapperTest, EdgeRulesOfTheCodes)
{
    struct Case {
        int32_t code;
        int32_t flip;
        Vec3f d;
        float u;
        float v;
        uint8_t missed;
        int32_t region;
    } cases[] = {
        {1, 0, {0, 0, 1}, 0.5f, 0.5f, 0, 2},      {1, 0, {1, 0, 0}, 0.25f, 0.5f, 0, 2},
        {2, 0, {0, 0, -1}, 0.5f, 0.5f, 0, 2},     {4, 0, {0.0f, 0.99995f, -0.01f}, -1, -1, 1, 2},
        {10, 0, {0.0f, 0.9571f, 0.29f}, 0, 0, 1, 2}, {10, 1, {0.0f, 0.9571f, 0.29f}, 1, 0, 1, 2},
        {11, 0, {0, 0, 1}, 0.5f, 0.5f, 0, 4},     {29, 0, {0, 0, 1}, 0, 0, 1, 2},
        {33, 0, {0, 0, 1}, 0, 0, 0, 2},           {0, 1, {0, 0, 1}, 1, 0, 0, 2},
        {26, 0, {0, 1, 0}, 0.25f, 0.5f, 0, 3},
    };
    // The view takes each case's flip with a square source; u and v are checked to within 1e-4,
    // and missed and region exactly.
    for (const Case& c : cases) {
        const InputView view{c.flip, 1.0f, nullptr, nullptr};
        const InputPoint p = MapDirectionToInput(c.code, view, c.d, nullptr);
        EXPECT_NEAR(p.u, c.u, 1e-4f) << c.code;
        EXPECT_NEAR(p.v, c.v, 1e-4f) << c.code;
        EXPECT_EQ(p.missed, c.missed) << c.code;
        EXPECT_EQ(p.region, c.region) << c.code;
        // Only the zenith-and-nadir input gives a blend weight.
        EXPECT_EQ(p.weighted, c.code == kInputZenithAndNadir ? 1 : 0) << c.code;
    }
}

}  // namespace
