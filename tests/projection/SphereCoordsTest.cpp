// The polynomial arccosine, the plane angle helpers and the equirectangular conversions.
#include <gtest/gtest.h>

#include <cmath>

#include "projection/SphereCoords.h"

namespace {

TEST(SphereCoordsTest, FastAcosStaysWithinItsStatedError)
{
    double worst = 0.0;
    // The sweep covers 200001 arguments from -1 to 1 in steps of 1e-5, each compared with the
    // double-precision arccosine.
    for (int i = -100000; i <= 100000; i++) {
        float x = float(i) / 100000.0f;
        worst = std::fmax(worst, std::fabs(double(FastAcosF(x)) - std::acos(double(x))));
    }
    EXPECT_LT(worst, 6.8e-5);
    // Both ends come out exact. At 0 the result is about 6.75e-5 below pi/2 (1.5707963), which is
    // the polynomial's error, just under the bound.
    EXPECT_EQ(FastAcosF(1.0f), 0.0f);
    EXPECT_EQ(FastAcosF(-1.0f), kPiF);
    EXPECT_EQ(FastAcosF(0.0f), 1.5707288f);
}

TEST(SphereCoordsTest, FastAcosTakesArgumentsBeyondTheRangeAsItsEnds)
{
    // Arguments a rounding step beyond ±1 are treated as the ends instead of giving NaN, while NaN
    // itself passes through.
    EXPECT_EQ(FastAcosF(1.0000001f), 0.0f);
    EXPECT_EQ(FastAcosF(-1.0000001f), kPiF);
    EXPECT_TRUE(std::isnan(FastAcosF(std::nanf(""))));
}

TEST(SphereCoordsTest, DirectionJustBeyondTheSouthPoleLandsOnTheSouthRow)
{
    // Both outputs start at -1, so a missing write would show.
    float u = -1.0f;
    float v = -1.0f;
    DirectionToEquirectF(Vec3f{0.0f, -1.0000001f, 0.0f}, &u, &v);
    EXPECT_NEAR(v, 1.0f, 1e-6f);
    DirectionToEquirectF(Vec3f{0.0f, 1.0000001f, 0.0f}, &u, &v);
    EXPECT_EQ(v, 0.0f);
}

TEST(SphereCoordsTest, PolarAngleIsAtan2PlusPi)
{
    for (int i = 0; i < 360; i++) {
        // The half-degree offsets keep every sample off the axes.
        double t = (i + 0.5) * M_PI / 180.0;
        float x = float(std::cos(t) * 2.0);
        float y = float(std::sin(t) * 2.0);
        // The arguments are (x, y), not the usual (y, x), so the angle is measured differently
        // from the standard atan2 angle.
        EXPECT_NEAR(PolarAngleF(x, y), std::atan2(double(x), double(y)) + M_PI, 2e-6) << i;
        float angle;
        float radius;
        CartesianToPolarF(x, y, &angle, &radius);
        float bx;
        float by;
        PolarToCartesianF(&bx, &by, angle, radius);
        EXPECT_NEAR(bx, x, 2e-6f);
        EXPECT_NEAR(by, y, 2e-6f);
        EXPECT_GE(angle, 0.0f);
        EXPECT_LT(angle, kTwoPiF);
    }
    EXPECT_EQ(PolarAngleF(0.0f, 0.0f), kHalfPiF);
    // Here atan2(0, -1) + pi reaches 2pi itself, outside the [0, 2pi) range that CartesianToPolarF
    // keeps. At the same point CartesianToPolarF gives 3pi/2 instead.
    EXPECT_EQ(PolarAngleF(0.0f, -1.0f), kTwoPiF);
    EXPECT_EQ(PolarAngleF(1.0f, 0.0f), kThreeHalfPiF);
    float angle;
    float radius;
    CartesianToPolarF(0.0f, -1.0f, &angle, &radius);
    EXPECT_NEAR(angle, kThreeHalfPiF, 1e-6f);
    EXPECT_EQ(radius, 1.0f);
    CartesianToPolarF(-2.0f, 0.0f, &angle, &radius);
    EXPECT_NEAR(angle, kPiF, 1e-6f);
}

TEST(SphereCoordsTest, EquirectangularKnownPoints)
{
    struct Case {
        double u;
        double v;
        Vec3 d;
    };
    // v = 0 is the +y pole and v = 1 the -y pole. Along the equator, u = 0.5 faces +z, 0.75 faces
    // +x, 0.25 faces -x and 0 faces -z.
    const Case cases[] = {
        {0.5, 0.0, {0.0, 1.0, 0.0}},  {0.5, 0.5, {0.0, 0.0, 1.0}},  {0.0, 0.5, {0.0, 0.0, -1.0}},
        {0.75, 0.5, {1.0, 0.0, 0.0}}, {0.25, 0.5, {-1.0, 0.0, 0.0}}, {0.5, 1.0, {0.0, -1.0, 0.0}},
    };
    for (const Case& c : cases) {
        Vec3 d;
        EquirectToDirection(c.u, c.v, &d);
        EXPECT_NEAR(d.x, c.d.x, 1e-15);
        EXPECT_NEAR(d.y, c.d.y, 1e-15);
        EXPECT_NEAR(d.z, c.d.z, 1e-15);
        Vec3f f;
        EquirectToDirectionF(float(c.u), float(c.v), &f);
        EXPECT_NEAR(f.x, c.d.x, 1e-6);
        EXPECT_NEAR(f.y, c.d.y, 1e-6);
        EXPECT_NEAR(f.z, c.d.z, 1e-6);
    }
}

TEST(SphereCoordsTest, DirectionToEquirectEdgeCases)
{
    double u;
    double v;
    Vec3 beyond{0.0, 1.0000001, 0.0};
    // The vector is clamped in place: a y of 1.0000001, or even -1.5, is stored back as ±1 before
    // v is found.
    DirectionToEquirect(&beyond, &u, &v);
    EXPECT_EQ(beyond.y, 1.0);
    EXPECT_EQ(v, 0.0);
    Vec3 below{0.0, -1.5, 0.0};
    DirectionToEquirect(&below, &u, &v);
    EXPECT_EQ(below.y, -1.0);
    EXPECT_EQ(v, 1.0);
    Vec3 front{0.0, 0.0, 1.0};
    DirectionToEquirect(&front, &u, &v);
    EXPECT_EQ(u, 0.5);
    EXPECT_EQ(v, 0.5);
    Vec3 back{0.0, 0.0, -1.0};
    // The back direction lands on u = 1 rather than u = 0, the right edge of the seam.
    DirectionToEquirect(&back, &u, &v);
    EXPECT_EQ(u, 1.0);
    EXPECT_EQ(v, 0.5);
}

TEST(SphereCoordsTest, EquirectangularRoundTrip)
{
    // The grid leaves out u = 0 and 1 and both poles, where u has no single value.
    for (int i = 1; i < 40; i++) {
        for (int j = 1; j < 20; j++) {
            double u = i / 40.0;
            double v = j / 20.0;
            Vec3 d;
            EquirectToDirection(u, v, &d);
            double bu;
            double bv;
            DirectionToEquirect(&d, &bu, &bv);
            EXPECT_NEAR(bu, u, 1e-12);
            EXPECT_NEAR(bv, v, 1e-12);

            Vec3f f;
            EquirectToDirectionF(float(u), float(v), &f);
            float fu;
            float fv;
            DirectionToEquirectF(f, &fu, &fv);
            EXPECT_NEAR(fu, u, 1e-6);
            EXPECT_NEAR(fv, v, 3e-5);  // the polynomial arccosine
        }
    }
}

}  // namespace
