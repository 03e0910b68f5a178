// Complex numbers of two doubles, which also serve as the system's 2D points (x = re, y = im),
// and the octant fold that the conformal maps use to work in one eighth of the plane.
#pragma once

#include <cstdint>

struct Complex {
    double re;
    double im;
};

Complex ComplexMake(double re, double im);
Complex ComplexAdd(Complex a, Complex b);
Complex ComplexSub(Complex a, Complex b);
Complex ComplexScale(double s, Complex z);
Complex ComplexLerp(double t, Complex a, Complex b);
Complex ComplexMul(Complex a, Complex b);
Complex ComplexSquare(Complex z);
Complex ComplexMulNegI(Complex z);
Complex ComplexDiv(Complex a, Complex b);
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
