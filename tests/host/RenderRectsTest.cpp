// Render, pass and request rectangles on documents wider than the host's 16-bit fields, the fit
// divisor's guards, the rectangle a job plans over, and the source width by run mode.
#include <gtest/gtest.h>

#include "host/RectColor.h"
#include "host/RenderRects.h"
#include "HostFixture.h"
#include "render/JobScheduler.h"
#include "render/RenderEntry.h"
#include "render/SourceLoader.h"

namespace {

OSErr AdvanceAlwaysOk() { return 0; }
OSErr DisplayNoPixels(const PSPixelMap*, const VRect*, int32_t, int32_t, void*) { return 0; }

class RenderRectsTest : public BareHostTest {
protected:
    void SetUp() override
    {
        BareHostTest::SetUp();
        big = BigDocumentData{};
        record.bigDocumentData = &big;
        record.advanceState = AdvanceAlwaysOk;
        record.displayPixels = DisplayNoPixels;
        record.samplingSupport = 1;
    }
    void SetBigFilterRect(int32_t width, int32_t height)
    {
        big.filterRect32 = VRect{0, 0, height, width};
        big.floatCoord32 = VPoint{0, 0};
    }
    BigDocumentData big;
};

// Every rectangle of a render for one filter size: the row plan of prepare, the preview pass at
// divisor 4 in a 300 x 200 frame, and the divisor that fits the image into a 400 x 300 frame.
TEST_F(RenderRectsTest, RectanglesForEveryWidth)
{
    struct Case {
        int32_t width, height;
        int32_t rowCells;
        VRect passRect;
        int32_t fitDivisor;
    } cases[] = {
        {3000, 2000, 11184, {0, 0, 200, 300}, 8},
        {100, 50, 2484, {0, 0, 12, 25}, 1},
        {1500, 1000, 6684, {0, 0, 200, 300}, 4},
        {1000, 800, 5184, {0, 0, 200, 250}, 3},
        {40000, 100, 122184, {0, 0, 25, 300}, 100},
        {65536, 50, 198792, {0, 0, 12, 300}, 164},
        {65536, 65536, 198792, {0, 0, 200, 300}, 219},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        SetBigFilterRect(c.width, c.height);
        InitFilterRect(workState.get());
        RequestBufferSpace(workState.get());
        EXPECT_EQ(workState->rowCells, c.rowCells);
        EXPECT_EQ(record.bufferSpace, c.rowCells * 160 + 1032);
        EXPECT_EQ(workState->renderWidth, c.width);
        EXPECT_EQ(workState->pixelBounds[3], c.width - 1);

        workState->previewFrame = VRect{0, 0, 200, 300};
        ComputePassRect(workState.get(), 4);
        EXPECT_TRUE(VRectEqual(workState->passRect, c.passRect));
        EXPECT_EQ(workState->planarPlaneSize, VRectWidth(c.passRect) * VRectHeight(c.passRect));

        VRect frame{0, 0, 300, 400};
        int32_t d = 0;
        ComputeFitScale(VRect{0, 0, c.height, c.width}, &frame, &d);
        EXPECT_EQ(d, c.fitDivisor);
        EXPECT_EQ(workState->fitDivisor, c.fitDivisor);
        EXPECT_EQ(frame.right, c.width / c.fitDivisor);
        EXPECT_LE(frame.right, 400);
        EXPECT_LE(frame.bottom, 300);
    }
}

// Empty rectangles divide by nothing: an empty image needs no division, and an empty frame side
// counts as one pixel.
TEST_F(RenderRectsTest, FitScaleOfEmptyRectangles)
{
    struct Case {
        VRect image, frame;
        int32_t divisor;
    } cases[] = {
        {{0, 0, 0, 0}, {0, 0, 300, 400}, 1},
        {{0, 0, 50, 100}, {0, 0, 0, 0}, 100},
        {{0, 0, 50, 100}, {0, 0, 300, 0}, 100},
        {{0, 0, 0, 0}, {0, 0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        VRect frame = c.frame;
        int32_t d = 0;
        ComputeFitScale(c.image, &frame, &d);
        EXPECT_EQ(d, c.divisor);
    }
}

TEST_F(RenderRectsTest, JobRectangle)
{
    gRenderRect = VRect{5, 6, 70, 80};
    JobParams params;
    JobParamsInitEmpty(&params);
    params.rect = VRect{0, 0, 128, 64};
    VRect rect{};
    GetRenderRectFor(&rect, JobRenderOutput, &params);
    EXPECT_TRUE(VRectEqual(rect, gRenderRect));
    for (const int32_t code : {JobReduceLevel, JobReduceLevelFloat}) {
        GetRenderRectFor(&rect, code, &params);
        EXPECT_TRUE(VRectEqual(rect, params.rect));
    }
}

// A source image that cannot be made leaves 999 and nothing loaded; a loaded source is kept.
TEST_F(RenderRectsTest, SourcePreparationOnlyWhenNotLoaded)
{
    SetBigFilterRect(0, 0);
    InitFilterRect(workState.get());
    PrepareSourceImage(workState.get());
    EXPECT_EQ(result, 999);
    EXPECT_EQ(settings->sourceLoaded, 0);

    result = 0;
    settings->sourceLoaded = 1;
    PrepareSourceImage(workState.get());
    EXPECT_EQ(result, 0);
}

}  // namespace
