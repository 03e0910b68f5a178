// Fitting a net into its frame, the island-join search, markers and the bounds of a net.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "SolidTestSupport.h"
#include "projection/ViewRotation.h"
#include "solids/NetFit.h"
#include "solids/NetTable.h"

namespace {

// Used net points at the given positions.
void SetNetPoints(SolidRecord* record, const std::vector<std::array<float, 2>>& points)
{
    // The count is set from the vector's size, and each listed point is flagged used with its
    // three other NetPoint fields zeroed.
    record->netPointCount = int32_t(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        record->netPoints[i] = NetPoint{points[i][0], points[i][1], 0.0f, 0.0f, 0.0f};
        record->netPointUsed[i] = 1;
    }
}

// The expected scale is the smaller of the frame-to-net ratios along x and y. In the first case
// the frame is 4 by 2 and the net 4 by 4, so the ratios are 1 and 0.5 and the scale is 0.5. In the
// fourth case the net has no width, so only the height ratio 1/4 applies. A single point has no
// extent and keeps scale 1.
TEST(NetFitTest, TheLimitingSideSetsTheScale)
{
    struct Case {
        // Read as x from [0] to [1] and y from [2] to [3], as the centre checks below show.
        float frame[4];
        std::vector<std::array<float, 2>> net;
        float scale;
        float invWidth;
        float invHeight;
    };
    const Case cases[] = {
        {{0, 4, 0, 2}, {{0, 0}, {4, 4}}, 0.5f, 1.0f, 0.5f},     // the height limits
        {{0, 4, 0, 2}, {{0, 0}, {16, 1}}, 0.25f, 0.25f, 1.0f},  // the width limits
        {{0, 1, 0, 1}, {{0, 0}, {2, 2}}, 0.5f, 1.0f, 1.0f},     // a tie takes the height rule
        {{0, 1, 0, 1}, {{2, 0}, {2, 4}}, 0.25f, 1.0f, 1.0f},    // no width: the height fits
        {{0, 1, 0, 1}, {{2, 3}, {2, 3}}, 1.0f, 1.0f, 1.0f},     // a single point keeps its size
    };
    // Each case gets a fresh record, so no fit state from one case reaches the next.
    for (const Case& c : cases) {
        SolidPtr record = MakeSolid(false);
        for (int32_t i = 0; i < 4; ++i)
            record->frame[i] = c.frame[i];
        SetNetPoints(record.get(), c.net);
        FitNetToFrame(record.get(), kFitIntoFrame);
        EXPECT_FLOAT_EQ(record->fitScale, c.scale);
        EXPECT_FLOAT_EQ(record->invFitWidth, c.invWidth);
        EXPECT_FLOAT_EQ(record->invFitHeight, c.invHeight);
        // The net's centre lands on the frame's centre.
        const float cx = (record->netPoints[0].x + record->netPoints[1].x) / 2;
        const float cy = (record->netPoints[0].y + record->netPoints[1].y) / 2;
        EXPECT_FLOAT_EQ(cx, (c.frame[0] + c.frame[1]) / 2);
        EXPECT_FLOAT_EQ(cy, (c.frame[2] + c.frame[3]) / 2);
        // The zero-width and single-point cases must not leave a NaN or an infinity in the fitted
        // bounds.
        EXPECT_FALSE(std::isnan(record->fittedBounds[0]) || std::isinf(record->fittedBounds[1]));
    }
}

TEST(NetFitTest, UnchangedFixedAndSingleFaceFits)
{
    SolidPtr record = MakeSolid(false);
    ResetNetLayout(record.get(), 1.0f, 0.0f);
    SetNetPoints(record.get(), {{0, 0}, {4, 2}});
    record->fitScale = 3.0f;
    // An unchanged fit leaves both the points and an earlier fit scale untouched.
    FitNetToFrame(record.get(), kFitUnchanged);
    EXPECT_EQ(record->netPoints[1].x, 4.0f);
    EXPECT_EQ(record->fitScale, 3.0f);

    // Fixed bounds smaller than the net: scaled by them, the net reaches past the frame.
    record->useFixedBounds = 1;
    // These 2-by-2 fixed bounds, not the net's own 4-by-2 extent, set the scale. Point 1, at x 4,
    // therefore lands past 1.
    record->fixedBounds[0] = 0.0f;
    record->fixedBounds[1] = 2.0f;
    record->fixedBounds[2] = 0.0f;
    record->fixedBounds[3] = 2.0f;
    FitNetToFrame(record.get(), kFitIntoFrame);
    EXPECT_FLOAT_EQ(record->fitScale, 0.5f);
    EXPECT_GT(record->netPoints[1].x, 1.0f);

    SolidPtr single = MakeSolid(false);
    ResetNetLayout(single.get(), 2.0f, 0.0f);
    SetNetPoints(single.get(), {{1, 1}, {3, 1}});
    // The two points, 2 apart in x, should end 0.5 apart at this scale of 0.25. The offset of (2,
    // 1) and the frame of 2 set where they land.
    single->singleFaceScale = 0.25f;
    single->singleFaceOffset[0] = 2.0f;
    single->singleFaceOffset[1] = 1.0f;
    FitNetToFrame(single.get(), kFitSingleFace);
    EXPECT_FLOAT_EQ(single->netPoints[0].x, 0.25f);
    EXPECT_FLOAT_EQ(single->netPoints[1].x, 0.75f);
    EXPECT_FLOAT_EQ(single->netPoints[0].y, 1.0f);

    Viewport view{};
    // The viewport takes the fit scale and its reciprocal, 1/0.25 = 4.
    CopyNetScaleToContext(single.get(), &view);
    EXPECT_DOUBLE_EQ(view.scale, 0.25);
    EXPECT_DOUBLE_EQ(view.inverseScale, 4.0);
    EXPECT_DOUBLE_EQ(view.cx, 0.0);
}

TEST(NetFitTest, BoundsOfNetsAndFaces)
{
    SolidPtr record = MakeSolid(false);
    float b[4] = {5, 5, 5, 5};
    // An empty record reports zero bounds, overwriting the 5s.
    GetNetBounds(record.get(), &b[0], &b[1], &b[2], &b[3]);
    EXPECT_EQ(b[0], 0.0f);
    EXPECT_EQ(b[3], 0.0f);
    b[0] = b[1] = b[2] = b[3] = 5.0f;
    GetNetFaceBounds(record.get(), &b[0], &b[1], &b[2], &b[3], 0, 2);
    EXPECT_EQ(b[0], 5.0f);  // nothing selected: untouched
}

TEST(NetFitTest, MarkersStopAtTheirCapacity)
{
    SolidPtr record = MakeSolid();
    Placement placement;
    PlacementInit(&placement);
    // Marker 3 is given group 250 to show that a group is stored as passed and is not checked
    // against the marker's index.
    for (int32_t m = 0; m < kMaxMarkers; ++m) {
        Vec3 centre{double(m), 0, 0}, p0{double(m), 1, 0}, p1{double(m), 0, 1}, p2{double(m), 1, 1};
        AddMarkerTriangle(record.get(), &centre, 0.5, m == 3 ? 250 : m, placement, 1, &p0, &p1, &p2);
    }
    EXPECT_EQ(record->markerCount, kMaxMarkers);
    EXPECT_EQ(record->groupMarker[2], 2);
    EXPECT_EQ(record->markers[3].group, 250);
    EXPECT_EQ(record->markers[0].vertexIds[0], 1);
    EXPECT_NEAR(record->markers[0].length, 0.5, 1e-12);
    // A call past capacity sets the error code and leaves the marker count where it was.
    Vec3 centre{500, 0, 0}, p0{}, p1{}, p2{};
    AddMarkerTriangle(record.get(), &centre, 0.5, 1, placement, 1, &p0, &p1, &p2);
    EXPECT_EQ(record->errorCode, kSolidErrorMarkersFull);
    EXPECT_EQ(record->markerCount, kMaxMarkers);
}

TEST(NetFitTest, AnIslandWithoutOpenEdgesJoinsNothing)
{
    SolidPtr record = MakeSolid();
    // A record with no faces has no join edge to choose.
    EXPECT_FALSE(ChooseIslandJoinEdge(record.get(), 1));
    // One square whose edges border no other face: every search finds only "face -1" across
    // its boundary, which is no edge to uncut.
    for (int32_t i = 0; i < 4; ++i)
        FindOrAddVertexDefault(record.get(), Vec3{double(i & 1), double(i >> 1), 0.0});
    const int32_t square[4] = {0, 2, 3, 1};
    AddFaceFromList(record.get(), square, 4, -1, 0, 0, -1, -1, -1);
    const int32_t corners[4] = {0, 1, 2, 3};
    ASSERT_EQ(AddNetFace(record.get(), corners, 4, false, 0, 0), 0);
    record->faces[0].sourceFace = 0;
    record->faces[0].cornerOffset = 0;
    record->faces[0].region = 1;
    EXPECT_FALSE(ChooseIslandJoinEdge(record.get(), 1));
    // Two islands alone do not report joins; the joinIslands flag must also be set.
    record->islandCount = 2;
    EXPECT_FALSE(NetHasIslandJoins(record.get()));
    record->joinIslands = 1;
    EXPECT_TRUE(NetHasIslandJoins(record.get()));
}

}  // namespace
