// Loading the source from the stand-in host: the tile requests, the packed pixels for every
// depth and shape, a host error in the middle of the load, and one load per run.
#include <gtest/gtest.h>

#include <cstring>

#include "base/TexelAccess.h"
#include "base/TiledImage.h"
#include "render/HostPixelOutput.h"
#include "render/RenderEntry.h"
#include "render/SourceLoader.h"
#include "RenderFrameFixture.h"

namespace {

class SourceLoadTest : public RenderFrameFixture {
protected:
    static void StartRun(HostSession& host, OSErr expected = 0)
    {
        ASSERT_EQ(host.CallSelector(kSelectorParameters), 0);
        ASSERT_EQ(host.CallSelector(kSelectorPrepare), 0);
        ASSERT_EQ(host.CallSelector(kSelectorStart), expected);
    }
    // The full-scale source value of one plane as the loader stores it.
    static double StoredSample(const TiledImage& image, int32_t x, int32_t y, int32_t channel)
    {
        const uint8_t* texel = TiledImageTexelAddress(&image, 0, x, y);
        switch (image.pixelFormat) {
        case kPixelRgba8: {
            uint32_t word;
            std::memcpy(&word, texel, 4);
            return double((word >> (24 - 8 * channel)) & 255u);
        }
        case kPixelRgba16: {
            uint16_t v[4];
            std::memcpy(v, texel, 8);
            return double(v[channel]);
        }
        default: {
            float v[4];
            std::memcpy(v, texel, 16);
            return double(v[channel]);
        }
        }
    }
};

// Two tiles of 512 columns, each its own request with the output and mask cut to one pixel,
// then only the render's pieces; no request for the lower levels.
TEST_F(SourceLoadTest, ThousandByFiveHundredMakesTwoTileRequests)
{
    HostSession host(PluginDispatch, PatternDocument(1000, 500, 3, false, 8));
    StartRun(host);
    const std::vector<AdvanceRequest>& log = host.AdvanceLog();
    ASSERT_GE(log.size(), 2u);
    const VRect tiles[2] = {{0, 0, 500, 512}, {0, 512, 500, 1000}};
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(VRectEqual(log[i].inRect, tiles[i])) << i;
        EXPECT_TRUE(VRectEqual(log[i].outRect, VRect{0, 0, 1, 1}));
        EXPECT_TRUE(VRectEqual(log[i].maskRect, VRect{0, 0, 1, 1}));
        EXPECT_EQ(log[i].inputRate, 1 << 16);
        EXPECT_EQ(log[i].inHiPlane, 2);
    }
    // The render of 1000 x 500 in pieces of 256: 4 x 2 requests of piece size.
    ASSERT_EQ(log.size(), 2u + 8u);
    for (size_t i = 2; i < log.size(); ++i) {
        EXPECT_LE(VRectWidth(log[i].inRect), 256);
        EXPECT_LE(VRectHeight(log[i].inRect), 256);
        EXPECT_TRUE(VRectEqual(log[i].inRect, log[i].outRect));
    }
    EXPECT_FALSE(host.ProgressLog().empty());
    EXPECT_EQ(host.CallSelector(kSelectorFinish), 0);
}

TEST_F(SourceLoadTest, LoadedPixelsEqualTheDocument)
{
    struct Case {
        int32_t depth;
        int16_t colorPlanes;
        bool alpha;
        int32_t format;
        double opaque;
    } cases[] = {
        {8, 3, false, kPixelRgba8, 255},   {8, 3, true, kPixelRgba8, 255},   {8, 1, false, kPixelRgba8, 255},
        {8, 1, true, kPixelRgba8, 255},    {16, 3, false, kPixelRgba16, 32768}, {16, 3, true, kPixelRgba16, 32768},
        {16, 1, false, kPixelRgba16, 32768}, {16, 1, true, kPixelRgba16, 32768}, {32, 3, false, kPixelRgbaFloat, 1},
        {32, 3, true, kPixelRgbaFloat, 1}, {32, 1, false, kPixelRgbaFloat, 1}, {32, 1, true, kPixelRgbaFloat, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.depth << " bits, " << c.colorPlanes << " planes, alpha " << c.alpha);
        // Wider than one tile, so that a tile border lies inside.
        const HostDocument doc = PatternDocument(530, 9, c.colorPlanes, c.alpha, c.depth);
        HostSession host(PluginDispatch, doc);
        StartRun(host);
        WorkState state;
        ReadWorkState(host, &state);
        SettingsRecord settingsCopy;
        ReadSettings(host, &settingsCopy);
        EXPECT_EQ(settingsCopy.sourceLoaded, 1);
        const TiledImage& source = state.imageSlots[0];
        ASSERT_NE(source.tiles, nullptr);
        ASSERT_EQ(source.pixelFormat, c.format);
        ASSERT_EQ(source.levelWidth[0], 530);
        ASSERT_EQ(source.levelHeight[0], 9);
        int32_t mismatches = 0;
        for (int32_t y = 0; y < 9; ++y) {
            for (int32_t x = 0; x < 530; ++x) {
                for (int32_t ch = 0; ch < 3; ++ch)
                    mismatches += StoredSample(source, x, y, ch) !=
                                  HostDocumentGetSample(doc, x, y, c.colorPlanes == 3 ? ch : 0);
                const double alpha = c.alpha ? HostDocumentGetSample(doc, x, y, c.colorPlanes) : c.opaque;
                mismatches += StoredSample(source, x, y, 3) != alpha;
            }
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(host.CallSelector(kSelectorFinish), 0);
    }
}

// With a selection the source is the selection's bounding box, read from the document's place.
TEST_F(SourceLoadTest, SelectionLoadsItsBoundingBox)
{
    HostDocument doc = PatternDocument(40, 30, 3, false, 16);
    HostDocumentSelectRect(&doc, VRect{5, 7, 25, 33});
    HostSession host(PluginDispatch, doc);
    StartRun(host);
    EXPECT_TRUE(VRectEqual(host.AdvanceLog()[0].inRect, VRect{5, 7, 25, 33}));
    WorkState state;
    ReadWorkState(host, &state);
    const TiledImage& source = state.imageSlots[0];
    ASSERT_EQ(source.levelWidth[0], 26);
    ASSERT_EQ(source.levelHeight[0], 20);
    int32_t mismatches = 0;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 26; ++x)
            for (int32_t ch = 0; ch < 3; ++ch)
                mismatches += StoredSample(source, x, y, ch) != HostDocumentGetSample(doc, x + 7, y + 5, ch);
    EXPECT_EQ(mismatches, 0);
    // Outside the selection the render left the document alone.
    EXPECT_EQ(HostDocumentGetSample(host.Document(), 3, 3, 0), HostDocumentGetSample(doc, 3, 3, 0));
    EXPECT_EQ(host.CallSelector(kSelectorFinish), 0);
}

// A host that holds less than was asked for: only the rows it delivered are packed, the rest of
// the tile stays cleared.
TEST_F(SourceLoadTest, PacksOnlyWhatTheHostDelivered)
{
    const HostDocument doc = PatternDocument(20, 10, 3, false, 8);
    HostSession host(PluginDispatch, doc);
    BindGlobals(host);
    ASSERT_TRUE(CreateSourceImageSlot(20, 10, workState.get()));
    TiledImage* source = &workState->imageSlots[0];
    RequestHostRects(TiledImageTileRect(source, 0));
    HostAdvanceState();
    ASSERT_EQ(result, 0);
    HostSetInRect(VRect{0, 0, 4, 20});
    PackSourceTile(source, 0);
    for (int32_t y = 0; y < 10; ++y) {
        int32_t r, g, b, a;
        TiledImageGetRgba8Raw(5, y, source, 0, &r, &g, &b, &a);
        EXPECT_EQ(a, y < 4 ? 255 : 0) << y;
        EXPECT_EQ(double(g), y < 4 ? HostDocumentGetSample(doc, 5, y, 1) : 0.0) << y;
    }
    TiledImageRelease(source);
}

// A host error on the second tile: no further request, the requests put back, the source left
// not loaded, nothing rendered, and the host's error is the call's result.
HostSession* gFailingHost = nullptr;
int32_t gAdvanceCalls = 0;
constexpr OSErr kHostError = -36;

OSErr AdvanceFailingOnSecondCall()
{
    const OSErr served = gFailingHost->AdvanceState();
    return ++gAdvanceCalls == 2 ? kHostError : served;
}

TEST_F(SourceLoadTest, HostErrorStopsTheLoadAndTheRender)
{
    const HostDocument doc = PatternDocument(1100, 40, 3, false, 8);
    HostSession host(PluginDispatch, doc);
    gFailingHost = &host;
    gAdvanceCalls = 0;
    host.Record().advanceState = AdvanceFailingOnSecondCall;
    StartRun(host, kHostError);
    EXPECT_EQ(host.AdvanceLog().size(), 2u);
    EXPECT_FALSE(host.RequestPending());
    EXPECT_EQ(host.Document().pixels, doc.pixels);
    SettingsRecord settingsCopy;
    ReadSettings(host, &settingsCopy);
    EXPECT_EQ(settingsCopy.sourceLoaded, 0);
    WorkState state;
    ReadWorkState(host, &state);
    EXPECT_EQ(state.imageSlots[0].tiles, nullptr);
    EXPECT_EQ(host.CallSelector(kSelectorFinish), 0);
    gFailingHost = nullptr;
}

}  // namespace
