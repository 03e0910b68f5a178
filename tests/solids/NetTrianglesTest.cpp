// Net triangles: which triangles a face is cut into, free triangles and tabs at the capacity
// limits, the point test, and the bilinear map of a cell with a fourth point.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "SolidTestSupport.h"
#include "solids/NetTable.h"
#include "solids/NetTriangles.h"

namespace {

using Triangle = std::array<int32_t, 3>;

// One net face over the given net-table points; its net points take the same positions.
SolidPtr PolygonNet(const std::vector<std::array<double, 2>>& points)
{
    SolidPtr record = MakeSolid();
    std::vector<int32_t> ids;
    for (const auto& p : points) {
        const int32_t id = FindOrAddNetTablePoint(record.get(), NetTableSlot{p[0], p[1], -1, 0, -1, 0, 0});
        record->netPoints[id] = NetPoint{float(p[0]), float(p[1]), 0.0f, 0.0f, 0.0f};
        ids.push_back(id);
    }
    AddNetFace(record.get(), ids.data(), int32_t(ids.size()), false, 0, 0);
    record->faceCount = record->netFaceCount;
    record->netPointCount = int32_t(points.size());
    return record;
}

std::vector<Triangle> Triangulate(SolidRecord* record)
{
    record->netTriangleCount = 0;
    TriangulateNetFace(0, record);
    std::vector<Triangle> triangles;
    for (int32_t t = 0; t < record->netTriangleCount; ++t) {
        const NetTriangle& n = record->netTriangles[t];
        triangles.push_back({n.corners[0], n.corners[1], n.corners[2]});
    }
    return triangles;
}

double SignedArea(const SolidRecord* record, const Triangle& t)
{
    const NetPoint& a = record->netPoints[t[0]];
    const NetPoint& b = record->netPoints[t[1]];
    const NetPoint& c = record->netPoints[t[2]];
    return 0.5 * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x));
}

TEST(NetTrianglesTest, ConvexFacesAreCutFromTheirSecondCorner)
{
    struct Case {
        int32_t corners;
        std::vector<Triangle> expected;
    };
    const Case cases[] = {
        {3, {{0, 1, 2}}},
        {4, {{1, 2, 3}, {0, 1, 3}}},
        {5, {{1, 2, 3}, {3, 4, 0}, {0, 1, 3}}},
        {6, {{1, 2, 3}, {3, 4, 5}, {5, 0, 1}, {1, 3, 5}}},
    };
    for (const Case& c : cases) {
        std::vector<std::array<double, 2>> points;
        for (int32_t k = 0; k < c.corners; ++k) {
            const double a = 6.283185307179586 * k / c.corners;
            points.push_back({std::cos(a), std::sin(a)});
        }
        SolidPtr record = PolygonNet(points);
        EXPECT_EQ(Triangulate(record.get()), c.expected) << c.corners;
    }
}

TEST(NetTrianglesTest, AReflexCornerIsNeverCutOff)
{
    // An arrow head: corner 2 is reflex. Every triangle turns the polygon's way and together
    // they cover exactly its area.
    const std::vector<std::array<double, 2>> arrow = {{0, 0}, {2, 1}, {1, 1}, {2, 2}, {0, 2}};
    SolidPtr record = PolygonNet(arrow);
    const std::vector<Triangle> triangles = Triangulate(record.get());
    ASSERT_EQ(triangles.size(), 3u);
    double total = 0.0;
    for (const Triangle& t : triangles) {
        EXPECT_GT(SignedArea(record.get(), t), 0.0);
        total += SignedArea(record.get(), t);
    }
    EXPECT_NEAR(total, 2.5, 1e-9);
}

TEST(NetTrianglesTest, OutlinesWithoutEarsStillEnd)
{
    // A bow tie (its outline crosses itself) and a face with corners on one line.
    const std::vector<std::vector<std::array<double, 2>>> outlines = {
        {{0, 0}, {2, 2}, {2, 0}, {0, 2}},
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}},
        {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}},
    };
    for (const auto& outline : outlines) {
        SolidPtr record = PolygonNet(outline);
        EXPECT_EQ(Triangulate(record.get()).size(), outline.size() - 2);
    }
}

TEST(NetTrianglesTest, FreeTrianglesAndTabsAtTheLimits)
{
    SolidPtr record = MakeSolid();
    record->netPointCount = kMaxPoints - 3;  // the three points would end at 6009
    AddFreeTriangle(record.get(), 0, 0, 1, 0, 0, 1, 2, 5);
    EXPECT_EQ(record->errorCode, kSolidErrorFreePointsFull);
    EXPECT_EQ(record->netPointCount, kMaxPoints - 3);
    record->netPointCount = kMaxPoints - 4;  // they end at 6008
    AddFreeTriangle(record.get(), 0, 0, 1, 0, 0, 1, 2, 5);
    EXPECT_EQ(record->netPointCount, kMaxPoints - 1);
    ASSERT_EQ(record->netTriangleCount, 1);
    EXPECT_EQ(record->netTriangles[0].marker, 1);
    EXPECT_EQ(record->netTriangles[0].groupIndex, 5);

    record->errorCode = 0;
    record->netPointCount = 0;
    record->netTriangleCount = kMaxPoints - 1;
    AddFreeTriangle(record.get(), 0, 0, 1, 0, 0, 1, 2, 5);
    EXPECT_EQ(record->netPointCount, 3);
    EXPECT_EQ(record->netTriangleCount, kMaxPoints - 1);
    EXPECT_EQ(record->errorCode, kSolidErrorTrianglesFull);
}

TEST(NetTrianglesTest, ATabIsATrapezoidOutsideItsEdge)
{
    SolidPtr record = PolygonNet({{0, 0}, {1, 0}, {0.5, 1}});
    record->layoutParam = 0.1f;
    record->faces[0].edgeFold[0] = 1;
    Triangulate(record.get());
    ASSERT_EQ(record->netTriangles[0].tabFlags[0], 1);
    EXPECT_EQ(record->netTriangles[0].tabFlags[1], 0);
    AddAllTabTriangles(record.get());
    ASSERT_EQ(record->netTriangleCount, 3);
    const NetPoint& p = record->netPoints[3];
    const NetPoint& q = record->netPoints[4];
    EXPECT_NEAR(p.x, 0.057735026, 1e-7);
    EXPECT_NEAR(p.y, -0.1, 1e-7);
    EXPECT_NEAR(q.x, 0.942264974, 1e-7);
    EXPECT_NEAR(q.y, -0.1, 1e-7);
    EXPECT_EQ(record->netTriangles[1].marker, 1);
    EXPECT_EQ(record->netTriangles[1].face, 0);

    // A diagonal of a face never carries a tab.
    SolidPtr square = PolygonNet({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    for (uint8_t& fold : square->faces[0].edgeFold)
        fold = 1;
    Triangulate(square.get());
    EXPECT_EQ(square->netTriangles[0].tabFlags[2], 0);  // (1, 2, 3): 3 to 1 is a diagonal
    EXPECT_EQ(square->netTriangles[1].tabFlags[1], 0);  // (0, 1, 3): 1 to 3 is a diagonal
}

TEST(NetTrianglesTest, ThePointTestAcceptsItsEdges)
{
    SolidPtr record = PolygonNet({{0, 0}, {1, 0}, {0, 1}});
    Triangulate(record.get());
    PrepareNetTriangle(0, record.get());
    float w0, w1, w2;
    EXPECT_TRUE(NetTriangleContains(0, 0.5f, 0.0f, &w0, &w1, &w2, record.get()));
    EXPECT_FLOAT_EQ(w2, 0.0f);
    EXPECT_FALSE(NetTriangleContains(0, 0.5f, -2e-6f, &w0, &w1, &w2, record.get()));
    EXPECT_TRUE(NetTriangleContains(0, 0.25f, 0.25f, &w0, &w1, &w2, record.get()));
    EXPECT_FLOAT_EQ(w0, 0.5f);
    EXPECT_FLOAT_EQ(w1, 0.25f);
    EXPECT_FLOAT_EQ(w2, 0.25f);

    SolidPtr flat = PolygonNet({{0, 0}, {1, 0}, {2, 0}});
    Triangulate(flat.get());
    PrepareNetTriangle(0, flat.get());
    EXPECT_EQ(flat->netTriangles[0].invArea, 1.0f);
    NetTriangleContains(0, 0.5f, 0.0f, &w0, &w1, &w2, flat.get());  // runs, whatever it finds
}

TEST(NetTrianglesTest, BilinearCellsMapParallelogramsAndGeneralQuads)
{
    struct Case {
        Complex a, b, c, d;  // corners P0, P1, P3, P2 of a cell as the solver takes them
    };
    // A unit square and a sheared parallelogram (k0 = 0), and a general quadrilateral.
    const Case cases[] = {
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
        {{0, 0}, {2, 0}, {0.5, 1}, {2.5, 1}},
        {{0, 0}, {2, 0}, {0.2, 1.5}, {1.7, 1.1}},
    };
    for (const Case& c : cases) {
        double k0, k1, k2;
        ComputeBilinearCoefficients(c.a, c.b, c.c, c.d, &k0, &k1, &k2);
        for (double u : {0.0, 0.25, 0.5, 0.9}) {
            for (double v : {0.1, 0.5, 1.0}) {
                // The point at (u, v) of the patch a + u (b - a) ... d.
                const Complex l{c.a.re + u * (c.b.re - c.a.re), c.a.im + u * (c.b.im - c.a.im)};
                const Complex m{c.c.re + u * (c.d.re - c.c.re), c.c.im + u * (c.d.im - c.c.im)};
                const Complex p{l.re + v * (m.re - l.re), l.im + v * (m.im - l.im)};
                EXPECT_NEAR(SolveBilinearParameter(c.a, c.b, c.c, c.d, p, k0, k1, k2), u, 1e-9);
            }
        }
    }
}

TEST(NetTrianglesTest, TheMiddleOfASquareCellIsTheMiddleOfItsFourVertices)
{
    SolidPtr record = PolygonNet({{0, 0}, {1, 0}, {1, 1}});
    const double square[4][3] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (const auto& v : square)
        FindOrAddVertexDefault(record.get(), Vec3{v[0], v[1], v[2]});
    record->netPoints[3] = NetPoint{0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    SolidFace& face = record->faces[0];
    face.cornerCount = 3;
    for (int32_t k = 0; k < 3; ++k)
        face.corners[k] = k;
    face.sourceFace = 0;
    face.cornerOffset = 0;
    face.extraIds[1] = 3;
    record->netPointLink[3] = 3;
    Triangulate(record.get());
    ASSERT_EQ(record->netTriangles[0].quadCell, 1);
    PrepareNetCells(record.get());
    Vec3f d{};
    NetCellPointToDirection(0, 0.5f, 0.5f, &d, record.get());
    // (0.5, 0.5, 1) normalised, read half a turn about z as the generated solids are.
    EXPECT_NEAR(d.x, -1.0 / std::sqrt(6.0), 1e-6);
    EXPECT_NEAR(d.y, -1.0 / std::sqrt(6.0), 1e-6);
    EXPECT_NEAR(d.z, 2.0 / std::sqrt(6.0), 1e-6);
    // A fourth point that stands for no vertex leaves the cell unmapped.
    record->netPointLink[3] = -1;
    NetCellPointToDirection(0, 0.5f, 0.5f, &d, record.get());
    EXPECT_EQ(d.x, -1.0f);
    EXPECT_EQ(d.z, 0.0f);
}

}  // namespace
