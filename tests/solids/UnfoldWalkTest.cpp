// The unfolding walk on small solids made face by face: islands, generations, the depth-first
// walk on a chain deeper than any thread stack would take, the overlap test, the 24-island
// limit, cut edges, and the edge order of the twin kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "SolidTestSupport.h"
#include "projection/ProjectionCodes.h"
#include "solids/EdgeFlags.h"
#include "solids/FaceGeometry.h"
#include "solids/FaceInsertion.h"
#include "solids/NetUnfold.h"

namespace {

constexpr double kPi = 3.141592653589793;

void Finish(SolidRecord* record)
{
    ComputeFaceNormals(record);
    BuildEdgeAdjacency(record);
}

void AddTriangle(SolidRecord* record, Vec3 a, Vec3 b, Vec3 c)
{
    const int32_t ids[3] = {FindOrAddVertexDefault(record, a), FindOrAddVertexDefault(record, b),
                            FindOrAddVertexDefault(record, c)};
    AddFaceFromList(record, ids, 3, -1, 1, 0, -1, -1, -1);
}

// Eight isosceles triangles of slant 1 and apex angle 55 degrees round a vertex at the
// origin, their far corners going up and down in turn: a ruffle that holds 440 degrees round
// its centre, laid flat without two corners meeting.
constexpr double kRuffleApex = 55.0 * kPi / 180.0;

void AddRuffle(SolidRecord* record)
{
    const double chord = 2.0 * std::sin(kRuffleApex / 2.0);
    const double s = std::sin(kPi / 8.0);
    const double r = std::sqrt((4.0 - chord * chord) / (4.0 - 4.0 * s * s));
    const double h = std::sqrt(1.0 - r * r);
    Vec3 rim[8];
    for (int32_t i = 0; i < 8; ++i) {
        const double a = 2.0 * kPi * i / 8.0;
        rim[i] = Vec3{r * std::cos(a), i % 2 == 0 ? h : -h, r * std::sin(a)};
    }
    for (int32_t i = 0; i < 8; ++i)
        AddTriangle(record, Vec3{0, 0, 0}, rim[(i + 1) % 8], rim[i]);
    Finish(record);
}

std::vector<int32_t> IslandsOfFaces(const SolidRecord* record)
{
    std::vector<int32_t> island(size_t(record->faceCount), 0);
    for (int32_t m = 0; m < record->netFaceCount; ++m)
        island[size_t(record->faces[m].sourceFace)] = record->faces[m].region;
    return island;
}

TEST(UnfoldWalk, ACubeLaysOutInOneIslandGenerationByGeneration)
{
    SolidPtr record = MakeSolid();
    record->generated = 1;
    AddCubeFaces(record.get());
    Finish(record.get());
    UnfoldSolidToNet(record.get());
    EXPECT_EQ(record->errorCode, kSolidErrorNone);
    EXPECT_EQ(record->islandCount, 1);
    EXPECT_EQ(record->islandFaceCount[1], 6);
    ASSERT_EQ(record->netFaceCount, 6);
    std::set<int32_t> sources;
    for (int32_t m = 0; m < 6; ++m) {
        const SolidFace& net = record->faces[m];
        sources.insert(net.sourceFace);
        EXPECT_EQ(record->faces[net.sourceFace].netFace, m);
        EXPECT_TRUE(record->faces[net.sourceFace].placed);
        EXPECT_EQ(net.region, 1);
        // The first face starts the island; its four neighbours come in generation 1, the
        // opposite face in generation 2.
        const int32_t s = net.sourceFace;
        const int32_t expected = s == 0 ? 0 : (s == 1 ? 2 : 1);
        EXPECT_EQ(net.depth, expected) << "face " << s;
    }
    EXPECT_EQ(sources.size(), 6u);
    // One island of six squares: 6 x 4 corners sharing the points of 5 hinges.
    std::set<int32_t> points;
    for (int32_t m = 0; m < 6; ++m) {
        for (int32_t k = 0; k < 4; ++k)
            points.insert(record->faces[m].netCorners[k]);
    }
    EXPECT_EQ(points.size(), size_t(24 - 2 * 5));
}

TEST(UnfoldWalk, CutEdgesAreNeverCrossed)
{
    SolidPtr record = MakeSolid();
    record->generated = 1;
    AddCubeFaces(record.get());
    Finish(record.get());
    for (int32_t f = 0; f < 6; ++f) {
        for (int32_t k = 0; k < 4; ++k)
            EdgeMarkCut(record.get(), f, k);
    }
    UnfoldSolidToNet(record.get());
    EXPECT_EQ(record->islandCount, 6);
    EXPECT_EQ(record->netFaceCount, 6);
    EXPECT_EQ(record->errorCode, kSolidErrorNone);
}

// Laid flat, the ruffle's later triangles would cover its first. The overlap test sends them
// into a second island; without it they are laid over each other.
TEST(UnfoldWalk, AFaceThatWouldOverlapItsIslandGoesIntoAnother)
{
    SolidPtr record = MakeSolid();
    record->generated = 1;
    AddRuffle(record.get());
    for (int32_t f = 0; f < 8; ++f)
        ASSERT_NEAR(record->faces[f].cornerAngles[0], kRuffleApex, 1e-6);
    UnfoldSolidToNet(record.get());
    EXPECT_EQ(record->netFaceCount, 8);
    EXPECT_EQ(record->islandCount, 2);
    EXPECT_EQ(record->islandFaceCount[1] + record->islandFaceCount[2], 8);

    SolidPtr free = MakeSolid();
    free->generated = 1;
    AddRuffle(free.get());
    free->overlapFree = 1;
    UnfoldSolidToNet(free.get());
    EXPECT_EQ(free->islandCount, 1);
    EXPECT_EQ(free->islandFaceCount[1], 8);
}

// Separate triangles far apart: one island each.
SolidPtr SeparateTriangles(int32_t n)
{
    SolidPtr record = MakeSolid();
    record->generated = 1;
    for (int32_t i = 0; i < n; ++i) {
        const double x = 10.0 * i;
        AddTriangle(record.get(), Vec3{x, 0, 0}, Vec3{x + 1, 0, 0}, Vec3{x, 1, 0});
    }
    Finish(record.get());
    return record;
}

TEST(UnfoldWalk, TwentyFourIslandsAreAWholeNetAndTheTwentyFifthIsRefused)
{
    // Exactly 24 islands laid: the net is complete and no error is raised.
    SolidPtr full = SeparateTriangles(24);
    UnfoldSolidToNet(full.get());
    EXPECT_EQ(full->islandCount, 24);
    EXPECT_EQ(full->netFaceCount, 24);
    EXPECT_EQ(full->errorCode, kSolidErrorNone);

    // One face more: 24 islands are kept, the last face stays out and the error says so.
    SolidPtr over = SeparateTriangles(25);
    UnfoldSolidToNet(over.get());
    EXPECT_EQ(over->islandCount, 24);
    EXPECT_EQ(over->netFaceCount, 24);
    EXPECT_FALSE(over->faces[24].placed);
    EXPECT_EQ(over->errorCode, kSolidErrorTooManyIslands);
}

// A strip of 3000 squares, each hinged to the next: the depth-first walk nests as deep as the
// strip is long.
TEST(UnfoldWalk, TheDepthFirstWalkFollowsAChainOfThreeThousandFaces)
{
    SolidPtr record = MakeSolid();
    record->generated = 1;
    constexpr int32_t kLength = 3000;
    for (int32_t i = 0; i <= kLength; ++i) {
        FindOrAddVertexDefault(record.get(), Vec3{double(i), 0, 0});
        FindOrAddVertexDefault(record.get(), Vec3{double(i), 1, 0});
    }
    for (int32_t i = 0; i < kLength; ++i) {
        const int32_t ids[4] = {2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1};
        AddFaceFromList(record.get(), ids, 4, -1, 1, 0, -1, -1, -1);
    }
    Finish(record.get());
    record->recursiveUnfold = 1;
    record->overlapFree = 1;
    UnfoldSolidToNet(record.get());
    ASSERT_EQ(record->netFaceCount, kLength);
    EXPECT_EQ(record->islandCount, 1);
    for (int32_t m = 0; m < kLength; ++m)
        EXPECT_EQ(record->faces[m].depth, m);
}

// A row of five squares, numbered from the middle out (0, then -1 and 1, then -2 and 2).
// Breadth first the walk lays both neighbours of the middle before the ends; depth first it
// follows one side to its end before it turns to the other.
TEST(UnfoldWalk, TheDepthFirstWalkFollowsOneSideToItsEnd)
{
    for (const uint8_t recursive : {0, 1}) {
        SCOPED_TRACE(int(recursive));
        SolidPtr record = MakeSolid();
        record->generated = 1;
        for (const int32_t c : {0, -1, 1, -2, 2}) {
            const int32_t ids[4] = {
                FindOrAddVertexDefault(record.get(), Vec3{double(c), 0, 0}),
                FindOrAddVertexDefault(record.get(), Vec3{double(c + 1), 0, 0}),
                FindOrAddVertexDefault(record.get(), Vec3{double(c + 1), 1, 0}),
                FindOrAddVertexDefault(record.get(), Vec3{double(c), 1, 0})};
            AddFaceFromList(record.get(), ids, 4, -1, 1, 0, -1, -1, -1);
        }
        Finish(record.get());
        record->recursiveUnfold = recursive;
        UnfoldSolidToNet(record.get());
        ASSERT_EQ(record->netFaceCount, 5);
        std::vector<int32_t> depths;
        for (int32_t m = 0; m < 5; ++m)
            depths.push_back(record->faces[m].depth);
        EXPECT_EQ(depths, recursive ? (std::vector<int32_t>{0, 1, 2, 1, 2})
                                    : (std::vector<int32_t>{0, 1, 1, 2, 2}));
        EXPECT_EQ(record->islandCount, 1);
    }
}

// Faces of one group join only the island of that number.
TEST(UnfoldWalk, GroupedFacesJoinTheirOwnIsland)
{
    SolidPtr record = MakeSolid();
    record->generated = 1;
    AddCubeFaces(record.get());
    Finish(record.get());
    const int16_t groups[6] = {1, 2, 1, 1, 2, 2};
    for (int32_t f = 0; f < 6; ++f)
        record->faces[f].group = groups[f];
    UnfoldSolidToNet(record.get());
    EXPECT_EQ(record->islandCount, 2);
    const std::vector<int32_t> island = IslandsOfFaces(record.get());
    for (int32_t f = 0; f < 6; ++f)
        EXPECT_EQ(island[size_t(f)], groups[f]) << f;
}

// A twin kind orders the edges by the neighbour's group and has nothing to offer across an
// edge without a neighbour: that slot of the order stays -1 and the walk skips it.
TEST(UnfoldWalk, TwinKindsSkipEdgesWithoutANeighbour)
{
    SolidPtr record = MakeSolid();
    record->generated = 1;
    record->kind = kSolidYangTetTwin;
    AddCubeFaces(record.get());
    // Without its last face the cube is open: four of its edges have no face across.
    record->faceCount = 5;
    Finish(record.get());
    UnfoldSolidToNet(record.get());
    EXPECT_EQ(record->netFaceCount, 5);
    EXPECT_EQ(record->islandCount, 1);
    int32_t order[kMaxCorners];
    bool sawEmpty = false;
    for (int32_t m = 0; m < record->netFaceCount; ++m) {
        const int32_t n = OrderNetEdgesForUnfold(record.get(), m, order);
        ASSERT_EQ(n, record->faces[m].netCornerCount);
        std::set<int32_t> listed;
        for (int32_t i = 0; i < n; ++i) {
            if (order[i] < 0) {
                sawEmpty = true;
                // Empty slots come last.
                for (int32_t j = i; j < n; ++j)
                    EXPECT_EQ(order[j], -1);
                break;
            }
            listed.insert(order[i]);
        }
        for (int32_t k = 0; k < n; ++k) {
            int32_t s = -1, c = -1;
            MapNetCornerToSolidCorner(m, k, &s, &c, record.get());
            EXPECT_EQ(listed.count(k), record->faces[s].neighbourFace[c] >= 0 ? 1u : 0u);
        }
    }
    EXPECT_TRUE(sawEmpty);
}

TEST(UnfoldWalk, PlacingAFaceRecordsItOnBothSides)
{
    SolidPtr record = MakeSolid();
    record->generated = 1;
    AddCubeFaces(record.get());
    Finish(record.get());
    record->faces[3].descFlagA = 1;
    FlatFace flat;
    FlattenFace(record.get(), 3, &flat, 2);
    const int32_t m = PlaceNetFace(record.get(), &flat, false, 0, 0);
    ASSERT_EQ(m, 0);
    EXPECT_EQ(record->faces[m].region, 2);
    EXPECT_EQ(record->faces[m].sourceFace, 3);
    EXPECT_EQ(record->faces[m].cornerOffset, 0);
    EXPECT_EQ(record->faces[m].sourceFlagA, 1);
    EXPECT_EQ(record->faces[3].placed, 1);
    EXPECT_EQ(record->faces[3].netFace, 0);
    EXPECT_EQ(record->islandCount, 2);
    EXPECT_EQ(record->islandFaceCount[2], 1);
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(record->netTableIsland[record->faces[m].netCorners[k]], 2);
}

TEST(UnfoldWalk, ASolidWithoutFacesLeavesTheNetAlone)
{
    SolidPtr record = MakeSolid();
    record->netFaceCount = 3;
    UnfoldSolidToNet(record.get());
    EXPECT_EQ(record->netFaceCount, 3);
}

}  // namespace
