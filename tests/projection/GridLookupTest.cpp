// The shared grid image: filling by content tag, the two interpolation rules with their
// clamping, and the cube-face warp that reads its grid through the same image.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "GridTestSupport.h"
#include "projection/LookupGrids.h"

namespace {

// Grid 10 is a 50 by 50 table stored row by row, so (1, 1) reads its last node, 49 * 50 + 49 =
// 2499. Grid 1 stores only half its nodes, so its corner is the last stored one. Exact equality
// shows that a node is returned with no interpolation error.
TEST(GridLookup, CornersReturnTheirNodesExactly)
{
    GridImage g;
    Complex w = SampleFaceLookupGrid10(ComplexMake(0.0, 0.0), &g.image);
    EXPECT_EQ(w.re, 0.0);
    EXPECT_EQ(w.im, 0.0);
    w = SampleFaceLookupGrid10(ComplexMake(1.0, 1.0), &g.image);
    EXPECT_EQ(w.re, double(kLookupGrid10Nodes[2499][0]));
    EXPECT_EQ(w.im, double(kLookupGrid10Nodes[2499][1]));
    Vec3 v = SampleFaceLookupGrid12(ComplexMake(1.0, 1.0), &g.image);
    EXPECT_EQ(v.z, double(kLookupGrid12Nodes[2499][2]));
    w = SampleFaceLookupGrid1(ComplexMake(1.0, 1.0), &g.image);
    EXPECT_EQ(w.re, double(kLookupGrid1Nodes[kLookupGridHalfNodes - 1][0]));
}

// Grid 1 stores half its nodes; the other half holds the same values swapped.
TEST(GridLookup, ConformalGridIsMirrored)
{
    GridImage g;
    for (int y = 0; y < 50; y += 7)
        for (int x = 0; x <= y; x += 3) {
            // With x <= y the point falls in the stored half; swapping the coordinates reads the
            // mirrored half, whose two outputs come back exchanged.
            Complex a = SampleFaceLookupGrid1(ComplexMake(x / 49.0, y / 49.0), &g.image);
            Complex b = SampleFaceLookupGrid1(ComplexMake(y / 49.0, x / 49.0), &g.image);
            EXPECT_EQ(a.re, b.im);
            EXPECT_EQ(a.im, b.re);
        }
}

// Component k (0 or 1) of the node in column x, row y, 50 nodes to a row.
double Node10(int x, int y, int k)
{
    return kLookupGrid10Nodes[y * 50 + x][k];
}

TEST(GridLookup, TwoTriangleRule)
{
    GridImage g;
    // The raw samplers are handed an image that has first been filled with the Winkel inverse
    // grid.
    ASSERT_TRUE(LookupGridEnsure(&g.image, kGridWinkelInverse));
    // A cell is split on its diagonal: fx + fy <= 1 uses corners (i, j), (i+1, j), (i, j+1),
    // otherwise (i+1, j+1) replaces (i, j). Thus 10.25, 20.5 sums to 0.75 and is lower-left, 10.5,
    // 20.75 sums to 1.25 and is upper-right, and 10.25, 20.75 and 48.5, 48.5 sit exactly on the
    // diagonal, where both triangles agree.
    struct Case {
        float x, y;
        bool lowerLeft;
    } cases[] = {{10.25f, 20.5f, true}, {10.25f, 20.75f, true}, {10.5f, 20.75f, false},
                 {3.9f, 40.6f, false}, {48.5f, 48.5f, true}};
    for (const Case& c : cases) {
        int i = int(c.x);
        int j = int(c.y);
        double fx = c.x - i;
        double fy = c.y - j;
        double expected[2];
        for (int k = 0; k < 2; ++k)
            expected[k] = c.lowerLeft ? Node10(i, j, k) * (1 - fx - fy) + Node10(i + 1, j, k) * fx +
                                            Node10(i, j + 1, k) * fy
                                      : Node10(i + 1, j + 1, k) * (fx + fy - 1) +
                                            Node10(i + 1, j, k) * (1 - fy) +
                                            Node10(i, j + 1, k) * (1 - fx);
        double u = 0.0;
        double v = 0.0;
        SampleGridTriangles(c.x, c.y, &g.image, 0, &u, &v);
        EXPECT_NEAR(u, expected[0], 1e-12) << c.x << ", " << c.y;
        EXPECT_NEAR(v, expected[1], 1e-12) << c.x << ", " << c.y;
    }
}

TEST(GridLookup, BilinearRule)
{
    GridImage g;
    ASSERT_TRUE(LookupGridEnsure(&g.image, kGridWinkelInverse));
    float x = 7.25f;
    float y = 30.5f;
    double u = 0.0;
    double v = 0.0;
    SampleGridBilinear(x, y, &g.image, 0, &u, &v);
    // Interpolation runs along x first with fx = 0.25 in rows 30 and 31, then between those two
    // rows with fy = 0.5.
    double top = Node10(7, 30, 0) + (Node10(8, 30, 0) - Node10(7, 30, 0)) * 0.25;
    double bottom = Node10(7, 31, 0) + (Node10(8, 31, 0) - Node10(7, 31, 0)) * 0.25;
    EXPECT_NEAR(u, top + (bottom - top) * 0.5, 1e-12);
}

// Points off the square repeat the edge: nothing is extrapolated on either side, and a point a
// hair below 0 (as folded coordinates can give) reads node 0 with weights in 0..1.
TEST(GridLookup, ClampsOnBothSides)
{
    GridImage g;
    // Each case pairs a point off the square with the point on its edge that it must read: -0.5
    // and -2 clamp to 0, while 1.5 and 1.0001 clamp to 1.
    struct Case {
        Complex p, same;
    } cases[] = {
        {{-1e-6, -1e-6}, {0.0, 0.0}},  {{-0.5, 0.3}, {0.0, 0.3}}, {{1.5, 0.2}, {1.0, 0.2}},
        {{0.4, -2.0}, {0.4, 0.0}},     {{0.4, 1.0001}, {0.4, 1.0}},
    };
    for (const Case& c : cases) {
        Complex a = SampleFaceLookupGrid10(c.p, &g.image);
        Complex b = SampleFaceLookupGrid10(c.same, &g.image);
        EXPECT_EQ(a.re, b.re) << c.p.re << ", " << c.p.im;
        EXPECT_EQ(a.im, b.im) << c.p.re << ", " << c.p.im;
        Complex d1 = SampleFaceLookupGrid1(c.p, &g.image);
        Complex d2 = SampleFaceLookupGrid1(c.same, &g.image);
        EXPECT_EQ(d1.re, d2.re);
        EXPECT_EQ(d1.im, d2.im);
    }
    // A NaN point reads node 0, which holds (0, 0).
    double nan = std::numeric_limits<double>::quiet_NaN();
    Complex w = SampleFaceLookupGrid10(ComplexMake(nan, nan), &g.image);
    EXPECT_EQ(w.re, 0.0);
    EXPECT_EQ(w.im, 0.0);
}

TEST(GridLookup, AnotherGridRefillsTheImage)
{
    // One image holds one grid at a time. Each sampler shown here checks contentTag and refills
    // the image when another grid is present, so the values read after a switch still come from
    // the right table: (1, 0) is the node (-1, 0, 0) in grid 12 and longitude pi in grid 10.
    GridImage g;
    SampleFaceLookupGrid1(ComplexMake(0.5, 0.5), &g.image);
    EXPECT_EQ(g.image.contentTag, kGridConformalSquare);
    Vec3 v = SampleFaceLookupGrid12(ComplexMake(1.0, 0.0), &g.image);
    EXPECT_EQ(g.image.contentTag, kGridEqualAreaSquare);
    EXPECT_NEAR(v.x, -1.0, 1e-7);
    Complex w = SampleFaceLookupGrid10(ComplexMake(1.0, 0.0), &g.image);
    EXPECT_EQ(g.image.contentTag, kGridWinkelInverse);
    EXPECT_NEAR(w.re, 3.14159265, 1e-6);
    Vec3f d;
    CubeWarpMap(ComplexMake(0.0, 0.0), &d, &g.image);
    EXPECT_EQ(g.image.contentTag, kGridCubeWarp);
}

TEST(GridLookup, NeverCreatedImageGivesZero)
{
    // An all-zero image has never been created. Ensure refuses it, the grid samplers give zero,
    // and the cube warp still sets d.z to 1 and returns (0, 0).
    TiledImage empty;
    std::memset(&empty, 0, sizeof empty);
    EXPECT_FALSE(LookupGridEnsure(&empty, kGridConformalSquare));
    Complex w = SampleFaceLookupGrid1(ComplexMake(1.0, 1.0), &empty);
    EXPECT_EQ(w.re, 0.0);
    EXPECT_EQ(w.im, 0.0);
    Vec3 v = SampleFaceLookupGrid12(ComplexMake(1.0, 1.0), &empty);
    EXPECT_EQ(Vec3Length(v), 0.0);
    Vec3f d;
    Complex c = CubeWarpMap(ComplexMake(1.0, 1.0), &d, &empty);
    EXPECT_EQ(d.z, 1.0f);
    EXPECT_EQ(c.re, 0.0);
    EXPECT_FALSE(LookupGridEnsure(nullptr, kGridCubeWarp));
}

// Every output that reads a grid names it, so the priming step can fill it directly; 1040
// reads the conformal grid like the other conformal outputs.
TEST(GridLookup, GridOfEachOutput)
{
    // Each case maps an output code to the grid it reads, with 0 meaning that the output reads no
    // grid.
    struct Case {
        int32_t code, grid;
    } cases[] = {{35, 10}, {140, 12}, {94, 1},  {118, 1}, {1040, 1}, {4041, 1},
                 {83, 2},  {251, 2},  {51, 2},  {2, 0},   {36, 0},   {1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(LookupGridForOutput(c.code), c.grid) << c.code;
    GridImage g;
    // 11 is not among the grids named above, so Ensure fills nothing for it.
    EXPECT_FALSE(LookupGridEnsure(&g.image, 11));
}

TEST(GridCubeWarp, FaceCornersAndEdges)
{
    // Face points run from -1 to 1. The centre looks along +z, the corners along cube diagonals
    // with components of 1/sqrt 3, and the edge midpoints with components of 1/sqrt 2. Plane x and
    // y map to d.x and d.y with the opposite sign. The returned point repeats the input to within
    // 1e-5.
    GridImage g;
    const float r3 = 0.57735027f;
    const float r2 = 0.70710678f;
    struct Case {
        double px, py;
        float dx, dy, dz;
    } cases[] = {{0, 0, 0, 0, 1},      {1, 1, -r3, -r3, r3},  {-1, 1, r3, -r3, r3},
                 {1, 0, -r2, 0, r2},   {0, -1, 0, r2, r2},    {-1, -1, r3, r3, r3}};
    for (const Case& c : cases) {
        Vec3f d;
        Complex q = CubeWarpMap(ComplexMake(c.px, c.py), &d, &g.image);
        EXPECT_NEAR(d.x, c.dx, 2e-6) << c.px << ", " << c.py;
        EXPECT_NEAR(d.y, c.dy, 2e-6);
        EXPECT_NEAR(d.z, c.dz, 2e-6);
        EXPECT_NEAR(q.re, c.px, 1e-5);
        EXPECT_NEAR(q.im, c.py, 1e-5);
    }
}

TEST(GridCubeWarp, BarycentricWeightsKeepTheirSum)
{
    GridImage g;
    float cases[][3] = {{1, 0, 0}, {0.2f, 0.3f, 0.5f}, {0.6f, 0.1f, 0.3f}, {0, 0.5f, 0.5f}};
    // The weights are rewritten in place and must still sum to 1.
    for (auto& c : cases) {
        float a = c[0];
        float b = c[1];
        float w = c[2];
        CubeWarpMapBarycentric(&a, &b, &w, &g.image);
        EXPECT_NEAR(a + b + w, 1.0f, 1e-6f);
    }
    // A weight set sitting on a single vertex stays on that vertex.
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    CubeWarpMapBarycentric(&a, &b, &c, &g.image);
    EXPECT_NEAR(a, 1.0f, 1e-6f);
    EXPECT_NEAR(c, 0.0f, 1e-6f);
}

}  // namespace
