// The cube-face warp nodes: the given nodes, the face edges, and the conformal property of the
// map they sample (equal, orthogonal Jacobian columns at interior nodes).
#include <gtest/gtest.h>

#include <cmath>

#include "projection/CubeWarpTable.h"
#include "projection/Vec3.h"

namespace {

constexpr int kLast = kCubeWarpGridSide - 1;

// The direction of node (x, y) of the full grid; nodes above the diagonal hold the swapped
// pair of their mirror.
Vec3 NodeDirection(int x, int y)
{
    bool swapped = x > y;
    int lo = swapped ? y : x;
    int hi = swapped ? x : y;
    const float* pair = kCubeWarpNodes[hi * (hi + 1) / 2 + lo];
    double a = swapped ? pair[1] : pair[0];
    double b = swapped ? pair[0] : pair[1];
    return Vec3{a, b, std::sqrt(1.0 - a * a - b * b)};
}

TEST(CubeWarpTableTest, KeepsTheGivenNodes)
{
    struct Node {
        int x;
        int y;
        double a;
        double b;
    };
    const Node nodes[] = {
        {0, 0, 0.0, 0.0},
        {0, 1, 0.0, -0.016584},
        {1, 1, -0.016582, -0.016582},
        {10, 10, -0.163714, -0.163715},
        {25, 25, -0.380392, -0.380396},
        {0, 49, 0.0, -0.707107},
        {24, 49, -0.348953, -0.662658},
        {49, 49, -0.57735, -0.57735},
    };
    for (const Node& n : nodes) {
        Vec3 d = NodeDirection(n.x, n.y);
        EXPECT_NEAR(d.x, n.a, 5e-7) << n.x << ", " << n.y;
        EXPECT_NEAR(d.y, n.b, 5e-7) << n.x << ", " << n.y;
    }
}

TEST(CubeWarpTableTest, EdgeNodesProjectOntoTheFaceEdge)
{
    for (int x = 0; x <= kLast; x++) {
        Vec3 d = NodeDirection(x, kLast);
        EXPECT_NEAR(-d.y / d.z, 1.0, 2e-6) << x;
        // The other coordinate runs from the centre line to the corner, in order.
        EXPECT_LE(-d.x / d.z, 1.0 + 2e-6);
        if (x > 0) {
            Vec3 before = NodeDirection(x - 1, kLast);
            EXPECT_GT(-d.x / d.z, -before.x / before.z);
        }
    }
}

TEST(CubeWarpTableTest, InteriorNodesLieInsideTheFace)
{
    for (int y = 0; y < kLast; y++) {
        for (int x = 0; x < kLast; x++) {
            Vec3 d = NodeDirection(x, y);
            EXPECT_LT(-d.x, d.z) << x << ", " << y;
            EXPECT_LT(-d.y, d.z) << x << ", " << y;
            EXPECT_LE(d.x, 0.0);
            EXPECT_LE(d.y, 0.0);
        }
    }
}

TEST(CubeWarpTableTest, MapIsConformalAtInteriorNodes)
{
    // Central differences of the node directions along the two grid axes: for a conformal map
    // of the square they have equal lengths and are orthogonal. The differences themselves are
    // off by about 0.1 / n^2 at n grid steps from the face's corner, where the map's
    // derivative vanishes, so the bound widens there.
    for (int y = 1; y < kLast; y++) {
        for (int x = 1; x < kLast; x++) {
            double n = std::hypot(kLast - x, kLast - y);
            double tolerance = 1e-3 + 0.1 / (n * n);
            Vec3 dx = Vec3Scale(0.5, Vec3Sub(NodeDirection(x + 1, y), NodeDirection(x - 1, y)));
            Vec3 dy = Vec3Scale(0.5, Vec3Sub(NodeDirection(x, y + 1), NodeDirection(x, y - 1)));
            double ratio = std::fabs(Vec3Length(dx) / Vec3Length(dy) - 1.0);
            double cosine = std::fabs(Vec3Dot(dx, dy)) / (Vec3Length(dx) * Vec3Length(dy));
            EXPECT_LT(ratio, tolerance) << x << ", " << y;
            EXPECT_LT(cosine, tolerance) << x << ", " << y;
        }
    }
}

TEST(CubeWarpTableTest, CellsShrinkTowardTheCorner)
{
    // From the third diagonal step on, beyond the nodes that keep their established values.
    double previous = 1.0;
    for (int k = 3; k <= kLast; k++) {
        double step = Vec3Distance(NodeDirection(k, k), NodeDirection(k - 1, k - 1));
        EXPECT_LT(step, previous * 1.001) << k;
        previous = step;
    }
    double centreStep = Vec3Distance(NodeDirection(3, 3), NodeDirection(2, 2));
    double cornerStep = Vec3Distance(NodeDirection(kLast, kLast), NodeDirection(kLast - 1, kLast - 1));
    EXPECT_LT(cornerStep, 0.5 * centreStep);
}

}  // namespace
