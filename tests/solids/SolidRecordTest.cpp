// The record's life cycle, its vertex table and accessors, and the corner mapping between a
// solid face and its net face.
#include <gtest/gtest.h>

#include "SolidTestSupport.h"

namespace {

TEST(SolidRecordTest, InitGivesAnEmptyRecordWithItsOwnerAndAnInvalidBuildKey)
{
    SolidPtr record(new SolidRecord);
    // Any non-null pointer will do as the owner, since only pointer equality is checked; the
    // record's own address is reused, so the test needs no WorkState.
    WorkState* owner = reinterpret_cast<WorkState*>(record.get());
    SolidRecordInit(record.get(), owner);
    EXPECT_EQ(record->errorCode, 0);
    EXPECT_EQ(record->netTable, nullptr);
    EXPECT_EQ(record->vertices, nullptr);
    EXPECT_EQ(record->faceGroupTable, nullptr);
    EXPECT_EQ(record->faceCount, 0);
    EXPECT_EQ(record->selectedFace, -1);
    EXPECT_EQ(record->ownsArrays, 0);
    EXPECT_EQ(record->owner, owner);
    // An output code of kNoCachedOutput means the first build can never match a cached key.
    EXPECT_EQ(record->cacheKey.outputCode, kNoCachedOutput);
}

TEST(SolidRecordTest, ResetPutsOptionsBackAndFreesOwnedArrays)
{
    // MakeSolid with its default argument gives a record that owns its arrays, which the two
    // assertions confirm before the reset.
    SolidPtr record = MakeSolid();
    ASSERT_EQ(record->ownsArrays, 1);
    ASSERT_NE(record->vertices, nullptr);
    record->halfTurn = 1;
    record->mirrorX = 0;
    record->lookupMode = 2;
    record->secondKindCode = 9;
    record->faceCount = 4;
    // The reset restores the option defaults (halfTurn 0, mirrorX 1, lookupMode 1, secondKindCode
    // -1, joinMaxFaces 10, bounds 999 and -999) and drops the owned arrays.
    ResetSolidRecord(record.get(), nullptr);
    EXPECT_EQ(record->ownsArrays, 0);
    EXPECT_EQ(record->vertices, nullptr);
    EXPECT_EQ(record->halfTurn, 0);
    EXPECT_EQ(record->mirrorX, 1);
    EXPECT_EQ(record->lookupMode, 1);
    EXPECT_EQ(record->secondKindCode, -1);
    EXPECT_EQ(record->joinMaxFaces, 10);
    EXPECT_EQ(record->fixedBounds[0], 999.0f);
    EXPECT_EQ(record->fixedBounds[1], -999.0f);
    EXPECT_EQ(record->faceCount, 4);  // counts are the builder's to clear
}

TEST(SolidRecordTest, FreeArraysLeavesConstantTablesAlone)
{
    // MakeSolid(false) leaves ownsArrays at 0, so this static table is only borrowed by the
    // record.
    static const double table[3] = {1.0, 2.0, 3.0};
    SolidPtr record = MakeSolid(false);
    record->vertices = table;
    record->vertexCount = 1;
    // Because the record does not own the table, freeing the arrays keeps the vertices pointer as
    // it is.
    SolidFreeArrays(record.get(), nullptr);
    EXPECT_EQ(record->vertices, table);
    // Nothing can be added to a constant table.
    int32_t added = 7;
    // A far point needs a new slot, which a constant table cannot give: the call returns -1, sets
    // added to 0 (replacing the 7), sets the error and leaves the count at 1.
    EXPECT_EQ(FindOrAddVertex(record.get(), Vec3{5.0, 5.0, 5.0}, 0.002, &added), -1);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(record->errorCode, kSolidErrorVerticesFull);
    EXPECT_EQ(record->vertexCount, 1);
    // A lookup needs no room: (1, 2, 3.001) is 0.001 from vertex 0, inside the 0.002 radius, so it
    // is found.
    EXPECT_EQ(FindOrAddVertex(record.get(), Vec3{1.0, 2.0, 3.001}, 0.002, &added), 0);
}

TEST(SolidRecordTest, FindOrAddVertexMergesStrictlyWithinTheRadius)
{
    SolidPtr record = MakeSolid();
    int32_t added = 0;
    // The first point takes index 0 and reports added as 1.
    EXPECT_EQ(FindOrAddVertex(record.get(), Vec3{0.0, 0.0, 0.0}, 0.002, &added), 0);
    EXPECT_EQ(added, 1);
    // A point 0.0015 away is inside the 0.002 radius, so it merges into vertex 0 and nothing is
    // added.
    EXPECT_EQ(FindOrAddVertex(record.get(), Vec3{0.0015, 0.0, 0.0}, 0.002, &added), 0);
    EXPECT_EQ(added, 0);
    // Exactly at the radius is a new vertex (a power of two keeps the distance exact).
    EXPECT_EQ(FindOrAddVertex(record.get(), Vec3{0.0, 0.0, 0.25}, 0.25, &added), 1);
    EXPECT_EQ(added, 1);
    // (0, 0, 0.2) is within 0.25 of both vertices, 0.2 from vertex 0 and 0.05 from vertex 1, yet
    // the answer is 0, so the search returns the first match, not the nearest one.
    EXPECT_EQ(FindVertexNear(record.get(), Vec3{0.0, 0.0, 0.2}, 0.25), 0);  // the lowest index
    EXPECT_EQ(FindVertexNear(record.get(), Vec3{9.0, 0.0, 0.0}, 0.25), -1);
    EXPECT_EQ(record->vertexCount, 2);
}

TEST(SolidRecordTest, AFullVertexTableRefusesNewPointsButFindsOldOnes)
{
    SolidPtr record = MakeSolid();
    // The points lie 1 apart, far beyond the default radius, so each one takes the next index
    // until all kMaxPoints slots are filled.
    for (int32_t i = 0; i < kMaxPoints; ++i)
        ASSERT_EQ(FindOrAddVertexDefault(record.get(), Vec3{double(i), 0.0, 0.0}), i);
    int32_t added = 0;
    // 0.5 is at least 0.5 from every stored point, so it would need a new slot, and a full table
    // refuses it.
    EXPECT_EQ(FindOrAddVertex(record.get(), Vec3{0.5, 0.0, 0.0}, 0.002, &added), -1);
    EXPECT_EQ(record->errorCode, kSolidErrorVerticesFull);
    Vec3 last{};
    ASSERT_TRUE(GetVertex(kMaxPoints - 1, record.get(), &last));
    EXPECT_EQ(last.x, double(kMaxPoints - 1));
    // 3.001 lies within 0.002 of vertex 3, so a full table still answers lookups.
    EXPECT_EQ(FindOrAddVertex(record.get(), Vec3{3.001, 0.0, 0.0}, 0.002, &added), 3);
}

TEST(SolidRecordTest, ReadsOutsideTheTablesAreRefused)
{
    SolidPtr record = MakeSolid();
    double x = 4.0;
    double y = 5.0;
    // Index kMaxPoints is one past the end: the call fails, sets the error and leaves x and y
    // untouched.
    EXPECT_FALSE(GetNetTablePoint(kMaxPoints, record.get(), &x, &y));
    EXPECT_EQ(record->errorCode, kSolidErrorIndexOutOfRange);
    EXPECT_EQ(x, 4.0);
    EXPECT_EQ(y, 5.0);
    // The error is cleared first so that the next check shows a negative index sets it again on
    // its own.
    record->errorCode = 0;
    EXPECT_FALSE(GetNetTablePoint(-1, record.get(), &x, &y));
    EXPECT_EQ(record->errorCode, kSolidErrorIndexOutOfRange);

    // An empty corner slot (-1) and an index past the used vertices read no vertex.
    FindOrAddVertexDefault(record.get(), Vec3{1.0, 2.0, 3.0});
    Vec3 v{9.0, 9.0, 9.0};
    // A refused read still writes to the output: x goes from 9 to 0.
    EXPECT_FALSE(GetVertex(-1, record.get(), &v));
    EXPECT_EQ(v.x, 0.0);
    // Only one vertex is in use, so index 1 is past the used part of the table even though the
    // array is larger.
    EXPECT_FALSE(GetVertex(1, record.get(), &v));
    EXPECT_FALSE(GetVertexOriented(&v, -1, record.get()));
}

// The cases show that halfTurn negates x and y and mirrorX negates x, with z never changed; with
// both set, x is negated twice, so (1, 2, 3) becomes (1, -2, 3).
TEST(SolidRecordTest, OrientedVerticesFollowHalfTurnAndMirror)
{
    struct Case {
        uint8_t halfTurn;
        uint8_t mirrorX;
        Vec3 expected;
    };
    const Case cases[] = {
        {0, 1, {-1.0, 2.0, 3.0}},  // the defaults mirror x
        {0, 0, {1.0, 2.0, 3.0}},
        {1, 0, {-1.0, -2.0, 3.0}},
        {1, 1, {1.0, -2.0, 3.0}},
    };
    SolidPtr record = MakeSolid();
    FindOrAddVertexDefault(record.get(), Vec3{1.0, 2.0, 3.0});
    for (const Case& c : cases) {
        record->halfTurn = c.halfTurn;
        record->mirrorX = c.mirrorX;
        Vec3 v{};
        ASSERT_TRUE(GetVertexOriented(&v, 0, record.get()));
        EXPECT_EQ(v.x, c.expected.x);
        EXPECT_EQ(v.y, c.expected.y);
        EXPECT_EQ(v.z, c.expected.z);
    }
}

TEST(SolidRecordTest, CornerMappingBetweenSolidAndNetFaces)
{
    SolidPtr record = MakeSolid();
    ClearSolidFaces(record.get());
    // With the faces cleared, both maximum searches report -1 for "none".
    EXPECT_EQ(FindMaxFaceVertexId(record.get()), -1);
    EXPECT_EQ(FindMaxFaceNetPointId(record.get()), -1);
    // Solid face f uses vertex ids 4f to 4f + 3, and net face f uses net points 10f to 10f + 3.
    record->faceCount = 2;
    for (int32_t f = 0; f < 2; ++f) {
        record->faces[f].cornerCount = 4;
        record->faces[f].netCornerCount = 4;
        for (int32_t k = 0; k < 4; ++k) {
            record->faces[f].corners[k] = 4 * f + k;
            record->faces[f].netCorners[k] = 10 * f + k;
        }
    }
    // Net face 0 shows solid face 1 turned by one corner; net face 1 shows nothing.
    record->faces[0].sourceFace = 1;
    record->faces[0].cornerOffset = 1;
    int32_t face = 0;
    int32_t corner = 0;
    // With offset 1, net corner 3 maps to solid corner (3 + 1) mod 4 = 0 of face 1.
    MapNetCornerToSolidCorner(0, 3, &face, &corner, record.get());
    EXPECT_EQ(face, 1);
    EXPECT_EQ(corner, 0);
    // Each corner of solid face 1 maps to net face 0 and then back to the same corner, so the two
    // mappings invert each other.
    for (int32_t k = 0; k < 4; ++k) {
        MapSolidCornerToNetCorner(1, k, &face, &corner, record.get());
        EXPECT_EQ(face, 0);
        int32_t back = 0;
        int32_t source = 0;
        MapNetCornerToSolidCorner(face, corner, &source, &back, record.get());
        EXPECT_EQ(back, k);
    }
    // A solid face no net face was made from maps to (0, 0).
    face = 5;
    corner = 5;
    // Both sentinels of 5 are overwritten, so the function writes a fallback and does not leave
    // the outputs as they were.
    MapSolidCornerToNetCorner(0, 2, &face, &corner, record.get());
    EXPECT_EQ(face, 0);
    EXPECT_EQ(corner, 0);
    // The vertex maximum is 7 (4 × 1 + 3), but the net point maximum is 3: face 1's net points 10
    // to 13 are not counted.
    EXPECT_EQ(FindMaxFaceVertexId(record.get()), 7);
    EXPECT_EQ(FindMaxFaceNetPointId(record.get()), 3);
}

TEST(SolidRecordTest, FaceLabelsKeepToTheFaceTable)
{
    SolidPtr record = MakeSolid(false);
    // Every label starts at 4; the checks below show that index 3009 is accepted while 3010 and -1
    // are outside the table.
    SolidFillFaceLabels(4, record.get());
    SolidSetFaceLabel(3009, 8, record.get());
    SolidSetFaceLabel(3010, 9, record.get());
    SolidSetFaceLabel(-1, 9, record.get());
    EXPECT_EQ(SolidGetFaceLabel(0, record.get()), 4);
    EXPECT_EQ(SolidGetFaceLabel(3009, record.get()), 8);
    // The write to 3010 was ignored, and reading outside the table gives -1.
    EXPECT_EQ(SolidGetFaceLabel(3010, record.get()), -1);
    EXPECT_EQ(SolidGetFaceLabel(-1, record.get()), -1);
}

}  // namespace
