// The face-warp grids of the flat-shape solids, read back through the shared grid image: their
// telling nodes, conformality (Cauchy-Riemann in the net plane), and the seams along which
// neighbouring and mirrored faces meet.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "GridTestSupport.h"
#include "projection/LookupGrids.h"

namespace {

using Cplx = std::complex<double>;
constexpr double kPi = 3.141592653589793;

// Which two weights a grid's node (x, y) stands for, and what its value is.
enum class Axes {
    W0W2,  // node (w0, w2), value a complex number
    W2W0,  // node (w2, w0), value a complex number or the new (w2, w0)
    W1W2,  // node (w1, w2), value the new (w2, w1)
};

enum class Value {
    Plane,         // a point of the unit disc's plane (stereographic coordinates)
    Orthographic,  // (x, y) of a unit direction about the octant's centre
    Weights,       // new weights on the solid's flat face
};

struct GridShape {
    int32_t tag;
    int32_t side;
    Axes axes;
    Value value;
    int sides;         // the regular polygon or face the triangle belongs to
    bool wholeFace;    // the triangle is a whole face (else centre, edge midpoint, corner)
    double cosCorner;  // weight grids: cosine of the face centre to corner angle
    int limit;         // nodes with x + y <= limit lie in the triangle
};

const double kCosIcosa = std::sqrt((5.0 + 2.0 * std::sqrt(5.0)) / 15.0);

const GridShape kShapes[] = {
    {kGridSectorPentagon, 50, Axes::W0W2, Value::Plane, 5, false, 0, 49},
    {kGridSectorTriangle, 50, Axes::W0W2, Value::Plane, 3, false, 0, 49},
    {kGridSectorHexagon, 50, Axes::W0W2, Value::Plane, 6, false, 0, 49},
    {kGridSectorSquare, 50, Axes::W0W2, Value::Plane, 4, false, 0, 49},
    {kGridLeeTriangle, 50, Axes::W2W0, Value::Weights, 3, false, 1.0 / 3.0, 50},
    {kGridIcosahedronFace, 50, Axes::W2W0, Value::Weights, 3, true, kCosIcosa, 49},
    {kGridOctahedronFace, 50, Axes::W2W0, Value::Weights, 3, true, 1.0 / std::sqrt(3.0), 49},
    {kGridDodecahedronTriangle, 30, Axes::W1W2, Value::Weights, 5, false, kCosIcosa, 29},
    {kGridReuleauxOctant, 51, Axes::W2W0, Value::Orthographic, 3, false, 0, 51},
    {kGridReuleauxDisc, 51, Axes::W2W0, Value::Plane, 3, false, 0, 51},
};

// A grid's image and its nodes, read back through the lookup.
struct Grid {
    GridImage g;
    const GridShape& shape;
    explicit Grid(const GridShape& s) : shape(s)
    {
        EXPECT_TRUE(LookupGridEnsure(&g.image, s.tag)) << s.tag;
    }
    Cplx Node(int x, int y) const
    {
        double u = 0.0;
        double v = 0.0;
        SampleGridTriangles(float(x), float(y), &g.image, 0, &u, &v);
        return Cplx(u, v);
    }
    // The node's weights (w0, w1, w2) in the net triangle.
    void Weights(int x, int y, double w[3]) const
    {
        double a = double(x) / (shape.side - 1);
        double b = double(y) / (shape.side - 1);
        switch (shape.axes) {
        case Axes::W0W2:
            w[0] = a, w[2] = b, w[1] = 1.0 - a - b;
            break;
        case Axes::W2W0:
            w[2] = a, w[0] = b, w[1] = 1.0 - a - b;
            break;
        case Axes::W1W2:
            w[1] = a, w[2] = b, w[0] = 1.0 - a - b;
            break;
        }
    }
};

// The net triangle's corners: a whole face, or the centre, an edge midpoint and a corner of a
// regular polygon of circumradius 1 with a corner on +x.
void NetCorners(const GridShape& s, Cplx p[3])
{
    if (s.wholeFace) {
        p[0] = std::polar(1.0, -2.0 * kPi / 3.0);
        p[1] = 1.0;
        p[2] = std::polar(1.0, 2.0 * kPi / 3.0);
        return;
    }
    p[0] = 0.0;
    p[1] = (1.0 + std::polar(1.0, 2.0 * kPi / s.sides)) * 0.5;
    p[2] = 1.0;
}

Cplx NetPoint(const Grid& grid, int x, int y)
{
    Cplx p[3];
    NetCorners(grid.shape, p);
    double w[3] = {0, 0, 0};
    grid.Weights(x, y, w);
    return w[0] * p[0] + w[1] * p[1] + w[2] * p[2];
}

struct Dir {
    double x, y, z;
};

// A point of the solid's flat face, in the face's frame (its centre on +z).
Dir FacePoint(const GridShape& s, double azimuth, double fraction)
{
    double sinC = std::sqrt(1.0 - s.cosCorner * s.cosCorner);
    return {fraction * sinC * std::cos(azimuth), fraction * sinC * std::sin(azimuth),
            s.cosCorner};
}

// A node's value as a point of a conformal picture of the sphere: stereographic coordinates
// about the centre of the face or octant, or the disc point itself.
Cplx ConformalValue(const Grid& grid, Cplx value)
{
    const GridShape& s = grid.shape;
    if (s.value == Value::Plane)
        return value;
    Dir d;
    if (s.value == Value::Orthographic) {
        d = {value.real(), value.imag(), std::sqrt(1.0 - std::norm(value))};
    } else {
        double w[3];
        if (s.axes == Axes::W2W0)
            w[2] = value.real(), w[0] = value.imag(), w[1] = 1.0 - w[0] - w[2];
        else
            w[2] = value.real(), w[1] = value.imag(), w[0] = 1.0 - w[1] - w[2];
        Dir c[3];
        if (s.wholeFace) {
            for (int k = 0; k < 3; ++k)
                c[k] = FacePoint(s, 2.0 * kPi / 3.0 * (k - 1), 1.0);
        } else {
            Dir a = FacePoint(s, 0.0, 1.0);
            Dir b = FacePoint(s, 2.0 * kPi / s.sides, 1.0);
            c[0] = FacePoint(s, 0.0, 0.0);
            c[1] = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
            c[2] = a;
        }
        d = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            d.x += w[k] * c[k].x;
            d.y += w[k] * c[k].y;
            d.z += w[k] * c[k].z;
        }
        double len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        d = {d.x / len, d.y / len, d.z / len};
    }
    return Cplx(d.x, d.y) / (1.0 + d.z);
}

// The Reuleaux triangle inscribed in the net triangle: corners at this distance from the centre.
const double kReuleauxCorner = 0.5 / (std::sqrt(3.0) - 1.0);

bool InsideReuleaux(Cplx z)
{
    for (int k = 0; k < 3; ++k)
        if (std::abs(z - std::polar(kReuleauxCorner, 2.0 * kPi * k / 3.0)) >
            kReuleauxCorner * std::sqrt(3.0) + 1e-12)
            return false;
    return true;
}

// The points where a grid's map is not analytic: the polygon's or face's corners, or the
// Reuleaux triangle's.
std::vector<Cplx> SingularPoints(const GridShape& s)
{
    Cplx p[3];
    NetCorners(s, p);
    if (s.tag == kGridReuleauxDisc || s.tag == kGridReuleauxOctant)
        return {kReuleauxCorner};
    if (s.wholeFace)
        return {p[0], p[1], p[2]};
    return {p[2]};
}

bool NodeInDomain(const Grid& grid, int x, int y)
{
    const GridShape& s = grid.shape;
    if (x < 0 || y < 0 || x >= s.side || y >= s.side || x + y > s.limit)
        return false;
    if (s.tag == kGridReuleauxDisc || s.tag == kGridReuleauxOctant)
        return InsideReuleaux(NetPoint(grid, x, y));
    // The sector grids' nodes beyond the sector are continuations or fillers.
    return s.axes != Axes::W0W2 || x + y <= 49;
}

struct GivenNode {
    int32_t tag;
    int x, y;
    double re, im;
};

// The nodes the face mappers were built with, to the digits they were given.
const GivenNode kGiven[] = {
    {kGridSectorPentagon, 0, 0, -1, 0},
    {kGridSectorPentagon, 49, 0, 0, 0},
    {kGridSectorPentagon, 0, 49, -0.809, 0.5878},
    {kGridSectorTriangle, 0, 0, -1, 0},
    {kGridSectorTriangle, 49, 0, 0, 0},
    {kGridSectorTriangle, 0, 49, -0.4999, 0.8661},
    {kGridSectorTriangle, 49, 49, -1, -1},
    {kGridSectorHexagon, 0, 0, 0.866, 0.5},
    {kGridSectorHexagon, 49, 0, 0, 0},
    {kGridSectorHexagon, 0, 49, 1, 0},
    {kGridSectorHexagon, 49, 49, -1, -1},
    {kGridLeeTriangle, 0, 0, 0, 0},
    {kGridLeeTriangle, 49, 0, 1, 0},
    {kGridLeeTriangle, 0, 49, 0, 1},
    {kGridLeeTriangle, 10, 10, 0.1889, 0.3138},
    {kGridReuleauxOctant, 0, 0, 0.2887, 0.5},
    {kGridReuleauxOctant, 50, 0, 0.7774, 0.3058},
    {kGridReuleauxOctant, 0, 50, 0, 0},
    {kGridReuleauxDisc, 0, 0, 0.5, 0.866},
    {kGridReuleauxDisc, 50, 0, 1.1859, 0},
    {kGridReuleauxDisc, 0, 50, 0, 0},
    {kGridSectorSquare, 0, 0, 0.7071, 0.7071},
    {kGridSectorSquare, 49, 0, 0, 0},
    {kGridSectorSquare, 0, 49, 1, 0},
    {kGridSectorSquare, 49, 49, 0.7071, -0.7071},
    {kGridOctahedronFace, 0, 0, 0, 0},
    {kGridDodecahedronTriangle, 0, 0, 0, 0},
    {kGridDodecahedronTriangle, 29, 0, 0, 1},
    {kGridDodecahedronTriangle, 0, 29, 1, 0},
    {kGridDodecahedronTriangle, 10, 10, 0.3303, 0.3274},
};

const GridShape& ShapeOf(int32_t tag)
{
    for (const GridShape& s : kShapes)
        if (s.tag == tag)
            return s;
    return kShapes[0];
}

TEST(FaceWarpGrids, GivenNodes)
{
    for (const GivenNode& n : kGiven) {
        Grid grid(ShapeOf(n.tag));
        Cplx v = grid.Node(n.x, n.y);
        EXPECT_NEAR(v.real(), n.re, 5e-5) << "grid " << n.tag << " (" << n.x << ", " << n.y << ")";
        EXPECT_NEAR(v.imag(), n.im, 5e-5) << "grid " << n.tag << " (" << n.x << ", " << n.y << ")";
    }
}

// The icosahedron and octahedron grids were handed down with every value one storage place
// late (each row's first node holding the row before's last): their given nodes (49, 0),
// (0, 49) and (10, 10) are the map's values at (48, 0), (1, 48) and (9, 10). The tables hold
// each value at its own node, so the corners stay corners and faces meet at their edges.
TEST(FaceWarpGrids, FaceGridsHoldEachValueAtItsOwnNode)
{
    struct Case {
        int32_t tag;
        int x, y;
        double re, im;
    } cases[] = {
        {kGridIcosahedronFace, 48, 0, 0.9864, 0},   {kGridIcosahedronFace, 1, 48, 0.0136, 0.9864},
        {kGridIcosahedronFace, 9, 10, 0.1869, 0.2066},
        {kGridOctahedronFace, 48, 0, 0.9932, 0},    {kGridOctahedronFace, 1, 48, 0.0068, 0.9932},
        {kGridOctahedronFace, 9, 10, 0.1934, 0.2119},
    };
    for (const Case& c : cases) {
        Grid grid(ShapeOf(c.tag));
        Cplx v = grid.Node(c.x, c.y);
        EXPECT_NEAR(v.real(), c.re, 5e-5) << c.tag << " (" << c.x << ", " << c.y << ")";
        EXPECT_NEAR(v.imag(), c.im, 5e-5) << c.tag << " (" << c.x << ", " << c.y << ")";
        EXPECT_EQ(grid.Node(0, 0), Cplx(0, 0));
        EXPECT_EQ(grid.Node(49, 0), Cplx(1, 0));
        EXPECT_EQ(grid.Node(0, 49), Cplx(0, 1));
    }
}

// The loader fills each grid at its own width and leaves the nodes its table omits at zero.
TEST(FaceWarpGrids, LoaderKeepsEachGridsSize)
{
    for (const GridShape& s : kShapes) {
        Grid grid(s);
        EXPECT_EQ(grid.g.image.levelWidth[0], s.side) << s.tag;
        EXPECT_EQ(grid.g.image.levelHeight[0], s.side) << s.tag;
        EXPECT_EQ(grid.g.image.contentTag, s.tag);
    }
    Grid lee(ShapeOf(kGridLeeTriangle));
    EXPECT_NE(lee.Node(30, 20), Cplx(0, 0));  // the extra diagonal row
    EXPECT_EQ(lee.Node(30, 21), Cplx(0, 0));
    Grid dodeca(ShapeOf(kGridDodecahedronTriangle));
    EXPECT_EQ(dodeca.Node(29, 0), Cplx(0, 1));  // rows are stored from the last one up
    EXPECT_EQ(dodeca.Node(0, 29), Cplx(1, 0));
    EXPECT_EQ(dodeca.Node(29, 1), Cplx(0, 0));
    EXPECT_EQ(kLookupGrid15Nodes[0][0], 1.0f);
    Grid disc(ShapeOf(kGridReuleauxDisc));
    EXPECT_NE(disc.Node(50, 1), Cplx(0, 0));
    EXPECT_EQ(disc.Node(50, 2), Cplx(0, 0));
    // The lookup's corners are the grid's corners at any width.
    Complex far = SampleFaceLookupGrid15(ComplexMake(1.0, 0.0), &dodeca.g.image);
    EXPECT_EQ(far.im, 1.0);
}

// Fourth-order central differences in the net plane: an analytic map has f_y = i f_x for the
// plane's coordinates, so with a and b the net steps of one node across and down, f_x b = f_y a.
// Nodes within a fifth of the circumradius of a corner where the map has a branch point are left
// out: there the differences, not the map, are off.
TEST(FaceWarpGrids, CauchyRiemannAtInteriorNodes)
{
    for (const GridShape& s : kShapes) {
        Grid grid(s);
        Cplx a = NetPoint(grid, 1, 0) - NetPoint(grid, 0, 0);
        Cplx b = NetPoint(grid, 0, 1) - NetPoint(grid, 0, 0);
        std::vector<Cplx> singular = SingularPoints(s);
        auto f = [&](int x, int y) { return ConformalValue(grid, grid.Node(x, y)); };
        double worst = 0.0;
        int checked = 0;
        for (int y = 2; y < s.side - 2; ++y)
            for (int x = 2; x < s.side - 2; ++x) {
                bool inside = true;
                for (int k = -2; k <= 2; ++k)
                    inside = inside && NodeInDomain(grid, x + k, y) && NodeInDomain(grid, x, y + k);
                if (!inside)
                    continue;
                Cplx p = NetPoint(grid, x, y);
                bool nearSingular = false;
                for (Cplx c : singular)
                    nearSingular |= std::abs(p - c) < 0.2;
                if (nearSingular)
                    continue;
                Cplx fx =
                    (f(x - 2, y) - 8.0 * f(x - 1, y) + 8.0 * f(x + 1, y) - f(x + 2, y)) / 12.0;
                Cplx fy =
                    (f(x, y - 2) - 8.0 * f(x, y - 1) + 8.0 * f(x, y + 1) - f(x, y + 2)) / 12.0;
                double r = std::abs(fx * b - fy * a) / (std::abs(fx * b) + std::abs(fy * a));
                worst = std::fmax(worst, r);
                ++checked;
            }
        EXPECT_GT(checked, 100) << s.tag;
        EXPECT_LT(worst, 1e-3) << "grid " << s.tag;
    }
}

// A sector grid's triangle meets its mirror image along the centre-midpoint edge and the next
// sector's along the centre-corner edge: the first must land on the midpoint's ray, the second
// on the corner's, so that the mapper's turn and mirroring join the faces.
TEST(FaceWarpGrids, SectorEdgesStayOnTheirRays)
{
    for (const GridShape& s : kShapes) {
        if (s.axes != Axes::W0W2)
            continue;
        Grid grid(s);
        Cplx mid = grid.Node(0, 0);
        Cplx corner = mid * std::polar(1.0, -kPi / s.sides);
        EXPECT_NEAR(std::abs(mid), 1.0, 1e-6);
        for (int k = 0; k < 49; ++k) {
            Cplx m = grid.Node(k, 0) * std::conj(mid);              // w2 = 0
            Cplx c = grid.Node(k + 1, 48 - k) * std::conj(corner);  // w1 = 0
            EXPECT_NEAR(m.imag(), 0.0, 1e-6) << s.tag << " " << k;
            EXPECT_GE(m.real(), 0.0);
            EXPECT_NEAR(c.imag(), 0.0, 1e-6) << s.tag << " " << k;
            EXPECT_GE(c.real(), 0.0);
        }
        // The far edge of the sector is the polygon's edge, which lands on the unit circle; every
        // node of the sector lands inside the disc, within the sector's angle.
        for (int k = 0; k < 49; ++k)
            EXPECT_NEAR(std::abs(grid.Node(0, k)), 1.0, 1e-6) << s.tag << " " << k;
        double width = kPi / s.sides;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x + y <= 49; ++x) {
                Cplx v = grid.Node(x, y);
                EXPECT_LE(std::abs(v), 1.0 + 1e-6) << s.tag << " " << x << ", " << y;
                if (std::abs(v) > 1e-3) {
                    double a = std::arg(v * std::conj(corner));
                    EXPECT_GE(a, -1e-4) << s.tag << " " << x << ", " << y;
                    EXPECT_LE(a, width + 1e-4) << s.tag << " " << x << ", " << y;
                }
            }
        // The corner itself, kept as given, is within a ten-thousandth of its exact place.
        EXPECT_NEAR(std::abs(grid.Node(0, 49) - corner), 0.0, 1e-4) << s.tag;
    }
}

// The weight grids keep every edge point on its edge; the whole-face grids also move points
// along the three edges alike and symmetrically, since neighbouring faces meet edges in any
// corner order.
TEST(FaceWarpGrids, WeightEdgesStayOnTheirEdges)
{
    for (const GridShape& s : kShapes) {
        if (s.value != Value::Weights)
            continue;
        Grid grid(s);
        const int last = s.side - 1;
        for (int k = 0; k <= last; ++k) {
            Cplx alongX = grid.Node(k, 0);
            Cplx alongY = grid.Node(0, k);
            Cplx diagonal = grid.Node(k, last - k);
            if (s.axes == Axes::W2W0) {
                EXPECT_EQ(alongX.imag(), 0.0) << s.tag << " " << k;  // w0 = 0
                EXPECT_EQ(alongY.real(), 0.0) << s.tag << " " << k;  // w2 = 0
            } else {
                EXPECT_EQ(alongX.real(), 0.0) << s.tag << " " << k;  // w2 = 0
                EXPECT_EQ(alongY.imag(), 0.0) << s.tag << " " << k;  // w1 = 0
            }
            EXPECT_NEAR(diagonal.real() + diagonal.imag(), 1.0, 1e-6) << s.tag << " " << k;
            for (int y = 0; y + k <= last; ++y) {
                Cplx v = grid.Node(k, y);  // inside the triangle: three weights of 0 to 1
                EXPECT_GE(v.real(), -1e-7) << s.tag << " " << k << ", " << y;
                EXPECT_GE(v.imag(), -1e-7) << s.tag << " " << k << ", " << y;
                EXPECT_LE(v.real() + v.imag(), 1.0 + 1e-7) << s.tag << " " << k << ", " << y;
            }
            if (s.wholeFace) {
                double g = alongX.real();
                EXPECT_NEAR(alongY.imag(), g, 1e-6) << s.tag << " " << k;
                EXPECT_NEAR(diagonal.real(), g, 1e-6) << s.tag << " " << k;
                EXPECT_NEAR(g + grid.Node(last - k, 0).real(), 1.0, 1e-6) << s.tag << " " << k;
            }
        }
    }
}

// The Reuleaux grids: the centre-midpoint edge lands on the midpoint's ray, the axis from the
// centre to the Reuleaux corner on the corner's, and the edge midpoint on the boundary.
TEST(FaceWarpGrids, ReuleauxEdgesStayOnTheirRays)
{
    for (int32_t tag : {kGridReuleauxOctant, kGridReuleauxDisc}) {
        Grid grid(ShapeOf(tag));
        Cplx mid = grid.Node(0, 0);
        for (int k = 0; k <= 50; ++k) {
            Cplx m = grid.Node(0, k) * std::conj(mid);
            EXPECT_NEAR(m.imag(), 0.0, 1e-6) << tag << " " << k;
            // The axis from the centre to the corner, also beyond the Reuleaux corner where a
            // face and its mirror image interpolate against it; only the kept far corner of the
            // octant grid lies off it.
            if (!(tag == kGridReuleauxOctant && k == 50)) {
                EXPECT_NEAR(grid.Node(k, 50 - k).imag(), 0.0, 1e-6) << tag << " " << k;
            }
        }
        // The Reuleaux triangle fills the hemisphere's disc; the nodes outside it, reflections of
        // inside points across the arcs, lie outside the disc.
        if (tag == kGridReuleauxDisc)
            for (int y = 0; y <= 50; ++y)
                for (int x = 0; x + y <= 51 && x <= 50; ++x) {
                    double r = std::abs(grid.Node(x, y));
                    if (InsideReuleaux(NetPoint(grid, x, y)))
                        EXPECT_LE(r, 1.0 + 1e-6) << x << ", " << y;
                    else
                        EXPECT_GE(r, 1.0 - 1e-6) << x << ", " << y;
                }
        Cplx boundary = ConformalValue(grid, mid);
        // The edge midpoint of the octant lies 35.26 degrees from its centre.
        double expected =
            tag == kGridReuleauxDisc ? 1.0 : std::tan(0.5 * std::asin(std::sqrt(1.0 / 3.0)));
        EXPECT_NEAR(std::abs(boundary), expected, 1e-6) << tag;
    }
}

// Weights reach -1e-6 at triangle edges: the lookup clamps at both ends of the grid, so such
// a point reads the edge instead of extrapolating.
TEST(FaceWarpGrids, LookupClampsBothEnds)
{
    Complex (*const lookups[])(Complex, TiledImage*) = {
        SampleFaceLookupGrid3, SampleFaceLookupGrid4, SampleFaceLookupGrid5,
        SampleFaceLookupGrid6, SampleFaceLookupGrid7, SampleFaceLookupGrid8,
        SampleFaceLookupGrid9, SampleFaceLookupGrid13, SampleFaceLookupGrid14,
        SampleFaceLookupGrid15};
    for (auto lookup : lookups) {
        GridImage g;
        Complex inside = lookup(ComplexMake(0.0, 0.4), &g.image);
        Complex below = lookup(ComplexMake(-1e-6, 0.4), &g.image);
        EXPECT_EQ(inside.re, below.re);
        EXPECT_EQ(inside.im, below.im);
        Complex top = lookup(ComplexMake(0.3, 0.0), &g.image);
        Complex above = lookup(ComplexMake(0.3, -1e-6), &g.image);
        EXPECT_EQ(top.re, above.re);
        EXPECT_EQ(top.im, above.im);
    }
}

}  // namespace
