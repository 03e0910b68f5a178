// Face normals, corner angles and planes; edge adjacency and the cut flags; the corner-index
// helpers and the linking of net faces.
#include <gtest/gtest.h>

#include <cmath>

#include "SolidTestSupport.h"
#include "solids/EdgeFlags.h"
#include "solids/FaceGeometry.h"

namespace {

constexpr double kPi = 3.141592653589793;

TEST(FaceGeometryTest, EveryCubeFaceGetsItsOutwardNormalAndPlane)
{
    SolidPtr record = MakeSolid();
    AddCubeFaces(record.get());
    ComputeFaceNormals(record.get());
    for (int32_t f = 0; f < 6; ++f) {
        Vec3 centre;
        FaceCentroid(record.get(), f, &centre);
        const Vec3 n = FaceNormal(record.get(), f);
        // The outward normal of a cube face is its centre doubled, face 0 included.
        EXPECT_NEAR(n.x, 2.0 * centre.x, 1e-12) << f;
        EXPECT_NEAR(n.y, 2.0 * centre.y, 1e-12) << f;
        EXPECT_NEAR(n.z, 2.0 * centre.z, 1e-12) << f;
        for (int32_t k = 0; k < 4; ++k)
            EXPECT_NEAR(record->faces[f].cornerAngles[k], kPi / 2, 1e-6);
        for (int32_t k = 0; k < 4; ++k) {
            Vec3 v;
            GetVertex(record->faces[f].corners[k], record.get(), &v);
            EXPECT_EQ(PlaneClassifyPoint(record->faces[f].facePlane, v, 1e-12), 0);
        }
    }
}

TEST(FaceGeometryTest, DegenerateFacesGetNoBorrowedNormal)
{
    SolidPtr record = MakeSolid();
    AddCubeFaces(record.get());
    // A face without corners after a real face, and a face whose corners lie on one line.
    record->faces[6].cornerCount = 0;
    const int32_t a = FindOrAddVertexDefault(record.get(), Vec3{2.0, 0.0, 0.0});
    const int32_t b = FindOrAddVertexDefault(record.get(), Vec3{3.0, 0.0, 0.0});
    const int32_t c = FindOrAddVertexDefault(record.get(), Vec3{4.0, 0.0, 0.0});
    record->faces[7].cornerCount = 3;
    record->faces[7].corners[0] = a;
    record->faces[7].corners[1] = b;
    record->faces[7].corners[2] = c;
    record->faceCount = 8;
    ComputeFaceNormals(record.get());
    const Vec3 empty = FaceNormal(record.get(), 6);
    EXPECT_EQ(Vec3Length(empty), 0.0);
    const Vec3 flat = FaceNormal(record.get(), 7);
    EXPECT_EQ(std::fabs(flat.z), 1.0);
}

TEST(FaceGeometryTest, AdjacencyPairsOppositeEdgesOnly)
{
    SolidPtr record = MakeSolid();
    AddCubeFaces(record.get());
    BuildEdgeAdjacency(record.get());
    for (int32_t f = 0; f < 6; ++f) {
        for (int32_t k = 0; k < 4; ++k) {
            int32_t g = -1;
            int32_t e = -1;
            ASSERT_TRUE(GetNeighbourEdge(f, k, record.get(), &g, &e));
            // The edge across runs the same two vertices the other way, and leads back.
            EXPECT_EQ(record->faces[g].corners[e], record->faces[f].corners[(k + 1) % 4]);
            EXPECT_EQ(record->faces[g].corners[(e + 1) % 4], record->faces[f].corners[k]);
            int32_t back = -1;
            int32_t backEdge = -1;
            GetNeighbourEdge(g, e, record.get(), &back, &backEdge);
            EXPECT_EQ(back, f);
            EXPECT_EQ(backEdge, k);
        }
    }
    for (int32_t v = 0; v < 8; ++v)
        EXPECT_EQ(record->vertexValence[v], 3);

    // Two triangles sharing an edge the same way round stay unpaired.
    SolidPtr pair = MakeSolid();
    for (int32_t i = 0; i < 4; ++i)
        FindOrAddVertexDefault(pair.get(), Vec3{double(i & 1), double(i >> 1), 0.0});
    const int32_t first[3] = {0, 1, 2};
    const int32_t flipped[3] = {0, 1, 3};
    AddFaceFromList(pair.get(), first, 3, -1, 1, 0, -1, -1, -1);
    AddFaceFromList(pair.get(), flipped, 3, -1, 1, 0, -1, -1, -1);
    BuildEdgeAdjacency(pair.get());
    EXPECT_EQ(pair->faces[0].neighbourFace[0], -1);
    EXPECT_EQ(pair->faces[1].neighbourFace[0], -1);
    int32_t g = 0;
    int32_t e = 0;
    EXPECT_FALSE(GetNeighbourEdge(0, 0, pair.get(), &g, &e));
    EXPECT_EQ(g, -1);
    EXPECT_EQ(e, -1);
}

TEST(FaceGeometryTest, EdgeFlagsActOnBothSides)
{
    SolidPtr record = MakeSolid();
    AddCubeFaces(record.get());
    BuildEdgeAdjacency(record.get());
    int32_t g = -1;
    int32_t e = -1;
    GetNeighbourEdge(0, 1, record.get(), &g, &e);
    EdgeFlagsSet(record.get(), 0, 1, kEdgeFoldMark1 | kEdgeFoldMark2 | kEdgeSeamStart);
    EXPECT_EQ(record->faces[g].edgeFlags[e], kEdgeFoldMark1 | kEdgeFoldMark2 | kEdgeSeamStart);
    EXPECT_TRUE(EdgeHasFoldMark2(record.get(), g, e));
    EXPECT_FALSE(EdgeIsPlainFold(record.get(), 0, 1));
    EXPECT_EQ(CountSeamEdges(record.get(), g), 1);
    EdgeMarkCut(record.get(), 0, 1);  // a cut drops both fold marks
    EXPECT_EQ(record->faces[0].edgeFlags[1], kEdgeCut | kEdgeSeamStart);
    EXPECT_EQ(record->faces[g].edgeFlags[e], kEdgeCut | kEdgeSeamStart);
    EXPECT_TRUE(EdgeUncut(record.get(), g, e));
    EXPECT_EQ(record->faces[0].edgeFlags[1], kEdgeSeamStart);
    EXPECT_FALSE(EdgeUncut(record.get(), -1, 0));
    EdgeFlagsSet(record.get(), 0, 10, kEdgeCut);  // no edge 10: nothing changes
    EdgeFlagsSet(record.get(), -1, 0, kEdgeCut);
    EXPECT_EQ(FaceLongestEdge(record.get(), -1), 1.0);
    EXPECT_NEAR(FaceLongestEdge(record.get(), 0), 1.0, 1e-15);
    EXPECT_NEAR(FaceNeighbourNormalDot(record.get(), 0, 1), 0.0, 1e-12);
}

TEST(FaceGeometryTest, CutRulesByTag)
{
    // A strip of four squares tagged 0, 1, 4 and 8: mode 7 cuts only where tags differ by more
    // than 3, and a tag of -101 never cuts by the tag rule.
    struct Case {
        int32_t mode;
        int32_t tags[4];
        bool cut[3];  // between squares 0-1, 1-2, 2-3
    };
    const Case cases[] = {
        {7, {0, 1, 4, 8}, {false, false, true}},
        {1, {0, 1, 4, 8}, {false, true, true}},
        {7, {0, 1, -101, 8}, {false, false, false}},
        {0, {0, 1, 4, 80}, {false, false, false}},
    };
    for (const Case& c : cases) {
        SolidPtr record = MakeSolid();
        for (int32_t i = 0; i < 10; ++i)
            FindOrAddVertexDefault(record.get(), Vec3{double(i / 2), double(i % 2), 0.0});
        for (int32_t s = 0; s < 4; ++s) {
            const int32_t ids[4] = {2 * s, 2 * s + 1, 2 * s + 3, 2 * s + 2};
            AddFaceFromList(record.get(), ids, 4, -1, 1, 0, -1, -1, c.tags[s]);
        }
        record->cutFoldMode = c.mode;
        BuildEdgeAdjacency(record.get());
        for (int32_t s = 0; s < 3; ++s) {
            // Edge 2 of square s runs from its corner 2 to corner 3, shared with square s + 1.
            ASSERT_EQ(record->faces[s].neighbourFace[2], s + 1);
            EXPECT_EQ((record->faces[s].edgeFlags[2] & kEdgeCut) != 0, c.cut[s])
                << "mode " << c.mode << " edge " << s;
        }
    }
}

TEST(FaceGeometryTest, NetFacesLinkAcrossEdgesRunTheOtherWay)
{
    SolidPtr record = MakeSolid();
    // Net faces 0 (0 1 2) and 1 (2 1 3) share the edge 1-2 reversed; face 2 (1 2 4) runs it
    // the same way as face 0 and is left out.
    const int32_t loops[3][3] = {{0, 1, 2}, {2, 1, 3}, {1, 2, 4}};
    record->faceCount = 3;
    for (int32_t f = 0; f < 3; ++f) {
        record->faces[f].netCornerCount = 3;
        for (int32_t k = 0; k < 3; ++k)
            record->faces[f].netCorners[k] = loops[f][k];
    }
    RelinkAllNetFaces(record.get(), 3);
    EXPECT_EQ(record->faces[0].netLinks[1], 1);
    EXPECT_EQ(record->faces[0].netLinks2[1], 1);  // face 1's corner 1 is face 0's corner 1
    EXPECT_EQ(record->faces[1].netLinks[0], 0);
    EXPECT_EQ(record->faces[1].netLinks2[0], 2);
    EXPECT_EQ(record->faces[2].netLinks[0], -1);
    EXPECT_EQ(record->netPointScratch[1], 3);
    EXPECT_EQ(record->netPointScratch[4], 1);
}

}  // namespace
