// Rotations against an independent axis-angle construction (Rodrigues' formula), and the
// rotation of one direction onto another for random, near-parallel and near-opposite pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "projection/Matrix4.h"

namespace {

// Normal components, normalised, give directions spread evenly over the sphere.
Vec3 RandomUnit(std::mt19937& random)
{
    std::normal_distribution<double> normal;
    Vec3 v{normal(random), normal(random), normal(random)};
    return Vec3Normalized(v);
}

// Rodrigues: v turned by angle about the unit axis k, counter-clockwise seen from the tip.
Vec3 RodriguesTurn(Vec3 v, Vec3 k, double angle)
{
    double c = std::cos(angle);
    double s = std::sin(angle);
    return Vec3Add3(Vec3Scale(c, v), Vec3Scale(s, Vec3Cross(k, v)),
                    Vec3Scale((1.0 - c) * Vec3Dot(k, v), k));
}

void ExpectVecNear(Vec3 actual, Vec3 expected, double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Checks the upper 3x3 block only: rows must be orthonormal, and (r0 x r1) . r2 = 1 rules out
// reflections.
void ExpectRotation(const Matrix4& m, double tolerance)
{
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            double dot = m.m[i][0] * m.m[j][0] + m.m[i][1] * m.m[j][1] + m.m[i][2] * m.m[j][2];
            EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, tolerance);
        }
    }
    Vec3 r0{m.m[0][0], m.m[0][1], m.m[0][2]};
    Vec3 r1{m.m[1][0], m.m[1][1], m.m[1][2]};
    Vec3 r2{m.m[2][0], m.m[2][1], m.m[2][2]};
    EXPECT_NEAR(Vec3Dot(Vec3Cross(r0, r1), r2), 1.0, tolerance);
}

TEST(MatrixTest, AxisAngleAgreesWithRodrigues)
{
    std::mt19937 random(11);
    // Angles up to 7 radians in either sign cover more than a full turn.
    std::uniform_real_distribution<double> angles(-7.0, 7.0);
    for (int n = 0; n < 200; n++) {
        Vec3 axis = RandomUnit(random);
        Vec3 v = Vec3Scale(3.0, RandomUnit(random));
        double angle = angles(random);
        Matrix4 m;
        Matrix4FromAxisAngle(axis, angle, &m);
        ExpectRotation(m, 1e-14);
        Vec3 affine;
        // The affine transform turns by +angle while Vec3Transform turns by -angle, the inverse
        // rotation, so the two transforms must not be swapped.
        Vec3TransformAffine(&affine, m, v);
        ExpectVecNear(affine, RodriguesTurn(v, axis, angle), 1e-13);
        Vec3 row;
        Vec3Transform(v, m, &row);
        ExpectVecNear(row, RodriguesTurn(v, axis, -angle), 1e-13);

        Vec3 origin{1.0, -2.0, 0.5};
        Vec3 turned;
        // Turns about the line through origin along axis, in the same sense as Vec3Transform.
        Vec3RotateAboutLine(&turned, origin, axis, angle, v);
        ExpectVecNear(turned, Vec3Add(origin, RodriguesTurn(Vec3Sub(v, origin), axis, -angle)),
                      1e-13);

        // The float matrix must equal, entry by entry and exactly, the double matrix built from
        // the same float-rounded axis and angle and then rounded to float.
        Matrix4f f;
        Matrix4fFromAxisAngle(Vec3fFromVec3(axis), float(angle), &f);
        Matrix4 wide;
        Matrix4FromAxisAngle(Vec3FromVec3f(Vec3fFromVec3(axis)), double(float(angle)), &wide);
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                EXPECT_EQ(f.m[r][c], float(wide.m[r][c]));
    }
}

TEST(MatrixTest, QuarterTurnAboutZ)
{
    Matrix4 m;
    // A quarter turn counter-clockwise: the affine transform sends +x to +y, Vec3Transform sends
    // it to -y.
    Matrix4FromAxisAngle(Vec3{0.0, 0.0, 1.0}, M_PI / 2.0, &m);
    Vec3 out;
    Vec3TransformAffine(&out, m, Vec3{1.0, 0.0, 0.0});
    ExpectVecNear(out, Vec3{0.0, 1.0, 0.0}, 1e-15);
    Vec3Transform(Vec3{1.0, 0.0, 0.0}, m, &out);
    ExpectVecNear(out, Vec3{0.0, -1.0, 0.0}, 1e-15);
}

// The markers at [0][3] and [3][0] show whether RotateOnto writes outside the 3x3 rotation block;
// a must land on b through Vec3Transform.
void ExpectRotatesOnto(Vec3 a, Vec3 b)
{
    Matrix4 m;
    Matrix4Identity(&m);
    m.m[0][3] = 5.0;
    m.m[3][0] = 7.0;
    Matrix4RotateOnto(a, b, &m);
    Vec3 out;
    Vec3Transform(a, m, &out);
    ExpectVecNear(out, b, 1e-9);
    ExpectRotation(m, 1e-9);
    // Only the rotation part is written.
    EXPECT_EQ(m.m[0][3], 5.0);
    EXPECT_EQ(m.m[3][0], 7.0);
}

TEST(MatrixTest, RotateOntoMapsAOntoB)
{
    std::mt19937 random(5);
    std::vector<std::pair<Vec3, Vec3>> pairs;
    for (int n = 0; n < 300; n++) {
        Vec3 a = RandomUnit(random);
        // The nudge length runs from 0 to 6e-5 with n, so the pairs below include exactly
        // parallel, nearly parallel and nearly opposite directions.
        Vec3 nudge = Vec3Scale(1e-5 * (n % 7), RandomUnit(random));
        pairs.push_back({a, RandomUnit(random)});
        pairs.push_back({a, Vec3Normalized(Vec3Add(a, nudge))});
        pairs.push_back({a, Vec3Normalized(Vec3Sub(nudge, a))});
    }
    // Each axis is paired with itself and with its exact negative.
    const Vec3 axes[] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, {0.0, 0.0, -1.0},
                         Vec3Normalized(Vec3{1.0, 1.0, 1.0}), Vec3Normalized(Vec3{-1.0, 2.0, -3.0})};
    for (Vec3 a : axes) {
        pairs.push_back({a, a});
        pairs.push_back({a, Vec3Scale(-1.0, a)});
    }
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(testing::Message() << "a " << a.x << " " << a.y << " " << a.z << ", b " << b.x
                                        << " " << b.y << " " << b.z);
        ExpectRotatesOnto(a, b);
    }
}

TEST(MatrixTest, RotateOntoSpecialPairs)
{
    Matrix4 m;
    Matrix4Identity(&m);
    // The fast variant, checked on a perpendicular pair only.
    Matrix4RotateOntoFast(Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 1.0, 0.0}, &m);
    Vec3 out;
    Vec3Transform(Vec3{1.0, 0.0, 0.0}, m, &out);
    ExpectVecNear(out, Vec3{0.0, 1.0, 0.0}, 1e-15);

    // Identical directions must give the identity in the 3x3 block.
    Matrix4RotateOnto(Vec3{1.0, 0.0, 0.0}, Vec3{1.0, 0.0, 0.0}, &m);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(m.m[r][c], r == c ? 1.0 : 0.0, 1e-15);

    // An opposite pair turns through the halfway direction (0, 0, 1).
    Matrix4RotateOnto(Vec3{1.0, 0.0, 0.0}, Vec3{-1.0, 0.0, 0.0}, &m);
    Vec3Transform(Vec3{0.0, 0.0, 1.0}, m, &out);
    ExpectVecNear(out, Vec3{0.0, 0.0, -1.0}, 1e-15);
}

TEST(MatrixTest, FloatRotateOntoKeepsTheOtherEntries)
{
    // Zeroed apart from two entries outside the rotation block, which must survive.
    Matrix4f m{};
    m.m[0][3] = 2.5f;
    m.m[3][3] = 1.0f;
    Vec3f a{0.0f, 0.0f, 1.0f};
    // b has length 1, since 0.36 + 0.64 = 1.
    Vec3f b{0.0f, 0.6f, -0.8f};
    Matrix4fRotateOnto(a, b, &m);
    Vec3f out;
    Vec3fTransform(a, m, &out);
    EXPECT_NEAR(out.x, b.x, 1e-6f);
    EXPECT_NEAR(out.y, b.y, 1e-6f);
    EXPECT_NEAR(out.z, b.z, 1e-6f);
    EXPECT_EQ(m.m[0][3], 2.5f);
    EXPECT_EQ(m.m[3][3], 1.0f);
}

TEST(MatrixTest, AxisAngleOntoAndRotateToward)
{
    std::mt19937 random(3);
    for (int n = 0; n < 100; n++) {
        Vec3 a = RandomUnit(random);
        Vec3 b = RandomUnit(random);
        Matrix4 m;
        // Inputs scaled by 2 and 0.5: only their directions count; this form is read through the
        // affine transform.
        Matrix4RotateOntoAxisAngle(Vec3Scale(2.0, a), Vec3Scale(0.5, b), &m);
        Vec3 out;
        Vec3TransformAffine(&out, m, a);
        ExpectVecNear(out, b, 1e-12);

        // A fraction of 1 reaches b; 0.5 gives a unit vector at equal angles from a and b.
        Vec3RotateToward(a, b, &out, 1.0);
        ExpectVecNear(out, b, 1e-12);
        Vec3RotateToward(a, b, &out, 0.5);
        EXPECT_NEAR(Vec3Dot(out, a), Vec3Dot(out, b), 1e-12);
        EXPECT_NEAR(Vec3Length(out), 1.0, 1e-15);
    }
    Vec3 out;
    Vec3RotateToward(Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 1.0, 0.0}, &out, 0.5);
    ExpectVecNear(out, Vec3{std::sqrt(0.5), std::sqrt(0.5), 0.0}, 1e-15);
    // A fraction of 0 returns a unchanged, its length of 2 included.
    Vec3RotateToward(Vec3{2.0, 0.0, 0.0}, Vec3{0.0, 1.0, 0.0}, &out, 0.0);
    EXPECT_EQ(out.x, 2.0);
}

TEST(MatrixTest, ProductsAndBases)
{
    Matrix4 a;
    Matrix4 b;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            // a holds 1 to 16 row by row; b is twice the identity plus 1 in column 3, so b[3][3]
            // is 3.
            a.m[r][c] = r * 4 + c + 1;
            b.m[r][c] = (r == c ? 2.0 : 0.0) + (c == 3 ? 1.0 : 0.0);
        }
    }
    Matrix4 product;
    Matrix4Multiply(a, b, &product);
    EXPECT_EQ(product.m[0][0], 2.0);
    // Row 0 of a against column 3 of b: 1 + 2 + 3 + 4 * 3 = 18.
    EXPECT_EQ(product.m[0][3], 1.0 + 2.0 + 3.0 + 4.0 * 3.0);
    Matrix4 rotationOnly;
    Matrix4Identity(&rotationOnly);
    rotationOnly.m[1][3] = 9.0;
    // [2][2] is a[2][2] * 2 = 11 * 2 = 22; [1][3] keeps its 9, as only the 3x3 block is written.
    Matrix4MultiplyRotation(a, b, &rotationOnly);
    EXPECT_EQ(rotationOnly.m[2][2], 22.0);
    EXPECT_EQ(rotationOnly.m[1][3], 9.0);

    Matrix4 basis;
    // The first vector is the origin and the next three the images of the axes: (1, 1, 0) goes to
    // (0, 1, 0) + (-1, 0, 0) + (1, 2, 3) = (0, 3, 3).
    Matrix4FromBasis(Vec3{1.0, 2.0, 3.0}, Vec3{0.0, 1.0, 0.0}, Vec3{-1.0, 0.0, 0.0},
                     Vec3{0.0, 0.0, 1.0}, &basis);
    Vec3 out;
    Vec3TransformAffine(&out, basis, Vec3{1.0, 1.0, 0.0});
    ExpectVecNear(out, Vec3{0.0, 3.0, 3.0}, 0.0);
    Matrix4 moved;
    Matrix4Translation(Vec3{1.0, 2.0, 3.0}, &moved);
    Vec3TransformAffine(&out, moved, Vec3{1.0, 1.0, 1.0});
    ExpectVecNear(out, Vec3{2.0, 3.0, 4.0}, 0.0);

    Placement placement;
    PlacementInit(&placement);
    EXPECT_EQ(placement.axis.x, 1.0);
    EXPECT_EQ(placement.matrix.m[3][3], 1.0);
}

}  // namespace
