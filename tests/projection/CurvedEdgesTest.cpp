// The curved sides of the template faces: the stated points, each curve running between the
// corners of its side, the lens widths against their closed forms, and the curves' own shapes
// (circle arcs about their centres, the sine bulge) from their geometric definitions.
#include <gtest/gtest.h>

#include <cmath>

#include "projection/CurvedEdges.h"

namespace {

constexpr double kPi = 3.141592653589793;

Complex Corner(double angle)
{
    return Complex{std::cos(angle), std::sin(angle)};
}

void ExpectPoint(Complex p, double x, double y, double tolerance, const char* what)
{
    EXPECT_NEAR(p.re, x, tolerance) << what;
    EXPECT_NEAR(p.im, y, tolerance) << what;
}

TEST(CurvedEdges, StatedPoints)
{
    struct Case {
        const char* name;
        Complex (*curve)(double);
        double t;
        double x;
        double y;
    };
    const Case cases[] = {
        {"TriangleArcPoint", TriangleArcPoint, 0.5, 0.6339745962155612, 0.36602540378443876},
        {"TriangleArcPoint", TriangleArcPoint, 1.0, 0.0, 1.0},
        {"SquareSinePoint", SquareSinePoint, 0.5, 0.8183098861837909, 0.8183098861837907},
        {"PentagonArcPoint", PentagonArcPoint, 0.5, 0.651564971414635, 0.8968022466674204},
        {"TrianglePinchedPoint", TrianglePinchedPoint, 0.5, 0.10442286340599442, 0.060288568297002854},
        {"TriangleInnerBottomPoint", TriangleInnerBottomPoint, 0.5, 0.0, -0.26794919243112253},
        {"TriangleInnerLeftPoint", TriangleInnerLeftPoint, 0.5, -0.2320508075688767, 0.1339745962155618},
    };
    for (const Case& c : cases)
        ExpectPoint(c.curve(c.t), c.x, c.y, 2e-15, c.name);
    ExpectPoint(EdgeInnerPoint(0.5, kEdgeReuleaux), 0.2320508075688765, 0.1339745962155619, 2e-15,
                "EdgeInnerPoint");
}

// Each curve runs from the corner its side starts at (t = 0) to the one it ends at (t = 1).
TEST(CurvedEdges, EveryCurveRunsBetweenTheCornersOfItsSide)
{
    const Complex t0 = Corner(kPi / 2), t1 = Corner(7 * kPi / 6), t2 = Corner(11 * kPi / 6);
    const Complex s0 = Corner(kPi / 2), s1 = Corner(kPi), s2 = Corner(3 * kPi / 2), s3 = Corner(0);
    const Complex p0 = Corner(kPi / 2), p1 = Corner(0.9 * kPi), p2 = Corner(1.3 * kPi),
                  p3 = Corner(1.7 * kPi), p4 = Corner(2.1 * kPi);
    struct Case {
        const char* name;
        Complex (*curve)(double);
        Complex from;
        Complex to;
    };
    const Case cases[] = {
        {"TriangleArcPoint", TriangleArcPoint, t2, t0},
        {"SquareSinePoint", SquareSinePoint, s3, s0},
        {"PentagonArcPoint", PentagonArcPoint, p4, p0},
        {"TrianglePinchedPoint", TrianglePinchedPoint, t2, t0},
        {"TriangleInnerLeftPoint", TriangleInnerLeftPoint, t1, t0},
        {"TriangleInnerBottomPoint", TriangleInnerBottomPoint, t2, t1},
        {"SquareSineInnerPoint", SquareSineInnerPoint, s3, s0},
        {"SquareSineInnerLeftPoint", SquareSineInnerLeftPoint, s1, s0},
        {"SquareSineInnerLowerPoint", SquareSineInnerLowerPoint, s3, s2},
        {"SquareCircleInnerPoint", SquareCircleInnerPoint, s3, s0},
        {"SquareCircleInnerLeftPoint", SquareCircleInnerLeftPoint, s1, s0},
        {"SquareCircleInnerLowerPoint", SquareCircleInnerLowerPoint, s3, s2},
        {"PentagonInnerPoint", PentagonInnerPoint, p4, p0},
        {"PentagonInnerLeftPoint", PentagonInnerLeftPoint, p1, p0},
        {"PentagonInnerBottomPoint", PentagonInnerBottomPoint, p3, p2},
        {"TrianglePinchedOuterPoint", TrianglePinchedOuterPoint, t2, t0},
        {"TrianglePinchedLeftPoint", TrianglePinchedLeftPoint, t1, t0},
        {"TrianglePinchedBottomPoint", TrianglePinchedBottomPoint, t2, t1},
    };
    // The mirror images gather a few roundings on their way.
    for (const Case& c : cases) {
        ExpectPoint(c.curve(0.0), c.from.re, c.from.im, 4e-15, c.name);
        ExpectPoint(c.curve(1.0), c.to.re, c.to.im, 4e-15, c.name);
    }
    ExpectPoint(TriangleArcPoint(0.0), t2.re, t2.im, 1e-15, "T2");
    ExpectPoint(TriangleArcPoint(1.0), t0.re, t0.im, 1e-15, "T0");
    ExpectPoint(PentagonInnerBottomPoint(0.0), 0.5877852522924731, -0.8090169943749477, 1e-15, "P3");
    for (const int32_t variant : {kEdgeCircle, kEdgeSine, kEdgePentagonArc}) {
        const Complex from = variant == kEdgePentagonArc ? p1 : s1;
        const Complex to = variant == kEdgePentagonArc ? p2 : s2;
        ExpectPoint(EdgeInnerOppositePoint(0.0, variant), from.re, from.im, 1e-15, "opposite");
        ExpectPoint(EdgeInnerOppositePoint(1.0, variant), to.re, to.im, 1e-15, "opposite");
    }
}

// The lens between a side's two curves: twice the bulge of the outer curve beyond the chord,
// which for the arcs is the sagitta and for the sine the wave's height; 0 at both ends.
TEST(CurvedEdges, LensWidths)
{
    // The pentagon arc's circle touches the circumcircle's tangents at P4 and P0: its centre
    // is the tangents' meeting point mirrored across the chord, its radius the tangent length.
    const double half = 0.2 * kPi;  // half the central angle of a side
    const double centreDistance = 2.0 * std::cos(half) - 1.0 / std::cos(half);
    const double pentagonSagitta = std::tan(half) - (std::cos(half) - centreDistance);
    struct Case {
        int32_t variant;
        double stated;
        double closedForm;
    };
    const Case cases[] = {
        {kEdgeReuleaux, 0.4641016151377549, 2.0 * (std::sqrt(3.0) - 1.5)},
        {kEdgeCircle, 0.5857864376269051, 2.0 * (1.0 - std::cos(kPi / 4))},
        {kEdgeSine, 0.9003163161571066, 2.0 * std::sqrt(2.0) / kPi},
        {kEdgePentagonArc, 0.5989830897610371, 2.0 * pentagonSagitta},
        {kEdgePinchedReuleaux, 0.7588457268119895, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(EdgeLensWidth(0.5, c.variant), c.stated, 2e-15) << c.variant;
        if (c.closedForm > 0.0) {
            EXPECT_NEAR(EdgeLensWidth(0.5, c.variant), c.closedForm, 1e-14) << c.variant;
        }
        EXPECT_NEAR(EdgeLensWidth(0.0, c.variant), 0.0, 1e-15) << c.variant;
        EXPECT_NEAR(EdgeLensWidth(1.0, c.variant), 0.0, 1e-15) << c.variant;
    }
}

// The arcs lie on their circles: the Reuleaux arc on the circle of radius sqrt 3 about the
// lower-left corner, the pentagon arc on the circle tangent to the circumcircle at P4 and P0.
// The sine bulge's height above the chord follows sin(pi t).
TEST(CurvedEdges, CurvesKeepTheirShape)
{
    const Complex t1 = Corner(7 * kPi / 6);
    const double half = 0.2 * kPi;
    const Complex axis = Corner(0.3 * kPi);  // the middle direction of the side P4 P0
    const double centreDistance = 2.0 * std::cos(half) - 1.0 / std::cos(half);
    const Complex centre{axis.re * centreDistance, axis.im * centreDistance};
    const double radius = std::tan(half);
    for (int32_t i = 0; i <= 20; ++i) {
        const double t = i / 20.0;
        const Complex a = TriangleArcPoint(t);
        EXPECT_NEAR(std::hypot(a.re - t1.re, a.im - t1.im), std::sqrt(3.0), 1e-15) << t;
        const Complex p = PentagonArcPoint(t);
        EXPECT_NEAR(std::hypot(p.re - centre.re, p.im - centre.im), radius, 1e-14) << t;
        // Height of the sine bulge above the chord x + y = 1, along the chord's normal.
        const Complex s = SquareSinePoint(t);
        EXPECT_NEAR((s.re + s.im - 1.0) / std::sqrt(2.0), std::sin(t * kPi) * std::sqrt(2.0) / kPi,
                    1e-15) << t;
    }
}

}  // namespace
