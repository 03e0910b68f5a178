// The conformal square maps: a Cauchy-Riemann test of each map's numerical Jacobian (through
// a stereographic chart of the sphere) away from its singular points, and directions pinned at
// points where the map is known by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "GridTestSupport.h"
#include "projection/ConformalSquare.h"
#include "projection/MapFormulas.h"
#include "projection/SphereCoords.h"
#include "projection/SphereMaps.h"

namespace {

using PlaneMap = std::function<bool(double, double, double*, double*)>;

// A chart of the sphere around the direction's hemisphere: stereographic from the far pole.
void SphereChart(Vec3 d, bool south, double* u, double* v)
{
    // Negating z mirrors the direction, which flips orientation; ExpectConformalAt accepts
    // anticonformal Jacobians, so a southern point can be charted this way without failing the
    // orientation test.
    if (south)
        d.z = -d.z;
    Complex c;
    // Directions from maps that write Vec3f pass through a float, so they are normalized before
    // projecting.
    SphereToStereo(Vec3Normalized(d), &c);
    *u = c.re;
    *v = c.im;
}

// Conformal or anticonformal at (x, y): the central-difference Jacobian satisfies one of the
// two Cauchy-Riemann pairs to within `tolerance` of its size.
void ExpectConformalAt(const PlaneMap& map, double x, double y, double h, double tolerance)
{
    // Four samples at plus and minus h along x and then along y feed the central differences
    // below.
    double u[4], v[4];
    const double dx[4] = {h, -h, 0, 0};
    const double dy[4] = {0, 0, h, -h};
    for (int k = 0; k < 4; ++k)
        ASSERT_TRUE(map(x + dx[k], y + dy[k], &u[k], &v[k])) << x << ", " << y;
    // Central differences, accurate to order h squared; ux and vx come from the x pair, uy and vy
    // from the y pair.
    double ux = (u[0] - u[1]) / (2 * h), vx = (v[0] - v[1]) / (2 * h);
    double uy = (u[2] - u[3]) / (2 * h), vy = (v[2] - v[3]) / (2 * h);
    // The Frobenius norm of the Jacobian makes the tolerance relative, so strongly shrinking or
    // stretching maps are judged alike.
    double size = std::sqrt(ux * ux + uy * uy + vx * vx + vy * vy);
    // Zero when ux = vy and uy = -vx, the orientation-keeping pair; for w = z squared at (1, 0)
    // the Jacobian is ux = vy = 2, uy = vx = 0, giving direct 0 and mirrored 4.
    double direct = std::hypot(ux - vy, uy + vx);
    // Zero when ux = -vy and uy = vx; the conjugate map u = x, v = -y gives ux = 1, vy = -1, so
    // mirrored is 0 and direct is 2.
    double mirrored = std::hypot(ux + vy, uy - vx);
    // Taking the smaller residual accepts either orientation.
    EXPECT_LT(std::fmin(direct, mirrored), tolerance * size) << "at " << x << ", " << y;
}

// Composes a sphere-valued map with SphereChart into a plane-to-plane map; a miss is passed on as
// false, which fails the assertion in ExpectConformalAt.
PlaneMap SphereMapChart(std::function<bool(double, double, Vec3*)> map, bool south)
{
    // The lambda holds its own copies of map and south.
    return [map, south](double x, double y, double* u, double* v) {
        Vec3 d;
        if (!map(x, y, &d))
            return false;
        SphereChart(d, south, u, v);
        return true;
    };
}

// Samples run over 0.1 to 0.9 in the first quadrant with steps of 0.02, so every sample stays
// within 0.08 to 0.92, off the square's edges and corners.
TEST(ConformalSquareMaps, SquareToDiscIsConformal)
{
    GridImage g;
    PlaneMap map = [&](double x, double y, double* u, double* v) {
        Complex w = ConformalSquareToDisc(ComplexMake(x, y), &g.image);
        *u = w.re;
        *v = w.im;
        // The disc map reports no miss, so every point counts as a hit.
        return true;
    };
    // The bound 0.95 keeps exactly nine values even though repeated addition of 0.1 drifts
    // slightly from 0.9.
    for (double y = 0.1; y < 0.95; y += 0.1)
        for (double x = 0.1; x < 0.95; x += 0.1)
            ExpectConformalAt(map, x, y, 0.02, 0.02);
}

TEST(ConformalSquareMaps, SphereMapsAreConformal)
{
    GridImage g;
    TiledImage* img = &g.image;
    // Each adapter turns a map's own signature into one writing a Vec3 and returning true on a
    // hit, converting from Vec3f where the map writes floats.
    auto quincunx = [img](double x, double y, Vec3* d) {
        uint8_t miss = 0;
        Vec3f f;
        MapConformalSquare(x, y, &miss, &f, img, 1.0, 0.0);
        *d = Vec3FromVec3f(f);
        return miss == 0;
    };
    auto guyou = [img](double x, double y, Vec3* d) {
        uint8_t miss = 0;
        Vec3f f;
        MapGuyouRectangle(x, y, &miss, &f, img, nullptr);
        *d = Vec3FromVec3f(f);
        return miss == 0;
    };
    auto adams = [img](double x, double y, Vec3* d) {
        uint8_t miss = 0;
        MapAdamsSquare(x, y, &miss, d, img, 1, nullptr);
        return miss == 0;
    };
    auto ellipse = [img](double x, double y, Vec3* d) {
        uint8_t miss = 0;
        MapEllipse(x, y, &miss, d, img);
        return miss == 0;
    };
    auto wide = [img](double x, double y, Vec3* d) {
        uint8_t miss = 0;
        MapWideRect(x, y, &miss, d, img);
        return miss == 0;
    };
    auto septecunx = [img](double x, double y, Vec3* d) {
        uint8_t miss = 0;
        Vec3f f;
        MapQuincuncialStar(x, y, &miss, &f, img,
                           QuincuncialStar{1.5, 6, 0.5235987755, 0.7911392405063291, ComplexMake(0.0, 0.0)});
        *d = Vec3FromVec3f(f);
        return miss == 0;
    };
    // south picks the mirrored chart; the quincunx corner points lie outside the diamond whose
    // corners PinnedDirections puts on the equator.
    struct Case {
        const char* name;
        std::function<bool(double, double, Vec3*)> map;
        double x, y;
        bool south;
    } cases[] = {
        {"quincunx inner", quincunx, 0.2, 0.1, false},
        {"quincunx inner", quincunx, -0.3, 0.35, false},
        {"quincunx corner", quincunx, 0.8, 0.6, true},
        {"quincunx corner", quincunx, -0.7, -0.8, true},
        {"guyou left", guyou, -0.5, 0.1, false},
        {"guyou right", guyou, 0.45, -0.2, false},
        {"adams", adams, 0.1, 0.2, false},
        {"adams", adams, -0.2, -0.15, false},
        {"ellipse", ellipse, 0.1, 0.05, false},
        {"ellipse", ellipse, -0.3, 0.1, false},
        {"wide rect", wide, 0.1, 0.05, false},
        {"septecunx", septecunx, 0.2, 0.3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A step of 0.01 and a 3 percent tolerance are looser than the square-to-disc check.
        ExpectConformalAt(SphereMapChart(c.map, c.south), c.x, c.y, 0.01, 0.03);
    }
}

TEST(ConformalSquareMaps, EqualSquareaKeepsAreas)
{
    // Equal squares of the plane cover equal solid angles, away from the pole's own grid cell
    // (where the interpolated map is 10% off, see the grid tests).
    GridImage g;
    // Maps the four corners of an h by h square and returns the solid angle of the spherical
    // quadrilateral they span.
    auto patchArea = [&](double x, double y) {
        const double h = 0.01;
        Vec3f c[4];
        uint8_t miss = 0;
        // miss is never read here; with the grid below, corners reach at most 0.85 in x, inside
        // the square.
        EqualSquareaMap(x, y, &miss, &c[0], &g.image);
        EqualSquareaMap(x + h, y, &miss, &c[1], &g.image);
        EqualSquareaMap(x + h, y + h, &miss, &c[2], &g.image);
        EqualSquareaMap(x, y + h, &miss, &c[3], &g.image);
        Vec3 a = Vec3FromVec3f(c[0]), b = Vec3FromVec3f(c[1]), d = Vec3FromVec3f(c[2]),
             e = Vec3FromVec3f(c[3]);
        auto tri = [](Vec3 p, Vec3 q, Vec3 r) {
            // Solid angle of a triangle of unit vectors, tan(angle/2) = |p . (q x r)| / (1 + p.q +
            // q.r + r.p); atan2 keeps the right value when the denominator turns negative.
            return 2.0 * std::atan2(std::fabs(Vec3Dot(p, Vec3Cross(q, r))),
                                    1.0 + Vec3Dot(p, q) + Vec3Dot(q, r) + Vec3Dot(r, p));
        };
        // The quadrilateral a, b, d, e is split along the diagonal from a to d.
        return tri(a, b, d) + tri(a, d, e);
    };
    // Comparing ratios to one patch makes the test independent of the map's overall area scale.
    double reference = patchArea(0.31, 0.12);
    // x takes the seven values -0.9, -0.61, ..., 0.84 and y the eight values -0.9, -0.67, ...,
    // 0.71; only (-0.03, 0.02), at distance 0.036 from the centre, is skipped.
    for (double y = -0.9; y < 0.9; y += 0.23)
        for (double x = -0.9; x < 0.9; x += 0.29) {
            if (std::hypot(x, y) < 0.1)
                continue;
            EXPECT_NEAR(patchArea(x, y) / reference, 1.0, 0.03) << x << ", " << y;
        }
}

// An expected miss code, an expected direction and a per-component tolerance; the direction is
// checked only when no miss is expected.
struct Pin {
    const char* name;
    double x, y;
    uint8_t miss;
    float dx, dy, dz;
    float tolerance;
};

void ExpectPin(const Pin& p, uint8_t miss, Vec3f d)
{
    SCOPED_TRACE(testing::Message() << p.name << " at " << p.x << ", " << p.y);
    // ASSERT_EQ returns from ExpectPin, so a wrong miss code reports nothing about the direction.
    ASSERT_EQ(miss, p.miss);
    if (p.miss)
        return;
    EXPECT_NEAR(d.x, p.dx, p.tolerance);
    EXPECT_NEAR(d.y, p.dy, p.tolerance);
    EXPECT_NEAR(d.z, p.dz, p.tolerance);
}

TEST(ConformalSquareMaps, PinnedDirections)
{
    GridImage g;
    // One over the square root of two, so (-r2, -r2, 0) is a unit vector halfway between two axes.
    const float r2 = 0.70710678f;
    // Quincunx: the centre faces +z; a corner of the inner diamond's square, (1, 0), is the
    // midpoint of the disc's edge (1, 0), on the equator; (1, 1) lies beyond every side.
    Pin quincunx[] = {{"quincunx", 0, 0, 0, 0, 0, 1, 1e-6f},
                      {"quincunx", 1, 0, 0, -1, 0, 0, 1e-5f},
                      {"quincunx", 0, 1, 0, 0, -1, 0, 1e-5f},
                      {"quincunx", 1, 1, 1, 0, 0, 0, 0},
                      {"quincunx", 1.2, 0, 1, 0, 0, 0, 0}};
    for (const Pin& p : quincunx) {
        // Starting at 9, a value no pin expects, makes a map that leaves miss unwritten fail.
        uint8_t miss = 9;
        Vec3f d;
        MapConformalSquare(p.x, p.y, &miss, &d, &g.image, 1.0, 0.0);
        ExpectPin(p, miss, d);
    }
    // Equal squarea: the octahedral telling points and a point of the inner diamond's edge.
    Pin squarea[] = {{"squarea", 0, 0, 0, 0, 0, 1, 1e-6f},
                     {"squarea", 1, 0, 0, -1, 0, 0, 1e-6f},
                     {"squarea", 0, -1, 0, 0, 1, 0, 1e-6f},
                     {"squarea", -1, 1, 0, 0, 0, -1, 1e-6f},
                     {"squarea", 0.5, 0.5, 0, -r2, -r2, 0, 2e-3f},
                     {"squarea", -0.5, 0.5, 0, r2, -r2, 0, 2e-3f},
                     {"squarea", 1.01, 0, 1, 0, 0, 0, 0}};
    for (const Pin& p : squarea) {
        uint8_t miss = 9;
        Vec3f d;
        EqualSquareaMap(p.x, p.y, &miss, &d, &g.image);
        ExpectPin(p, miss, d);
    }
    // Guyou and Adams: the centre faces +z.
    {
        uint8_t miss = 9;
        Vec3f d;
        MapGuyouRectangle(0.0, 0.0, &miss, &d, &g.image, nullptr);
        ExpectPin({"guyou", 0, 0, 0, 0, 0, 1, 1e-6f}, miss, d);
        Vec3 wide;
        MapAdamsSquare(0.0, 0.0, &miss, &wide, &g.image, 1, nullptr);
        ExpectPin({"adams", 0, 0, 0, 0, 0, 1, 1e-6f}, miss, Vec3fFromVec3(wide));
        MapAdamsSquare(0.6, 0.0, &miss, &wide, &g.image, 1, nullptr);
        // miss still holds the centre's 0 here, so this check needs the Adams map to write 1 at
        // (0.6, 0).
        EXPECT_EQ(miss, 1);
    }
    // The n-fold relatives keep the quincunx's centre.
    {
        uint8_t miss = 9;
        Vec3f d;
        MapQuincuncialStar(0.0, 0.0, &miss, &d, &g.image,
                           QuincuncialStar{0.5, 2, 1.5707963267948966, 0.5, ComplexMake(0.0, 0.0)});
        ExpectPin({"trecunx", 0, 0, 0, 0, 0, 1, 1e-6f}, miss, d);
        // The point's y is the negation of the star's complex parameter, and the pin expects the
        // same +z as the centre.
        MapQuincuncialStar(0.0, 0.21398305084745764, &miss, &d, &g.image,
                           QuincuncialStar{0.75, 3, 0.5235987755, 0.727802037845706,
                                           ComplexMake(0.0, -0.21398305084745764)});
        ExpectPin({"quadracunx", 0, 0, 0, 0, 0, 1, 1e-6f}, miss, d);
    }
    // Chevron: the angle -0.1 lies in the cut wedge.
    {
        // Starts at 0 so the later check needs the chevron map to write 1.
        uint8_t miss = 0;
        Vec3f d;
        double a = -0.1;
        // The point has modulus 0.3 and argument pi/4 - a: sin a + i cos a has argument pi/2 - a
        // and the second factor turns it by -pi/4, about 0.885 radians for a = -0.1.
        Complex z = ComplexMul(ComplexMake(0.3 * std::sin(a), 0.3 * std::cos(a)),
                               ComplexMake(std::cos(-0.78539816325), std::sin(-0.78539816325)));
        MapChevron(z.re, z.im - 0.0, &miss, &d, &g.image, ComplexMake(0.0, 0.0));
        EXPECT_EQ(miss, 1);
    }
}

TEST(ConformalSquareMaps, WinkelTripelInverse)
{
    GridImage g;
    struct Case {
        double lambda, phi;
    } cases[] = {{0.0, 0.0}, {1.0, 0.5}, {-2.0, -0.3}, {2.9, 1.2}, {-0.4, 1.5}};
    for (const Case& c : cases) {
        // A round trip: each longitude and latitude goes forward into the plane and back through
        // the inverse.
        Complex p = WinkelTripelForward(ComplexMake(c.lambda, c.phi));
        uint8_t miss = 9;
        Vec3f d;
        WinkelTripelInverse(&p, &g.image, &d, &miss);
        ASSERT_EQ(miss, 0) << c.lambda << ", " << c.phi;
        // The output's longitude runs the other way: +x of the plane is -longitude.
        Vec3f expected;
        // Equirect coordinates u = -lambda/2pi + 0.5 and v = phi/pi + 0.5; lambda = 1, phi = 0.5
        // gives u of about 0.341 and v of about 0.659.
        EquirectToDirectionF(float(-c.lambda / 6.283185307179586 + 0.5),
                             float(c.phi / 3.141592653589793 + 0.5), &expected);
        EXPECT_NEAR(d.x, expected.x, 3e-3) << c.lambda << ", " << c.phi;
        EXPECT_NEAR(d.y, expected.y, 3e-3) << c.lambda << ", " << c.phi;
        EXPECT_NEAR(d.z, expected.z, 3e-3) << c.lambda << ", " << c.phi;
    }
    // Both points lie outside the map's outline and must report a miss.
    Complex outside = ComplexMake(2.5, 1.5);
    uint8_t miss = 0;
    Vec3f d;
    WinkelTripelInverse(&outside, &g.image, &d, &miss);
    EXPECT_EQ(miss, 1);
    Complex beyond = ComplexMake(2.6, 0.0);
    WinkelTripelInverse(&beyond, &g.image, &d, &miss);
    EXPECT_EQ(miss, 1);
}

}  // namespace
