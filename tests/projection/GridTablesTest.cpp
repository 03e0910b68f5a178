// The lookup grids' node tables against what they stand for: the conformal square-to-disc map
// (its Schwarz-Christoffel integral), the inverse of the Winkel Tripel forward formula, and an
// equal-area map of the square onto the sphere.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "projection/LookupGrids.h"
#include "projection/MapFormulas.h"

namespace {

using Cplx = std::complex<double>;

// The inverse of the square-to-disc map: z = C * integral from 0 to w of dt / sqrt(1 + t^4),
// with C fixing z(1) = 1; composite Gauss-Legendre along the segment from 0 to w.
Cplx DiscToSquareIntegral(Cplx w)
{
    static const double nodes[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290,
                                    -0.1834346424956498, 0.1834346424956498,  0.5255324099163290,
                                    0.7966664774136267,  0.9602898564975363};
    static const double weights[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                                      0.3626837833783620, 0.3626837833783620, 0.3137066458778873,
                                      0.2223810344533745, 0.1012285362903763};
    const int panels = 64;
    Cplx sum = 0.0;
    for (int p = 0; p < panels; ++p)
        for (int k = 0; k < 8; ++k) {
            double s = (p + 0.5 + 0.5 * nodes[k]) / panels;
            Cplx t = w * s;
            sum += weights[k] * 0.5 / panels / std::sqrt(1.0 + t * t * t * t);
        }
    // C = 1 / integral_0^1 dt / sqrt(1 + t^4) = 2 / K(1/sqrt 2).
    const double c = 1.0 / 0.9270373386813010;
    return c * w * sum;
}

const float* Grid1Node(int x, int y)
{
    return kLookupGrid1Nodes[y * (y + 1) / 2 + x];
}

TEST(GridConformalSquare, TellingNodes)
{
    EXPECT_EQ(Grid1Node(0, 0)[0], 0.0f);
    EXPECT_EQ(Grid1Node(0, 0)[1], 0.0f);
    EXPECT_NEAR(Grid1Node(0, 49)[0], 0.0, 1e-7);
    EXPECT_NEAR(Grid1Node(0, 49)[1], 1.0, 1e-7);
    EXPECT_NEAR(Grid1Node(49, 49)[0], 0.70710678, 1e-7);
    EXPECT_NEAR(Grid1Node(49, 49)[1], 0.70710678, 1e-7);
}

// Every interior node, carried back through the closed-form inverse, lands on its own point.
TEST(GridConformalSquare, InteriorNodesMatchEllipticIntegral)
{
    double worst = 0.0;
    for (int y = 1; y < 48; ++y)
        for (int x = 0; x <= y; ++x) {
            Cplx w(Grid1Node(x, y)[0], Grid1Node(x, y)[1]);
            Cplx z = DiscToSquareIntegral(w);
            worst = std::fmax(worst, std::abs(z - Cplx(x / 49.0, y / 49.0)));
        }
    EXPECT_LT(worst, 2e-6);
}

TEST(GridConformalSquare, EdgeNodesLieOnTheArc)
{
    for (int x = 0; x < 50; ++x) {
        const float* n = Grid1Node(x, 49);
        EXPECT_NEAR(std::hypot(n[0], n[1]), 1.0, 1e-6) << x;
    }
}

TEST(GridWinkelInverse, TellingNodes)
{
    EXPECT_EQ(kLookupGrid10Nodes[0][0], 0.0f);
    EXPECT_EQ(kLookupGrid10Nodes[0][1], 0.0f);
    EXPECT_NEAR(kLookupGrid10Nodes[49][0], 3.14159265, 1e-6);
    EXPECT_EQ(kLookupGrid10Nodes[49][1], 0.0f);
    EXPECT_EQ(kLookupGrid10Nodes[49 * 50][0], 0.0f);
    EXPECT_NEAR(kLookupGrid10Nodes[49 * 50][1], 1.5707963, 1e-7);
}

// The forward formula of each node's (longitude, latitude) returns the node's plane point;
// nodes beyond the map's outline carry longitudes above pi.
TEST(GridWinkelInverse, ForwardOfEachNodeReturnsTheNode)
{
    int outside = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) {
            const float* n = kLookupGrid10Nodes[y * 50 + x];
            Complex p = WinkelTripelForward(ComplexMake(n[0], n[1]));
            EXPECT_NEAR(p.re, x / 49.0 * 2.570796326312263, 4e-6) << x << ", " << y;
            EXPECT_NEAR(p.im, y / 49.0 * 1.5707963267948966, 4e-6) << x << ", " << y;
            EXPECT_GE(n[0], 0.0f);
            EXPECT_LE(n[1], 1.5707964f);
            if (n[0] > 3.1415927f)
                ++outside;
        }
    // The quarter outline leaves a corner region of the quarter rectangle outside the map.
    EXPECT_GT(outside, 100);
    EXPECT_LT(outside, 1000);
}

TEST(GridWinkelInverse, OutlineSeparatesInsideFromOutside)
{
    // On the equator the map reaches x = 2.5708 (the last node). The pole is the line
    // x = longitude / pi, so along the top row the longitude is pi x and passes pi at x = 1.
    for (int x = 0; x < 50; ++x) {
        EXPECT_LE(kLookupGrid10Nodes[x][0], 3.1415927f) << x;
        double top = x / 49.0 * 2.570796326312263;
        EXPECT_NEAR(kLookupGrid10Nodes[49 * 50 + x][0], 3.141592653589793 * top, 1e-5) << x;
        EXPECT_EQ(kLookupGrid10Nodes[49 * 50 + x][0] > 3.1415927f, top > 1.0) << x;
    }
}

Vec3 Grid12Node(int x, int y)
{
    const float* n = kLookupGrid12Nodes[y * 50 + x];
    return Vec3Make(n[0], n[1], n[2]);
}

TEST(GridEqualAreaSquare, TellingNodesAndUnitLength)
{
    struct Case {
        int x, y;
        double dx, dy, dz;
    } cases[] = {{0, 0, 0, 0, 1}, {49, 0, -1, 0, 0}, {0, 49, 0, -1, 0}, {49, 49, 0, 0, -1}};
    for (const Case& c : cases) {
        Vec3 v = Grid12Node(c.x, c.y);
        EXPECT_NEAR(v.x, c.dx, 1e-7);
        EXPECT_NEAR(v.y, c.dy, 1e-7);
        EXPECT_NEAR(v.z, c.dz, 1e-7);
    }
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            EXPECT_NEAR(Vec3Length(Grid12Node(x, y)), 1.0, 1e-6);
}

double SphericalTriangleArea(Vec3 a, Vec3 b, Vec3 c)
{
    double num = std::fabs(Vec3Dot(a, Vec3Cross(b, c)));
    double den = 1.0 + Vec3Dot(a, b) + Vec3Dot(b, c) + Vec3Dot(c, a);
    return 2.0 * std::atan2(num, den);
}

// Each cell, split into the two triangles the lookup interpolates on (whose images after
// normalising are geodesic triangles), covers 1/2401 of the quarter sphere within 1.2%. The two
// cells at the poles, where the octahedron's corner is folded onto the sphere, are within 10%.
TEST(GridEqualAreaSquare, CellsHaveEqualAreas)
{
    const double expected = 3.141592653589793 / (49.0 * 49.0);
    double total = 0.0;
    for (int y = 0; y < 49; ++y)
        for (int x = 0; x < 49; ++x) {
            double area = SphericalTriangleArea(Grid12Node(x, y), Grid12Node(x + 1, y),
                                                Grid12Node(x, y + 1)) +
                          SphericalTriangleArea(Grid12Node(x + 1, y + 1), Grid12Node(x + 1, y),
                                                Grid12Node(x, y + 1));
            total += area;
            bool poleCell = (x == 0 && y == 0) || (x == 48 && y == 48);
            EXPECT_NEAR(area / expected, 1.0, poleCell ? 0.1 : 0.012) << x << ", " << y;
        }
    EXPECT_NEAR(total, 3.141592653589793, 1e-5);
}

}  // namespace
