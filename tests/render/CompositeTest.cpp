// Compositing of rendered pixels into documents of the stand-in host: the finishing of the
// colour, the blend, the mask, the stores by depth and run mode, and the reads of what the host
// delivered.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/TexelAccess.h"
#include "base/TiledImage.h"
#include "render/BlendModes.h"
#include "render/HostPixelInput.h"
#include "render/HostPixelOutput.h"
#include "RenderFrameFixture.h"

namespace {

struct Rgba {
    float c[4];
};

class CompositeTest : public RenderFrameFixture {
protected:
    // Requests the rectangle, composites one rendered pixel per position and lets the host take
    // the output back into its document.
    void CompositeRect(const VRect& rect, const std::vector<Rgba>& pixels)
    {
        if (settings->runMode != 2) {
            RequestHostRects(rect);
            HostAdvanceState();
            ASSERT_EQ(result, 0);
        }
        size_t i = 0;
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            for (int32_t x = rect.left; x < rect.right; ++x, ++i)
                CompositeOutputPixel(x, y, pixels[i % pixels.size()].c, rect);
        HostClearRequestRects(workState.get());
        HostAdvanceState();
    }
};

TEST_F(CompositeTest, FinishedColourStoredBySixteenAndEightBits)
{
    struct Case {
        int32_t depth;
        Rgba rendered;
        double stored[3];
    } cases[] = {
        // Light above 1.0 spreads into the other channels: 0.2 + 0.4 x 60 / 256 / 2 = 0.246875,
        // 8089.6 of 32768 and 62.95 of 255.
        {16, {{1.4f, 0.2f, 0.2f, 1.0f}}, {32768, 8090, 8090}},
        {8, {{1.4f, 0.2f, 0.2f, 1.0f}}, {255, 63, 63}},
        // 0.5703125 = 0.5 + 0.3 x 0.234375; nothing spreads when all three are above 1.0.
        {16, {{1.2f, 1.1f, 0.5f, 1.0f}}, {32768, 32768, 18688}},
        {16, {{1.2f, 1.1f, 1.3f, 1.0f}}, {32768, 32768, 32768}},
        // To the nearest level: 0.99999 and 0.5 (127.5) go up, 0.998 (254.49) down.
        {8, {{0.99999f, 0.998f, 0.5f, 1.0f}}, {255, 254, 128}},
        {16, {{1.0f, 0.5f, 0.0f, 1.0f}}, {32768, 16384, 0}},
        {8, {{-0.25f, 0.0f, 1.0f, 1.0f}}, {0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        HostSession host(PluginDispatch, PatternDocument(3, 2, 3, false, c.depth));
        BindGlobals(host);
        CompositeRect(VRect{0, 0, 2, 3}, {c.rendered});
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x)
                for (int32_t p = 0; p < 3; ++p)
                    EXPECT_EQ(HostDocumentGetSample(host.Document(), x, y, p), c.stored[p]) << x << y << p;
    }
}

// A float document takes the colour as it is, limited to 65535, whatever the glue mode.
TEST_F(CompositeTest, FloatDocumentIgnoresTheGlue)
{
    HostSession host(PluginDispatch, PatternDocument(2, 1, 3, false, 32));
    BindGlobals(host);
    settings->glueMode = 5;
    CompositeRect(VRect{0, 0, 1, 2}, {{{70000.0f, 2.5f, 0.5f, 1.0f}}});
    EXPECT_EQ(HostDocumentGetSample(host.Document(), 1, 0, 0), 65535.0);
    EXPECT_EQ(HostDocumentGetSample(host.Document(), 1, 0, 1), 2.5);
    EXPECT_EQ(HostDocumentGetSample(host.Document(), 1, 0, 2), 0.5);
}

// Every glue mode over the document's pixels: the stored bytes are the blend of the spread colour
// with the pixel underneath, limited to 0..1 and truncated.
TEST_F(CompositeTest, EveryGlueModeStoresTheLimitedBlend)
{
    HostSession host(PluginDispatch, PatternDocument(kGlueModeLast, 1, 3, false, 8));
    const HostDocument before = host.Document();
    BindGlobals(host);
    const float rendered[4] = {1.9f, 0.0f, 0.3f, 1.0f};
    float spread[4] = {rendered[0], rendered[1], rendered[2], rendered[3]};
    SpreadOverRange(spread);

    const VRect rect{0, 0, 1, kGlueModeLast};
    RequestHostRects(rect);
    HostAdvanceState();
    for (int32_t mode = kGlueModeFirst; mode <= kGlueModeLast; ++mode) {
        settings->glueMode = mode;
        CompositeOutputPixel(mode - 1, 0, rendered, rect);
    }
    HostClearRequestRects(workState.get());
    HostAdvanceState();

    for (int32_t mode = kGlueModeFirst; mode <= kGlueModeLast; ++mode) {
        const int32_t x = mode - 1;
        float under[4];
        for (int32_t p = 0; p < 3; ++p)
            under[p] = float(HostDocumentGetSample(before, x, 0, p)) * float(1.0 / 255.0);
        under[3] = 1.0f;
        float blended[4];
        BlendPixel(spread, under, blended, mode);
        for (int32_t p = 0; p < 3; ++p) {
            const float limited = std::fmin(std::fmax(blended[p], 0.0f), 1.0f);
            EXPECT_EQ(HostDocumentGetSample(host.Document(), x, 0, p), std::floor(limited * 255.0f + 0.5f))
                << "mode " << mode << " plane " << p;
        }
    }
}

TEST_F(CompositeTest, MaskMixesWithThePixelUnderneath)
{
    HostDocument doc = PatternDocument(3, 1, 3, false, 8);
    doc.mask = {0, 128, 255};
    HostSession host(PluginDispatch, doc);
    BindGlobals(host);
    CompositeRect(VRect{0, 0, 1, 3}, {{{1.0f, 1.0f, 1.0f, 1.0f}}});
    for (int32_t p = 0; p < 3; ++p) {
        const double under = HostDocumentGetSample(doc, 0, 0, p);
        EXPECT_EQ(HostDocumentGetSample(host.Document(), 0, 0, p), under);
        const double half = HostDocumentGetSample(host.Document(), 1, 0, p);
        const double expected = (1.0 - HostDocumentGetSample(doc, 1, 0, p) / 255.0) * 128.0 / 255.0 * 255.0 +
                                HostDocumentGetSample(doc, 1, 0, p);
        EXPECT_NEAR(half, expected, 1.0);
        EXPECT_EQ(HostDocumentGetSample(host.Document(), 2, 0, p), 255.0);
    }
}

// A grey document stores 0.3 R + 0.59 G + 0.11 B; a layer with editable transparency stores the
// boosted alpha, one without keeps its planes.
TEST_F(CompositeTest, GreyAndTransparency)
{
    {
        HostSession host(PluginDispatch, PatternDocument(1, 1, 1, false, 16));
        BindGlobals(host);
        CompositeRect(VRect{0, 0, 1, 1}, {{{1.0f, 0.5f, 0.0f, 1.0f}}});
        const float grey = 0.5f * 0.59f + 1.0f * 0.3f + 0.0f * 0.11f;
        EXPECT_EQ(HostDocumentGetSample(host.Document(), 0, 0, 0), std::floor(grey * 32768.0f + 0.5f));
    }
    struct Case {
        float alpha;
        double stored;
    } cases[] = {{0.995f, 255}, {0.5f, 128}, {0.0f, 0}, {1.2f, 255}};
    for (const Case& c : cases) {
        HostSession host(PluginDispatch, PatternDocument(1, 1, 3, true, 8));
        BindGlobals(host);
        CompositeRect(VRect{0, 0, 1, 1}, {{{0.2f, 0.4f, 0.6f, c.alpha}}});
        EXPECT_EQ(HostDocumentGetSample(host.Document(), 0, 0, 3), c.stored) << c.alpha;
    }
}

// A piece composited on its worker before the host holds its rectangle (front), then masked and
// stored (back), stores what the whole composite stores: under a graded mask and without one
// (where a row goes to the host's buffer at once), at each depth, grey, with transparency and in
// the dialog's preview; blend modes that read the pixel beneath keep the whole composite.
TEST_F(CompositeTest, CompositingInTwoStepsStoresWhatTheWholeCompositeStores)
{
    struct Case {
        const char* name;
        int32_t planes;
        bool transparency;
        int32_t depth;
        int32_t runMode;
        int32_t glueMode;
        bool mask;
    } cases[] = {
        {"8-bit", 3, false, 8, 0, kGlueNormal, true},
        {"16-bit, transparency", 3, true, 16, 0, kGlueNormal, true},
        {"float", 3, false, 32, 0, 9, true},
        {"grey", 1, false, 8, 0, kGlueNormal, true},
        {"preview", 3, false, 8, 1, kGlueNormal, true},
        {"grey preview, 16-bit", 1, false, 16, 1, kGlueNormal, true},
        {"8-bit, no mask", 3, false, 8, 0, kGlueNormal, false},
        {"16-bit, transparency, no mask", 3, true, 16, 0, kGlueNormal, false},
        {"float with transparency, no mask", 3, true, 32, 0, kGlueNormal, false},
        {"grey, no mask", 1, false, 8, 0, kGlueNormal, false},
    };
    const int32_t width = 7;
    const int32_t height = 3;
    const VRect rect{0, 0, height, width};
    std::vector<float> rendered(size_t(width * height) * 4);
    for (size_t i = 0; i < rendered.size() / 4; ++i) {
        const float t = float(i) / float(rendered.size() / 4);
        const float colour[4] = {1.6f * t - 0.1f, 0.9f - t, 0.3f + 1.1f * t * t, 1.1f - t};
        std::memcpy(&rendered[i * 4], colour, sizeof colour);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostDocument doc = PatternDocument(height, width, c.planes, c.transparency, c.depth);
        if (c.mask) {
            doc.mask.resize(size_t(width * height));
            for (size_t i = 0; i < doc.mask.size(); ++i)
                doc.mask[i] = uint8_t(i * 255 / (doc.mask.size() - 1));
        }
        std::vector<uint8_t> planar[2];
        std::vector<double> stored[2];
        for (int32_t twoSteps = 0; twoSteps < 2; ++twoSteps) {
            HostSession host(PluginDispatch, doc);
            BindGlobals(host);
            settings->runMode = c.runMode;
            settings->glueMode = c.glueMode;
            planar[twoSteps].assign(size_t(width * height * 3), 7);
            workState->planarBuffer = planar[twoSteps].data();
            workState->planarWidth = width;
            workState->planarHeight = height;
            workState->planarPlaneSize = width * height;
            workState->planarPlanes = c.planes;
            workState->planarBytes = width * height * 3;
            std::vector<float> colours = rendered;
            CompositeFront front;
            CompositeFrontCapture(&front);
            EXPECT_EQ(CompositeFrontIgnoresUnder(front), c.glueMode == kGlueNormal || c.depth == 32);
            if (twoSteps)
                for (int32_t y = 0; y < height; ++y)
                    CompositeFrontRow(front, y, &colours[size_t(y * width) * 4], rect);
            RequestHostRects(rect);
            HostAdvanceState();
            ASSERT_EQ(result, 0);
            CompositeTarget target;
            CompositeTargetCapture(&target);
            for (int32_t y = 0; y < height; ++y) {
                if (twoSteps)
                    CompositeBackRow(target, y, &colours[size_t(y * width) * 4], rect);
                else
                    CompositeTargetRow(target, y, &colours[size_t(y * width) * 4], rect);
            }
            HostClearRequestRects(workState.get());
            HostAdvanceState();
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    for (int32_t p = 0; p < c.planes + (c.transparency ? 1 : 0); ++p)
                        stored[twoSteps].push_back(HostDocumentGetSample(host.Document(), x, y, p));
            workState->planarBuffer = nullptr;
        }
        EXPECT_EQ(stored[0], stored[1]);
        EXPECT_EQ(planar[0], planar[1]);
        EXPECT_NE(stored[0], std::vector<double>(stored[0].size(), stored[0][0]));
    }
}

TEST_F(CompositeTest, PreviewShowsTheCheckerboardInsideItsBuffer)
{
    HostSession host(PluginDispatch, PatternDocument(20, 20, 3, false, 8));
    BindGlobals(host);
    settings->runMode = 1;
    const int32_t side = 16;
    std::vector<uint8_t> planar(size_t(side * side * 3 + 8), 7);
    workState->planarBuffer = planar.data();
    workState->planarWidth = side;
    workState->planarHeight = side;
    workState->planarPlaneSize = side * side;
    workState->planarPlanes = 3;
    workState->planarBytes = side * side * 3;
    // The piece reaches past the buffer: nothing may land outside it.
    CompositeRect(VRect{0, 0, 20, 20}, {{{0.0f, 0.0f, 0.0f, 0.0f}}});
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            for (int32_t p = 0; p < 3; ++p)
                EXPECT_EQ(planar[size_t(p * side * side + y * side + x)], ((x ^ y) & 8) ? 204 : 255);
    for (size_t i = size_t(side * side * 3); i < planar.size(); ++i)
        EXPECT_EQ(planar[i], 7);
}

// An export pass writes into the export image over what earlier passes left, and reads no mask
// of the host's.
TEST_F(CompositeTest, ExportImageIgnoresTheHostMask)
{
    HostDocument doc = PatternDocument(4, 4, 3, false, 8);
    doc.mask.assign(16, 0);
    doc.mask[0] = 255;
    HostSession host(PluginDispatch, doc);
    BindGlobals(host);
    WorkBuffer* buffer = static_cast<WorkBuffer*>(std::calloc(1, sizeof(WorkBuffer)));
    ASSERT_NE(buffer, nullptr);
    workState->workBuffer = buffer;
    TiledImage image{};
    ASSERT_TRUE(TiledImageCreate(&image, 4, 4, kPixelRgbaFloat, kAddressClamp));
    buffer->outputImage = &image;
    // The host's mask of an earlier request covers this area with 0.
    RequestHostRects(VRect{0, 0, 4, 4});
    HostAdvanceState();
    ASSERT_NE(HostGetMaskData(), nullptr);
    settings->runMode = 2;
    // A float export image takes the colour and alpha as rendered.
    CompositeRect(VRect{0, 0, 4, 4}, {{{0.25f, 0.5f, 0.75f, 0.5f}}});
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            float px[4];
            TiledImageGetPixelFloat(x, y, &image, 0, px);
            EXPECT_EQ(px[0], 0.25f);
            EXPECT_EQ(px[2], 0.75f);
            EXPECT_EQ(px[3], 0.5f);
        }
    }
    TiledImageRelease(&image);
    std::free(buffer);
}

// The alpha from which an export lays its pixels over the backdrop lies just below the alpha the
// compositing stores full in an export image: no alpha under it is stored full, and the first
// that is lies a hair above it (alphas 2^-22 of it apart). A float image keeps alpha as
// rendered: only 1 is full.
TEST_F(CompositeTest, ExportOpaqueAlphaLiesJustBelowTheAlphaStoredFull)
{
    for (const int32_t format : {int32_t(kPixelRgba8), int32_t(kPixelRgba16)}) {
        SCOPED_TRACE(format);
        HostSession host(PluginDispatch, PatternDocument(64, 1, 3, false, 8));
        BindGlobals(host);
        WorkBuffer* buffer = static_cast<WorkBuffer*>(std::calloc(1, sizeof(WorkBuffer)));
        ASSERT_NE(buffer, nullptr);
        workState->workBuffer = buffer;
        TiledImage image{};
        ASSERT_TRUE(TiledImageCreate(&image, 64, 1, format, kAddressClamp));
        buffer->outputImage = &image;
        settings->runMode = 2;
        const float from = ExportOpaqueAlpha(&image);
        std::vector<Rgba> pixels;
        for (int32_t i = 0; i < 64; ++i)
            pixels.push_back({{0.5f, 0.5f, 0.5f, float(double(from) * (1.0 + (i - 16) * 0x1p-22))}});
        CompositeRect(VRect{0, 0, 1, 64}, pixels);
        int32_t firstFull = -1;
        for (int32_t x = 0; x < 64; ++x) {
            int32_t c[4];
            TiledImageGetChannels(x, 0, &image, 0, &c[0], &c[1], &c[2], &c[3]);
            const bool full = c[3] == int32_t(image.valueRange);
            if (pixels[size_t(x)].c[3] < from) {
                EXPECT_FALSE(full) << x;
            }
            if (full && firstFull < 0)
                firstFull = x;
        }
        EXPECT_GE(firstFull, 16);
        EXPECT_LE(firstFull, 32);
        TiledImageRelease(&image);
        std::free(buffer);
        workState->workBuffer = nullptr;
    }
    TiledImage floats{};
    ASSERT_TRUE(TiledImageCreate(&floats, 1, 1, kPixelRgbaFloat, kAddressClamp));
    EXPECT_EQ(ExportOpaqueAlpha(&floats), 1.0f);
    TiledImageRelease(&floats);
}

// Where the host delivered nothing the pixel underneath is transparent black, and a position
// outside the piece rectangle reads nothing either.
TEST_F(CompositeTest, ReadsOnlyWhatTheHostDelivered)
{
    HostDocument doc = PatternDocument(8, 4, 3, false, 8);
    doc.mask.assign(32, 255);
    HostSession host(PluginDispatch, doc);
    BindGlobals(host);
    const VRect rect{0, 0, 4, 8};
    RequestHostRects(rect);
    HostAdvanceState();
    float px[4];
    ReadSourcePixel(3, 1, px, rect);
    EXPECT_FLOAT_EQ(px[1], float(HostDocumentGetSample(doc, 3, 1, 1) / 255.0));
    EXPECT_EQ(px[3], 1.0f);
    EXPECT_EQ(ReadMaskValue(3, 1, rect), 1.0f);
    for (const auto& at : {std::pair{8, 0}, std::pair{0, 4}, std::pair{-1, 0}}) {
        ReadSourcePixel(at.first, at.second, px, rect);
        EXPECT_EQ(px[0] + px[1] + px[2] + px[3], 0.0f);
        EXPECT_EQ(ReadMaskValue(at.first, at.second, rect), 0.0f);
    }
    // The host holds a smaller rectangle than was asked for.
    HostSetInRect(VRect{0, 0, 2, 8});
    ReadSourcePixel(3, 3, px, rect);
    EXPECT_EQ(px[0] + px[1] + px[2] + px[3], 0.0f);
    ReadSourcePixel(3, 1, px, rect);
    EXPECT_GT(px[3], 0.0f);
}

TEST_F(CompositeTest, CompositingPrimitives)
{
    float dst[4] = {0.0f, 0.0f, 1.0f, 0.5f};
    const float src[4] = {1.0f, 0.0f, 0.0f, 0.5f};
    RgbaOver(src, dst);
    // w = 0.5 / (0.5 + 0.5 - 0.25) = 2/3; alpha 0.75.
    EXPECT_FLOAT_EQ(dst[0], 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(dst[2], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(dst[3], 0.75f);

    float kept[4] = {0.0f, 0.0f, 0.0f, 0.25f};
    RgbaOverOpaque(src, kept);
    EXPECT_FLOAT_EQ(kept[0], 0.5f);
    EXPECT_EQ(kept[3], 0.25f);

    float out[4];
    const float clear[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    RgbaLerpAlpha(out, clear, src, 0.5f);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[3], 0.25f);
    RgbaLerpAlpha(out, clear, clear, 0.5f);
    EXPECT_EQ(out[0] + out[1] + out[2] + out[3], 0.0f);
}

}  // namespace
