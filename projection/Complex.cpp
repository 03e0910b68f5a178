// Complex arithmetic in the forms the mappers rely on: three-product multiplication and
// Smith's division, with no tests for zero divisors (callers never pass them).
#include "projection/Complex.h"

#include <cmath>

Complex ComplexSquare(Complex z)
{
    return ComplexMul(z, z);
}

Complex ComplexMulNegI(Complex z)
{
    // Multiplying by -i: (re + i im)(-i) = im - i re, so (1, 2) becomes (2, -1).
    return Complex{z.im, -z.re};
}

// Returns (a - b) / (1 - a conj(b)), which sends a = b to 0; the divisor is zero when a conj(b) =
// 1.
Complex ComplexDiscMoebius(Complex a, Complex b)
{
    // a * conj(b) written out.
    Complex product{a.re * b.re + a.im * b.im, a.im * b.re - a.re * b.im};
    Complex numerator{a.re - b.re, a.im - b.im};
    Complex denominator{1.0 - product.re, -product.im};
    return ComplexDiv(numerator, denominator);
}

Complex ComplexSqrt(Complex z)
{
    if (z.re == 0.0 && z.im == 0.0)
        return Complex{0.0, 0.0};
    // Principal root: t = sqrt((|z| + |re|) / 2) is the larger part, and the other part comes from
    // im / (2t); for z = -4, t = 2, s = 2, giving (0, 2).
    double t = std::sqrt((ComplexAbs(z) + std::fabs(z.re)) / 2.0);
    if (z.re >= 0.0)
        return Complex{t, z.im / (2.0 * t)};
    double s = z.im >= 0.0 ? t : -t;
    return Complex{z.im / (2.0 * s), s};
}

Complex ComplexPowReal(Complex z, double p)
{
    // Zero is returned directly because log(0) below would give -infinity.
    if (z.re == 0.0 && z.im == 0.0)
        return Complex{0.0, 0.0};
    // |z|^p is taken as exp(p/2 log|z|^2); for z = (0, 2) and p = 0.5, m = sqrt 2 and theta =
    // pi/4, giving (1, 1).
    double m = std::exp(std::log(z.re * z.re + z.im * z.im) * p / 2.0);
    double theta = std::atan2(z.im, z.re) * p;
    return Complex{m * std::cos(theta), m * std::sin(theta)};
}

Complex ComplexAsin(Complex z)
{
    // asin z = -i log(iz + sqrt(1 - z^2)); {-im, re} is iz, and the log's angle comes from atan2.
    Complex root = ComplexSqrt(ComplexSub(Complex{1.0, 0.0}, ComplexSquare(z)));
    Complex w = ComplexAdd(Complex{-z.im, z.re}, root);
    Complex logW{0.5 * std::log(w.re * w.re + w.im * w.im), std::atan2(w.im, w.re)};
    return ComplexMulNegI(logW);
}

Complex ComplexFromAngle(double t)
{
    return Complex{std::cos(t), std::sin(t)};
}

double ComplexArg(Complex z)
{
    return std::atan2(z.im, z.re);
}

double ComplexAbs(Complex z)
{
    return std::sqrt(z.re * z.re + z.im * z.im);
}

double ComplexDistance(Complex a, Complex b)
{
    return ComplexAbs(ComplexSub(a, b));
}

double ComplexDot(Complex a, Complex b)
{
    return a.re * b.re + a.im * b.im;
}

Complex ComplexNormalize(Complex z)
{
    return ComplexScale(1.0 / ComplexAbs(z), z);
}

Complex ComplexReflectAcrossLine(Complex a, Complex b, Complex p)
{
    // u points from b to a; the result is 2a + 2((p - a).u)u - p, the mirror image of p; a = (0,
    // 0), b = (1, 0), p = (1, 1) gives (1, -1).
    Complex u = ComplexScale(1.0 / ComplexDistance(a, b), ComplexSub(a, b));
    Complex along = ComplexScale(2.0 * ComplexDot(ComplexSub(p, a), u), u);
    return ComplexSub(ComplexAdd(ComplexScale(2.0, a), along), p);
}

void ComplexFoldOctant(Complex* point, int32_t* flags)
{
    *flags = 0;
    // Leaves re >= 0, im >= 0 and im <= re; (-1, 3) becomes (3, 1) with flags 5.
    if (point->re < 0.0) {
        point->re = -point->re;
        *flags |= 1;
    }
    if (point->im < 0.0) {
        point->im = -point->im;
        *flags |= 2;
    }
    if (point->im > point->re) {
        double x = point->re;
        point->re = point->im;
        point->im = x;
        *flags |= 4;
    }
}

void ComplexUnfoldOctant(Complex* point, int32_t flags)
{
    // Undoes the fold in reverse order, swap first and then the signs, so flags 5 turns (3, 1)
    // back into (-1, 3).
    if (flags & 4) {
        double x = point->re;
        point->re = point->im;
        point->im = x;
    }
    if (flags & 2)
        point->im = -point->im;
    if (flags & 1)
        point->re = -point->re;
}
