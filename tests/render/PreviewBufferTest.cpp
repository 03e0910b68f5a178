// The dialog's planar preview buffer: the byte of every 16-bit and float sample, the copy of the
// source plane by plane through the stand-in host, and the preview render into the buffer.
#include <gtest/gtest.h>

#include <cmath>

#include "RenderFrameFixture.h"
#include "host/PreviewBuffer.h"
#include "render/RenderEntry.h"

TEST(PreviewBytes, EverySixteenBitValue)
{
    // The pipeline's reading (v / 32768) and writing (x 255, truncated), in exact integers.
    int32_t differFromTwoOver257 = 0;
    for (int64_t v = 0; v <= 32768; ++v) {
        const int64_t reference = v * 255 / 32768;
        ASSERT_EQ(PreviewByteFrom16(uint16_t(v)), reference) << v;
        differFromTwoOver257 += reference != v * 2 / 257;
    }
    // trunc(2v / 257) would agree at the ends and the middle but not at every multiple of 257.
    EXPECT_EQ(differFromTwoOver257, 127);
    EXPECT_EQ(PreviewByteFrom16(32768), 255);
    EXPECT_EQ(PreviewByteFrom16(32767), 254);
    EXPECT_EQ(PreviewByteFrom16(16384), 127);
    EXPECT_EQ(PreviewByteFrom16(257), 1);
    EXPECT_EQ(PreviewByteFrom16(65535), 255) << "values beyond full intensity are full";
}

TEST(PreviewBytes, FloatCases)
{
    struct Case {
        float value;
        uint8_t byte;
    };
    const Case cases[] = {{1.5f, 255}, {-0.2f, 0}, {0.5f, 127}, {1.0f, 255}, {0.0f, 0},
                          {0.999f, 254}, {1.0f / 255.0f, 1}, {0.00392f, 0}, {NAN, 0},
                          {INFINITY, 255}, {-INFINITY, 0}, {0.25f, 63}};
    for (const Case& c : cases)
        EXPECT_EQ(PreviewByteFromFloat(c.value), c.byte) << c.value;
    // Against the formula in doubles over a fine sweep.
    for (int32_t i = 0; i <= 100000; ++i) {
        const float f = float(i) / 100000.0f;
        ASSERT_EQ(PreviewByteFromFloat(f), uint8_t(std::trunc(double(f) * 255.0))) << f;
    }
}

class PreviewBufferTest : public RenderFrameFixture {
protected:
    // A run whose dialog frame holds the whole document at divisor 1.
    void OpenRun(HostSession& host)
    {
        ASSERT_EQ(host.CallSelector(kSelectorParameters), 0);
        ASSERT_EQ(host.CallSelector(kSelectorPrepare), 0);
        ASSERT_EQ(host.CallSelector(kSelectorStart), 0);
        EnterRun(host);
        gWorkState->previewFrame = VRect{0, 0, 1000, 1000};
        gSettings->zoomDivisor = 1;
        gSettings->scrollX = 0;
        gSettings->scrollY = 0;
        ComputePassRect(gWorkState, 1);
    }
    void CloseRun(HostSession& host)
    {
        FreeSourceCopy(gWorkState);
        LeaveRun(host);
        EXPECT_EQ(host.CallSelector(kSelectorFinish), 0);
    }
};

TEST_F(PreviewBufferTest, CopiesEveryPlaneTransparencyLast)
{
    struct Case {
        int32_t depth;
        int16_t colorPlanes;
        bool alpha;
    };
    const Case cases[] = {{16, 3, true}, {8, 3, false}, {32, 1, true}, {16, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        const HostDocument doc = PatternDocument(37, 23, c.colorPlanes, c.alpha, c.depth);
        HostSession host(PluginDispatch, doc);
        // The run's final render has redrawn the document; the host still serves the run's
        // input as the run started, and the copy shows that.
        OpenRun(host);
        const int32_t planes = HostDocumentPlanes(doc);
        ASSERT_TRUE(AllocSourceCopy(gWorkState));
        EXPECT_EQ(gWorkState->planarPlanes, planes);
        EXPECT_EQ(gWorkState->planarBytes, planes * 37 * 23);
        FetchSourceCopy(gWorkState);
        EXPECT_EQ(result, 0);
        for (int32_t p = 0; p < planes; ++p)
            for (int32_t y = 0; y < 23; ++y)
                for (int32_t x = 0; x < 37; ++x) {
                    const double v = HostDocumentGetSample(doc, x, y, p);
                    const int32_t want = c.depth == 8    ? int32_t(v)
                                         : c.depth == 16 ? int32_t(int64_t(v) * 255 / 32768)
                                                         : int32_t(std::trunc(std::clamp(v, 0.0, 1.0) * 255.0));
                    ASSERT_EQ(gWorkState->planarBuffer[p * 37 * 23 + y * 37 + x], want)
                        << "plane " << p << " at " << x << "," << y;
                }
        CloseRun(host);
    }
}

TEST_F(PreviewBufferTest, RebuildRendersIntoAFreshBuffer)
{
    HostSession host(PluginDispatch, PatternDocument(64, 40, 3, false, 8));
    OpenRun(host);
    gSettings->outputProjection = 1;
    RebuildPreviewSource(gWorkState);
    EXPECT_EQ(result, 0);
    ASSERT_NE(gWorkState->planarBuffer, nullptr);
    EXPECT_EQ(gWorkState->planarBytes, 3 * 64 * 40);
    EXPECT_EQ(gSettings->runMode, kRunOwnBuffer);
    int32_t nonZero = 0;
    for (int32_t i = 0; i < gWorkState->planarBytes; ++i)
        nonZero += gWorkState->planarBuffer[i] != 0;
    EXPECT_GT(nonZero, gWorkState->planarBytes / 2) << "the render wrote the buffer";
    CloseRun(host);
}

TEST_F(PreviewBufferTest, NoBufferNoRender)
{
    HostSession host(PluginDispatch, PatternDocument(64, 40, 3, false, 8));
    OpenRun(host);
    gWorkState->planarPlaneSize = 1 << 30;  // four planes of this pass no 32-bit size holds
    gFilterRecord->planes = 4;
    EXPECT_FALSE(AllocSourceCopy(gWorkState));
    EXPECT_EQ(gWorkState->planarBuffer, nullptr);
    EXPECT_EQ(gWorkState->planarBytes, 0);
    ReadSourcePlanes(gWorkState);  // nothing to write into: nothing happens
    gFilterRecord->planes = 3;
    CloseRun(host);
}
