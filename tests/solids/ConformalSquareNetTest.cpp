// The conformal polygon nets as the mesh tail reads them: the square dihedra's anchor corners
// named in both islands, fronts and twins; the conformal refinement seamless where both
// islands show the same vertices, a twin's islands showing what its front's show, and inert
// elsewhere; and the marker mark against a search over every marker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "GeneratedSolidSupport.h"
#include "projection/GridTestSupport.h"
#include "projection/MeshOutputTail.h"
#include "projection/PixelCell.h"
#include "projection/ProjectionCodes.h"
#include "projection/ProjectionContext.h"
#include "solids/NetBuild.h"
#include "solids/NetTable.h"
#include "solids/SolidKinds.h"

namespace {

SolidPtr BuildNet(int32_t code)
{
    SolidPtr record = MakeSolid(false);
    BuildNetCached(code, record.get(), 0.5f, 0.0f, 0, 0.0f, kLayoutTabbed, 0, nullptr, 1);
    return record;
}

// A net triangle of the island, as the lookup's last hit.
int32_t TriangleOfIsland(const SolidRecord* record, int32_t island)
{
    for (int32_t t = 0; t < record->netTriangleCount; ++t) {
        if (record->netTriangles[t].aux == island && !record->netTriangles[t].marker)
            return t;
    }
    return -1;
}

bool Refine(const SolidRecord* record, int32_t island, Complex p, GridImage* grid, Vec3* out)
{
    FaceLookupState search;
    std::memset(&search, 0, sizeof search);
    search.hit = 1;
    search.lastHit = TriangleOfIsland(record, island);
    Vec3f d{0.0f, 0.0f, 0.0f};
    uint8_t miss = 0;
    RefineMeshPoint(&d, record, float(p.re), float(p.im), &miss, &search, &grid->image);
    *out = Vec3Normalized(Vec3FromVec3f(d));
    return !miss;
}

const Vec3 kDihedronCorners[4] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};

// Near the square's four singular corners the map is not conformal.
bool NearADihedronCorner(Vec3 v)
{
    bool near = false;
    for (const Vec3& c : kDihedronCorners)
        near = near || Vec3Distance(v, c) < 0.1;
    return near;
}

// The largest distance between the directions that two islands (of one net or of two) show
// at the vertices both hold, away from the square's corners; count grows by the vertices
// compared.
double WorstDisagreement(const SolidRecord* a, int32_t islandA, const SolidRecord* b, int32_t islandB,
                         GridImage* grid, int32_t* count)
{
    double worst = 0.0;
    for (int32_t v = 0; v < a->vertexCount; ++v) {
        const int32_t p = FindNetPointOfVertex(a, v, islandA);
        const int32_t q = FindNetPointOfVertex(b, v, islandB);
        if (p < 0 || q < 0 || NearADihedronCorner(VertexOf(a, v)))
            continue;
        Vec3 da;
        Vec3 db;
        const bool shownA = Refine(a, islandA, GetNetPointXY(p, a), grid, &da);
        const bool shownB = Refine(b, islandB, GetNetPointXY(q, b), grid, &db);
        EXPECT_TRUE(shownA && shownB) << v;
        worst = std::max(worst, Vec3Distance(da, db));
        ++*count;
    }
    return worst;
}

// The square dihedra drawn as conformal squares, fronts and twins.
const int32_t kSquareCodes[] = {kOutputSquareboxB, kOutputSquircleboxB, kOutputSquareboxBTwin,
                                kOutputSquircleboxBTwin};

TEST(ConformalSquareNets, TheAnchorCornersAreNamedInBothIslands)
{
    for (const int32_t code : kSquareCodes) {
        SCOPED_TRACE(code);
        SolidPtr record = BuildNet(code);
        ASSERT_EQ(record->islandCount, 2);
        // The first face's first three corners, then the second's from the same first corner.
        const int32_t expected[6] = {0, 1, 2, 0, 3, 2};
        for (int32_t v = 0; v < 6; ++v) {
            ASSERT_GE(record->vertexPairs[v], 0) << v;
            EXPECT_LT(Vec3Distance(VertexOf(record.get(), record->vertexPairs[v]),
                                   kDihedronCorners[expected[v]]), 1e-9) << v;
            const int32_t anchor = record->anchorIds[v];
            ASSERT_GE(anchor, 0) << v;
            EXPECT_EQ(FindVertexOfNetPoint(record.get(), anchor), record->vertexPairs[v]) << v;
        }
        EXPECT_EQ(record->vertexPairs[6], -1);
    }
}

// Each island shows one hemisphere of the conformal square. A front lays the strips between
// the faces in both islands, a twin lays them with the first face and cuts the second face
// from them; every vertex that both islands show (strips, or the cut's rim) shows the same
// direction from either island, but for the square's four singular corners (where the map is
// not conformal) and their neighbourhood.
TEST(ConformalSquareNets, TheTwoIslandsAgreeWhereTheyShowTheSameStrips)
{
    GridImage grid;
    for (const int32_t code : kSquareCodes) {
        SCOPED_TRACE(code);
        SolidPtr record = BuildNet(code);
        const SolidRecord* r = record.get();
        int32_t compared = 0;
        const double worst = WorstDisagreement(r, 1, r, 2, &grid, &compared);
        EXPECT_GT(compared, 100);
        EXPECT_LT(worst, 2e-3);
        // The centres of the two faces show the two poles.
        Vec3 centre1;
        Vec3 centre2;
        Complex sum1{0.0, 0.0};
        Complex sum2{0.0, 0.0};
        for (int32_t k = 0; k < 3; k += 2) {
            const Complex a = GetNetPointXY(r->anchorIds[k], r);
            const Complex b = GetNetPointXY(r->anchorIds[3 + k], r);
            sum1 = Complex{sum1.re + a.re / 2, sum1.im + a.im / 2};
            sum2 = Complex{sum2.re + b.re / 2, sum2.im + b.im / 2};
        }
        ASSERT_TRUE(Refine(r, 1, sum1, &grid, &centre1));
        ASSERT_TRUE(Refine(r, 2, sum2, &grid, &centre2));
        EXPECT_LT(Vec3Distance(centre1, Vec3Scale(-1.0, centre2)), 1e-6);
        EXPECT_NEAR(std::fabs(centre1.y), 1.0, 1e-6);
    }
}

// A twin lays every face once, in two islands: the first face with all the strips (what its
// front's first island holds), then the second face. Each island shows at every vertex what
// the front's island of that number shows there, and every corner of a face's own central
// square and bands lies in that face's hemisphere: the second face does not continue the
// first one's map.
TEST(ConformalSquareNets, TheTwinsShowWhatTheirFrontsShow)
{
    GridImage grid;
    struct Case {
        int32_t front;
        int32_t twin;
    };
    for (const Case c : {Case{kOutputSquareboxB, kOutputSquareboxBTwin},
                         Case{kOutputSquircleboxB, kOutputSquircleboxBTwin}}) {
        SCOPED_TRACE(c.twin);
        SolidPtr front = BuildNet(c.front);
        SolidPtr twin = BuildNet(c.twin);
        const SolidRecord* t = twin.get();
        ASSERT_EQ(t->islandCount, 2);
        ASSERT_EQ(t->netFaceCount, t->faceCount);
        // The second face's own groups share the value of its central square, group 9.
        const int16_t second = t->groupValues[9];
        for (int32_t i = 0; i < t->netFaceCount; ++i) {
            const int32_t group = t->faces[t->faces[i].sourceFace].group;
            EXPECT_EQ(t->faces[i].region, t->groupValues[group] == second ? 2 : 1) << i;
        }
        int32_t compared = 0;
        double worst = 0.0;
        for (int32_t island = 1; island <= 2; ++island)
            worst = std::max(worst, WorstDisagreement(t, island, front.get(), island, &grid, &compared));
        EXPECT_GT(compared, 200);
        EXPECT_LT(worst, 2e-3);

        // Each face's central square and bands in its own hemisphere, about the pole its
        // centre shows.
        for (int32_t island = 1; island <= 2; ++island) {
            Complex centre{0.0, 0.0};
            for (int32_t k = 0; k < 3; k += 2) {
                const Complex a = GetNetPointXY(t->anchorIds[3 * (island - 1) + k], t);
                centre = Complex{centre.re + a.re / 2, centre.im + a.im / 2};
            }
            Vec3 pole;
            ASSERT_TRUE(Refine(t, island, centre, &grid, &pole));
            const int16_t own = t->groupValues[island == 1 ? 0 : 9];
            for (int32_t i = 0; i < t->netFaceCount; ++i) {
                const SolidFace& net = t->faces[i];
                if (t->groupValues[t->faces[net.sourceFace].group] != own)
                    continue;
                EXPECT_EQ(net.region, island);
                for (int32_t k = 0; k < net.netCornerCount; ++k) {
                    const int32_t v = FindVertexOfNetPoint(t, net.netCorners[k]);
                    if (NearADihedronCorner(VertexOf(t, v)))
                        continue;
                    Vec3 d;
                    ASSERT_TRUE(Refine(t, island, GetNetPointXY(net.netCorners[k], t), &grid, &d));
                    EXPECT_GT(Vec3Dot(d, pole), -1e-6) << "net face " << i << " vertex " << v;
                }
            }
        }
    }
}

TEST(ConformalSquareNets, TheRefinementLeavesOtherSolidsAndMisses)
{
    GridImage grid;
    SolidPtr squarebox = BuildNet(kOutputSquareboxA);
    SolidPtr squircle = BuildNet(kOutputSquircleboxB);
    FaceLookupState search;
    std::memset(&search, 0, sizeof search);
    search.lastHit = 0;
    const Vec3f start{0.25f, 0.5f, -0.75f};
    struct Case {
        const SolidRecord* record;
        uint8_t hit;
    };
    for (const Case c : {Case{squarebox.get(), 1}, Case{squircle.get(), 0}}) {
        search.hit = c.hit;
        Vec3f d = start;
        uint8_t miss = 0;
        RefineMeshPoint(&d, c.record, 0.3f, 0.2f, &miss, &search, &grid.image);
        EXPECT_EQ(d.x, start.x);
        EXPECT_EQ(d.y, start.y);
        EXPECT_EQ(d.z, start.z);
        EXPECT_EQ(miss, 0);
    }
}

// The marker mark against every marker: among the markers of the cell's linked strips whose
// value is the cell's island, the nearest one's squared distance less its size squared.
TEST(ConformalSquareNets, TheMarkerMarkTakesTheNearestMarkerOfTheLinkedStrips)
{
    SolidPtr record = BuildNet(kOutputYangTet);
    const SolidRecord* r = record.get();
    ASSERT_EQ(r->markerCount, 12);
    // Each lens value pairs the markers of the two strips along one edge.
    int32_t pairs = 0;
    for (int32_t v = 0; v < kMaxGroups; ++v)
        pairs += r->valueMarkers[v][0] >= 0 && r->valueMarkers[v][1] >= 0 ? 1 : 0;
    EXPECT_EQ(pairs, 6);

    auto ctx = std::make_unique<ProjectionContext>();
    std::memset(ctx.get(), 0, sizeof(ProjectionContext));
    ctx->solid = record.get();
    int32_t taken = 0;
    for (int32_t f = 0; f < r->netFaceCount; f += 7) {
        const SolidFace& net = r->faces[f];
        const int32_t group = r->faces[net.sourceFace].group;
        for (const Vec3 hit : {Vec3{0.3, 0.1, -0.2}, Vec3{-0.2, 0.25, 0.1}, Vec3{0.0, -0.4, 0.05}}) {
            PixelCell cell;
            std::memset(&cell, 0, sizeof cell);
            cell.face = f;
            MarkNearestMarker(ctx.get(), hit, &cell);
            double best = 99999.0;
            double expected = 99999.0;
            for (int32_t m = 0; m < r->markerCount; ++m) {
                const MarkerEntry& marker = r->markers[m];
                if (r->groupValues[marker.group] != r->groupValues[group] || marker.value != net.region)
                    continue;
                const Vec3 point{marker.point[0], marker.point[1], marker.point[2]};
                const double e = Vec3LengthSquared(Vec3Sub(point, hit));
                if (e < best) {
                    best = e;
                    expected = e - marker.length * marker.length;
                }
            }
            taken += best < 99999.0 ? 1 : 0;
            EXPECT_FLOAT_EQ(cell.markerDistance, float(expected)) << f;
        }
    }
    EXPECT_GT(taken, 0);

    // A cell without a face takes no marker.
    PixelCell cell;
    std::memset(&cell, 0, sizeof cell);
    cell.face = -1;
    MarkNearestMarker(ctx.get(), Vec3{0.0, 0.0, 0.0}, &cell);
    EXPECT_EQ(cell.markerDistance, 99999.0f);
    EXPECT_EQ(cell.markerFlag, 1);
}

}  // namespace
