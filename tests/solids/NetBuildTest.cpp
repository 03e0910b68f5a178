// The net build for a kind and its cache: which steps each layout runs, the turn, tabs and
// corner marks, and when a request rebuilds.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "SolidTestSupport.h"
#include "projection/ProjectionCodes.h"
#include "solids/FaceGroups.h"
#include "solids/NetBuild.h"
#include "solids/NetFit.h"
#include "solids/NetTable.h"

namespace {

int32_t MarkerTriangles(const SolidRecord* record)
{
    int32_t count = 0;
    for (int32_t t = 0; t < record->netTriangleCount; ++t)
        count += record->netTriangles[t].marker;
    return count;
}

TEST(NetBuildTest, LayoutsRunTheirSteps)
{
    SolidPtr record = MakeSolid(false);
    ResetNetLayout(record.get(), 0.5f, 0.05f);
    // Kind -1 builds nothing.
    record->faceCount = 77;
    EXPECT_EQ(BuildNetForKind(record.get(), -1, kLayoutTabbed, 0, 0.0, 0, nullptr, 1), 0);
    EXPECT_EQ(record->faceCount, 77);

    // The cube with tabs: twelve triangles of its faces and two per tab, seven tabs.
    ResetNetLayout(record.get(), 0.5f, 0.05f);
    EXPECT_EQ(BuildNetForKind(record.get(), kSolidCube, kLayoutTabbed, 0, 0.0, 0, nullptr, 1), 26);
    EXPECT_EQ(MarkerTriangles(record.get()), 14);
    ResetNetLayout(record.get(), 0.5f, 0.0f);  // no tab size: no tabs
    EXPECT_EQ(BuildNetForKind(record.get(), kSolidCube, kLayoutTabbed, 0, 0.0, 0, nullptr, 1), 12);
    // The table layout adds four corner marks and matches no faces.
    ResetNetLayout(record.get(), 0.5f, 0.05f);
    EXPECT_EQ(BuildNetForKind(record.get(), kSolidCube, kLayoutTable, 0, 0.0, 0, nullptr, 1), 16);
    EXPECT_EQ(MarkerTriangles(record.get()), 4);
    EXPECT_EQ(record->faces[0].sourceFace, -1);
    EXPECT_EQ(record->pivot[2], -1.0);
    // The raw layout neither turns nor cuts.
    ResetNetLayout(record.get(), 0.5f, 0.05f);
    EXPECT_EQ(BuildNetForKind(record.get(), kSolidCube, kLayoutRaw, 0, 0.0, 0, nullptr, 1), 0);
}

TEST(NetBuildTest, AQuarterTurnTakesXOntoY)
{
    SolidPtr turned = MakeSolid(false);
    ResetNetLayout(turned.get(), 0.5f, 0.0f);
    BuildNetForKind(turned.get(), kSolidCube, kLayoutComplete, kFitUnchanged, 3.141592653589793 / 2,
                    0, nullptr, 1);
    for (int32_t i = 0; i < turned->netPointCount; ++i) {
        double x = 0.0;
        double y = 0.0;
        ASSERT_TRUE(GetNetTablePoint(i, turned.get(), &x, &y));
        EXPECT_NEAR(turned->netPoints[i].x, -y, 1e-6);
        EXPECT_NEAR(turned->netPoints[i].y, x, 1e-6);
    }
    // The pivot is the centroid of face 4, and every face knows its centroid's direction.
    Vec3 centre;
    FaceCentroid(turned.get(), 4, &centre);
    EXPECT_EQ(turned->pivot[0], centre.x);
    EXPECT_EQ(turned->pivot[2], centre.z);
    EXPECT_NEAR(std::hypot(turned->faces[2].centroidDirectionF[0],
                           std::hypot(turned->faces[2].centroidDirectionF[1],
                                      turned->faces[2].centroidDirectionF[2])),
                1.0, 1e-6);
}

TEST(NetBuildTest, TheFittedNetFillsItsFrame)
{
    SolidPtr record = MakeSolid(false);
    BuildNetCached(kOutputCube, record.get(), 0.5f, 0.0f, 0, 0.0f, kLayoutTabbed, 0, nullptr, 1);
    // The cross is 4 by 3: the frame of 1 by 0.5 is limited by its height.
    EXPECT_FLOAT_EQ(record->fitScale, 0.5f / 3.0f);
    EXPECT_NEAR(record->fittedBounds[2], 0.0f, 1e-6);
    EXPECT_NEAR(record->fittedBounds[3], 0.5f, 1e-6);
    EXPECT_NEAR(record->fittedBounds[0] + record->fittedBounds[1], 1.0f, 1e-6);
    for (int32_t t = 0; t < record->netTriangleCount; ++t) {
        const float* b = record->netTriangles[t].bounds;
        EXPECT_GE(b[2], -1e-6f);
        EXPECT_LE(b[3], 0.5f + 1e-6f);
    }
}

TEST(NetBuildTest, TheCacheRebuildsOnlyForAnotherRequest)
{
    SolidPtr record = MakeSolid(false);
    const auto build = [&record](float tab, uint8_t full) {
        BuildNetCached(kOutputCube, record.get(), 0.5f, tab, 0, 0.0f, kLayoutTabbed, 0, nullptr,
                       full);
    };
    build(0.05f, 1);
    record->netPoints[0].x = 42.0f;  // a rebuild would put it back
    build(0.05f, 1);
    EXPECT_EQ(record->netPoints[0].x, 42.0f);
    build(0.05f, 0);
    EXPECT_NE(record->netPoints[0].x, 42.0f);
    record->netPoints[0].x = 42.0f;
    build(0.06f, 0);
    EXPECT_NE(record->netPoints[0].x, 42.0f);
    record->netPoints[0].x = 42.0f;
    ResetNetLayout(record.get(), 0.5f, 0.06f);
    build(0.06f, 0);
    EXPECT_NE(record->netPoints[0].x, 42.0f);

    // What in the record selects the net is part of the request: the selected face, and where
    // the single-face fit places it.
    const auto single = [&record] {
        BuildNetCached(kOutputCube, record.get(), 0.5f, 0.0f, kFitSingleFace, 0.0f,
                       kLayoutSingleFace, 0, nullptr, 1);
    };
    record->singleFaceScale = 1.0f;
    record->selectedFace = 0;
    single();
    const auto changesTheNet = [&](const char* what, const std::function<void()>& change) {
        SCOPED_TRACE(what);
        record->netPoints[0].x = 42.0f;
        single();
        EXPECT_EQ(record->netPoints[0].x, 42.0f);
        change();
        single();
        EXPECT_NE(record->netPoints[0].x, 42.0f);
    };
    changesTheNet("selected face", [&record] { record->selectedFace = 1; });
    changesTheNet("offset x", [&record] { record->singleFaceOffset[0] = 0.5f; });
    changesTheNet("offset y", [&record] { record->singleFaceOffset[1] = 0.5f; });
    changesTheNet("scale", [&record] { record->singleFaceScale = 2.0f; });

    // The geodesic codes take the caller's layout, and the caller's angle only for one face
    // alone; the key keeps what the caller asked for.
    BuildNetCached(kOutputGeodesic4I2, record.get(), 0.5f, 0.0f, 0, 0.25f, kLayoutTabbed, 0,
                   nullptr, 1);
    EXPECT_EQ(record->cacheKey.angle, 0.25f);
    EXPECT_EQ(record->cacheKey.layout, uint32_t(kLayoutTabbed));
}

TEST(NetBuildTest, AFailedBuildIsTriedAgainAfterTheRender)
{
    SolidPtr record = MakeSolid(false);
    BuildNetCached(kOutputCube, record.get(), 0.5f, 0.05f, 0, 0.0f, kLayoutTabbed, 0, nullptr, 1);
    EXPECT_EQ(record->cacheKey.failed, 0);
    ForgetFailedNetBuild(record.get());  // a good build stays
    record->netPoints[0].x = 42.0f;
    BuildNetCached(kOutputCube, record.get(), 0.5f, 0.05f, 0, 0.0f, kLayoutTabbed, 0, nullptr, 1);
    EXPECT_EQ(record->netPoints[0].x, 42.0f);
    // A failed build is kept for the rest of the render, then forgotten.
    record->cacheKey.failed = 1;
    BuildNetCached(kOutputCube, record.get(), 0.5f, 0.05f, 0, 0.0f, kLayoutTabbed, 0, nullptr, 1);
    EXPECT_EQ(record->netPoints[0].x, 42.0f);
    ForgetFailedNetBuild(record.get());
    EXPECT_EQ(record->cacheKey.outputCode, kNoCachedOutput);
    BuildNetCached(kOutputCube, record.get(), 0.5f, 0.05f, 0, 0.0f, kLayoutTabbed, 0, nullptr, 1);
    EXPECT_NE(record->netPoints[0].x, 42.0f);
}

TEST(NetBuildTest, KindsWithoutTablesBuildAnEmptyNet)
{
    SolidPtr record = MakeSolid(false);
    BuildNetCached(kOutputCube, record.get(), 0.5f, 0.05f, 0, 0.0f, kLayoutTabbed, 0, nullptr, 1);
    ASSERT_GT(record->netTriangleCount, 0);
    // The custom net has no tables: nothing of the cube may stay behind.
    BuildNetCached(kOutputCustomNet, record.get(), 0.5f, 0.05f, 0, 0.0f, kLayoutTabbed, 0,
                   nullptr, 1);
    EXPECT_EQ(record->faceCount, 0);
    EXPECT_EQ(record->netFaceCount, 0);
    EXPECT_EQ(record->vertices, nullptr);
    EXPECT_EQ(MarkerTriangles(record.get()), record->netTriangleCount);
    EXPECT_EQ(GetFaceGroupIndex(0, record.get()), -1);
    EXPECT_EQ(CountFaceGroups(record.get()), 1);
}

TEST(NetBuildTest, GroupIndicesOfStaticKinds)
{
    SolidPtr record = MakeSolid(false);
    BuildNetCached(kOutputCube, record.get(), 0.5f, 0.0f, 0, 0.0f, kLayoutTabbed, 0, nullptr, 1);
    EXPECT_EQ(GetFaceGroupIndex(5, record.get()), 5);
    EXPECT_EQ(GetFaceGroupIndex(9, record.get()), 5);  // clamped to the last net face
    EXPECT_EQ(GetFaceGroupIndex(-1, record.get()), -1);
    EXPECT_EQ(CountFaceGroups(record.get()), 6);
}

}  // namespace
