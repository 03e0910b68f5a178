// From weights to points: plain blends, and texture coordinates mended across the seam and
// near the poles.
#include <gtest/gtest.h>

#include <cmath>

#include "SolidTestSupport.h"
#include "projection/SphereCoords.h"
#include "solids/FaceInterpolation.h"

namespace {

// A record with one triangle whose solid-side corners are the given directions.
SolidPtr TriangleWithCorners(const Vec3 (&corners)[3], int32_t uvMode)
{
    SolidPtr record = MakeSolid(false);
    record->uvMode = uvMode;
    // Only netTriangles[0] is filled: its corner k is index k, and its solid-side directions are
    // the three given corners.
    record->netTriangleCount = 1;
    for (int32_t k = 0; k < 3; ++k) {
        record->netTriangles[0].corners[k] = k;
        record->netTriangles[0].cornersXYZ[k][0] = corners[k].x;
        record->netTriangles[0].cornersXYZ[k][1] = corners[k].y;
        record->netTriangles[0].cornersXYZ[k][2] = corners[k].z;
    }
    return record;
}

Vec3 Equirect(double u, double v)
{
    Vec3 d;
    // Maps a texture coordinate pair to a direction, so each case can be written in u and v and
    // read back with DirectionToEquirect.
    EquirectToDirection(u, v, &d);
    return d;
}

TEST(FaceInterpolationTest, PlainWeightsBlendTheCorners)
{
    const Vec3 corners[3] = {{1, 2, 3}, {-1, 0, 4}, {0, 5, -2}};
    SolidPtr record = TriangleWithCorners(corners, 0);
    Vec3 out;
    // With uvMode 0 the weights blend the corners directly. Weights (1, 0, 0) return corner 0
    // exactly.
    InterpolateNetDirection(0, 1.0f, 0.0f, 0.0f, &out, record.get());
    EXPECT_EQ(out.x, 1.0);
    EXPECT_EQ(out.y, 2.0);
    EXPECT_EQ(out.z, 3.0);
    // y is 0.5·2 + 0.25·0 + 0.25·5 = 2.25.
    InterpolateNetDirection(0, 0.5f, 0.25f, 0.25f, &out, record.get());
    EXPECT_DOUBLE_EQ(out.y, 2.25);
}

TEST(FaceInterpolationTest, TextureCoordinatesCrossTheSeam)
{
    struct Case {
        double u[3];
        double v[3];
        float w[3];
        double expectedU;
        double expectedV;
    };
    // Case 1: (1.05 + 0.9 + 0.95)/3 ≈ 0.9667. Case 2 has no seam: u is 0.1 + 0.075 + 0.1 = 0.275.
    // Case 3: v is 0.25 + 0.00005 + 0.249875 = 0.499925. For u, corner 2 (0.9995 is 0.4995 from
    // 0.5) is nearer corner 0 in latitude than corner 1 is, and their weights 0.5 and 0.25 become
    // 2/3 and 1/3.
    const Case cases[] = {
        // u 0.05 is read as 1.05: equal weights give about 0.9667, not 0.6333.
        {{0.05, 0.9, 0.95}, {0.4, 0.5, 0.6}, {1 / 3.0f, 1 / 3.0f, 1 / 3.0f}, 0.96666667, 0.5},
        {{0.2, 0.3, 0.4}, {0.4, 0.5, 0.6}, {0.5f, 0.25f, 0.25f}, 0.275, 0.475},
        // Only corner 0 in the band: its nearest neighbour in latitude joins it for the longitude.
        {{0.3, 0.5, 0.7}, {0.5, 0.0002, 0.9995}, {0.5f, 0.25f, 0.25f}, 0.3 * 2 / 3 + 0.7 / 3, 0.499925},
    };
    for (const Case& c : cases) {
        const Vec3 corners[3] = {Equirect(c.u[0], c.v[0]), Equirect(c.u[1], c.v[1]),
                                 Equirect(c.u[2], c.v[2])};
        SolidPtr record = TriangleWithCorners(corners, 1);
        Vec3 out;
        InterpolateNetDirection(0, c.w[0], c.w[1], c.w[2], &out, record.get());
        double u = 0.0;
        double v = 0.0;
        DirectionToEquirect(&out, &u, &v);
        // Fractional parts are compared, so a result of -0.0333 matches the expected 0.9667.
        EXPECT_NEAR(u - std::floor(u), c.expectedU - std::floor(c.expectedU), 1e-4);
        EXPECT_NEAR(v, c.expectedV, 1e-4);
    }
}

TEST(FaceInterpolationTest, AllCornersAtAPoleStillGiveADirection)
{
    const Vec3 corners[3] = {{0, 1, 0}, {0.0001, 1, 0}, {0, 1, 0.0001}};
    SolidPtr record = TriangleWithCorners(corners, 1);
    Vec3 out;
    // All three corners lie within 1e-4 of +y. The blend must stay finite and still point there.
    InterpolateNetDirection(0, 0.2f, 0.3f, 0.5f, &out, record.get());
    EXPECT_FALSE(std::isnan(out.x) || std::isnan(out.y) || std::isnan(out.z));
    EXPECT_NEAR(out.y, 1.0, 1e-6);
    Vec3 pole{0.0, -1.0, 0.0};
    EXPECT_EQ(DirectionToUvInBand(&pole), 0.0f);
}

TEST(FaceInterpolationTest, WeightedSums)
{
    const Vec3 a{1, 0, 0}, b{0, 1, 0}, c{0, 0, 1};
    Vec3 out;
    // Weights (0, 1) give c's z. Weights (1, 0) give a + b − c, (1, 1, −1), so the result is not a
    // convex blend of the three.
    Vec3BlendByTwoWeights(0.0, 1.0f, a, b, c, &out);
    EXPECT_EQ(out.z, 1.0);
    Vec3BlendByTwoWeights(1.0, 0.0f, a, b, c, &out);
    EXPECT_EQ(out.x, 1.0);
    EXPECT_EQ(out.y, 1.0);
    EXPECT_EQ(out.z, -1.0);
    double w0, w1, w2;
    // The point (0.25, 0.25) in the unit right triangle has w1 = x = 0.25, w2 = y = 0.25, and w0 =
    // 1 − 0.5 = 0.5.
    BarycentricWeights2D(Complex{0.25, 0.25}, Complex{0, 0}, Complex{1, 0}, Complex{0, 1}, &w0, &w1, &w2);
    EXPECT_DOUBLE_EQ(w0, 0.5);
    EXPECT_DOUBLE_EQ(w1, 0.25);
    EXPECT_DOUBLE_EQ(w2, 0.25);
}

}  // namespace
