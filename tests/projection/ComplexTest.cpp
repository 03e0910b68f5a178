// Complex arithmetic against std::complex, over a grid that crosses the branch cuts of the
// root, the power and the arcsine from both sides.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "projection/Complex.h"

namespace {

using StdComplex = std::complex<double>;

// Hands the same parts to std::complex, so every check compares against the standard library's
// result for the same input.
StdComplex ToStd(Complex z)
{
    return StdComplex(z.re, z.im);
}

// Real and imaginary parts from -3 to 3, including values just above and below both axes,
// so that every branch cut on an axis is approached from each side.
std::vector<Complex> CrossingGrid()
{
    // The fifteen values give 15 × 15 = 225 points. They include 0.0 itself, so the cuts and the
    // origin are also hit exactly.
    const double parts[] = {-3.0, -2.0, -1.5, -1.0, -0.7, -0.3, -1e-9, 0.0, 1e-9, 0.3, 0.7,
                            1.0,  1.5,  2.0,  3.0};
    std::vector<Complex> grid;
    for (double re : parts)
        for (double im : parts)
            grid.push_back(Complex{re, im});
    return grid;
}

// The tolerance is absolute. A failure reports the input, not the compared value, so the grid
// point can be found.
void ExpectNear(Complex actual, StdComplex expected, double tolerance, Complex input)
{
    EXPECT_NEAR(actual.re, expected.real(), tolerance) << "input " << input.re << ", " << input.im;
    EXPECT_NEAR(actual.im, expected.imag(), tolerance) << "input " << input.re << ", " << input.im;
}

TEST(ComplexTest, ArithmeticAgreesWithStdComplex)
{
    std::vector<Complex> grid = CrossingGrid();
    for (Complex a : grid) {
        for (Complex b : grid) {
            ExpectNear(ComplexMul(a, b), ToStd(a) * ToStd(b), 1e-14, a);
            // A zero tolerance asks for exact agreement with std::complex for addition and
            // subtraction.
            ExpectNear(ComplexAdd(a, b), ToStd(a) + ToStd(b), 0.0, a);
            ExpectNear(ComplexSub(a, b), ToStd(a) - ToStd(b), 0.0, a);
            // A zero divisor is skipped. Otherwise the tolerance scales with the quotient: a
            // quotient of magnitude 9 allows 1e-14 × 10 = 1e-13.
            if (b.re != 0.0 || b.im != 0.0)
                ExpectNear(ComplexDiv(a, b), ToStd(a) / ToStd(b), 1e-14 * (1.0 + std::abs(ToStd(a) / ToStd(b))), a);
        }
        ExpectNear(ComplexSquare(a), ToStd(a) * ToStd(a), 1e-14, a);
        // Multiplying by -i only moves and negates parts, so exact agreement is required here too.
        ExpectNear(ComplexMulNegI(a), StdComplex(0.0, -1.0) * ToStd(a), 0.0, a);
        EXPECT_NEAR(ComplexAbs(a), std::abs(ToStd(a)), 1e-15);
        EXPECT_NEAR(ComplexArg(a), std::arg(ToStd(a)), 1e-15);
    }
}

TEST(ComplexTest, RootPowerAndArcsineAgreeWithStdComplexAcrossBranchCuts)
{
    const double exponents[] = {-2.0, -0.5, 1.0 / 3.0, 0.5, 1.5, 4.0};
    for (Complex z : CrossingGrid()) {
        ExpectNear(ComplexSqrt(z), std::sqrt(ToStd(z)), 1e-14, z);
        // On the cuts themselves (|re| > 1, im = 0) the formula takes the value that the
        // lower side approaches for re > 1 and the upper side for re < -1.
        StdComplex asinInput = ToStd(z);
        // The grid's +0.0 imaginary part already lies on the upper side for re < -1. Only re > 1
        // needs the -0.0 swap to match the formula's side.
        if (z.im == 0.0 && z.re > 1.0)
            asinInput = StdComplex(z.re, -0.0);
        // This tolerance is far looser than the 1e-14 used for the root.
        ExpectNear(ComplexAsin(z), std::asin(asinInput), 1e-8, z);
        // The origin is left out because std::pow with a negative exponent there is not finite.
        // The edge cases instead expect pow(0, -2) to give 0.
        if (z.re == 0.0 && z.im == 0.0)
            continue;
        for (double p : exponents) {
            StdComplex expected = std::pow(ToStd(z), p);
            // The tolerance is relative to the expected size, so large powers such as 3^4 are not
            // held to an absolute bound.
            ExpectNear(ComplexPowReal(z, p), expected, 1e-12 * (1.0 + std::abs(expected)), z);
        }
    }
}

TEST(ComplexTest, EdgeCases)
{
    struct Case {
        const char* what;
        Complex actual;
        Complex expected;
    };
    // Just below the cut, sqrt(-4 - 1e-12 i) takes the lower root -2i, with real part 1e-12 / (2 ×
    // 2) = 2.5e-13. For lerp at 0.25: 1 + 0.25 × 4 = 2 and 2 + 0.25 × (-4) = 1. Normalizing 3 - 4i
    // divides by 5.
    const Case cases[] = {
        {"sqrt(-4)", ComplexSqrt(Complex{-4.0, 0.0}), Complex{0.0, 2.0}},
        {"sqrt(-4 - 1e-12 i)", ComplexSqrt(Complex{-4.0, -1e-12}), Complex{2.5e-13, -2.0}},
        {"sqrt(0)", ComplexSqrt(Complex{0.0, 0.0}), Complex{0.0, 0.0}},
        {"pow(0, -2)", ComplexPowReal(Complex{0.0, 0.0}, -2.0), Complex{0.0, 0.0}},
        {"pow(0, 0.5)", ComplexPowReal(Complex{0.0, 0.0}, 0.5), Complex{0.0, 0.0}},
        {"1 / 2i", ComplexDiv(Complex{1.0, 0.0}, Complex{0.0, 2.0}), Complex{0.0, -0.5}},
        {"from angle", ComplexFromAngle(M_PI / 2.0), Complex{0.0, 1.0}},
        {"lerp", ComplexLerp(0.25, Complex{1.0, 2.0}, Complex{5.0, -2.0}), Complex{2.0, 1.0}},
        {"normalize", ComplexNormalize(Complex{3.0, -4.0}), Complex{0.6, -0.8}},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.actual.re, c.expected.re, 1e-15) << c.what;
        EXPECT_NEAR(c.actual.im, c.expected.im, 1e-15) << c.what;
    }
}

TEST(ComplexTest, DiscMoebiusIsTheDiscAutomorphismTakingBToZero)
{
    const Complex bs[] = {{0.0, 0.5}, {-0.3, 0.2}, {0.9, 0.0}, {0.0, -0.99}};
    for (Complex b : bs) {
        // The map sends b itself to the origin.
        Complex atB = ComplexDiscMoebius(b, b);
        EXPECT_NEAR(ComplexAbs(atB), 0.0, 1e-15);
        for (Complex a : CrossingGrid()) {
            // Here the denominator 1 - a·conj(b) nearly vanishes.
            if (std::abs(1.0 - ToStd(a) * std::conj(ToStd(b))) < 1e-6)
                continue;  // the pole of the map
            StdComplex expected = (ToStd(a) - ToStd(b)) / (1.0 - ToStd(a) * std::conj(ToStd(b)));
            ExpectNear(ComplexDiscMoebius(a, b), expected, 1e-12 * (1.0 + std::abs(expected)), a);
        }
        // The unit circle stays on the unit circle.
        for (int k = 0; k < 16; k++) {
            // Sixteen points a sixteenth of a turn apart, each of which must keep modulus 1.
            Complex onCircle = ComplexFromAngle(k * M_PI / 8.0);
            EXPECT_NEAR(ComplexAbs(ComplexDiscMoebius(onCircle, b)), 1.0, 1e-13);
        }
    }
}

TEST(ComplexTest, ReflectAcrossLineMatchesConjugationFormula)
{
    // The mirror image in the line through a with unit direction u is a + u^2 conj(p - a).
    const Complex lines[][2] = {{{0.0, 0.0}, {1.0, 0.0}}, {{1.0, 2.0}, {-3.0, 0.5}},
                                {{0.0, -1.0}, {0.0, 4.0}}};
    for (const auto& line : lines) {
        StdComplex a = ToStd(line[0]);
        // u is the unit direction between the two given points. Its sign does not matter, because
        // only u² enters the formula.
        StdComplex u = (a - ToStd(line[1])) / std::abs(a - ToStd(line[1]));
        for (Complex p : CrossingGrid()) {
            StdComplex expected = a + u * u * std::conj(ToStd(p) - a);
            ExpectNear(ComplexReflectAcrossLine(line[0], line[1], p), expected, 1e-13, p);
        }
    }
}

TEST(ComplexTest, OctantFoldLandsInFirstOctantAndUnfoldsBack)
{
    Complex folded{-1.0, -3.0};
    // flags starts at -1 so that a fold which left it unset would fail the check against 7.
    int32_t flags = -1;
    // (-1, -3) must come out as (3, 1), which satisfies re ≥ im ≥ 0.
    ComplexFoldOctant(&folded, &flags);
    EXPECT_EQ(flags, 7);
    EXPECT_EQ(folded.re, 3.0);
    EXPECT_EQ(folded.im, 1.0);
    ComplexUnfoldOctant(&folded, flags);
    EXPECT_EQ(folded.re, -1.0);
    EXPECT_EQ(folded.im, -3.0);

    // Over the whole grid, folding then unfolding must return the exact parts.
    for (Complex z : CrossingGrid()) {
        Complex q = z;
        ComplexFoldOctant(&q, &flags);
        EXPECT_GE(q.re, q.im);
        EXPECT_GE(q.im, 0.0);
        ComplexUnfoldOctant(&q, flags);
        EXPECT_EQ(q.re, z.re);
        EXPECT_EQ(q.im, z.im);
    }
}

}  // namespace
