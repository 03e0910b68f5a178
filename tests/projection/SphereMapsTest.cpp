// The plane-to-sphere maps against PROJ (stereographic and gnomonic on the unit sphere), the
// Moebius shift against the disc automorphism, and the power map's inverse and wedge.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

#include "ProjReference.h"
#include "projection/SphereMaps.h"

namespace {

// Directions with z as the polar axis: the frame of the polar aspects below.
Vec3 FromLonLat(double lambda, double phi)
{
    // With phi = pi/2 this gives (0, 0, 1), so latitude is measured from the xy-plane toward +z.
    return Vec3{std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi)};
}

void ExpectVecNear(Vec3 actual, Vec3 expected, double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

Vec3 RandomUnit(std::mt19937& random)
{
    std::normal_distribution<double> normal;
    // A normalised vector of three standard normals is uniform on the sphere, so the tests sample
    // all directions evenly.
    return Vec3Normalized(Vec3{normal(random), normal(random), normal(random)});
}

// The plane points of the tests: a grid of both signs and several radii.
std::vector<Complex> PlanePoints()
{
    std::vector<Complex> points;
    // The grid has 13 by 13 points, x from -2.7 to 2.7 in steps of 0.45 and y from -1.8 to 1.8 in
    // steps of 0.3, including the origin.
    for (int i = -6; i <= 6; i++)
        for (int j = -6; j <= 6; j++)
            points.push_back(Complex{i * 0.45, j * 0.3});
    return points;
}

// Our plane point (x, y) looks along -(x, y) from the pole; the polar aspects of PROJ put
// longitude lambda at (sin lambda, -cos lambda). So PROJ's point is (-y, x).
TEST(SphereMapsTest, PlaneToSphereIsPolarStereographicOfProj)
{
    // This is polar stereographic on the unit sphere at full scale. The double map must match it
    // to 1e-12, and the float map the double one to 2e-6.
    ProjReference stere("+proj=stere +lat_0=90 +R=1");
    ASSERT_TRUE(stere.Valid());
    for (Complex p : PlanePoints()) {
        double lambda;
        double phi;
        stere.Inverse(-p.im, p.re, &lambda, &phi);
        Vec3 out;
        PlaneToSphere(p.re, p.im, &out);
        ExpectVecNear(out, FromLonLat(lambda, phi), 1e-12);
        Vec3f outF;
        PlaneToSphereF(float(p.re), float(p.im), &outF);
        ExpectVecNear(Vec3FromVec3f(outF), out, 2e-6);
    }
}

TEST(SphereMapsTest, PoleAtTheCentreIsGnomonicOfProj)
{
    ProjReference gnom("+proj=gnom +lat_0=90 +R=1");
    ASSERT_TRUE(gnom.Valid());
    for (Complex p : PlanePoints()) {
        double lambda;
        double phi;
        gnom.Inverse(-p.im, p.re, &lambda, &phi);
        Vec3 out;
        // A pole of 0 projects from the sphere's centre, which is the gnomonic case.
        PlaneToSpherePole(p.re, p.im, &out, 0.0);
        ExpectVecNear(out, FromLonLat(lambda, phi), 1e-12);
    }
}

TEST(SphereMapsTest, PerspectiveFromAnyInnerPoleHitsTheFarSphereOnTheRay)
{
    for (double pole : {-0.9, -0.5, 0.3, 0.8, 1.0}) {
        // A pole on the sphere's top sees nothing but itself beyond the plane's centre.
        for (Complex p : pole < 1.0 ? PlanePoints() : std::vector<Complex>{}) {
            Vec3 out;
            PlaneToSpherePole(p.re, p.im, &out, pole);
            EXPECT_NEAR(Vec3Length(out), 1.0, 1e-12);
            // out - (0, 0, pole) is a positive multiple of (-x, -y, 1 - pole).
            Vec3 ray{-p.re, -p.im, 1.0 - pole};
            Vec3 toPoint{out.x, out.y, out.z - pole};
            // A zero cross product makes the two vectors parallel, and a positive dot product
            // rules out the opposite direction, so the hit is on the far side along the ray.
            EXPECT_NEAR(Vec3Length(Vec3Cross(ray, toPoint)), 0.0, 1e-12);
            EXPECT_GT(Vec3Dot(ray, toPoint), 0.0);
        }
        Vec3 centre;
        // For every pole, the plane's centre maps to (0, 0, 1).
        PlaneToSpherePole(0.0, 0.0, &centre, pole);
        ExpectVecNear(centre, Vec3{0.0, 0.0, 1.0}, 1e-15);
        Vec3f centreF;
        PlaneToSpherePoleF(0.0f, 0.0f, &centreF, float(pole));
        ExpectVecNear(Vec3FromVec3f(centreF), Vec3{0.0, 0.0, 1.0}, 1e-7);
    }
}

TEST(SphereMapsTest, SphereToStereoIsProjStereographicAtHalfScale)
{
    ProjReference stere("+proj=stere +lat_0=90 +k_0=0.5 +R=1");
    ASSERT_TRUE(stere.Valid());
    std::mt19937 random(4);
    for (int n = 0; n < 500; n++) {
        Vec3 v = RandomUnit(random);
        // Points near the south pole are skipped, since their stereographic images grow without
        // bound.
        if (v.z < -0.99)
            continue;
        double x;
        double y;
        stere.Forward(std::atan2(v.y, v.x), std::asin(v.z), &x, &y);
        Complex z;
        EXPECT_FALSE(SphereToStereo(v, &z));
        // Our plane point equals (y, -x) of the half-scale projection, and the false result marks
        // an ordinary point.
        EXPECT_NEAR(z.re, y, 1e-11);
        EXPECT_NEAR(z.im, -x, 1e-11);
        Vec3 back;
        StereoToSphere(z, &back);
        ExpectVecNear(back, v, 1e-12);
    }
}

TEST(SphereMapsTest, StereographicKnownPoints)
{
    Vec3 out;
    StereoToSphere(Complex{0.0, 0.0}, &out);
    ExpectVecNear(out, Vec3{0.0, 0.0, 1.0}, 0.0);
    StereoToSphere(Complex{1.0, 0.0}, &out);
    // A zero tolerance demands exact values: the unit circle reaches the equator, and (1, 0) goes
    // to (-1, 0, 0).
    ExpectVecNear(out, Vec3{-1.0, 0.0, 0.0}, 0.0);
    Complex z{5.0, 5.0};
    // At the south pole the result is true and the point is set to 0, replacing the 5, 5 it held
    // before.
    EXPECT_TRUE(SphereToStereo(Vec3{0.0, 0.0, -1.0}, &z));
    EXPECT_EQ(z.re, 0.0);
    EXPECT_EQ(z.im, 0.0);
}

TEST(SphereMapsTest, MoebiusShiftIsTheDiscAutomorphismOnEachHemisphere)
{
    Vec3 untouched{0.1, 0.2, 0.3};
    SphereMoebiusShift(&untouched, 0.0);
    EXPECT_EQ(untouched.x, 0.1);
    EXPECT_EQ(untouched.z, 0.3);

    std::mt19937 random(6);
    for (double t : {-0.6, 0.25, 0.9}) {
        for (int n = 0; n < 200; n++) {
            Vec3 v = RandomUnit(random);
            bool lower = v.z < 0.0;
            // The expected value is built on the upper hemisphere: stereographic image, the disc
            // map (z - b)/(1 - z conj b) with b = i t, back to the sphere, then z is flipped for
            // lower points.
            Vec3 upper{v.x, v.y, std::fabs(v.z)};
            Complex z;
            SphereToStereo(upper, &z);
            std::complex<double> b(0.0, t);
            std::complex<double> w = (std::complex<double>(z.re, z.im) - b) /
                                     (1.0 - std::complex<double>(z.re, z.im) * std::conj(b));
            Vec3 expected;
            StereoToSphere(Complex{w.real(), w.imag()}, &expected);
            if (lower)
                expected.z = -expected.z;
            SphereMoebiusShift(&v, t);
            ExpectVecNear(v, expected, 1e-12);
            EXPECT_EQ(v.z < 0.0, lower);
        }
    }
}

TEST(SphereMapsTest, StereoTranslateAddsInThePlane)
{
    std::mt19937 random(8);
    for (int n = 0; n < 100; n++) {
        Vec3 v = RandomUnit(random);
        Complex before;
        SphereToStereo(v, &before);
        SphereStereoTranslate(&v, Complex{0.3, -1.2});
        Complex after;
        SphereToStereo(v, &after);
        // The tolerance grows with distance from the origin, where plane coordinates lose
        // precision.
        EXPECT_NEAR(after.re, before.re + 0.3, 1e-9 * (1.0 + ComplexAbs(before)));
        EXPECT_NEAR(after.im, before.im - 1.2, 1e-9 * (1.0 + ComplexAbs(before)));
    }
    Vec3 pole{0.0, 0.0, -1.0};
    // The south pole stays fixed under a plane translation.
    SphereStereoTranslate(&pole, Complex{1.0, 1.0});
    EXPECT_EQ(pole.z, -1.0);
}

TEST(SphereMapsTest, PowerMapWithFactorOneIsTheIdentity)
{
    std::mt19937 random(10);
    for (int n = 0; n < 300; n++) {
        Vec3 v = RandomUnit(random);
        Vec3 mapped = v;
        uint8_t flag = 0;
        SpherePowerMap(&mapped, 1.0, &flag, 0.0);
        ExpectVecNear(mapped, v, 1e-12);
        EXPECT_EQ(flag, 0);
    }
}

TEST(SphereMapsTest, PowerMapOfQThenOneOverQIsTheIdentity)
{
    std::mt19937 random(12);
    for (double q : {1.5, 2.0, 3.0, 4.0, 0.75, 0.5, 1.0 / 3.0}) {
        int inside = 0;
        for (int n = 0; n < 300; n++) {
            Vec3 v = RandomUnit(random);
            Vec3 mapped = v;
            uint8_t flag = 0;
            SpherePowerMap(&mapped, q, &flag, 0.0);
            EXPECT_NEAR(Vec3Length(mapped), 1.0, 1e-12);
            // An angle factor above 1 folds the points outside the wedge over others, which
            // the inverse cannot undo; the flag marks exactly those.
            if (!flag) {
                inside++;
                uint8_t back = 0;
                SpherePowerMap(&mapped, 1.0 / q, &back, 0.0);
                ExpectVecNear(mapped, v, 1e-9);
            }

            Vec3 aboutZ = v;
            uint8_t flagZ = 0;
            SpherePowerMapAboutZ(&aboutZ, q, &flagZ);
            if (!flagZ) {
                SpherePowerMapAboutZ(&aboutZ, 1.0 / q, &flagZ);
                ExpectVecNear(aboutZ, v, 1e-9);
            }
        }
        // Going by the checks, no point is flagged for factors of 1 or more. For factors below 1
        // the unflagged share is about the factor, for example roughly 150 of 300 at 0.5.
        if (q >= 1.0)
            EXPECT_EQ(inside, 300) << q;
        else
            EXPECT_NEAR(inside / 300.0, q, 0.1) << q;
    }
}

TEST(SphereMapsTest, PowerMapVariantsAgree)
{
    std::mt19937 random(14);
    for (int n = 0; n < 50; n++) {
        Vec3 v = RandomUnit(random);
        Vec3 plain = v;
        uint8_t flag = 0;
        SpherePowerMapNoShift(&plain, 2.0, &flag);

        Vec3f f = Vec3fFromVec3(v);
        SpherePowerMapF(&f, 2.0, &flag);
        ExpectVecNear(Vec3FromVec3f(f), plain, 2e-6);

        Vec3 lagrange = v;
        Complex z;
        // The Lagrange plane with 0.5 must equal the stereographic image of the factor-2 power
        // map, to 1e-15.
        SphereToLagrangePlane(&lagrange, &z, 0.5);
        Complex expected;
        SphereToStereo(plain, &expected);
        EXPECT_NEAR(z.re, expected.re, 1e-15);
        EXPECT_NEAR(z.im, expected.im, 1e-15);

        // From the plane: the inverse stereographic projection, then the power map.
        Complex stereo;
        SphereToStereo(v, &stereo);
        Vec3 fromPlane;
        uint8_t keep = 0;
        // The plane form with factor 0.5 and keep flag 1 must reproduce the factor-2 sphere map.
        PlaneToSpherePowerMap(stereo, 0.5, &keep, &fromPlane, 1);
        ExpectVecNear(fromPlane, plain, 1e-12);
        Vec3f fromPlaneF;
        PlaneToSpherePowerMapF(stereo.re, stereo.im, 0.5, &keep, &fromPlaneF, 1);
        ExpectVecNear(Vec3FromVec3f(fromPlaneF), plain, 1e-7);
    }
    // With the keep flag 0 the wedge flag is cleared afterwards.
    Vec3 out;
    // The flag starts at 1, so the zero afterward shows it was cleared.
    uint8_t flag = 1;
    PlaneToSpherePowerMap(Complex{0.1, 0.2}, 2.0, &flag, &out, 0);
    EXPECT_EQ(flag, 0);
}

}  // namespace
