// Bias and gain against their defining properties: bias takes 1/2 to b, gain takes 1/4 to
// (1 - g)/2 and is symmetric about the middle; the cut-offs and the identities of b = g = 1/2.
#include <gtest/gtest.h>

#include "projection/ShapingCurves.h"

namespace {

TEST(ShapingCurves, BiasTakesTheMiddleToB)
{
    for (float b : {0.05f, 0.2f, 0.5f, 0.7f, 0.95f}) {
        EXPECT_NEAR(BiasCurve(0.5f, b), b, 1e-6f) << b;
        EXPECT_FLOAT_EQ(BiasCurve(1.0f, b), 1.0f) << b;
        EXPECT_EQ(BiasCurve(0.0f, b), 0.0f) << b;
        float previous = 0.0f;
        for (int i = 1; i <= 100; ++i) {
            const float v = BiasCurve(i / 100.0f, b);
            EXPECT_GT(v, previous) << b << " at " << i;
            previous = v;
        }
    }
    // At 0 the result is 0 even where the power has no value.
    EXPECT_EQ(BiasCurve(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(BiasCurve(0.0f, -1.0f), 0.0f);
    for (int i = 0; i <= 20; ++i)
        EXPECT_FLOAT_EQ(BiasCurve(i / 20.0f, 0.5f), i / 20.0f);
}

TEST(ShapingCurves, GainIsSymmetricAboutTheMiddle)
{
    for (float g : {0.1f, 0.3f, 0.5f, 0.8f, 0.95f}) {
        EXPECT_NEAR(GainCurve(0.25f, g), (1.0f - g) / 2.0f, 1e-6f) << g;
        EXPECT_NEAR(GainCurve(0.75f, g), 1.0f - (1.0f - g) / 2.0f, 1e-6f) << g;
        EXPECT_EQ(GainCurve(0.5f, g), 0.5f) << g;
        EXPECT_EQ(GainCurve(0.0005f, g), 0.0f) << g;
        EXPECT_EQ(GainCurve(0.9995f, g), 1.0f) << g;
        for (int i = 1; i < 100; ++i) {
            const float t = i / 100.0f;
            EXPECT_NEAR(GainCurve(t, g) + GainCurve(1.0f - t, g), 1.0f, 2e-6f) << g << " at " << t;
        }
    }
    for (int i = 1; i < 20; ++i)
        EXPECT_NEAR(GainCurve(i / 20.0f, 0.5f), i / 20.0f, 1e-7f);
}

}  // namespace
