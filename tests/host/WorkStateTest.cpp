// Allocation, start-up and release of the run's buffers, and the ramp tables.
#include "HostFixture.h"

#include "host/RenderRects.h"
#include "solids/SolidRecord.h"

using WorkStateTest = BareHostTest;

TEST_F(WorkStateTest, RampAndOddsTables)
{
    SetFilterRect(0, 0, 50, 100);
    // Every test that allocates follows the same order: set the filter rect, init it, request
    // buffer space, allocate, and only then build or use the tables.
    InitFilterRect(workState.get());
    RequestBufferSpace(workState.get());
    ASSERT_TRUE(AllocWorkBuffers(workState.get()));
    BuildRampTables(workState.get());
    const WorkBuffer& b = *workState->workBuffer;
    struct RampCase {
        int v, ramp;
    } ramps[] = {{0, 0}, {1, 2}, {127, 254}, {128, 255}, {200, 111}, {255, 1}};
    for (const RampCase& c : ramps)
        EXPECT_EQ(b.rampTable[c.v], c.ramp) << c.v;
    EXPECT_EQ(b.oddsTable[0], 0.0f);
    // The top value holds a large finite number where v / (255 - v) would divide by zero.
    EXPECT_EQ(b.oddsTable[255], 1e8f);
    EXPECT_NEAR(b.oddsTable[1], 1.0 / 254.0, 1e-6);
    EXPECT_NEAR(b.oddsTable[128], 128.0 / 127.0, 1e-5);
    EXPECT_NEAR(b.oddsTable[254], 254.0, 1e-2);
    for (int v = 1; v < 255; ++v)  // odds v / (255 - v) within float rounding
        EXPECT_NEAR(b.oddsTable[v], double(v) / (255 - v), 1e-5 * (1 + double(v) / (255 - v))) << v;
    FreeWorkBuffers(workState.get());
    // The release leaves no dangling pointer to the freed buffer.
    EXPECT_EQ(workState->workBuffer, nullptr);
}

TEST_F(WorkStateTest, BuffersMarkersAndARepeatedRelease)
{
    SetFilterRect(0, 0, 300, 400);
    InitFilterRect(workState.get());
    RequestBufferSpace(workState.get());
    ASSERT_TRUE(AllocWorkBuffers(workState.get()));
    WorkBuffer* b = workState->workBuffer;
    EXPECT_EQ(b->marker, 123456);
    ASSERT_NE(b->dotPreviewImage, nullptr);
    EXPECT_EQ(b->dotPreviewImage->levelWidth[0], 100);
    EXPECT_EQ(b->dotPreviewImage->pixelFormat, kPixelRgba8);
    // Three small buffers; the 64-bit module keeps no job array.
    for (int32_t i = 0; i < kMaxAuxBuffers; ++i)
        EXPECT_EQ(workState->auxBuffers[i] != nullptr, i < 3) << i;
    EXPECT_EQ(workState->rowDriver.jobArray, nullptr);
    EXPECT_NE(workState->rowBuffer, nullptr);

    // The release clears every slot and may run twice in one run.
    FreeWorkBuffers(workState.get());
    // The second release must find every slot already cleared and do nothing.
    FreeWorkBuffers(workState.get());
    EXPECT_EQ(workState->workBuffer, nullptr);
    EXPECT_EQ(workState->rowBuffer, nullptr);
    for (uint8_t* aux : workState->auxBuffers)
        EXPECT_EQ(aux, nullptr);
    // The release also resets the preview image, not just the pointers.
    EXPECT_EQ(workState->previewImage.tileCount, 0);
}

TEST_F(WorkStateTest, FailedAllocationEmptiesTheRequests)
{
    SetFilterRect(0, 0, 10, 10);
    record.inRect = Rect{0, 0, 10, 10};
    record.outRect = Rect{0, 0, 10, 10};
    // The rect is never initialised and no space is requested, so the row plan alone makes
    // allocation fail.
    workState->rowPlan[1] = -1;  // a row buffer that cannot be had
    EXPECT_FALSE(AllocWorkBuffers(workState.get()));
    EXPECT_EQ(result, 3);
    EXPECT_EQ(workState->workBuffer, nullptr);
    EXPECT_EQ(workState->auxBuffers[0], nullptr);
    // A failed allocation clears the in and out rects as well as the buffers.
    EXPECT_EQ(record.inRect.right, 0);
    EXPECT_EQ(record.outRect.bottom, 0);
}

TEST_F(WorkStateTest, TheRunsSolidGivesBackItsArraysAfterARender)
{
    SetFilterRect(0, 0, 10, 10);
    InitFilterRect(workState.get());
    RequestBufferSpace(workState.get());
    ASSERT_TRUE(AllocWorkBuffers(workState.get()));
    SolidRecord* solid = WorkBufferSolid(workState->workBuffer);
    SolidRecordInit(solid, workState.get());
    ASSERT_TRUE(SolidAllocArrays(solid, nullptr, 0, kMaxFaces));
    solid->cacheKey.outputCode = 7;
    // Marking the cached output as failed checks that the release resets the key even then.
    solid->cacheKey.failed = 1;
    FreeExportBuffers(workState.get());
    EXPECT_EQ(solid->ownsArrays, 0);
    EXPECT_EQ(solid->cacheKey.outputCode, kNoCachedOutput);  // the next render tries again
    EXPECT_EQ(solid->vertices, nullptr);
    // The solid keeps its owner after giving back its arrays, so it can allocate again without
    // being re-initialised.
    EXPECT_EQ(solid->owner, workState.get());
    ASSERT_TRUE(SolidAllocArrays(solid, nullptr, 0, kMaxFaces));
    FreeWorkBuffers(workState.get());
    EXPECT_EQ(workState->workBuffer, nullptr);
}
