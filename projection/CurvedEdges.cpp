// The curved sides of the template faces: outer curves, their mirror images by line
// reflections (inner reflection first), and the choice of curve by edge variant.
#include "projection/CurvedEdges.h"

#include <cmath>

#include "projection/GeometryTests.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kSqrt2 = 1.4142135623730951;

// Gives the mirror image of p across the line through a and b. Every inner curve below is a chain
// of these mirrorings, read from the innermost call outwards.
Complex Rf(Complex a, Complex b, Complex p)
{
    return ComplexReflectAcrossLine(a, b, p);
}

// Short accessor for the one shared constant table, so every curve reads the same corners and
// centres.
const EdgeCurveConstants& C()
{
    return EdgeCurves();
}

}  // namespace

void InitEdgeCurveConstants(EdgeCurveConstants* c)
{
    c->t[0] = ComplexFromAngle(kPi / 2.0);
    c->t[1] = ComplexFromAngle(3.665191429188092);
    c->t[2] = ComplexFromAngle(5.759586531581287);
    // sc and pc are set to exactly zero, but tc is the mean of the three corners as rounded in
    // double. Reflections through tc therefore use the same rounding as the corners.
    c->tc = ComplexScale(1.0 / 3.0, ComplexAdd(ComplexAdd(c->t[1], c->t[2]), c->t[0]));
    c->s[0] = ComplexFromAngle(kPi / 2.0);
    c->s[1] = ComplexFromAngle(kPi);
    c->s[2] = ComplexFromAngle(4.71238898038469);
    c->s[3] = ComplexFromAngle(2.0 * kPi);
    c->sc = ComplexMake(0.0, 0.0);
    c->p[0] = ComplexFromAngle(kPi / 2.0);
    c->p[1] = ComplexFromAngle(2.827433388230814);
    c->p[2] = ComplexFromAngle(4.084070449666731);
    c->p[3] = ComplexFromAngle(5.340707511102648);
    c->p[4] = ComplexFromAngle(6.5973445725385655);
    c->pc = ComplexMake(0.0, 0.0);
}

const EdgeCurveConstants& EdgeCurves()
{
    // The table is a function-local static, built on the first call and returned unchanged by
    // every later call.
    static const EdgeCurveConstants constants = [] {
        EdgeCurveConstants c{};
        InitEdgeCurveConstants(&c);
        return c;
    }();
    return constants;
}

Complex TriangleArcPoint(double t)
{
    const Complex t0 = C().t[0];
    const Complex t1 = C().t[1];
    // Draws a circle about corner t1 whose radius is the side |t0 - t1|. The angle t·π/3 runs from
    // the positive real axis, so t = 0 gives t1 + radius and t = 1 gives the point at angle π/3.
    const double radius = ComplexAbs(ComplexSub(t0, t1));
    return ComplexAdd(t1, ComplexScale(radius, ComplexFromAngle(t * 2.0 * kPi / 6.0)));
}

Complex SquareSinePoint(double t)
{
    // Before the turn, the curve runs along the real axis from √2 (t = 0) to 0 (t = 1), lifted by
    // sin((1 - t)π)·√2/π. At t = 1 it is 0, so after the turn and shift the curve ends on s[0],
    // the top corner.
    const Complex bent = ComplexMake((1.0 - t) * kSqrt2, std::sin((1.0 - t) * kPi) * kSqrt2 / kPi);
    return ComplexAdd(ComplexMul(bent, ComplexFromAngle(-0.7853981633974483)), C().s[0]);
}

Complex PentagonArcPoint(double t)
{
    const Complex p0 = C().p[0];
    const Complex p4 = C().p[4];
    const Complex pc = C().pc;
    // The tangents of the circumcircle at P0 and P4 meet at X; the arc's centre is X mirrored
    // across the chord.
    const Complex a = ComplexAdd(p0, ComplexMulNegI(ComplexSub(p0, pc)));
    const Complex b = ComplexAdd(p4, ComplexMulNegI(ComplexSub(p4, pc)));
    Complex x{};
    // SegmentIntersectionPoint2D does not clamp its parameter, so x is where the two tangent lines
    // meet, even beyond a and b.
    SegmentIntersectionPoint2D(p0, a, p4, b, &x);
    const Complex centre = Rf(p0, p4, x);
    // The angle is interpolated linearly between the raw arguments, so t = 0 gives p4, t = 1 gives
    // p0, and no wrap of ComplexArg is applied.
    const double r = ComplexAbs(ComplexSub(centre, p0));
    const double theta0 = ComplexArg(ComplexSub(p4, centre));
    const double theta1 = ComplexArg(ComplexSub(p0, centre));
    return ComplexAdd(centre, ComplexScale(r, ComplexFromAngle(theta0 + t * (theta1 - theta0))));
}

Complex TrianglePinchedPoint(double t)
{
    // Mirrors the triangle arc across the base chord, then pulls it towards the origin by 1 -
    // 0.55·sin(tπ). Both ends (t = 0 and 1) keep their full distance; the middle (t = 0.5) is
    // scaled to 0.45.
    return ComplexScale(1.0 - 0.55 * std::sin(t * kPi), Rf(C().t[0], C().t[2], TriangleArcPoint(t)));
}

Complex TriangleInnerLeftPoint(double t)
{
    return Rf(C().t[0], C().tc, Rf(C().t[0], C().t[2], TriangleArcPoint(t)));
}

Complex TriangleInnerBottomPoint(double t)
{
    return Rf(C().t[2], C().tc, Rf(C().t[0], C().t[2], TriangleArcPoint(t)));
}

Complex SquareSineInnerPoint(double t)
{
    return Rf(C().s[0], C().s[3], SquareSinePoint(t));
}

Complex SquareSineInnerLeftPoint(double t)
{
    return Rf(C().s[0], C().sc, SquareSineInnerPoint(t));
}

Complex SquareSineInnerLowerPoint(double t)
{
    return Rf(C().s[3], C().sc, SquareSineInnerPoint(t));
}

Complex SquareCircleInnerPoint(double t)
{
    // The quarter of the unit circle from angle 0 to π/2, mirrored across the chord s[0]–s[3].
    return Rf(C().s[0], C().s[3], ComplexFromAngle(t * kPi / 2.0));
}

Complex SquareCircleInnerLeftPoint(double t)
{
    return Rf(C().s[0], C().sc, SquareCircleInnerPoint(t));
}

Complex SquareCircleInnerLowerPoint(double t)
{
    return Rf(C().s[3], C().sc, SquareCircleInnerPoint(t));
}

Complex PentagonInnerPoint(double t)
{
    return Rf(C().p[0], C().p[4], PentagonArcPoint(t));
}

Complex PentagonInnerLeftPoint(double t)
{
    return Rf(C().p[0], C().pc, PentagonInnerPoint(t));
}

Complex PentagonInnerBottomPoint(double t)
{
    // Two reflections through lines from the centre, first pc–p1 and then pc–p2. Together they
    // rotate the left curve about pc by twice the angle between those lines.
    return Rf(C().pc, C().p[2], Rf(C().pc, C().p[1], PentagonInnerLeftPoint(t)));
}

Complex TrianglePinchedOuterPoint(double t)
{
    // Mirrors the pinched curve back across the base chord, to the outer side.
    return Rf(C().t[0], C().t[2], TrianglePinchedPoint(t));
}

Complex TrianglePinchedLeftPoint(double t)
{
    return Rf(C().t[0], C().tc, TrianglePinchedPoint(t));
}

Complex TrianglePinchedBottomPoint(double t)
{
    return Rf(C().t[2], C().tc, TrianglePinchedPoint(t));
}

// Any variant that is not listed, kEdgeReuleaux included, takes the triangle arc mirrored across
// the base chord.
Complex EdgeInnerPoint(double t, int32_t variant)
{
    switch (variant) {
    case kEdgeCircle:
        return SquareCircleInnerPoint(t);
    case kEdgeSine:
        return SquareSineInnerPoint(t);
    case kEdgePentagonArc:
        return PentagonInnerPoint(t);
    case kEdgePinchedReuleaux:
        // The pinched curve already lies on the inner side, so it is returned without a further
        // mirror.
        return TrianglePinchedPoint(t);
    default:
        return Rf(C().t[0], C().t[2], TriangleArcPoint(t));
    }
}

Complex EdgeOuterPoint(double t, int32_t variant)
{
    switch (variant) {
    case kEdgeCircle:
        // The circle variant's outer curve is the quarter circle itself, before the mirror that
        // SquareCircleInnerPoint applies.
        return ComplexFromAngle(t * kPi / 2.0);
    case kEdgeSine:
        return SquareSinePoint(t);
    case kEdgePentagonArc:
        return PentagonArcPoint(t);
    case kEdgePinchedReuleaux:
        return TrianglePinchedOuterPoint(t);
    default:
        return TriangleArcPoint(t);
    }
}

double EdgeLensWidth(double t, int32_t variant)
{
    // The gap between the inner and outer points of the same t. It is 0 wherever the two curves
    // meet.
    return ComplexAbs(ComplexSub(EdgeInnerPoint(t, variant), EdgeOuterPoint(t, variant)));
}

// Every variant other than sine and pentagon arc, the triangle variants included, falls to the
// default and takes the square's circle curve.
Complex EdgeInnerOppositePoint(double t, int32_t variant)
{
    switch (variant) {
    case kEdgeSine:
        return Rf(C().s[1], C().sc, SquareSineInnerLeftPoint(t));
    case kEdgePentagonArc:
        return Rf(C().pc, C().p[1], PentagonInnerLeftPoint(t));
    default:
        return Rf(C().s[1], C().sc, SquareCircleInnerLeftPoint(t));
    }
}

Complex EdgeInnerLeftPoint(double t, int32_t variant)
{
    switch (variant) {
    case kEdgeCircle:
        return SquareCircleInnerLeftPoint(t);
    case kEdgeSine:
        return SquareSineInnerLeftPoint(t);
    case kEdgePentagonArc:
        return PentagonInnerLeftPoint(t);
    case kEdgePinchedReuleaux:
        return TrianglePinchedLeftPoint(t);
    default:
        // kEdgeReuleaux and any unlisted variant take the plain triangle arc's left mirror.
        return TriangleInnerLeftPoint(t);
    }
}
