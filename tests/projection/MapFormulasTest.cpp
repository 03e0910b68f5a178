// Winkel Tripel against PROJ, the Robinson table against the published 5-degree table (and
// PROJ's robin at its nodes), and the Mollweide table against a high-precision Newton solve.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ProjReference.h"
#include "projection/MapFormulas.h"

namespace {

TEST(MapFormulasTest, WinkelTripelAgreesWithProj)
{
    // PROJ's default standard parallel for wintri is arccos(2 / pi).
    ProjReference wintri("+proj=wintri +R=1");
    ASSERT_TRUE(wintri.Valid());
    for (int i = -36; i <= 36; i++) {
        for (int j = -18; j <= 18; j++) {
            double lambda = i * M_PI / 36.0;
            double phi = j * M_PI / 36.0;
            double x;
            double y;
            wintri.Forward(lambda, phi, &x, &y);
            Complex p = WinkelTripelForward(Complex{lambda, phi});
            EXPECT_NEAR(p.re, x, 1e-12) << i << ", " << j;
            EXPECT_NEAR(p.im, y, 1e-12) << i << ", " << j;
        }
    }
    Complex origin = WinkelTripelForward(Complex{0.0, 0.0});
    EXPECT_EQ(origin.re, 0.0);
    EXPECT_EQ(origin.im, 0.0);
}

// Robinson's published table: relative length of the parallel and relative distance from the
// equator at 0, 5, ..., 90 degrees.
constexpr double kPublishedLength[19] = {1.0000, 0.9986, 0.9954, 0.9900, 0.9822, 0.9730, 0.9600,
                                         0.9427, 0.9216, 0.8962, 0.8679, 0.8350, 0.7986, 0.7597,
                                         0.7186, 0.6732, 0.6213, 0.5722, 0.5322};
constexpr double kPublishedHeight[19] = {0.0000, 0.0620, 0.1240, 0.1860, 0.2480, 0.3100, 0.3720,
                                         0.4340, 0.4958, 0.5571, 0.6176, 0.6769, 0.7346, 0.7903,
                                         0.8435, 0.8936, 0.9394, 0.9761, 1.0000};

TEST(MapFormulasTest, RobinsonMatchesThePublishedTableAtItsNodes)
{
    // PROJ's robin scales the same table by 0.8487 across and 1.3523 up.
    ProjReference robin("+proj=robin +R=1");
    ASSERT_TRUE(robin.Valid());
    for (int k = 0; k <= 18; k++) {
        for (int sign : {1, -1}) {
            float length;
            float height = RobinsonForward(float(sign * k) / 18.0f, &length);
            EXPECT_NEAR(height, sign * kPublishedHeight[k], 1e-6) << k * 5 << " degrees";
            EXPECT_NEAR(length, kPublishedLength[k], 1e-6) << k * 5 << " degrees";

            double x;
            double y;
            robin.Forward(M_PI, sign * k * 5.0 * M_PI / 180.0, &x, &y);
            EXPECT_NEAR(height, y / 1.3523, 1e-6) << k * 5 << " degrees";
            EXPECT_NEAR(length, x / (0.8487 * M_PI), 1e-6) << k * 5 << " degrees";
        }
    }
    // Between nodes the interpolation is linear.
    float length;
    float height = RobinsonForward(2.5f / 90.0f, &length);
    EXPECT_NEAR(height, 0.031, 1e-6);
    EXPECT_NEAR(length, 0.9993, 1e-6);
}

TEST(MapFormulasTest, RobinsonLatitudesBeyondThePolesCountAsThePole)
{
    const float beyond[] = {1.0000001f, 1.5f, 40.0f, std::numeric_limits<float>::infinity()};
    for (float t : beyond) {
        float length = 0.0f;
        EXPECT_EQ(RobinsonForward(t, &length), 1.0f) << t;
        EXPECT_FLOAT_EQ(length, 0.5322f) << t;
        EXPECT_EQ(RobinsonForward(-t, &length), -1.0f) << t;
    }
    float length;
    EXPECT_TRUE(std::isfinite(RobinsonForward(std::nanf(""), &length)));
}

TEST(MapFormulasTest, RobinsonInverseUndoesTheForwardMap)
{
    float table[kMapTableEntries + 1];
    table[0] = kTableNotBuilt;
    table[kMapTableEntries] = -7.0f;
    for (int i = 0; i <= 1000; i++) {
        float h = i / 1000.0f;
        float length;
        EXPECT_NEAR(RobinsonForward(RobinsonLatitudeSearch(h), &length), h, 1e-6);
    }
    for (int a = -90; a <= 90; a++) {
        for (int b = -9; b <= 9; b++) {
            float t = a / 90.0f;
            float f = b / 10.0f;
            float length;
            float x = -f * 1.0f;
            float y = RobinsonForward(t, &length) / 2.0f;
            x *= length;
            uint8_t miss = 1;
            RobinsonInverse(&x, &y, &miss, table);
            ASSERT_EQ(miss, 0) << a << ", " << b;
            EXPECT_NEAR(y, t, 1e-3) << a << ", " << b;
            EXPECT_NEAR(x, f, 1e-3) << a << ", " << b;
        }
    }
    EXPECT_NEAR(table[0], 0.0f, 1e-6f);  // built: twenty bisection steps from the equator
    EXPECT_EQ(table[kMapTableEntries], -7.0f);  // the builder writes 400 entries only
}

TEST(MapFormulasTest, RobinsonInverseEdges)
{
    float table[kMapTableEntries + 1];
    table[0] = kTableNotBuilt;
    struct Case {
        float x;
        float y;
        uint8_t miss;
    };
    const Case cases[] = {
        {0.0f, 0.5f, 0},   {0.0f, -0.5f, 0},  {0.0f, 0.5001f, 1}, {1.0f, 0.0f, 0},
        {-1.0f, 0.0f, 0},  {1.0001f, 0.0f, 1}, {0.6f, 0.5f, 1},   {0.5f, 0.5f, 0},
    };
    for (const Case& c : cases) {
        float x = c.x;
        float y = c.y;
        uint8_t miss = 7;
        RobinsonInverse(&x, &y, &miss, table);
        EXPECT_EQ(miss, c.miss) << c.x << ", " << c.y;
    }
    float x = 1.0f;
    float y = 0.0f;
    uint8_t miss;
    RobinsonInverse(&x, &y, &miss, table);
    EXPECT_EQ(x, -1.0f);
    EXPECT_NEAR(y, 0.0f, 1e-6f);
}

// theta of 2 theta + sin 2 theta = pi sin phi, by bisection in long double: x + sin x rises
// monotonically over [0, pi].
double MollweideReference(double phi)
{
    long double target = 3.14159265358979323846264338327950288L * std::fabs(std::sin((long double)phi));
    long double lo = 0.0L;
    long double hi = 3.14159265358979323846264338327950288L;
    for (int i = 0; i < 200; i++) {
        long double mid = (lo + hi) / 2.0L;
        if (mid + std::sin(mid) < target)
            lo = mid;
        else
            hi = mid;
    }
    double theta = double(lo / 2.0L);
    return phi < 0.0 ? -theta : theta;
}

TEST(MapFormulasTest, MollweideTableAgreesWithAHighPrecisionSolve)
{
    float table[kMapTableEntries];
    table[0] = kTableNotBuilt;
    EXPECT_EQ(MollweideAuxAngle(0.0f, table), 0.0f);
    for (int i = 0; i < kMapTableEntries; i++)
        EXPECT_NEAR(table[i], MollweideReference(i * M_PI / 399.0), 4e-5) << i;
    for (int k = -1000; k <= 1000; k++) {
        float phi = float(k * 1.5 / 1000.0);
        EXPECT_NEAR(MollweideAuxAngle(phi, table), MollweideReference(phi), 1e-4) << phi;
        EXPECT_EQ(MollweideAuxAngle(-phi, table), -MollweideAuxAngle(phi, table));
    }
    // At the pole the lookup falls between entries 199 and 200, on both sides of pi / 2.
    float pole = MollweideAuxAngle(1.5707964f, table);
    EXPECT_GT(pole, std::fmin(table[199], table[200]));
    EXPECT_LT(pole, std::fmax(table[199], table[200]));
    // A latitude that is not a number reads inside the table and stays not a number.
    EXPECT_TRUE(std::isnan(MollweideAuxAngle(std::nanf(""), table)));
    EXPECT_NEAR(MollweideAuxAngle(1e30f, table), table[kMapTableEntries - 1], 1e-6);
}

TEST(MapFormulasTest, SoccerInput)
{
    EXPECT_TRUE(IsSoccerInput(29));
    EXPECT_FALSE(IsSoccerInput(30));
    EXPECT_FALSE(IsSoccerInput(1));
}

}  // namespace
