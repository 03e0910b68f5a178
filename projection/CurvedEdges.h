// The curved sides of the template faces of the curved-edge solids: a regular triangle, square
// or pentagon of circumradius 1 about the origin, top corner first, whose sides bulge inwards
// along a curve and outwards along its mirror image. Each curve is a point function of t in
// [0, 1]; the base side runs from the corner right of the top (t = 0) to the top (t = 1).
#pragma once

#include <cstdint>

#include "projection/Complex.h"

// The shape of the sides.
enum EdgeVariant : int32_t {
    kEdgeReuleaux = 1,
    kEdgeCircle = 2,
    kEdgeSine = 3,
    kEdgePentagonArc = 4,
    kEdgePinchedReuleaux = 6,
};

// The template corners and centres. The triangle's centre is the mean of its corners as
// computed, a point within 2e-16 of the origin, which the reflections through it depend on.
struct EdgeCurveConstants {
    Complex t[3];
    Complex tc;
    Complex s[4];
    Complex sc;
    Complex p[5];
    Complex pc;
};

void InitEdgeCurveConstants(EdgeCurveConstants* c);
// The constants every curve below reads; always the values InitEdgeCurveConstants gives.
const EdgeCurveConstants& EdgeCurves();

// Outer curves of the base side.
Complex TriangleArcPoint(double t);
Complex SquareSinePoint(double t);
Complex PentagonArcPoint(double t);
Complex TrianglePinchedPoint(double t);

// Mirror images of the outer curves; "inner" bulges into the polygon.
Complex TriangleInnerLeftPoint(double t);
Complex TriangleInnerBottomPoint(double t);
Complex SquareSineInnerPoint(double t);
Complex SquareSineInnerLeftPoint(double t);
Complex SquareSineInnerLowerPoint(double t);
Complex SquareCircleInnerPoint(double t);
Complex SquareCircleInnerLeftPoint(double t);
Complex SquareCircleInnerLowerPoint(double t);
Complex PentagonInnerPoint(double t);
Complex PentagonInnerLeftPoint(double t);
Complex PentagonInnerBottomPoint(double t);
Complex TrianglePinchedOuterPoint(double t);
Complex TrianglePinchedLeftPoint(double t);
Complex TrianglePinchedBottomPoint(double t);

// By variant: the base side's inner and outer curves, the width of the lens between them, the
// inner curve of the lower-left side, and the inner curve of the upper-left side, which meets
// the base side's inner curve at the top corner.
Complex EdgeInnerPoint(double t, int32_t variant);
Complex EdgeOuterPoint(double t, int32_t variant);
double EdgeLensWidth(double t, int32_t variant);
Complex EdgeInnerOppositePoint(double t, int32_t variant);
Complex EdgeInnerLeftPoint(double t, int32_t variant);
