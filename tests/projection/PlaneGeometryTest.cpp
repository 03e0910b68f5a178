// Planes, closest points, segment crossings (both orientations of every pair) and ray
// intersections.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "projection/GeometryTests.h"
#include "projection/Plane.h"

namespace {

TEST(PlaneTest, ThreePointsLieOnTheirPlane)
{
    Vec3 a{1.0, 0.0, 0.0};
    Vec3 b{0.0, 1.0, 0.0};
    Vec3 c{0.0, 0.0, 1.0};
    Plane p;
    // The plane through the three unit points has normal (1, 1, 1) / sqrt 3, so the origin lies
    // 1/sqrt 3 below it and (1, 1, 1) lies 2/sqrt 3 above, giving -1 and 1.
    PlaneFromThreePoints(a, b, c, &p);
    EXPECT_EQ(PlaneClassifyPoint(p, a, 1e-12), 0);
    EXPECT_EQ(PlaneClassifyPoint(p, b, 1e-12), 0);
    // The copy variant must classify exactly like PlaneClassifyPoint.
    EXPECT_EQ(PlaneClassifyPointCopy(p, c, 1e-12), 0);
    EXPECT_EQ(PlaneClassifyPoint(p, Vec3{1.0, 1.0, 1.0}, 1e-12), 1);
    EXPECT_EQ(PlaneClassifyPoint(p, Vec3{0.0, 0.0, 0.0}, 1e-12), -1);
    EXPECT_EQ(p.point.y, 1.0);  // anchored at the second point
    EXPECT_NEAR(p.product, 1.0 / std::sqrt(3.0), 1e-15);
    EXPECT_NEAR(p.offset, -1.0 / std::sqrt(3.0), 1e-15);

    Plane q;
    // 2z - 4 = 0 is divided by the normal's length 2, leaving normal (0, 0, 1) and offset -2.
    PlaneFromCoefficients(&q, 0.0, 0.0, 2.0, -4.0);
    EXPECT_EQ(q.normal.z, 1.0);
    EXPECT_EQ(q.offset, -2.0);
    // At exactly the tolerance the point counts as on the plane.
    EXPECT_EQ(PlaneClassifyPoint(q, Vec3{0.0, 0.0, 2.5}, 0.5), 0);
    // 2.75 lies 0.75 above z = 2, past the 0.5 tolerance.
    EXPECT_EQ(PlaneClassifyPoint(q, Vec3{0.0, 0.0, 2.75}, 0.5), 1);
}

TEST(PlaneTest, ThreePlanesMeetInOnePoint)
{
    // Each trial builds three planes through one random target with random normals; the solver
    // must return 1 and recover the target to 1e-9.
    std::mt19937 random(9);
    std::normal_distribution<double> normal;
    for (int n = 0; n < 100; n++) {
        Vec3 target{normal(random), normal(random), normal(random)};
        Plane planes[3];
        for (Plane& p : planes)
            PlaneFromPointNormal(target, Vec3{normal(random), normal(random), normal(random)}, &p);
        Vec3 out{};
        ASSERT_EQ(PlanesIntersect3(planes[0], planes[1], planes[2], &out), 1);
        EXPECT_NEAR(out.x, target.x, 1e-9);
        EXPECT_NEAR(out.y, target.y, 1e-9);
        EXPECT_NEAR(out.z, target.z, 1e-9);
    }
    Plane a;
    Plane b;
    Plane c;
    PlaneFromPointNormal(Vec3{0.0, 0.0, 0.0}, Vec3{0.0, 0.0, 1.0}, &a);
    PlaneFromPointNormal(Vec3{0.0, 0.0, 1.0}, Vec3{0.0, 0.0, 1.0}, &b);
    PlaneFromPointNormal(Vec3{0.0, 0.0, 0.0}, Vec3{1.0, 0.0, 0.0}, &c);
    Vec3 untouched{7.0, 8.0, 9.0};
    // a and b are both normal to z, so no single point exists: the result is 0 and the output
    // keeps its old value.
    EXPECT_EQ(PlanesIntersect3(a, b, c, &untouched), 0);
    EXPECT_EQ(untouched.x, 7.0);
}

TEST(GeometryTest, SegmentClosestPoint)
{
    Vec3 closest;
    // The first two points are the segment's ends and the third the query point; a zero-length
    // segment at (1, 1, 1) is 3 from (1, 1, 4).
    EXPECT_EQ(SegmentClosestPoint3D(Vec3{1.0, 1.0, 1.0}, Vec3{1.0, 1.0, 1.0}, Vec3{1.0, 1.0, 4.0},
                                    &closest, kClampToSegment),
              3.0);
    // t = 0.999999995 snaps to the end point with clamping.
    SegmentClosestPoint3D(Vec3{0.0, 0.0, 0.0}, Vec3{1.0, 0.0, 0.0}, Vec3{0.999999995, 1.0, 0.0},
                          &closest, kClampToSegment);
    EXPECT_EQ(closest.x, 1.0);
    // Without clamping the query (2, 1, 0) projects to (2, 0, 0) on the line, distance 1; clamped
    // it stops at the end (1, 0, 0), distance sqrt 2.
    double d = SegmentClosestPoint3D(Vec3{0.0, 0.0, 0.0}, Vec3{1.0, 0.0, 0.0}, Vec3{2.0, 1.0, 0.0},
                                     &closest, 0);
    EXPECT_EQ(closest.x, 2.0);
    EXPECT_EQ(d, 1.0);
    d = SegmentClosestPoint3D(Vec3{0.0, 0.0, 0.0}, Vec3{1.0, 0.0, 0.0}, Vec3{2.0, 1.0, 0.0},
                              &closest, kClampToSegment);
    EXPECT_DOUBLE_EQ(d, std::sqrt(2.0));

    Complex c2;
    // (2, 0) projects to the midpoint (1, 1) of the diagonal, distance sqrt 2.
    EXPECT_DOUBLE_EQ(SegmentClosestPoint2D(Complex{0.0, 0.0}, Complex{2.0, 2.0}, Complex{2.0, 0.0},
                                           &c2, kClampToSegment),
                     std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(c2.re, 1.0);
    double squaredLength;
    // Clamped, (3, 1) is squared distance 2 from the end (2, 0), and the segment's squared length
    // 4 comes back through the pointer; unclamped, the foot (3, 0) gives 1.
    EXPECT_DOUBLE_EQ(SegmentDistanceSquared2D(Complex{0.0, 0.0}, Complex{2.0, 0.0},
                                              Complex{3.0, 1.0}, &squaredLength, kClampToSegment),
                     2.0);
    EXPECT_EQ(squaredLength, 4.0);
    EXPECT_DOUBLE_EQ(SegmentDistanceSquared2D(Complex{0.0, 0.0}, Complex{2.0, 0.0},
                                              Complex{3.0, 1.0}, &squaredLength, 0),
                     1.0);
}

TEST(GeometryTest, CornerCosineAndNormal)
{
    // The angle is taken at the middle point: a right angle gives cosine 0, and (1, 1, 0) against
    // the x axis gives sqrt 0.5.
    EXPECT_NEAR(CornerCosine(Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 0.0, 0.0}, Vec3{0.0, 2.0, 0.0}), 0.0,
                1e-15);
    EXPECT_NEAR(CornerCosine(Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 0.0, 0.0}, Vec3{1.0, 1.0, 0.0}),
                std::sqrt(0.5), 1e-15);
    Vec3 n;
    // (1, 0, 0) x (0, 2, 0) is (0, 0, 2), and n.z of exactly 1 means the normal comes back at unit
    // length.
    CornerNormal(Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 0.0, 0.0}, Vec3{0.0, 2.0, 0.0}, &n);
    EXPECT_EQ(n.z, 1.0);
}

// Independent crossing test: the ends of each segment lie strictly on opposite sides of the
// other, with a margin so that near-touching pairs are left out.
int ReferenceCross(Complex p0, Complex p1, Complex q0, Complex q1)
{
    // Twice the signed area of a, b, c: positive when c lies to the left of the directed line from
    // a to b.
    auto side = [](Complex a, Complex b, Complex c) {
        return (b.re - a.re) * (c.im - a.im) - (b.im - a.im) * (c.re - a.re);
    };
    double s1 = side(p0, p1, q0);
    double s2 = side(p0, p1, q1);
    double s3 = side(q0, q1, p0);
    double s4 = side(q0, q1, p1);
    // Both products clearly negative means each segment's ends straddle the other.
    if (s1 * s2 < -1e-2 && s3 * s4 < -1e-2)
        return kSegmentsCross;
    if (s1 * s2 > 1e-2 || s3 * s4 > 1e-2)
        return kSegmentsApart;
    // Anything within the margin is ambiguous, and the caller skips it.
    return -1;
}

TEST(GeometryTest, SegmentsCrossForBothSignsOfTheDenominator)
{
    Complex p0{0.0, 0.0};
    Complex p1{1.0, 0.0};
    Complex q0{0.5, -1.0};
    Complex q1{0.5, 1.0};
    EXPECT_EQ(SegmentsCross2D(p0, p1, q0, q1), kSegmentsCross);
    EXPECT_EQ(SegmentsCross2D(q0, q1, p0, p1), kSegmentsCross);
    // Swapping the segments or reversing one of them flips the sign of the crossing denominator;
    // the answer must not change.
    EXPECT_EQ(SegmentsCross2D(p1, p0, q0, q1), kSegmentsCross);
    // Touching at an end is not a crossing.
    EXPECT_EQ(SegmentsCross2D(p0, p1, Complex{1.0, -1.0}, Complex{1.0, 1.0}), kSegmentsApart);
    EXPECT_EQ(SegmentsCross2D(Complex{1.0, -1.0}, Complex{1.0, 1.0}, p0, p1), kSegmentsApart);
    // (0.5, 0) lies on p0 to p1, a T junction, which also counts as apart.
    EXPECT_EQ(SegmentsCross2D(p0, p1, Complex{0.5, 0.0}, Complex{0.5, 1.0}), kSegmentsApart);
    // Parallel segments never cross.
    EXPECT_EQ(SegmentsCross2D(p0, p1, Complex{0.0, 1.0}, Complex{1.0, 1.0}), kSegmentsApart);

    // Random pairs are checked in four orders against the reference, and more than 500 must be
    // real crossings so both outcomes are covered.
    std::mt19937 random(1);
    std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
    int crossings = 0;
    for (int n = 0; n < 5000; n++) {
        Complex a{coordinate(random), coordinate(random)};
        Complex b{coordinate(random), coordinate(random)};
        Complex c{coordinate(random), coordinate(random)};
        Complex d{coordinate(random), coordinate(random)};
        int expected = ReferenceCross(a, b, c, d);
        if (expected < 0)
            continue;
        crossings += expected == kSegmentsCross;
        EXPECT_EQ(SegmentsCross2D(a, b, c, d), expected);
        EXPECT_EQ(SegmentsCross2D(c, d, a, b), expected);
        EXPECT_EQ(SegmentsCross2D(b, a, c, d), expected);
        EXPECT_EQ(SegmentsCross2D(a, b, d, c), expected);
    }
    EXPECT_GT(crossings, 500);
}

TEST(GeometryTest, IntersectionPointOfTwoLines)
{
    Complex point;
    SegmentIntersectionPoint2D(Complex{0.0, 0.0}, Complex{2.0, 2.0}, Complex{0.0, 2.0},
                               Complex{2.0, 0.0}, &point);
    EXPECT_DOUBLE_EQ(point.re, 1.0);
    EXPECT_DOUBLE_EQ(point.im, 1.0);
    SegmentIntersectionPoint2D(Complex{0.0, 0.0}, Complex{4.0, 0.0}, Complex{3.0, -1.0},
                               Complex{3.0, 5.0}, &point);
    EXPECT_DOUBLE_EQ(point.re, 3.0);
    EXPECT_DOUBLE_EQ(point.im, 0.0);
    // For the parallel lines y = 0 and y = 1 the test expects the real part 0.5, the first
    // segment's start.
    SegmentIntersectionPoint2D(Complex{0.5, 0.0}, Complex{1.0, 0.0}, Complex{0.0, 1.0},
                               Complex{1.0, 1.0}, &point);
    EXPECT_EQ(point.re, 0.5);
}

TEST(GeometryTest, ClosestPointsOfTwoLines)
{
    Vec3 pa;
    Vec3 pb;
    double mua;
    double mub;
    // The x axis, parameterised from (-1, 0, 0) to (1, 0, 0), reaches its closest point at the
    // origin with mua 0.5; the line through (0, 1, 1) and (0, 2, 1) reaches (0, 0, 1) at mub -1.
    ASSERT_TRUE(LinesClosestPoints(Vec3{-1.0, 0.0, 0.0}, Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 1.0, 1.0},
                                   Vec3{0.0, 2.0, 1.0}, &pa, &pb, &mua, &mub));
    EXPECT_NEAR(pa.x, 0.0, 1e-15);
    EXPECT_NEAR(pb.y, 0.0, 1e-15);
    EXPECT_NEAR(pb.z, 1.0, 1e-15);
    EXPECT_NEAR(mua, 0.5, 1e-15);
    EXPECT_NEAR(mub, -1.0, 1e-15);
    // Parallel lines, and a first line only 1e-6 long, both fail.
    EXPECT_FALSE(LinesClosestPoints(Vec3{0.0, 0.0, 0.0}, Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 1.0, 0.0},
                                    Vec3{2.0, 1.0, 0.0}, &pa, &pb, &mua, &mub));
    EXPECT_FALSE(LinesClosestPoints(Vec3{0.0, 0.0, 0.0}, Vec3{0.0, 0.0, 1e-6}, Vec3{0.0, 1.0, 0.0},
                                    Vec3{2.0, 1.0, 0.0}, &pa, &pb, &mua, &mub));
}

TEST(GeometryTest, RayMeetsSphereCylinderAndCone)
{
    Line ray;
    LineMake(&ray, Vec3{0.0, 0.0, -5.0}, Vec3{0.0, 0.0, 1.0});
    RayHit nearHit;
    RayHit farHit;
    // A ray from z = -5 along +z meets the unit sphere first at z = -1 with outward normal -z,
    // then at z = 1.
    ASSERT_TRUE(IntersectRayQuadric(ray, Vec3{0.0, 0.0, 0.0}, 1.0, &nearHit, &farHit,
                                    kQuadricSphere));
    EXPECT_EQ(nearHit.point.z, -1.0);
    EXPECT_EQ(nearHit.normal.z, -1.0);
    EXPECT_EQ(farHit.point.z, 1.0);
    EXPECT_EQ(farHit.normal.z, 1.0);

    LineMake(&ray, Vec3{2.0, 0.0, -5.0}, Vec3{0.0, 0.0, 1.0});
    // At x = 2 the ray misses; the far hit is passed as nullptr here.
    EXPECT_FALSE(IntersectRayQuadric(ray, Vec3{0.0, 0.0, 0.0}, 1.0, &nearHit, nullptr,
                                     kQuadricSphere));

    LineMake(&ray, Vec3{-3.0, 0.5, 2.0}, Vec3{1.0, 0.0, 0.0});
    // The cylinder's axis is z: at y = 0.5 the ray along x meets x^2 + 0.25 = 1 at x = -/+ sqrt
    // 0.75, at unchanged height, with a radial normal that has no z part.
    ASSERT_TRUE(IntersectRayQuadric(ray, Vec3{0.0, 0.0, 0.0}, 1.0, &nearHit, &farHit,
                                    kQuadricCylinder));
    EXPECT_NEAR(nearHit.point.x, -std::sqrt(0.75), 1e-15);
    EXPECT_EQ(nearHit.point.z, 2.0);
    EXPECT_NEAR(nearHit.normal.x, -std::sqrt(0.75), 1e-15);
    EXPECT_NEAR(nearHit.normal.y, 0.5, 1e-15);
    EXPECT_EQ(nearHit.normal.z, 0.0);
    EXPECT_NEAR(farHit.point.x, std::sqrt(0.75), 1e-15);

    // The double cone x^2 + y^2 = z^2 met by a line at height 2: x = -2 and x = 2.
    LineMake(&ray, Vec3{-5.0, 0.0, 2.0}, Vec3{1.0, 0.0, 0.0});
    ASSERT_TRUE(IntersectRayQuadric(ray, Vec3{0.0, 0.0, 0.0}, 1.0, &nearHit, &farHit,
                                    kQuadricCone));
    EXPECT_DOUBLE_EQ(nearHit.point.x, -2.0);
    EXPECT_DOUBLE_EQ(farHit.point.x, 2.0);

    // A ray along the cylinder's axis has no single answer.
    LineMake(&ray, Vec3{0.0, 0.0, -5.0}, Vec3{0.0, 0.0, 1.0});
    EXPECT_FALSE(IntersectRayQuadric(ray, Vec3{0.0, 0.0, 0.0}, 1.0, &nearHit, nullptr,
                                     kQuadricCylinder));
}

}  // namespace
