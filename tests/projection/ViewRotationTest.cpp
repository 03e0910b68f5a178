// The view rotation against Rodrigues rotations, the view window, and the axis turns.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "projection/SphereMaps.h"
#include "projection/ViewRotation.h"

namespace {

// Rodrigues' formula, v cos θ + (k × v) sin θ + k (k · v)(1 − cos θ), worked in double as an
// independent reference; k must be a unit vector.
Vec3 RodriguesTurn(Vec3 v, Vec3 k, double angle)
{
    double c = std::cos(angle);
    double s = std::sin(angle);
    return Vec3Add3(Vec3Scale(c, v), Vec3Scale(s, Vec3Cross(k, v)),
                    Vec3Scale((1.0 - c) * Vec3Dot(k, v), k));
}

TEST(ViewRotationTest, ZeroAnglesLeaveDirectionsUnchanged)
{
    ViewRotation rotation;
    // With all three angles zero the rotation must return every component bit for bit, so exact
    // equality is used.
    BuildViewRotation(&rotation, 0.0f, 0.0f, 0.0f);
    Vec3f d{0.3f, -0.4f, 0.866f};
    ApplyViewRotation(rotation, kNoOutputPreStep, &d);
    EXPECT_EQ(d.x, 0.3f);
    EXPECT_EQ(d.y, -0.4f);
    EXPECT_EQ(d.z, 0.866f);
}

TEST(ViewRotationTest, TurnsByLatitudeThenLongitudeThenSpinAboutTheViewAxis)
{
    std::mt19937 random(2);
    std::uniform_real_distribution<float> angle(-3.2f, 3.2f);
    std::normal_distribution<double> normal;
    // A fixed seed makes the 100 random cases repeatable; angles within ±3.2 cover slightly more
    // than a full turn either way.
    for (int n = 0; n < 100; n++) {
        float lat = angle(random);
        float lon = angle(random);
        float spin = angle(random);
        ViewRotation rotation;
        BuildViewRotation(&rotation, lat, lon, spin);
        // The view axis must be +z turned by −lat about x, then by −lon about y. The built
        // rotation thus turns by the negatives of its angles.
        Vec3 view = RodriguesTurn(RodriguesTurn(Vec3{0.0, 0.0, 1.0}, Vec3{1.0, 0.0, 0.0}, -lat),
                                  Vec3{0.0, 1.0, 0.0}, -lon);
        EXPECT_NEAR(rotation.viewAxis.x, view.x, 1e-6);
        EXPECT_NEAR(rotation.viewAxis.y, view.y, 1e-6);
        EXPECT_NEAR(rotation.viewAxis.z, view.z, 1e-6);

        Vec3 v = Vec3Normalized(Vec3{normal(random), normal(random), normal(random)});
        Vec3 expected = RodriguesTurn(v, Vec3{1.0, 0.0, 0.0}, -lat);
        expected = RodriguesTurn(expected, Vec3{0.0, 1.0, 0.0}, -lon);
        // The spin is a turn by −spin about the turned view axis, applied after the latitude and
        // longitude turns.
        expected = RodriguesTurn(expected, view, -spin);
        Vec3f d = Vec3fFromVec3(v);
        ApplyViewRotation(rotation, kNoOutputPreStep, &d);
        // 2e-6 allows for the float arithmetic of ApplyViewRotation against the double reference.
        EXPECT_NEAR(d.x, expected.x, 2e-6);
        EXPECT_NEAR(d.y, expected.y, 2e-6);
        EXPECT_NEAR(d.z, expected.z, 2e-6);
    }
}

TEST(ViewRotationTest, DegreesAreConvertedLatitudeFirst)
{
    ViewRotation fromDegrees;
    // The output pointer comes last here, unlike BuildViewRotation. The first degree value lands
    // in longitude (30° → π/6), the second in latitude, the third in spin.
    BuildViewRotationDegrees(30.0f, -45.0f, 90.0f, &fromDegrees);
    EXPECT_NEAR(fromDegrees.longitude, M_PI / 6.0, 1e-7);
    EXPECT_NEAR(fromDegrees.latitude, -M_PI / 4.0, 1e-7);
    EXPECT_NEAR(fromDegrees.spin, M_PI / 2.0, 1e-7);
}

TEST(ViewRotationTest, HalfAnglePreStepForItsOutputCodes)
{
    ViewRotation rotation;
    BuildViewRotation(&rotation, 0.0f, 0.0f, 0.0f);
    // These output codes make ApplyViewRotation first apply SpherePowerMapF with power 0.5. With
    // the identity rotation the result must equal that map exactly. Code 1, below, has no such
    // step and leaves d unchanged.
    for (int32_t code : {134, 142, 143}) {
        Vec3f d{0.6f, 0.0f, 0.8f};
        Vec3f expected = d;
        // An out-flag that SpherePowerMapF needs; its value is not checked.
        uint8_t flag = 0;
        SpherePowerMapF(&expected, 0.5, &flag);
        ApplyViewRotation(rotation, code, &d);
        EXPECT_EQ(d.x, expected.x);
        EXPECT_EQ(d.y, expected.y);
        EXPECT_EQ(d.z, expected.z);
    }
    Vec3f d{0.6f, 0.0f, 0.8f};
    ApplyViewRotation(rotation, 1, &d);
    EXPECT_EQ(d.x, 0.6f);
}

// The identity's shortcut against its products, bit for bit, over directions with zeros of
// either sign, infinities, a NaN, subnormals and a sum past the float range; the products turn
// some of these zeros' signs, which the shortcut must keep.
TEST(ViewRotationTest, IdentityShortcutGivesTheProductsBits)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float big = std::numeric_limits<float>::max();
    const Vec3f cases[] = {
        {0.3f, -0.4f, 0.866f}, {-0.6f, -0.0f, -0.8f}, {-0.0f, -0.5f, -0.8f}, {-0.0f, 0.5f, -0.8f},
        {0.0f, -0.0f, -1.0f},  {-0.0f, -0.0f, -0.0f}, {-0.0f, -0.0f, 0.0f},  {1.0f, 0.0f, 0.0f},
        {tiny, -tiny, 1.0f},   {inf, 0.5f, 0.5f},     {0.5f, -inf, 0.5f},    {nan, 0.5f, 0.5f},
        {big, big, -0.5f},     {-big, -big, -big},    {0.7f, -0.1f, -0.7f},
    };
    // Angles of -0 as well as +0 must build a rotation that ViewRotationIsIdentity accepts.
    for (float zero : {0.0f, -0.0f}) {
        ViewRotation rotation;
        BuildViewRotation(&rotation, zero, zero, zero);
        ASSERT_TRUE(ViewRotationIsIdentity(rotation));
        for (int32_t code : {kNoOutputPreStep, 134}) {
            for (const Vec3f& d : cases) {
                Vec3f product = d;
                // false takes the full products, true the identity shortcut. bit_cast compares raw
                // bits, so signed zeros, infinities and the NaN must all match.
                ApplyViewRotationKnown(rotation, false, code, &product);
                Vec3f shortcut = d;
                ApplyViewRotationKnown(rotation, true, code, &shortcut);
                EXPECT_EQ(std::bit_cast<uint32_t>(shortcut.x), std::bit_cast<uint32_t>(product.x));
                EXPECT_EQ(std::bit_cast<uint32_t>(shortcut.y), std::bit_cast<uint32_t>(product.y));
                EXPECT_EQ(std::bit_cast<uint32_t>(shortcut.z), std::bit_cast<uint32_t>(product.z));
            }
        }
    }
    // A product turns -0 to +0 here: the cases do reach the products' signs.
    ViewRotation rotation;
    BuildViewRotation(&rotation, 0.0f, 0.0f, 0.0f);
    Vec3f d{-0.0f, 0.5f, -0.8f};
    ApplyViewRotation(rotation, kNoOutputPreStep, &d);
    // Through the products, -0 × 1 plus the other terms' +0 gives +0; the shortcut has to
    // reproduce that sign, not pass the -0 through.
    EXPECT_FALSE(std::signbit(d.x));

    // Every nonzero angle, down to 1e-30, must make the rotation non-identity. The shortcut then
    // never replaces a rotation that is only close to the identity.
    const float turns[][3] = {{0.1f, 0.0f, 0.0f}, {0.0f, -0.2f, 0.0f}, {0.0f, 0.0f, 3.1f}, {1e-30f, 0.0f, 0.0f}};
    for (const auto& turn : turns) {
        BuildViewRotation(&rotation, turn[0], turn[1], turn[2]);
        EXPECT_FALSE(ViewRotationIsIdentity(rotation)) << turn[0] << " " << turn[1] << " " << turn[2];
    }
}

TEST(ViewRotationTest, ViewportFitsTheWindowCentred)
{
    Viewport viewport;
    // This window spans ±0.5 by ±0.25, so scale is 1 and the centre offsets are 0. The output
    // corner (1, 1) maps to the window's corner (0.5, 0.25).
    ViewportInit(&viewport, 0.5, -0.5, -0.25, 0.5, 0.25);
    EXPECT_EQ(viewport.scale, 1.0);
    EXPECT_EQ(viewport.cx, 0.0);
    EXPECT_EQ(viewport.cy, 0.0);
    Complex point;
    ViewportToPlane(1.0f, 1.0f, &point, viewport);
    EXPECT_EQ(point.re, 0.5);
    EXPECT_EQ(point.im, 0.25);

    // Doubling the window halves scale to 0.5, and inverseScale holds its reciprocal 2. (0, 0.5)
    // maps to the middle of the left edge, (-1, 0).
    ViewportInit(&viewport, 1.0, -1.0, -0.5, 1.0, 0.5);
    EXPECT_EQ(viewport.scale, 0.5);
    EXPECT_EQ(viewport.inverseScale, 2.0);
    ViewportToPlane(0.0f, 0.5f, &point, viewport);
    EXPECT_EQ(point.re, -1.0);
    EXPECT_EQ(point.im, 0.0);
}

TEST(ViewRotationTest, AxisTurns)
{
    const Vec3 v{0.2, -0.7, 0.4};
    const double t = 0.9;
    Vec3 z = v;
    Vec3RotateZ(&z, t);
    Vec3 expectedZ = RodriguesTurn(v, Vec3{0.0, 0.0, 1.0}, t);
    Vec3 x = v;
    Vec3RotateX(&x, t);
    // Vec3RotateZ and Vec3RotateY turn by +t about their axes, but Vec3RotateX matches a turn by
    // −t.
    Vec3 expectedX = RodriguesTurn(v, Vec3{1.0, 0.0, 0.0}, -t);
    Vec3 y = v;
    Vec3RotateY(&y, t);
    Vec3 expectedY = RodriguesTurn(v, Vec3{0.0, 1.0, 0.0}, t);
    const Vec3 pairs[][2] = {{z, expectedZ}, {x, expectedX}, {y, expectedY}};
    for (const auto& pair : pairs) {
        EXPECT_NEAR(pair[0].x, pair[1].x, 1e-15);
        EXPECT_NEAR(pair[0].y, pair[1].y, 1e-15);
        EXPECT_NEAR(pair[0].z, pair[1].z, 1e-15);
    }
}

}  // namespace
