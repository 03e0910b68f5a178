// The preview's zoom, its scroll and the thumbnail's square.
#include "DialogRunFixture.h"
#include "host/RenderRects.h"
#include "base/TexelAccess.h"
#include "ui/ControlTable.h"
#include "ui/PreviewZoom.h"
#include "ui/Swatch.h"

using PreviewZoom = DialogRunFixture;

// The percent is 100 divided by the divisor, rounded down: 3 gives 33, 7 gives 14. A divisor of 0
// gives 100% rather than a division by zero.
TEST(ZoomText, PercentOfTheDivisor)
{
    struct Case {
        int32_t divisor;
        const char* text;
    };
    const Case cases[] = {{1, "100%"}, {2, "50%"}, {3, "33%"}, {7, "14%"}, {0, "100%"}};
    char text[16];
    for (const Case& c : cases) {
        ZoomPercentText(c.divisor, text, int32_t(sizeof text));
        EXPECT_STREQ(text, c.text);
    }
}

// The square's side is the smaller side, centred along the longer one: 400 x 1000 gives side 400
// with top (1000 - 400) / 2 = 300.
TEST(ThumbnailSquare, CentredSmallerSide)
{
    struct Case {
        VRect pass;
        VRect square;
    };
    // The last case shows the result relative to the pass's corner: 100 x 301 gives left 0 and top
    // (301 - 100) / 2 = 100 with integer division.
    const Case cases[] = {{{0, 0, 400, 1000}, {0, 300, 400, 700}},
                          {{0, 0, 1000, 400}, {300, 0, 700, 400}},
                          {{0, 0, 128, 128}, {0, 0, 128, 128}},
                          {{10, 20, 110, 321}, {0, 100, 100, 200}}};
    for (const Case& c : cases) {
        const VRect s = ThumbnailSquare(c.pass);
        EXPECT_EQ(s.left, c.square.left);
        EXPECT_EQ(s.top, c.square.top);
        EXPECT_EQ(s.right, c.square.right);
        EXPECT_EQ(s.bottom, c.square.bottom);
    }
}

// The level is the largest power of two not above the scale: 1 gives 0, 2 and 3 give 1, 4 and 5
// give 2. The step is 256 x scale shifted down by the level: 3 gives 768 >> 1 = 384, and 5 gives
// 1280 >> 2 = 320.
TEST(ImageDisplay, LevelAndStep)
{
    struct Case {
        int32_t scale, level, step;
    };
    const Case cases[] = {{1, 0, 256}, {2, 1, 256}, {3, 1, 384}, {4, 2, 256}, {5, 2, 320}};
    for (const Case& c : cases) {
        int32_t level, x0, y0, step;
        ImageDisplayStep(8, 4, c.scale, 10, &level, &x0, &y0, &step);
        EXPECT_EQ(level, c.level) << c.scale;
        EXPECT_EQ(step, c.step) << c.scale;
        // x0 is 8 x 256 shifted down by the same level.
        EXPECT_EQ(x0, (8 * 256) >> c.level);
    }
    int32_t level, x0, y0, step;
    // By the pattern above, scale 64 would reach level 6, but with 2 as the fourth argument the
    // level stops at 2.
    ImageDisplayStep(0, 0, 64, 2, &level, &x0, &y0, &step);
    EXPECT_EQ(level, 2) << "never past the picture's last level";
}

TEST_F(PreviewZoom, ButtonsFollowTheDivisor)
{
    OpenDialog();
    // A 300 x 200 document fits the 512 x 484 frame at divisor 1: force a fit divisor of 3.
    gWorkState->fitDivisor = 3;
    gSettings->zoomDivisor = 3;
    UpdateZoomEnable(Window(), gWorkState);
    EXPECT_EQ(dialog.items[kIdZoomPercent].text, "33%");
    EXPECT_FALSE(dialog.items[kIdZoomOut].enabled);
    EXPECT_TRUE(dialog.items[kIdZoomIn].enabled);
    // Each zoom-in lowers the divisor by one.
    Click(kIdZoomIn);
    EXPECT_EQ(gSettings->zoomDivisor, 2);
    Click(kIdZoomIn);
    EXPECT_EQ(gSettings->zoomDivisor, 1);
    EXPECT_EQ(dialog.items[kIdZoomPercent].text, "100%");
    EXPECT_FALSE(dialog.items[kIdZoomIn].enabled);
    EXPECT_TRUE(dialog.items[kIdZoomOut].enabled);
    // A nonzero scroll at divisor 1 shows that zooming back out to the fit resets it.
    gSettings->scrollX = 40;
    gSettings->scrollY = 30;
    Click(kIdZoomOut);
    Click(kIdZoomOut);
    EXPECT_EQ(gSettings->zoomDivisor, 3);
    EXPECT_EQ(gSettings->scrollX, 0) << "back at the fit: the image from its top-left corner";
    EXPECT_EQ(gSettings->scrollY, 0);
}

TEST_F(PreviewZoom, ScrollStaysInsideTheImage)
{
    OpenDialog();
    gWorkState->previewFrame = VRect{0, 0, 100, 100};
    struct Case {
        int32_t divisor, x, y, wantX, wantY;
    };
    // 300 x 200 document, 100 x 100 frame: at divisor 1 at most 200 across and 100 down.
    const Case cases[] = {{1, -5, -5, 0, 0}, {1, 500, 500, 200, 100}, {1, 150, 50, 150, 50},
                          {2, 500, 500, 100, 0}, {3, 10, 10, 0, 0}};
    for (const Case& c : cases) {
        gSettings->scrollX = c.x;
        gSettings->scrollY = c.y;
        ClampPreviewScroll(gWorkState, c.divisor);
        EXPECT_EQ(gSettings->scrollX, c.wantX) << c.divisor << " " << c.x;
        EXPECT_EQ(gSettings->scrollY, c.wantY) << c.divisor << " " << c.y;
    }
}

TEST_F(PreviewZoom, DraggingTheZoomedPreviewScrolls)
{
    OpenDialog();
    gWorkState->previewFrame = VRect{0, 0, 100, 100};
    gWorkState->fitDivisor = 3;
    gSettings->zoomDivisor = 2;
    gSettings->scrollX = 60;
    gSettings->scrollY = 0;
    ComputePassRect(gWorkState, 2);
    const ControlRect preview = GetControlRect(kIdPreview);
    MainDialogPress(Window(), gWorkState, preview.left + 50, preview.top + 50, false, false);
    EXPECT_EQ(gSettings->dialogArea.dragControl, kIdPreview);
    const size_t advances = Advances();
    // The pointer moves 10 left and 5 up. X grows by 10 x 2 = 20, and Y stays 0 because its limit
    // at divisor 2 is 0.
    TrackControlDrag(Window(), gWorkState, preview.left + 40, preview.top + 45);
    EXPECT_EQ(gSettings->scrollX, 60 + 10 * 2) << "the image follows the pointer, times the divisor";
    EXPECT_EQ(gSettings->scrollY, 0) << "at divisor 2 the image is no higher than the frame";
    gSettings->zoomDivisor = 1;
    // At divisor 1 mid-drag, the next move of 10 left and 10 up adds 10 to each: X 90, Y 10,
    // inside the limits 200 and 100.
    TrackControlDrag(Window(), gWorkState, preview.left + 30, preview.top + 35);
    EXPECT_EQ(gSettings->scrollX, 80 + 10);
    EXPECT_EQ(gSettings->scrollY, 10);
    EXPECT_GT(Advances(), advances) << "the pane shows the source while dragged";
    FinishControlDrag(Window(), gWorkState);
    // Finishing the drag clears the drag control to -1.
    EXPECT_EQ(gSettings->dialogArea.dragControl, -1);
}

TEST_F(PreviewZoom, SwatchRampAndThumbnail)
{
    OpenDialog();
    // In the ramp, red falls from 255 at second coordinate 0 to 128 at 127, with full alpha.
    SwatchFillRamp(gWorkState);
    int32_t r, g, b, a;
    TiledImageGetRgba8(5, 0, &gWorkState->previewImage, 0, &r, &g, &b, &a);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(a, 255);
    TiledImageGetRgba8(5, 127, &gWorkState->previewImage, 0, &r, &g, &b, &a);
    EXPECT_EQ(r, 128);
}
