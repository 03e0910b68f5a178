// The curved-edge solids: tetrahedron A's stated counts and group tables, the slice steps of
// its template, the fold fit closing a lens against a closed-form fold, every one of the eleven
// solids closed (paired edges, Euler, admesh) with its faces where the polyhedron's corners are,
// and a second build giving the same solid.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "GeneratedSolidSupport.h"
#include "projection/CurvedEdges.h"
#include "projection/Matrix4.h"
#include "solids/CurvedEdgeSolids.h"

namespace {

constexpr double kPi = 3.141592653589793;

SolidPtr BuildWith(void (*builder)(ConformalBuildContext*))
{
    SolidPtr record = MakeSolid(false);
    ConformalBuildContext context;
    ConformalBuildContextInit(&context, record.get(), nullptr);
    builder(&context);
    return record;
}

TEST(CurvedEdgeSolids, TetrahedronAHasItsStatedCountsAndGroups)
{
    SolidPtr record = BuildWith(BuildConformalTetrahedron);
    EXPECT_EQ(record->errorCode, kSolidErrorNone);
    EXPECT_EQ(record->faceCount, 364);
    const SolidEdges edges(record.get());
    EXPECT_EQ(edges.vertices.size(), 352u);
    // One marker per corner walk; its centre and three corners join the vertex table after the
    // faces' own vertices.
    EXPECT_EQ(record->markerCount, 12);
    EXPECT_EQ(record->vertexCount, 352 + 4 * 12);
    const int16_t values[28] = {0, 0, 1, 0, 2, 0, 3, 4, 4, 5, 4, 6, 4, 3,
                                7, 7, 1, 7, 6, 7, 8, 9, 9, 2, 9, 8, 9, 5};
    for (int32_t g = 0; g < 28; ++g)
        EXPECT_EQ(record->groupValues[g], values[g]) << g;
    for (int32_t g = 28; g < kMaxGroups; ++g)
        EXPECT_EQ(record->groupValues[g], -1) << g;
    EXPECT_EQ(record->groupIslandPairs[2][0], 1);
    EXPECT_EQ(record->groupIslandPairs[2][1], 3);
    // A face's own groups touch only that face.
    EXPECT_EQ(record->groupIslandPairs[7][0], 2);
    EXPECT_EQ(record->groupIslandPairs[7][1], -1);
    // Groups 0, 7, 14, 21 are the central triangles, one each; every corner walk makes 14
    // quadrilaterals and a triangle in its band and in its lens strip.
    std::map<int32_t, std::vector<int32_t>> corners;
    for (int32_t f = 0; f < record->faceCount; ++f)
        corners[record->faces[f].group].push_back(record->faces[f].cornerCount);
    EXPECT_EQ(int32_t(corners.size()), 28);
    for (const auto& [group, list] : corners) {
        if (group % 7 == 0) {
            EXPECT_EQ(list, std::vector<int32_t>({3})) << group;
        } else {
            ASSERT_EQ(list.size(), 15u) << group;
            EXPECT_EQ(std::count(list.begin(), list.end(), 4), 14) << group;
            EXPECT_EQ(list.back(), 3) << group;
        }
    }
}

// The template's inner arc from its middle to the corner is cut into 15 steps of one length,
// 2 sqrt(3) sin(1 degree) on the Reuleaux arc of radius sqrt(3); the lens at the first cut.
TEST(CurvedEdgeSolids, TheTemplateSlicesOfTetrahedronA)
{
    for (int32_t s = 1; s <= 15; ++s) {
        const double t0 = 0.5 + (s - 1) * 0.5 / 15;
        const double t1 = 0.5 + s * 0.5 / 15;
        const Complex a = EdgeInnerLeftPoint(t0, kEdgeReuleaux);
        const Complex b = EdgeInnerLeftPoint(t1, kEdgeReuleaux);
        const double step = std::hypot(b.re - a.re, b.im - a.im);
        EXPECT_NEAR(step, 0.06045690932743432, 1e-15) << s;
        EXPECT_NEAR(step, 2.0 * std::sqrt(3.0) * std::sin(kPi / 180.0), 1e-15) << s;
    }
    EXPECT_NEAR(EdgeLensWidth(0.5 + 0.5 / 15, kEdgeReuleaux), 0.4619913780307059, 1e-15);
}

// A slice hinged on the x axis: the new inner point A = (0, 1, 0) turns to
// R = (0, cos a, -sin a) (the fold turns away from the previous outer point), the outer point
// S lies L1 further along W - U. The fit finds the fold
// whose outer step |S - W| has the target length, taken here from a known fold.
TEST(CurvedEdgeSolids, TheFoldFitClosesTheLens)
{
    LensFitState state{};
    state.u = Vec3{0.0, 0.0, 0.0};
    state.b = Vec3{1.0, 0.0, 0.0};
    state.v = Vec3{1.0, 0.0, 0.0};
    state.w = Vec3{0.0, 0.5, 0.8};
    state.a = Vec3{0.0, 1.0, 0.0};
    state.l1 = 0.3;
    state.l2 = 0.1;
    state.slice = 1;
    for (const double fold : {0.05, 0.3, 0.7, 1.2}) {
        const Vec3 r{0.0, std::cos(fold), -std::sin(fold)};
        const Vec3 s = Vec3Add(r, Vec3Scale(0.3, Vec3Normalized(state.w)));
        state.target = Vec3Distance(s, state.w);
        const double angle = FitLensAngle(&state);
        EXPECT_NEAR(angle, fold, 1e-9) << fold;
        EXPECT_LT(state.fittedValue, 1e-12) << fold;
        state.angle = angle;
        EXPECT_LT(LensFitError(&state), 1e-12) << fold;
        EXPECT_NEAR(Vec3Distance(state.r, r), 0.0, 1e-9) << fold;
        EXPECT_NEAR(Vec3Distance(state.t, Vec3Add(r, Vec3{0.1, 0.0, 0.0})), 0.0, 1e-9) << fold;
    }
    // Folds outside 0 to 0.49 pi are refused by their size.
    state.angle = -0.25;
    EXPECT_EQ(LensFitError(&state), 0.25 + 99999999.0);
    state.angle = 1.54;
    EXPECT_EQ(LensFitError(&state), 1.54 + 99999999.0);
}

// The cache answers a slice fitted before in the same build.
TEST(CurvedEdgeSolids, TheFoldCacheAnswersALaterWalk)
{
    ConformalBuildContext context;
    ConformalBuildContextInit(&context, nullptr, nullptr);
    context.cachedFoldAngles[3] = 0.125;
    context.cachedFoldValid[3] = 1;
    LensFitState state{};
    state.context = &context;
    state.slice = 3;
    EXPECT_EQ(FitLensAngle(&state), 0.125);
}

struct SolidCase {
    const char* name;
    void (*builder)(ConformalBuildContext*);
    int32_t faces;      // F (1 + 30 n)
    int32_t polyFaces;  // F
    int32_t corners;    // n
};

const SolidCase kSolids[] = {
    {"tetrahedronA", BuildConformalTetrahedron, 364, 4, 3},
    {"tetrahedronB", BuildConformalTetrahedronWide, 364, 4, 3},
    {"cubeA", BuildConformalCubeSolid, 726, 6, 4},
    {"cubeB", BuildConformalSquircleCubeSolid, 726, 6, 4},
    {"octahedron", BuildConformalOctahedronSolid, 728, 8, 3},
    {"dodecahedron", BuildConformalDodecahedronSolid, 1812, 12, 5},
    {"icosahedron", BuildConformalIcosahedronSolid, 1820, 20, 3},
    {"triangleDihedron", BuildConformalTriboxSolid, 182, 2, 3},
    {"squareDihedronA", BuildConformalSquareboxSolid, 242, 2, 4},
    {"squareDihedronB", BuildConformalSquircleboxSolid, 242, 2, 4},
    {"pentagonDihedron", BuildConformalPentboxSolid, 302, 2, 5},
};

// Closed: every edge run once each way; Euler's V - E + F = 2 for the sphere-like surface;
// admesh reads one closed part. The groups are those of F faces of n corners.
TEST(CurvedEdgeSolids, EverySolidIsClosed)
{
    for (const SolidCase& c : kSolids) {
        SCOPED_TRACE(c.name);
        SolidPtr record = BuildWith(c.builder);
        EXPECT_EQ(record->errorCode, kSolidErrorNone);
        EXPECT_EQ(record->faceCount, c.faces);
        EXPECT_EQ(record->faceCount, c.polyFaces * (1 + 30 * c.corners));
        EXPECT_EQ(record->markerCount, c.polyFaces * c.corners);
        const SolidEdges edges(record.get());
        EXPECT_TRUE(edges.Closed());
        EXPECT_EQ(int32_t(edges.vertices.size()) - edges.EdgeCount() + record->faceCount, 2);
        ExpectAdmeshPasses(record.get(), c.name);
        // The lens groups link in pairs across the polyhedron's edges: F n / 2 edges, F faces.
        std::set<int32_t> values;
        for (int32_t g = 0; g < kMaxGroups; ++g) {
            if (record->groupValues[g] >= 0)
                values.insert(record->groupValues[g]);
        }
        const int32_t edgesOfPolyhedron = c.polyFaces == 2 ? c.corners : c.polyFaces * c.corners / 2;
        EXPECT_EQ(int32_t(values.size()), c.polyFaces + edgesOfPolyhedron);
    }
}

// The folded template's corners are laid on the polyhedron's corners: each corner of the
// tetrahedron's table is a vertex of solid A where three faces meet.
TEST(CurvedEdgeSolids, TheCornersLieOnThePolyhedron)
{
    const Vec3 corners[4] = {{0.0, 0.20412414523193151, -0.57735026918962573},
                             {0.5, 0.20412414523193151, 0.28867513459481287},
                             {-0.5, 0.20412414523193151, 0.28867513459481287},
                             {0.0, -0.61237243569579447, 0.0}};
    SolidPtr record = BuildWith(BuildConformalTetrahedron);
    for (const Vec3& corner : corners)
        EXPECT_GE(FindVertexNear(record.get(), corner, 1e-9), 0);
}

TEST(CurvedEdgeSolids, ASecondBuildGivesTheSameVertices)
{
    SolidPtr first = BuildWith(BuildConformalSquircleboxSolid);
    SolidPtr second = BuildWith(BuildConformalSquircleboxSolid);
    ASSERT_EQ(first->vertexCount, second->vertexCount);
    for (int32_t i = 0; i < first->vertexCount; ++i)
        EXPECT_EQ(Vec3Distance(VertexOf(first.get(), i), VertexOf(second.get(), i)), 0.0) << i;
}

}  // namespace
