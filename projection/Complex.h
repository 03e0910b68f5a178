// Complex numbers of two doubles, which also serve as the system's 2D points (x = re, y = im),
// and the octant fold that the conformal maps use to work in one eighth of the plane.
#pragma once

#include <cmath>
#include <cstdint>

struct Complex {
    double re;
    double im;
};

// The small operations every mapper calls per point, inline; the others in Complex.cpp.
inline Complex ComplexMake(double re, double im)
{
    return Complex{re, im};
}

inline Complex ComplexAdd(Complex a, Complex b)
{
    return Complex{a.re + b.re, a.im + b.im};
}

inline Complex ComplexSub(Complex a, Complex b)
{
    return Complex{a.re - b.re, a.im - b.im};
}

inline Complex ComplexScale(double s, Complex z)
{
    return Complex{s * z.re, s * z.im};
}

inline Complex ComplexLerp(double t, Complex a, Complex b)
{
    return Complex{a.re + t * (b.re - a.re), a.im + t * (b.im - a.im)};
}

inline Complex ComplexMul(Complex a, Complex b)
{
    double rr = a.re * b.re;
    double ii = a.im * b.im;
    double mixed = (a.re + a.im) * (b.re + b.im);
    return Complex{rr - ii, mixed - (rr + ii)};
}

inline Complex ComplexDiv(Complex a, Complex b)
{
    if (std::fabs(b.re) >= std::fabs(b.im)) {
        double r = b.im / b.re;
        double d = 1.0 / (b.re + b.im * r);
        return Complex{(a.re + a.im * r) * d, (a.im - a.re * r) * d};
    }
    double r = b.re / b.im;
    double d = 1.0 / (b.im + b.re * r);
    return Complex{(a.re * r + a.im) * d, (a.im * r - a.re) * d};
}

Complex ComplexSquare(Complex z);
Complex ComplexMulNegI(Complex z);
Complex ComplexDiscMoebius(Complex a, Complex b);
Complex ComplexSqrt(Complex z);
Complex ComplexPowReal(Complex z, double p);
Complex ComplexAsin(Complex z);
Complex ComplexFromAngle(double t);
double ComplexArg(Complex z);
double ComplexAbs(Complex z);
double ComplexDistance(Complex a, Complex b);
double ComplexDot(Complex a, Complex b);
Complex ComplexNormalize(Complex z);
Complex ComplexReflectAcrossLine(Complex a, Complex b, Complex p);

// Fold flags: 1 x was negated, 2 y was negated, 4 x and y were swapped.
void ComplexFoldOctant(Complex* point, int32_t* flags);
void ComplexUnfoldOctant(Complex* point, int32_t flags);
