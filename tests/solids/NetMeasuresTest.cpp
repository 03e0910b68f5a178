// The single-face layout of the polyhedron export: the least width it finds for each face
// against a brute-force sweep of turns and against closed forms, the same choices as a plain
// build of every candidate turn, and face groups measured as groups.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "SolidTestSupport.h"
#include "projection/ProjectionCodes.h"
#include "solids/FaceGroups.h"
#include "solids/NetBuild.h"
#include "solids/NetFit.h"
#include "solids/NetMeasures.h"
#include "solids/NetTable.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kDefaultTabFactor = 33.0f * 0.005f;

std::unique_ptr<FaceLayoutTables> EmptyTables()
{
    auto tables = std::make_unique<FaceLayoutTables>();
    for (int32_t f = 0; f < kMaxFaces; ++f) {
        tables->centreX[f] = -7.0f;
        tables->centreY[f] = -7.0f;
        tables->turn[f] = -7.0f;
    }
    tables->inverseLargestWidth = -7.0f;
    return tables;
}

// The corners of the group's net triangles (tabs included) in the net as built at turn 0.
std::vector<Complex> GroupPoints(const SolidRecord* record, int32_t group)
{
    std::vector<Complex> points;
    for (int32_t t = 0; t < record->netTriangleCount; ++t) {
        const NetTriangle& triangle = record->netTriangles[t];
        if (triangle.groupIndex != group)
            continue;
        for (uint32_t corner : triangle.corners)
            points.push_back(Complex{record->netPoints[corner].x, record->netPoints[corner].y});
    }
    return points;
}

// The least width over turns in steps of 0.01 degrees.
double SweptLeastWidth(const std::vector<Complex>& points)
{
    double least = 1e30;
    for (int32_t step = 0; step < 18000; ++step) {
        const double angle = step * 0.01 * kPi / 180.0;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        double low = 1e30;
        double high = -1e30;
        for (const Complex& p : points) {
            const double x = p.re * c - p.im * s;
            low = std::fmin(low, x);
            high = std::fmax(high, x);
        }
        least = std::fmin(least, high - low);
    }
    return least;
}

// The width of the group at the turn the layout chose.
double WidthAtTurn(const std::vector<Complex>& points, double angle)
{
    double low = 1e30;
    double high = -1e30;
    for (const Complex& p : points) {
        const double x = p.re * std::cos(angle) - p.im * std::sin(angle);
        low = std::fmin(low, x);
        high = std::fmax(high, x);
    }
    return high - low;
}

struct Layout {
    const char* name;
    int32_t code;
};

// Convex faces without tabs: the narrowest turn stands one edge upright, so the candidates
// reach the least width the sweep finds.
TEST(NetMeasures, LeastWidthsMatchABruteForceSweep)
{
    const Layout layouts[] = {
        {"tetrahedron", kOutputTetrahedron},   {"cube", kOutputCube},
        {"soccer ball", kOutputSoccerBall},    {"30 faces", kOutput30Faces},
        {"24 faces a", kOutput24FacesA},       {"24 faces b", kOutput24FacesB},
        {"38 faces", kOutput38Faces},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        SolidPtr record = MakeSolid(false);
        auto tables = EmptyTables();
        const FaceLayoutRequest request{0.0f, 1, nullptr};
        BuildNetCached(layout.code, record.get(), 1.0f, 0.0f, kFitUnchanged, 0.0f,
                       kLayoutSingleFace, 0, nullptr, 1);
        const int32_t groups = CountFaceGroups(record.get());
        std::vector<std::vector<Complex>> points;
        for (int32_t g = 0; g < groups; ++g)
            points.push_back(GroupPoints(record.get(), g));
        LayOutFacesForExport(layout.code, groups, request, record.get(), tables.get());
        double largest = 0.0;
        for (int32_t g = 0; g < groups; ++g) {
            const double swept = SweptLeastWidth(points[size_t(g)]);
            const double chosen = WidthAtTurn(points[size_t(g)], tables->turn[g]);
            // The width has a corner at its minimum, so a sweep misses it by up to the group's
            // size times half a step.
            EXPECT_LE(chosen, swept + 1e-6) << "face " << g;
            double size = 0.0;
            for (const Complex& a : points[size_t(g)])
                for (const Complex& b : points[size_t(g)])
                    size = std::fmax(size, std::hypot(a.re - b.re, a.im - b.im));
            EXPECT_GE(chosen, swept - size * 0.005 * kPi / 180.0) << "face " << g;
            largest = std::fmax(largest, chosen);
        }
        EXPECT_NEAR(1.0 / tables->inverseLargestWidth, largest, 1e-5 * largest);
    }
}

// A regular triangle of side a is narrowest along its height, sqrt(3)/2 a, and then stands
// a high; a square is a wide at any quarter turn.
TEST(NetMeasures, ClosedFormsOfTheTriangleAndTheSquare)
{
    struct Form {
        int32_t code;
        double edge;     // the net's edge length
        double width;    // least width over edge
        double aspect;   // height over width at the least width
    };
    const Form forms[] = {
        {kOutputTetrahedron, 0.2543, std::sqrt(3.0) / 2.0, 2.0 / std::sqrt(3.0)},
        {kOutputOctahedron, 1.0, std::sqrt(3.0) / 2.0, 2.0 / std::sqrt(3.0)},
        {kOutputCube, 1.0, 1.0, 1.0},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.code);
        SolidPtr record = MakeSolid(false);
        auto tables = EmptyTables();
        const FaceLayoutRequest request{0.0f, 1, nullptr};
        BuildNetCached(form.code, record.get(), 1.0f, 0.0f, kFitUnchanged, 0.0f,
                       kLayoutSingleFace, 0, nullptr, 1);
        const int32_t faces = CountFaceGroups(record.get());
        const float aspect = LayOutFacesForExport(form.code, faces, request, record.get(), tables.get());
        EXPECT_NEAR(1.0 / tables->inverseLargestWidth, form.width * form.edge, 2e-4);
        EXPECT_NEAR(aspect, form.aspect, 2e-4);
        // The record is left built for the last face.
        EXPECT_EQ(record->selectedFace, faces - 1);
    }
}

// The layout builds the net once and turns each group's points to every candidate turn; it
// must choose exactly as building the net at every turn would, tabs and all: the static
// tables, the generated solids (whose turn some kinds take from their own table), and the face
// groups of the rhombic hexecontahedron.
TEST(NetMeasures, TurnedPointsChooseAsAPlainBuildOfEveryTurn)
{
    const Layout layouts[] = {
        {"cube", kOutputCube},
        {"soccer ball", kOutputSoccerBall},
        {"dodo", kOutputDodo},
        {"geodesic 4 I 2", kOutputGeodesic4I2},
        {"geodesic 6 I 1", kOutputGeodesic6I1},
        {"sphericon 4/1", kOutputSphericon4_1},
        {"thirtysphere", kOutputThirtysphere},
        {"rhombic hexecontahedron A", kOutputRhombicHexecontahedronA},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        SolidPtr record = MakeSolid(false);
        auto tables = EmptyTables();
        const FaceLayoutRequest request{kDefaultTabFactor, 1, nullptr};
        BuildNetCached(layout.code, record.get(), 1.0f, kDefaultTabFactor, kFitUnchanged, 0.0f,
                       kLayoutSingleFace, 0, nullptr, 1);
        ASSERT_EQ(record->errorCode, 0);
        const int32_t groups = CountFaceGroups(record.get());
        ASSERT_GT(groups, 0);
        // The candidates of a group: each corner's edge angle and its negative, face by face.
        auto candidates = std::vector<std::vector<float>>(size_t(groups));
        for (int32_t f = 0; f < record->netFaceCount; ++f) {
            const int32_t g = GetFaceGroupIndex(f, record.get());
            if (g < 0 || g >= groups)
                continue;
            for (int32_t k = 0; k < record->faces[f].netCornerCount; ++k) {
                candidates[size_t(g)].push_back(record->faces[f].edgeAngles[k]);
                candidates[size_t(g)].push_back(-record->faces[f].edgeAngles[k]);
            }
        }
        const float aspect = LayOutFacesForExport(layout.code, groups, request, record.get(), tables.get());

        SolidPtr plain = MakeSolid(false);
        float largestWidth = 0.0f;
        float largestHeight = 0.0f;
        for (int32_t g = 0; g < groups; ++g) {
            float best = -1.0f;
            float height = 0.0f;
            float turn = 0.0f;
            float centre[2] = {0.0f, 0.0f};
            for (float angle : candidates[size_t(g)]) {
                BuildNetCached(layout.code, plain.get(), 1.0f, kDefaultTabFactor, kFitUnchanged,
                               angle, kLayoutSingleFace, 0, nullptr, 1);
                float b[4] = {1.0f, -1.0f, 1.0f, -1.0f};
                GetNetFaceBounds(plain.get(), &b[0], &b[1], &b[2], &b[3], g, kFaceBoundsGroup);
                ASSERT_LE(b[0], b[1]) << "group " << g;
                if (best < 0.0f || b[1] - b[0] < best) {
                    best = b[1] - b[0];
                    height = b[3] - b[2];
                    turn = angle;
                    centre[0] = (b[0] + b[1]) / 2.0f;
                    centre[1] = (b[2] + b[3]) / 2.0f;
                }
            }
            EXPECT_EQ(tables->turn[g], turn) << "group " << g;
            EXPECT_EQ(tables->centreX[g], centre[0]) << "group " << g;
            EXPECT_EQ(tables->centreY[g], centre[1]) << "group " << g;
            largestWidth = std::fmax(largestWidth, best);
            largestHeight = std::fmax(largestHeight, height);
        }
        EXPECT_EQ(tables->inverseLargestWidth, 1.0f / largestWidth);
        EXPECT_EQ(aspect, largestHeight / largestWidth);
        // The record is left as a build at the last turn tried leaves it.
        EXPECT_EQ(record->selectedFace, groups - 1);
        EXPECT_EQ(record->cacheKey.angle, candidates[size_t(groups - 1)].back());
    }
}

// The conformal dodecahedron's 120 triangles fall into twelve groups, one for each pentagon of
// the dodecahedron it is drawn on: the export lays out twelve pentagons, measured whole on the
// solid itself and on its dodecahedron alike. A regular pentagon is narrowest at five turns,
// and the two measures may pick different ones; what counts is that the render, which builds
// the conformal dodecahedron's net at the chosen turn, finds group g where the tables say.
TEST(NetMeasures, FaceGroupsAreLaidOutAsGroups)
{
    SolidPtr record = MakeSolid(false);
    BuildNetCached(kOutputConformalDodecahedron, record.get(), 1.0f, 0.0f, kFitUnchanged, 0.0f,
                   kLayoutSingleFace, 0, nullptr, 1);
    const int32_t groups = CountFaceGroups(record.get());
    ASSERT_EQ(groups, 12);
    const FaceLayoutRequest request{0.0f, 1, nullptr};
    // A regular pentagon of side 1 is narrowest across, from an edge to the opposite corner.
    const double pentagonWidth = 0.5 / std::tan(kPi / 5.0) + 0.5 / std::sin(kPi / 5.0);
    auto direct = EmptyTables();
    LayOutFacesForExport(kOutputConformalDodecahedron, groups, request, record.get(), direct.get());
    EXPECT_NEAR(1.0 / direct->inverseLargestWidth, pentagonWidth, 1e-4);
    auto second = EmptyTables();
    MeasureNetAspect(kOutputConformalDodecahedron, groups, request, record.get(), second.get());
    EXPECT_NEAR(1.0 / second->inverseLargestWidth, pentagonWidth, 1e-4);
    for (const FaceLayoutTables* tables : {direct.get(), second.get()}) {
        for (int32_t g = 0; g < groups; ++g) {
            SCOPED_TRACE(testing::Message() << (tables == direct.get() ? "direct" : "second")
                                            << " group " << g);
            BuildNetCached(kOutputConformalDodecahedron, record.get(), 1.0f, 0.0f, kFitUnchanged,
                           tables->turn[g], kLayoutSingleFace, 0, nullptr, 1);
            float b[4] = {};
            GetNetFaceBounds(record.get(), &b[0], &b[1], &b[2], &b[3], g, kFaceBoundsGroup);
            EXPECT_NEAR(b[1] - b[0], pentagonWidth, 1e-4);
            EXPECT_NEAR((b[0] + b[1]) / 2.0f, tables->centreX[g], 1e-4);
            EXPECT_NEAR((b[2] + b[3]) / 2.0f, tables->centreY[g], 1e-4);
        }
    }
}

TEST(NetMeasures, NoFaceAskedForChangesNothing)
{
    SolidPtr record = MakeSolid(false);
    auto tables = EmptyTables();
    const FaceLayoutRequest request{0.0f, 1, nullptr};
    EXPECT_EQ(LayOutFacesForExport(kOutputCube, 0, request, record.get(), tables.get()), 0.0f);
    EXPECT_EQ(tables->turn[0], -7.0f);
    EXPECT_EQ(tables->inverseLargestWidth, -7.0f);
}

}  // namespace
