// Adding faces: repeated faces and corners refused, corner limits, the extra id and the flags.
#include <gtest/gtest.h>

#include <vector>

#include "SolidTestSupport.h"
#include "solids/EdgeFlags.h"

namespace {

// The x coordinate is i, so no two of the n points coincide and the corner ids used below each
// name a different position.
void AddPoints(SolidRecord* record, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        FindOrAddVertexDefault(record, Vec3{double(i), double(i * i % 7), double(i % 3)});
}

TEST(FaceInsertionTest, RepeatedFacesAndCornersAreRefused)
{
    struct Case {
        std::vector<int32_t> first;
        std::vector<int32_t> second;
        int32_t error;
        int32_t faces;
    };
    // Each case adds its first list, then its second if that list is not empty. The record's error
    // code and face count are read only after both adds. {1, 2, 0} is {0, 1, 2} started at another
    // corner, so the second add is refused as the same face.
    const Case cases[] = {
        {{1, 2, 0}, {0, 1, 2}, kSolidErrorDuplicateFace, 1},
        {{2, 1, 0}, {0, 1, 2}, kSolidErrorNone, 2},  // the reverse direction is another face
        {{0, 1, 1, 2}, {}, kSolidErrorRepeatedCorner, 0},
        {{0, 1, 2, 1}, {}, kSolidErrorNone, 1},  // the repeat is not consecutive
        {{0, 1}, {}, kSolidErrorNone, 0},        // two corners make no face
    };
    for (const Case& c : cases) {
        SolidPtr record = MakeSolid();
        AddPoints(record.get(), 4);
        AddFaceFromList(record.get(), c.first.data(), int32_t(c.first.size()), -1, 0, 0, -1, -1, -1);
        if (!c.second.empty())
            AddFaceFromList(record.get(), c.second.data(), int32_t(c.second.size()), -1, 0, 0, -1,
                            -1, -1);
        EXPECT_EQ(record->errorCode, c.error);
        EXPECT_EQ(record->faceCount, c.faces);
    }
}

TEST(FaceInsertionTest, LimitsExtraIdAndFlags)
{
    SolidPtr record = MakeSolid();
    AddPoints(record.get(), 13);
    const int32_t twelve[13] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Twelve ids are passed but the face keeps ten: cornerCount is 10, and corners[9] is 9, so the
    // first ten ids in order are kept.
    AddFaceFromList(record.get(), twelve, 12, -1, 1, 0, -1, -1, -1);
    EXPECT_EQ(record->faces[0].cornerCount, 10);
    EXPECT_EQ(record->faces[0].corners[9], 9);

    FaceSpec spec;
    FaceSpecInit(&spec);
    // With hasExtraId set, the id after the count corners is read as extraIds[0]. Here count is 3,
    // so 12 becomes the extra id.
    const int32_t withExtra[4] = {3, 4, 5, 12};
    spec.ids = withExtra;
    spec.count = 3;
    spec.hasExtraId = 1;
    spec.descFlagA = 1;
    spec.descFlagC = 1;  // the sliver flag comes in both bytes
    spec.group = 6;
    spec.cutEdgeA = 1;
    spec.deferAdjacency = 1;
    AddFace(record.get(), &spec);
    const SolidFace& face = record->faces[1];
    EXPECT_EQ(face.extraIds[0], 12);
    EXPECT_EQ(face.descFlagA, 1);
    EXPECT_EQ(face.descFlagB, 1);  // where the cut rules look for it
    EXPECT_EQ(face.group, 6);
    // Setting cutEdgeA marks edge slot 1 with kEdgeCut.
    EXPECT_EQ(face.edgeFlags[1] & kEdgeCut, kEdgeCut);
    // The extra id 7 is already a corner of this face, so no extra id is stored and extraIds[0]
    // stays -1.
    const int32_t extraIsCorner[4] = {6, 7, 8, 7};
    spec.ids = extraIsCorner;
    AddFace(record.get(), &spec);
    EXPECT_EQ(record->faces[2].extraIds[0], -1);
}

TEST(FaceInsertionTest, TheFaceTableFills)
{
    SolidPtr record = MakeSolid();
    AddPoints(record.get(), 3);
    // The count starts one below kMaxFaces, so the first add fills the table. The second add is
    // refused with kSolidErrorFacesFull and leaves the count unchanged.
    record->faceCount = kMaxFaces - 1;
    const int32_t ids[3] = {0, 1, 2};
    AddFaceFromList(record.get(), ids, 3, -1, 1, 0, -1, -1, -1);
    EXPECT_EQ(record->faceCount, kMaxFaces);
    EXPECT_EQ(record->errorCode, kSolidErrorNone);
    AddFaceFromList(record.get(), ids, 3, -1, 1, 0, -1, -1, -1);
    EXPECT_EQ(record->faceCount, kMaxFaces);
    EXPECT_EQ(record->errorCode, kSolidErrorFacesFull);
}

TEST(FaceInsertionTest, OffsetAndPlacement)
{
    SolidPtr record = MakeSolid();
    AddPoints(record.get(), 3);
    OffsetAllVertices(record.get(), Vec3{0.4, 0.0, -1.0});
    Vec3 v;
    // Vertex 2 was (2, 4, 2); adding (0.4, 0, -1) gives (2.4, 4, 1).
    GetVertex(2, record.get(), &v);
    EXPECT_DOUBLE_EQ(v.x, 2.4);
    EXPECT_DOUBLE_EQ(v.z, 1.0);
    Placement placement;
    PlacementInit(&placement);
    placement.origin = Vec3{0.0, 0.0, 0.0};
    placement.axis = Vec3{0.0, 0.0, 1.0};
    // A quarter turn about z takes (1, 0, 0) to (0, ±1, 0). The test checks only |y| and x, so it
    // leaves the sense of the turn open.
    placement.value = 3.141592653589793 / 2;
    Vec3 out;
    ApplyPlacementTransform(&out, placement, Vec3{1.0, 0.0, 0.0});
    EXPECT_NEAR(std::fabs(out.y), 1.0, 1e-12);
    EXPECT_NEAR(out.x, 0.0, 1e-12);
}

}  // namespace
