// The normalisers' rule for the zero vector and their agreement across call paths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "projection/Vec3.h"

namespace {

// Rsqrt and RsqrtF give 0, not infinity or NaN, where the reciprocal square root has no finite
// real value: at 0 and for negative input. The checks on 4 and 0.25 can use exact equality because
// 0.5 and 2 are exactly representable.
TEST(VectorTest, ReciprocalSquareRootIsZeroWhereItHasNoValue)
{
    EXPECT_EQ(Rsqrt(4.0), 0.5);
    EXPECT_EQ(RsqrtF(0.25f), 2.0f);
    EXPECT_EQ(Rsqrt(0.0), 0.0);
    EXPECT_EQ(RsqrtF(-1.0f), 0.0f);
}

// The "safe" normalisers, plain and inline, double and float, turn the zero vector into (0, 0, 1).
// Vec3fNormalize, Vec2fNormalize and Vec3Normalized leave it at zero instead. A caller that needs
// a usable direction from input that may be zero must pick a safe variant.
TEST(VectorTest, ZeroVectorRuleOfEachNormaliser)
{
    Vec3 safe{0.0, 0.0, 0.0};
    Vec3NormalizeSafe(&safe);
    EXPECT_EQ(safe.z, 1.0);
    EXPECT_EQ(safe.x, 0.0);

    Vec3 inlined{0.0, 0.0, 0.0};
    Vec3NormalizeSafeInline(&inlined);
    EXPECT_EQ(inlined.z, 1.0);

    Vec3f safeF{0.0f, 0.0f, 0.0f};
    Vec3fNormalizeSafe(&safeF);
    EXPECT_EQ(safeF.z, 1.0f);

    Vec3f inlinedF{0.0f, 0.0f, 0.0f};
    Vec3fNormalizeSafeInline(&inlinedF);
    EXPECT_EQ(inlinedF.z, 1.0f);

    Vec3f plainF{0.0f, 0.0f, 0.0f};
    Vec3fNormalize(&plainF);
    EXPECT_EQ(plainF.z, 0.0f);

    Vec2f plain2{0.0f, 0.0f};
    Vec2fNormalize(&plain2);
    EXPECT_EQ(plain2.x, 0.0f);
    EXPECT_EQ(plain2.y, 0.0f);

    // Vec3Normalized returns its result, unlike the others, which write through the pointer; its
    // zero case has z = 0, not 1.
    Vec3 normalized = Vec3Normalized(Vec3{0.0, 0.0, 0.0});
    EXPECT_EQ(normalized.z, 0.0);
}

TEST(VectorTest, TinyVectorIsScaledNormally)
{
    // Squared length 1e-300: far from zero for the test, so the vector is scaled to unit length.
    Vec3 tiny{1e-150, 0.0, 0.0};
    // 1e-150 squared is 1e-300, still a normal double, so no zero test on the squared length may
    // reach that far. Otherwise this vector would wrongly come back as (0, 0, 1).
    Vec3NormalizeSafe(&tiny);
    EXPECT_DOUBLE_EQ(tiny.x, 1.0);
    EXPECT_EQ(tiny.z, 0.0);

    Vec3 tinyInline{0.0, -1e-150, 0.0};
    Vec3NormalizeSafeInline(&tinyInline);
    EXPECT_DOUBLE_EQ(tinyInline.y, -1.0);
}

TEST(VectorTest, InlineNormalisersMatchTheirTwinsOnBothSidesOfTheSplit)
{
    // The length of (0.3, -0.5, 0.8) is sqrt(0.98), about 0.98995, so each scale s gives a length
    // of about 0.99 s. The close pair 0.2236 and 0.2237 puts the length just either side of the
    // split that the test's name refers to; the other scales reach far from it on both sides.
    const double scales[] = {1e-3, 0.1, 0.2236, 0.2237, 0.5, 1.0, 7.0, 1e6};
    for (double s : scales) {
        Vec3 v{0.3 * s, -0.5 * s, 0.8 * s};
        Vec3 plain = v;
        Vec3 inlined = v;
        Vec3NormalizeSafe(&plain);
        Vec3NormalizeSafeInline(&inlined);
        // Exact equality: the inline twin must give the same bits as the plain normaliser, not
        // merely a nearby value.
        EXPECT_EQ(plain.x, inlined.x) << s;
        EXPECT_EQ(plain.y, inlined.y) << s;
        EXPECT_EQ(plain.z, inlined.z) << s;
        EXPECT_NEAR(Vec3Length(plain), 1.0, 1e-15);

        Vec3f f{float(v.x), float(v.y), float(v.z)};
        Vec3f plainF = f;
        Vec3f inlinedF = f;
        Vec3fNormalizeSafe(&plainF);
        Vec3fNormalizeSafeInline(&inlinedF);
        EXPECT_EQ(plainF.x, inlinedF.x) << s;
        EXPECT_EQ(plainF.y, inlinedF.y) << s;
        EXPECT_EQ(plainF.z, inlinedF.z) << s;
        // 2e-7 is under two float epsilons (about 1.19e-7 each) at 1.0, allowing for the rounding
        // of the float normaliser and of this float length.
        EXPECT_NEAR(std::sqrt(plainF.x * plainF.x + plainF.y * plainF.y + plainF.z * plainF.z), 1.0,
                    2e-7);
    }
}

TEST(VectorTest, NotANumberTests)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The NaN tests return the int 1 or 0; infinity is not a NaN.
    EXPECT_EQ(IsNanDouble(nan), 1);
    EXPECT_EQ(IsNanDouble(1.0), 0);
    EXPECT_EQ(IsNanFloat(std::numeric_limits<float>::quiet_NaN()), 1);
    EXPECT_EQ(IsNanFloat(std::numeric_limits<float>::infinity()), 0);
}

// Cross of x and y giving +z fixes the right-handed sign convention.
TEST(VectorTest, CrossProductIsRightHanded)
{
    Vec3 z = Vec3Cross(Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 1.0, 0.0});
    EXPECT_EQ(z.x, 0.0);
    EXPECT_EQ(z.y, 0.0);
    EXPECT_EQ(z.z, 1.0);
    Vec3 a{1.0, 2.0, 3.0};
    Vec3 b{-2.0, 0.5, 4.0};
    // c = (6.5, -10, 4.5); every product with a and b is exact in double, so both dot products are
    // exactly 0 and EXPECT_EQ can be used.
    Vec3 c = Vec3Cross(a, b);
    EXPECT_EQ(Vec3Dot(c, a), 0.0);
    EXPECT_EQ(Vec3Dot(c, b), 0.0);
    EXPECT_DOUBLE_EQ(Vec3Length(Vec3WithLength(b, 3.0)), 3.0);
    // Vec3Delta(a, b) is b minus a: -2 - 1 = -3 in x.
    Vec3 delta = Vec3Delta(a, b);
    EXPECT_EQ(delta.x, -3.0);
}

}  // namespace
