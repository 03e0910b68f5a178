// The nets of the generated outputs as the projection context asks for them: every face laid
// once, congruent with its solid face and turned the same way as all others, in at most 24
// islands, inside the frame, and no two faces sharing area (checked with Shapely, all nets in
// one run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "GeneratedSolidSupport.h"
#include "projection/ProjectionCodes.h"
#include "solids/NetBuild.h"
#include "solids/SolidKinds.h"

namespace {

constexpr float kAspect = 0.5f;
constexpr float kTabs = 33.0f * 0.005f;  // the tabs setting's default
// The kinds laid without the overlap test may cover a sliver of a face where a fan closes
// round a pole: up to this fraction of their largest face.
constexpr double kOverlapFreeTolerance = 0.01;
// The cell solids are laid without the overlap test and need none, but where a fan of long
// thin faces closes round a vertex its last face meets the first at an angle that the
// rounding of the walk leaves open by some 1e-7: they share up to this fraction of the largest
// face, and of the smaller face's own area, which holds the daycare's polar slivers (a
// hundred-millionth of its largest face) as closely as its large faces.
constexpr double kTracedCellTolerance = 1e-4;
constexpr double kTracedCellOwnTolerance = 1e-3;
// The traced variants lay slivers whose corners meet at angles so fine that their single-precision
// net points overlap a neighbour by up to a millionth of the largest face.
constexpr double kTracedSliverTolerance = 1e-6;

std::vector<int32_t> GeneratedOutputs()
{
    std::vector<int32_t> codes = {kOutputRind1, kOutputRind1 + 1, kOutputRind1 + 2,
                                  kOutputTattoo1, kOutputTattoo2,
                                  kOutputRhombicHexecontahedronA, kOutputRhombicHexecontahedronB};
    for (int32_t code = 174; code <= 246; ++code)
        codes.push_back(code);
    for (const int32_t code : ConformalOutputCodes())
        codes.push_back(code);
    // The tangent-plane cell solids and their traced variants.
    for (const int32_t code : {kOutputTwistlessRind, kOutputCurvyCube, kOutputBaseball, kOutputDaycare,
                               kOutputShortRind})
        codes.push_back(code);
    for (int32_t code = kOutputTriskelionFat; code <= kOutputHalimede; ++code)
        codes.push_back(code);
    return codes;
}

// The walk merges a corner into a net point of its island within 0.002 (in the solid's own
// units): where faces close round a vertex of little angle deficit the last corner snaps onto
// the first. A net face is congruent with its solid face up to that snap at each end.
constexpr double kSnap = 2.0 * 0.002 + 1e-4;
// The traced kinds merge corners only within 1e-6, and their faces are held to that: the
// daycare's polar slivers are a few ten-thousandths across.
constexpr double kTracedSnap = 2.0 * 1e-6 + 1e-6;

struct FacePoints {
    int32_t island;
    std::vector<Vec3> flat;
    std::vector<Vec3> solid;
};

void CheckNet(const SolidRecord* record)
{
    EXPECT_NE(record->errorCode, kSolidErrorTooManyIslands);
    EXPECT_GE(record->islandCount, 1);
    EXPECT_LE(record->islandCount, 24);
    std::map<int32_t, std::set<int32_t>> shown;  // solid face: the islands it is laid in
    std::vector<FacePoints> faces;
    std::map<int32_t, std::vector<double>> ratios;
    int32_t orientation = 0;
    for (int32_t i = 0; i < record->netFaceCount; ++i) {
        const SolidFace& net = record->faces[i];
        const int32_t s = net.sourceFace;
        ASSERT_GE(s, 0) << "net face " << i;
        EXPECT_TRUE(shown[s].insert(net.region).second) << "face " << s << " laid twice";
        const SolidFace& face = record->faces[s];
        const int32_t n = net.netCornerCount;
        ASSERT_EQ(n, face.cornerCount);
        FacePoints points{net.region, {}, {}};
        for (int32_t k = 0; k < n; ++k) {
            const NetPoint& p = record->netPoints[net.netCorners[k]];
            points.flat.push_back(Vec3{p.x, p.y, 0.0});
            points.solid.push_back(VertexOf(record, face.corners[(k + net.cornerOffset) % n]));
        }
        for (int32_t a = 0; a < n; ++a) {
            for (int32_t b = a + 1; b < n; ++b)
                ratios[net.region].push_back(Vec3Distance(points.flat[a], points.flat[b]) /
                                             Vec3Distance(points.solid[a], points.solid[b]));
        }
        // Every face keeps one relation between its turn in the net and on the solid.
        const std::vector<Vec3>& flat = points.flat;
        const std::vector<Vec3>& solid = points.solid;
        const double netTurn = Vec3Cross(Vec3Sub(flat[1], flat[0]), Vec3Sub(flat[2], flat[0])).z;
        const double solidTurn = Vec3Dot(FaceNormal(record, s),
                                         Vec3Cross(Vec3Sub(solid[1], solid[0]), Vec3Sub(solid[2], solid[0])));
        const int32_t sense = (netTurn > 0) == (solidTurn > 0) ? 1 : -1;
        if (orientation == 0)
            orientation = sense;
        EXPECT_EQ(sense, orientation) << "net face " << i << " is mirrored";
        faces.push_back(points);
    }
    EXPECT_EQ(int32_t(shown.size()), record->faceCount);
    // Where each island is laid afresh, a strip between two islands is laid in both of them,
    // every other face once.
    for (const auto& [s, islands] : shown) {
        const int16_t group = record->faces[s].group;
        const bool shared = record->restartPlacementPerIsland == 1 && group >= 0 &&
                            group < kMaxGroups && record->groupIslandPairs[group][1] != -1;
        EXPECT_EQ(islands.size(), shared ? 2u : 1u) << "face " << s;
    }
    // Islands may be scaled one against another (the strip solids' are); within one, every
    // distance between two corners of a face is the solid's at the island's scale.
    std::map<int32_t, double> scale;
    for (auto& [island, list] : ratios) {
        std::sort(list.begin(), list.end());
        scale[island] = list[list.size() / 2];
    }
    const double snap =
        IsTracedKind(record->kind) || IsTracedVariantKind(record->kind) ? kTracedSnap : kSnap;
    for (size_t i = 0; i < faces.size(); ++i) {
        const FacePoints& f = faces[i];
        for (size_t a = 0; a < f.flat.size(); ++a) {
            for (size_t b = a + 1; b < f.flat.size(); ++b)
                EXPECT_NEAR(Vec3Distance(f.flat[a], f.flat[b]) / scale[f.island],
                            Vec3Distance(f.solid[a], f.solid[b]), snap)
                    << "net face " << i << " corners " << a << ", " << b;
        }
    }
    // The islands are packed inside the frame.
    const float slack = 1e-4f * (record->frame[1] - record->frame[0]);
    for (int32_t i = 0; i < record->netPointCount; ++i) {
        if (!record->netPointUsed[i])
            continue;
        EXPECT_GE(record->netPoints[i].x, record->frame[0] - slack);
        EXPECT_LE(record->netPoints[i].x, record->frame[1] + slack);
        EXPECT_GE(record->netPoints[i].y, record->frame[2] - slack);
        EXPECT_LE(record->netPoints[i].y, record->frame[3] + slack);
    }
}

TEST(GeneratedNets, EveryFaceOnceCongruentInsideTheFrameWithoutOverlaps)
{
    const std::filesystem::path file = ScratchFile("generated.nets");
    std::ofstream out(file);
    for (const int32_t code : GeneratedOutputs()) {
        SCOPED_TRACE(code);
        SolidPtr record = MakeSolid(false);
        BuildNetCached(code, record.get(), kAspect, kTabs, 0, 0.0f, kLayoutTabbed, 0, nullptr, 1);
        ASSERT_GT(record->faceCount, 0);
        CheckNet(record.get());
        // The curved-edge solids' folded quadrilaterals are not quite flat, and where their
        // strips taper into a corner the slivers laid flat beside each other cross by up to
        // about 1e-5 of the largest face.
        const bool curved = IsConformalFrontKind(record->kind) || IsConformalTwinKind(record->kind);
        if (IsTracedKind(record->kind)) {
            WriteNetForShapely(out, record.get(), std::to_string(code), kTracedCellTolerance,
                               kTracedCellOwnTolerance);
            continue;
        }
        WriteNetForShapely(out, record.get(), std::to_string(code),
                           record->overlapFree                  ? kOverlapFreeTolerance
                           : curved                              ? 3e-5
                           : IsTracedVariantKind(record->kind) ? kTracedSliverTolerance
                                                                : 1e-9);
    }
    out.close();
    int status = 0;
    const std::string report = CheckNetPolygons(file, &status);
    EXPECT_EQ(status, 0) << report;
}

// The kinds whose solid allows no overlap in their net are laid with the overlap test.
TEST(GeneratedNets, TheOverlapTestIsOnWhereTheSolidNeedsIt)
{
    for (const int32_t code : {int32_t(kOutputGeodesic12I5), int32_t(kOutputRhombicHexecontahedronA), 174}) {
        SolidPtr record = MakeSolid(false);
        BuildNetCached(code, record.get(), kAspect, kTabs, 0, 0.0f, kLayoutTabbed, 0, nullptr, 1);
        EXPECT_EQ(record->overlapFree, 0) << code;
    }
    SolidPtr sphericon = MakeSolid(false);
    BuildNetCached(199, sphericon.get(), kAspect, kTabs, 0, 0.0f, kLayoutTabbed, 0, nullptr, 1);
    EXPECT_EQ(sphericon->overlapFree, 1);
}

// The rhombic hexecontahedron's nets: net B a star of five rhombi round each five-fold vertex
// in two rows of six, net A the ten pairs of three-rhombus groups in two rows of five.
TEST(GeneratedNets, TheRhombicHexecontahedronNetsHaveTheirIslands)
{
    struct Case {
        int32_t code;
        int32_t islands;
        int32_t facesEach;
    };
    for (const Case c : {Case{kOutputRhombicHexecontahedronA, 10, 6}, Case{kOutputRhombicHexecontahedronB, 12, 5}}) {
        SolidPtr record = MakeSolid(false);
        BuildNetCached(c.code, record.get(), kAspect, 0.0f, 0, 0.0f, kLayoutTabbed, 0, nullptr, 1);
        EXPECT_EQ(record->islandCount, c.islands);
        for (int32_t k = 1; k <= c.islands; ++k)
            EXPECT_EQ(record->islandFaceCount[k], c.facesEach) << k;
    }
}

// A generated solid owns its arrays; freeing them (as the end of every render does) must not
// leave the cached net standing without its vertices.
TEST(GeneratedNets, FreeingTheArraysForgetsTheCachedNet)
{
    SolidPtr record = MakeSolid(false);
    BuildNetCached(kOutputGeodesic12I5, record.get(), kAspect, kTabs, 0, 0.0f, kLayoutTabbed, 0,
                   nullptr, 1);
    ASSERT_EQ(record->errorCode, kSolidErrorNone);
    ASSERT_NE(record->vertices, nullptr);
    const int32_t faces = record->faceCount;
    SolidFreeArrays(record.get(), nullptr);
    EXPECT_EQ(record->vertices, nullptr);
    BuildNetCached(kOutputGeodesic12I5, record.get(), kAspect, kTabs, 0, 0.0f, kLayoutTabbed, 0,
                   nullptr, 1);
    ASSERT_NE(record->vertices, nullptr);
    EXPECT_EQ(record->faceCount, faces);
    Vec3 v{};
    EXPECT_TRUE(GetVertex(0, record.get(), &v));
    EXPECT_NEAR(Vec3Length(v), 1.0, 1e-12);

    // A static solid reads constant tables: nothing is freed and its net stays cached.
    SolidPtr cube = MakeSolid(false);
    BuildNetCached(kOutputCube, cube.get(), kAspect, kTabs, 0, 0.0f, kLayoutTabbed, 0, nullptr, 1);
    SolidFreeArrays(cube.get(), nullptr);
    EXPECT_EQ(cube->cacheKey.outputCode, kOutputCube);
}

}  // namespace
