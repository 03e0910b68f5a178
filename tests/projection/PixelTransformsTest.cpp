// Pixel centres, output and source sizes, and the view coordinates of an output pixel.
#include <gtest/gtest.h>

#include <memory>

#include "host/WorkState.h"
#include "projection/PixelTransforms.h"
#include "render/ContextBuild.h"

namespace {

// PixelToUnitCentre maps index i of n to (i + 0.5) / n: pixel 3 of 4 gives 0.875 and row 0 of a
// single row gives 0.5; every expected value is a power-of-two fraction, so exact equality holds.
TEST(PixelTransformsTest, PixelCentres)
{
    struct Case {
        int32_t i;
        int32_t j;
        float n;
        float m;
        float x;
        float y;
    };
    const Case cases[] = {
        {0, 0, 4.0f, 2.0f, 0.125f, 0.25f},
        {3, 1, 4.0f, 2.0f, 0.875f, 0.75f},
        {255, 0, 256.0f, 1.0f, 511.0f / 512.0f, 0.5f},
    };
    for (const Case& c : cases) {
        float x;
        float y;
        PixelToUnitCentre(c.i, c.j, &x, &y, c.n, c.m);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

class OutputSizeTest : public testing::Test {
protected:
    void SetUp() override
    {
        state = std::make_unique<WorkState>();
        buffer = std::make_unique<WorkBuffer>();
        exportImage = std::make_unique<TiledImage>();
        // The expectations take the width as 420 - 20 = 400 and the height as 310 - 10 = 300.
        state->filterRect = VRect{10, 20, 310, 420};  // 400 x 300
        exportImage->levelWidth[0] = 1000;
        exportImage->levelHeight[0] = 500;
        buffer->outputImage = exportImage.get();
        state->workBuffer = buffer.get();
    }

    std::unique_ptr<WorkState> state;
    std::unique_ptr<WorkBuffer> buffer;
    std::unique_ptr<TiledImage> exportImage;
};

TEST_F(OutputSizeTest, OutsideAnExportTheFilterRectangleIsTheOutput)
{
    float w;
    float h;
    float aspect;
    FilterRectAspect(*state, &w, &h, &aspect);
    EXPECT_EQ(w, 400.0f);
    EXPECT_EQ(h, 300.0f);
    // The aspect is height over width, 300 / 400.
    EXPECT_EQ(aspect, 0.75f);
    // Run modes 0 and 1 keep the filter rectangle even with an export image attached; only run
    // mode 2, below, takes the export size.
    for (int32_t runMode : {0, 1}) {
        GetOutputSize(*state, runMode, &w, &h, &aspect);
        EXPECT_EQ(w, 400.0f);
        EXPECT_EQ(aspect, 0.75f);
    }
}

TEST_F(OutputSizeTest, AnExportRendersAtTheExportImageSize)
{
    ContextOutputSize size;
    // Run mode 2 takes the 1000 x 500 level-0 size, so aspect 500 / 1000 and inverses 1/1000 and
    // 1/500, while the filter fields still hold 400 x 300.
    SetContextOutputSize(*state, 2, &size);
    EXPECT_EQ(size.outputWidth, 1000.0f);
    EXPECT_EQ(size.outputHeight, 500.0f);
    EXPECT_EQ(size.aspect, 0.5f);
    EXPECT_EQ(size.inverseWidth, 0.001f);
    EXPECT_EQ(size.inverseHeight, 0.002f);
    EXPECT_EQ(size.filterWidth, 400.0f);
    EXPECT_EQ(size.filterHeight, 300.0f);
    EXPECT_EQ(size.filterAspect, 0.75f);

    // Without an export image the filter rectangle stands.
    buffer->outputImage = nullptr;
    SetContextOutputSize(*state, 2, &size);
    EXPECT_EQ(size.outputWidth, 400.0f);
}

TEST(PixelTransformsTest, ViewCoordinates)
{
    TiledImage image{};
    image.halfInverseWidth = 0.5f / 256.0f;
    image.halfInverseHeight = 0.5f / 128.0f;
    image.aspectX = 2.0f;
    image.aspectY = 1.0f;
    // From x = 255: unitX = 256 / 256 = 1, viewX = (1 - 0.5) * aspectX 2 = 1, and viewY = (1/128 -
    // 0.5) * aspectY 1.
    ViewPoint at = PixelToViewCoords(255.0f, 0.0f, PixelStep{1.0f, 0.0f, 0.0f}, image, nullptr);
    EXPECT_EQ(at.unitX, 1.0f);  // (x + 1) / 256: callers wanting the centre pass x - 0.5
    EXPECT_EQ(at.unitY, 1.0f / 128.0f);
    EXPECT_EQ(at.viewX, 1.0f);
    EXPECT_EQ(at.viewY, 1.0f / 128.0f - 0.5f);

    // The centre variant lands half a pixel further: (255 + 1.5) / 256 = 513/512.
    at = PixelCentreToViewCoords(255.0f, 0.0f, PixelStep{1.0f, 0.0f, 0.0f}, image, nullptr);
    EXPECT_EQ(at.unitX, 513.0f / 512.0f);

    // Zoomed and scrolled: pixel 10 at divisor 4 with a scroll of 16 is source column 56.
    PositionOffset offset{0.25f, 0.5f};
    // x: 10 * 4 + 16 = 56, plus one gives 57/256; y: 3 * 4 + 0 + 1 = 13 gives 13/128; each then
    // loses its offset.
    at = PixelToViewCoords(10.0f, 3.0f, PixelStep{4.0f, 16.0f, 0.0f}, image, &offset);
    EXPECT_FLOAT_EQ(at.unitX, 57.0f / 256.0f - 0.25f);
    EXPECT_FLOAT_EQ(at.unitY, 13.0f / 128.0f - 0.5f);
    EXPECT_FLOAT_EQ(at.viewX, (at.unitX - 0.5f) * 2.0f);
}

}  // namespace
