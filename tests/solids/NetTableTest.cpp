// The net table's merging, flattening and placing faces, the overlap test, net faces, the
// island rules, the edge order of the walk and the boundary queries.
#include <gtest/gtest.h>

#include <cmath>

#include "SolidTestSupport.h"
#include "projection/ProjectionCodes.h"
#include "solids/EdgeFlags.h"
#include "solids/FaceGeometry.h"
#include "solids/NetTable.h"

namespace {

NetTableSlot Slot(double x, double y, int32_t island, int32_t vertex = -1)
{
    return NetTableSlot{x, y, vertex, island, -1, 0, 0};
}

// A square net face of four fresh net-table points at (x, y) with side 1.
int32_t AddSquareNetFace(SolidRecord* record, double x, double y, int32_t island)
{
    int32_t ids[4];
    const double corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
    for (int32_t k = 0; k < 4; ++k)
        ids[k] = FindOrAddNetTablePoint(record, Slot(corners[k][0], corners[k][1], island));
    const int32_t f = AddNetFace(record, ids, 4, false, 0, 0);
    if (f >= 0)
        record->faces[f].region = uint16_t(island);
    return f;
}

FlatFace SquareFlat(double x, double y, int32_t island)
{
    FlatFace flat{};
    flat.cornerCount = 4;
    const double corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
    for (int32_t k = 0; k < 4; ++k)
        flat.corners[k] = Slot(corners[k][0], corners[k][1], island);
    return flat;
}

TEST(NetTableTest, PointsMergeWithinTheToleranceOfTheirIslandOnly)
{
    SolidPtr record = MakeSolid();
    const int32_t a = FindOrAddNetTablePoint(record.get(), Slot(1.0, 1.0, 1, 5));
    EXPECT_EQ(FindOrAddNetTablePoint(record.get(), Slot(1.0015, 1.0, 1)), a);
    EXPECT_NE(FindOrAddNetTablePoint(record.get(), Slot(1.0015, 1.0, 2)), a);
    // 0.002 (as a single-precision tolerance) is not strictly within it.
    EXPECT_NE(FindOrAddNetTablePoint(record.get(), Slot(1.0 + double(0.002f), 1.0, 1)), a);
    NetTableSlot slot;
    GetNetTableSlot(a, &slot, record.get());
    EXPECT_EQ(slot.vertex, 5);
    EXPECT_EQ(slot.island, 1);
    EXPECT_EQ(slot.slot, a);
    EXPECT_EQ(slot.used, 1);
    GetNetTableSlot(-1, &slot, record.get());
    EXPECT_EQ(slot.used, 0);
    EXPECT_EQ(slot.vertex, -1);

    record->kind = kSolidTwistlessRind;  // a traced kind merges only within 1e-6
    EXPECT_NE(FindOrAddNetTablePoint(record.get(), Slot(1.00001, 1.0, 1)), a);
    EXPECT_EQ(FindOrAddNetTablePoint(record.get(), Slot(1.0000005, 1.0, 1)), a);
}

TEST(NetTableTest, AFullTableRefusesANewPoint)
{
    SolidPtr record = MakeSolid();
    EXPECT_EQ(FindFirstUsedNetPoint(record.get()), -1);
    EXPECT_EQ(FindLastUsedNetPoint(record.get()), 0);
    for (int32_t i = 0; i < kMaxPoints; ++i)
        ASSERT_EQ(FindOrAddNetTablePoint(record.get(), Slot(double(i), 0.0, 1)), i);
    record->netTableCursor = kMaxPoints - 1;
    EXPECT_EQ(FindOrAddNetTablePoint(record.get(), Slot(-5.0, 0.0, 1)), -1);
    EXPECT_EQ(record->errorCode, kSolidErrorNetTableFull);
    EXPECT_EQ(FindLastUsedNetPoint(record.get()), kMaxPoints - 1);
}

// A sliver far from the origin turns the way its corners run, however thin: its turn is well
// below the rounding of products of its coordinates in single precision. Cases: the daycare's
// polar sliver as the walk lays it, and a needle a millionth wide, each both ways round.
TEST(NetTableTest, TheTurnOfASliverFollowsItsCorners)
{
    struct Case {
        double x[3];
        double y[3];
    };
    const Case cases[] = {
        {{0.23788610, 0.23799881, 0.23779500}, {0.28952050, 0.28954443 + 1e-6, 0.28950062}},
        {{0.23788610, 0.23799881, 0.23779500}, {0.28952050, 0.28954443 - 1e-6, 0.28950062}},
        {{10.0, 10.5, 11.0}, {20.0, 20.0 - 1e-6, 20.0}},
        {{10.0, 10.5, 11.0}, {20.0, 20.0 + 1e-6, 20.0}},
    };
    for (const Case& c : cases) {
        FlatFace flat{};
        flat.cornerCount = 3;
        for (int32_t k = 0; k < 3; ++k) {
            flat.corners[k].x = c.x[k];
            flat.corners[k].y = c.y[k];
        }
        // Counter-clockwise is +1: the sense of the shoelace sum, taken about the first corner.
        double twiceArea = 0.0;
        for (int32_t k = 1; k + 1 < 3; ++k)
            twiceArea += (c.x[k] - c.x[0]) * (c.y[k + 1] - c.y[0]) - (c.x[k + 1] - c.x[0]) * (c.y[k] - c.y[0]);
        EXPECT_EQ(PolygonOrientation(&flat), twiceArea > 0.0 ? 1 : -1) << c.y[1];
    }
}

TEST(NetTableTest, FlatteningKeepsEveryFacesSizeAndTurnsItTheSameWay)
{
    SolidPtr record = MakeSolid();
    AddCubeFaces(record.get());
    ComputeFaceNormals(record.get());
    // Faces 4 and 5 lie in the planes z = -0.5 and z = 0.5: their normals are the view axis.
    for (int32_t f = 0; f < 6; ++f) {
        FlatFace flat;
        FlattenFace(record.get(), f, &flat, 3);
        ASSERT_EQ(flat.cornerCount, 4);
        EXPECT_EQ(flat.sourceFace, f);
        EXPECT_EQ(flat.corners[0].island, 3);
        EXPECT_EQ(PolygonOrientation(&flat), 1) << f;
        for (int32_t k = 0; k < 4; ++k) {
            const NetTableSlot& p = flat.corners[k];
            const NetTableSlot& q = flat.corners[(k + 1) % 4];
            EXPECT_NEAR(std::hypot(p.x - q.x, p.y - q.y), 1.0, 1e-12);
        }
    }
    // A face index past the faces leaves the flat face alone.
    FlatFace untouched{};
    untouched.cornerCount = 9;
    FlattenFace(record.get(), 6, &untouched, 0);
    FlattenFace(record.get(), -1, &untouched, 0);
    EXPECT_EQ(untouched.cornerCount, 9);
}

TEST(NetTableTest, APlacedFaceLiesOnTheEdgeItIsHingedTo)
{
    SolidPtr record = MakeSolid();
    AddCubeFaces(record.get());
    ComputeFaceNormals(record.get());
    BuildEdgeAdjacency(record.get());
    const int32_t base = AddSquareNetFace(record.get(), 0.0, 0.0, 1);
    FlatFace flat;
    FlattenFace(record.get(), 1, &flat, 1);
    // Corner c of the flat face goes on corner k of the net face; the corner before c goes
    // towards corner k + 1.
    for (int32_t k = 0; k < 4; ++k) {
        PlaceFlatFaceOnNetEdge(&flat, 2, base, k, record.get());
        double px = 0, py = 0, qx = 0, qy = 0;
        GetNetTablePoint(record->faces[base].netCorners[k], record.get(), &px, &py);
        GetNetTablePoint(record->faces[base].netCorners[(k + 1) % 4], record.get(), &qx, &qy);
        EXPECT_NEAR(flat.corners[2].x, px, 1e-6);
        EXPECT_NEAR(flat.corners[2].y, py, 1e-6);
        EXPECT_NEAR(flat.corners[1].x, qx, 1e-6);
        EXPECT_NEAR(flat.corners[1].y, qy, 1e-6);
        // Hinged, not folded over: the placed square lies outside the base square.
        EXPECT_TRUE(FlatFaceOverlapsNet(&flat, record.get(), -1, 2) == false) << k;
    }
}

TEST(NetTableTest, OverlapsTouchingAndCovering)
{
    struct Case {
        double x, y;
        uint8_t overlapFree;
        bool overlaps;
    };
    const Case cases[] = {
        {1.0, 0.0, 0, false},   // shares an edge
        {1.0, 1.0, 0, false},   // meets in a corner
        {0.5, 0.0, 0, true},    // crosses two edges
        {0.0, 0.0, 0, true},    // the same square: no crossing, but covers the midpoints
        {0.0, 0.0, 1, false},   // laid regardless
        {5.0, 5.0, 0, false},   // far away
    };
    for (const Case& c : cases) {
        SolidPtr record = MakeSolid();
        AddSquareNetFace(record.get(), 0.0, 0.0, 1);
        record->overlapFree = c.overlapFree;
        FlatFace flat = SquareFlat(c.x, c.y, 1);
        EXPECT_EQ(FlatFaceOverlapsNet(&flat, record.get(), -1, -1), c.overlaps) << c.x << "," << c.y;
        // Another island's faces never get in the way.
        FlatFace other = SquareFlat(c.x, c.y, 2);
        EXPECT_FALSE(FlatFaceOverlapsNet(&other, record.get(), -1, -1));
    }
}

TEST(NetTableTest, NetFacesNeedThreeCornersAndRoom)
{
    SolidPtr record = MakeSolid();
    const int32_t ids[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(AddNetFace(record.get(), ids, 2, false, 0, 0), -1);
    EXPECT_EQ(AddNetFace(record.get(), ids, 0, false, 0, 0), -1);
    EXPECT_EQ(record->netFaceCount, 0);
    EXPECT_EQ(AddNetFace(record.get(), ids, 12, false, 0, 0), 0);
    EXPECT_EQ(record->faces[0].netCornerCount, 10);
    EXPECT_EQ(AddNetFace(record.get(), ids, 3, true, kMaxFaces, 0), -1);
    EXPECT_EQ(record->errorCode, kSolidErrorNetFacesFull);
}

TEST(NetTableTest, IslandAndGroupRules)
{
    SolidPtr record = MakeSolid();
    AddCubeFaces(record.get());
    record->faces[0].group = 3;
    record->faces[1].group = -1;
    EXPECT_TRUE(FaceMayJoinIsland(record.get(), 0, 3));
    EXPECT_FALSE(FaceMayJoinIsland(record.get(), 0, 2));
    EXPECT_TRUE(FaceMayJoinIsland(record.get(), 1, 7));
    record->restartPlacementPerIsland = 1;
    EXPECT_FALSE(FaceMayJoinIsland(record.get(), 0, 3));
    record->restartPlacementPerIsland = 0;
    EXPECT_EQ(FindUnplacedFace(record.get(), 5), 1);
    record->faces[2].group = -1;
    record->faces[2].preferredStart = 1;
    EXPECT_EQ(FindUnplacedPreferredFace(record.get(), 5), 2);

    // A face of no group marks nothing, and a group beyond the table reads its last row.
    for (int16_t& value : record->groupValues)
        value = -1;
    record->groupValues[4] = 4;
    record->groupValues[kMaxGroups - 1] = 7;
    record->faces[3].group = 4;
    record->faces[4].group = 250;
    MarkFaceGroupUsed(record.get(), 1, 1);
    MarkFaceGroupUsed(record.get(), 3, 1);
    EXPECT_EQ(record->groupStarted[4], 1);
    EXPECT_TRUE(FaceGroupAlreadyUsed(record.get(), 4, 3));
    EXPECT_FALSE(FaceGroupAlreadyUsed(record.get(), 3, 3));
    EXPECT_FALSE(FaceGroupAlreadyUsed(record.get(), 3, 4));
    MarkFaceGroupUsed(record.get(), 4, 1);
    EXPECT_EQ(record->groupStarted[7], 1);
}

TEST(NetTableTest, EdgesWithTheSecondFoldMarkAreTriedFirst)
{
    SolidPtr record = MakeSolid();
    AddCubeFaces(record.get());
    BuildEdgeAdjacency(record.get());
    record->faces[0].netCornerCount = 4;
    record->faces[0].sourceFace = 0;
    record->faces[0].cornerOffset = 0;
    EdgeFlagsSet(record.get(), 0, 1, kEdgeFoldMark1);
    EdgeFlagsSet(record.get(), 0, 3, kEdgeFoldMark2);
    EdgeFlagsSet(record.get(), 0, 2, kEdgeFoldMark1 | kEdgeFoldMark2);
    int32_t order[kMaxCorners];
    ASSERT_EQ(OrderNetEdgesForUnfold(record.get(), 0, order), 4);
    EXPECT_EQ(order[0], 2);
    EXPECT_EQ(order[1], 3);
    EXPECT_EQ(order[2], 0);
    EXPECT_EQ(order[3], 1);
}

TEST(NetTableTest, BoundaryWalksEndEvenOnCircularLinks)
{
    SolidPtr record = MakeSolid();
    const int32_t a = AddSquareNetFace(record.get(), 0.0, 0.0, 1);
    const int32_t b = AddSquareNetFace(record.get(), 1.0, 0.0, 1);
    RelinkAllNetFaces(record.get(), record->faceCount = record->netFaceCount);
    EXPECT_EQ(CountLinkedNetEdges(record.get(), a), 1);
    int32_t face = -1;
    int32_t edge = -1;
    ASSERT_TRUE(FindOpenNetEdgeOfIsland(record.get(), &face, &edge, 1));
    // Around the two squares: six open edges, then back at the start.
    int32_t steps = 0;
    const int32_t startFace = face, startEdge = edge;
    do {
        ASSERT_TRUE(NextOpenEdgeAroundVertex(record.get(), &face, &edge));
        EXPECT_LT(record->faces[face].netLinks[edge], 0);
        ++steps;
    } while ((face != startFace || edge != startEdge) && steps < 20);
    EXPECT_EQ(steps, 6);
    // Links that lead round in a circle never reach an open edge: the walk gives up.
    for (int32_t k = 0; k < 4; ++k) {
        record->faces[a].netLinks[k] = b;
        record->faces[a].netLinks2[k] = k;
        record->faces[b].netLinks[k] = a;
        record->faces[b].netLinks2[k] = k;
    }
    face = a;
    edge = 0;
    EXPECT_FALSE(NextOpenEdgeAroundVertex(record.get(), &face, &edge));
    EXPECT_FALSE(FindOpenUntabbedNetEdge(record.get(), &face, &edge));
}

}  // namespace
