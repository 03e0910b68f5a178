// The piece's pixel loop and the status colours: the quality of the run, the backdrop under
// opaque output, the colours of tabs, gaps, faces and "nothing".
#include <gtest/gtest.h>

#include <cmath>

#include "render/CellShading.h"
#include "render/RenderEntry.h"
#include "render/SeamSupersampling.h"
#include "render/StatusColours.h"
#include "ShadingTestSupport.h"

namespace {

TEST(ColourFromMapStatus, TabsGapsFacesAndNothing)
{
    auto context = std::make_unique<ProjectionContext>();
    // Zeroing the whole context leaves every colour and flag that the loop does not set at zero,
    // so only the tab, mid, faces and gap settings can shape the results.
    std::memset(static_cast<void*>(context.get()), 0, sizeof(ProjectionContext));
    const float tab[4] = {1.0f, 0.0f, 0.5000076f, 1.0f};
    std::memcpy(context->tabColour, tab, sizeof tab);
    const float mid[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    std::memcpy(context->midColour, mid, sizeof mid);
    // A sentinel colour preset before each call: any case expecting it shows that
    // ColourFromMapStatus wrote nothing for that status.
    const float keep[4] = {0.11f, 0.22f, 0.33f, 0.44f};

    struct Case {
        int32_t status;
        uint8_t faces;
        uint8_t transparentGaps;
        float expect[4];
    } cases[] = {
        {-3, 0, 0, {1.0f, 0.0f, 0.5000076f, 1.0f}},
        {-10001, 0, 0, {0.2f, 0.4f, 0.6f, 1.0f}},
        {-10001, 0, 1, {0.0f, 0.0f, 0.0f, 0.0f}},
        {-20005, 1, 1, {0.0f, 0.0f, 0.0f, 0.0f}},
        {-10000, 0, 0, {0.11f, 0.22f, 0.33f, 0.44f}},  // not a gap: left as it was
        {0, 1, 0, {40.0f / 255.0f, 74.0f / 255.0f, 98.0f / 255.0f, 1.0f}},
        {5, 1, 0, {((6 * 5 + 5) * 4 % 256) / 255.0f, (7 * 37 % 256) / 255.0f, (7 * 49 % 256) / 255.0f, 1.0f}},
        {5, 0, 0, {0.11f, 0.22f, 0.33f, 0.44f}},
        {-5, 0, 0, {0.0f, 0.0f, 0.0f, 0.0f}},
        {-7, 1, 0, {0.11f, 0.22f, 0.33f, 0.44f}},
    };
    // Faces and transparentGaps change per case on the one shared context, and colour is reset to
    // keep each time, so no case inherits the previous one's output. For status 5 with faces on,
    // the expected red is (6 * 5 + 5) * 4 % 256 = 140, so 140 / 255, and the green is 7 * 37 % 256
    // = 3.
    for (const Case& c : cases) {
        context->faces = c.faces;
        context->transparentGaps = c.transparentGaps;
        float colour[4];
        std::memcpy(colour, keep, sizeof keep);
        ColourFromMapStatus(c.status, context.get(), colour);
        for (int32_t k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(colour[k], c.expect[k]) << "status " << c.status << " channel " << k;
    }
}

// Host-document and export runs always get quality 3 whatever the preview asks. Own-buffer runs
// clamp the preview to 1..3, so 0 and -4 give 1 and 9 gives 3.
TEST(ShadingQualityForRun, FinalIsBestPreviewIsClamped)
{
    struct Case {
        int32_t runMode, preview, quality;
    } cases[] = {
        {kRunHostDocument, 1, 3}, {kRunExportImage, 2, 3}, {kRunOwnBuffer, 1, 1}, {kRunOwnBuffer, 2, 2},
        {kRunOwnBuffer, 3, 3},    {kRunOwnBuffer, 0, 1},   {kRunOwnBuffer, -4, 1}, {kRunOwnBuffer, 9, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShadingQualityForRun(c.runMode, c.preview), c.quality) << c.runMode << " " << c.preview;
}

class PieceShadingFixture : public ShadingFixture {
protected:
    void SetUp() override
    {
        ShadingFixture::SetUp();
        // Red and green vary with both coordinates, blue jumps from 0 to 255 at x = 32, and every
        // texel is opaque, so a change in the sampling shows up in the colours.
        MakeImage(0, 64, 64, kAddressClamp, kFoldClamp, [](int32_t x, int32_t y, uint32_t* c) {
            c[0] = (x * 37 + y * 11) % 256;
            c[1] = (x * 5 + y * 71) % 256;
            c[2] = x < 32 ? 0 : 255;
            c[3] = 255;
        });
        // A 12 x 12 piece, matching the loops in Render and the corner index used below.
        MakePiece(VRect{0, 0, 12, 12});
        // A diagonal seam between two faces and a transparent corner.
        gStandIn = [](double x, double y) {
            // Points beyond the diagonal get status -5, which ColourFromMapStatus turns into
            // all-zero, transparent colour. The corner cell (11, 11) lies there.
            if (x + y > 18.3)
                return StandInPoint{-5, 0, -1.0f, -1.0f, -1};
            // Face 1 lies right of the line x - 0.6 y = 2.2. For example, (5, 3) gives 3.2, which
            // is face 1, and (2, 0) gives 2, which is face 0. Face 1's u is offset by 0.4, so the
            // two sides sample different texels.
            const int32_t face = x - 0.6 * y > 2.2 ? 1 : 0;
            return StandInPoint{face, 0, float(0.2 + 0.03 * x + face * 0.4), float(0.1 + 0.02 * y), -1};
        };
    }
    // Returns the 12 x 12 cells row by row, four floats each (576 in all), so pixel (x, y) starts
    // at (y * 12 + x) * 4.
    std::vector<float> Render(int32_t runMode, int32_t previewQuality)
    {
        // The worker reads the piece's copy of the settings, made when the piece was set up.
        Part()->settings.runMode = runMode;
        Part()->settings.previewQuality = previewQuality;
        // Renders through StandInMapper, which MakePiece installed as the point mapper.
        RenderPieceCells(&piece);
        std::vector<float> colours;
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 12; ++x) {
                float colour[4];
                PieceCellGetColour(x, y, Part()->contexts, colour);
                colours.insert(colours.end(), colour, colour + 4);
            }
        return colours;
    }
};

// The three runs at the best quality must agree bit for bit. Own-buffer previews at 1 and 2 must
// differ from them, so the preview setting only matters for own-buffer runs.
TEST_F(PieceShadingFixture, FinalRenderIgnoresThePreviewQuality)
{
    const std::vector<float> best = Render(kRunHostDocument, 3);
    EXPECT_EQ(Render(kRunHostDocument, 1), best);
    EXPECT_EQ(Render(kRunExportImage, 2), best);
    EXPECT_EQ(Render(kRunOwnBuffer, 3), best);
    EXPECT_NE(Render(kRunOwnBuffer, 1), best);
    EXPECT_NE(Render(kRunOwnBuffer, 2), best);
}

TEST_F(PieceShadingFixture, PreviewQualityOutsideTheRangeStillShadesEveryPixel)
{
    // Reference renders at the two ends of the clamped range, taken before the cells are poisoned.
    const std::vector<float> good = Render(kRunOwnBuffer, 1);
    const std::vector<float> best = Render(kRunOwnBuffer, 3);
    // A stale colour in every cell: any pixel left unshaded would keep it.
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            const float stale[4] = {7.0f, 7.0f, 7.0f, 7.0f};
            // A value outside 0..1 that no shading produces.
            PieceCellSetColour(x, y, Part()->contexts, stale);
        }
    // Equality with the in-range renders holds only if the clamped qualities shade every cell over
    // the stale 7s.
    EXPECT_EQ(Render(kRunOwnBuffer, 0), good);
    EXPECT_EQ(Render(kRunOwnBuffer, 4), best);
}

TEST_F(PieceShadingFixture, BackdropUnlessTransparencyIsKept)
{
    ProjectionContext* context = Part()->contexts;
    const std::vector<float> kept = Render(kRunHostDocument, 3);
    // Only gaps is cleared, and transparentGaps stays 1 from MakePiece. Each pixel must then
    // become opaque, with its colour blended over the backdrop by its kept alpha.
    context->gaps = 0;
    context->backdropColour[0] = 0.25f;
    context->backdropColour[1] = 0.5f;
    context->backdropColour[2] = 0.75f;
    const std::vector<float> opaque = Render(kRunHostDocument, 3);
    for (size_t i = 0; i < kept.size(); i += 4) {
        const float a = kept[i + 3];
        EXPECT_FLOAT_EQ(opaque[i + 3], 1.0f);
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_NEAR(opaque[i + k], kept[i + k] * a + context->backdropColour[k] * (1.0f - a), 1e-5f);
    }
    // The far corner is "nothing": transparent when kept, the backdrop when not.
    const size_t corner = (11 * 12 + 11) * 4;
    // With alpha 0, the blend gives exactly the backdrop, so the opaque corner's blue is 0.75.
    EXPECT_EQ(kept[corner + 3], 0.0f);
    EXPECT_FLOAT_EQ(opaque[corner + 2], 0.75f);
}

// Gaps kept with a backdrop alpha (an export of a document that OK lays over the backdrop): a
// pixel from that alpha on comes out as a render without kept gaps gives it, to the last bit;
// one below it keeps its colour and alpha.
TEST_F(PieceShadingFixture, KeptGapsLayPixelsFromTheBackdropAlphaOverTheBackdrop)
{
    ProjectionContext* context = Part()->contexts;
    context->backdropColour[0] = 0.25f;
    context->backdropColour[1] = 0.5f;
    context->backdropColour[2] = 0.75f;
    const std::vector<float> kept = Render(kRunExportImage, 3);
    // From here on, each kept pixel with alpha at or above 0.6 must match the gapless render
    // exactly. Pixels below 0.6 must match the plain kept render.
    context->backdropFromAlpha = 0.6f;
    const std::vector<float> partly = Render(kRunExportImage, 3);
    context->gaps = 0;
    const std::vector<float> opaque = Render(kRunExportImage, 3);
    int32_t over = 0;
    int32_t under = 0;
    for (size_t i = 0; i < kept.size(); i += 4) {
        // Uses >= to match the threshold, so a pixel with alpha exactly 0.6 counts as laid over
        // the backdrop.
        const bool laid = kept[i + 3] >= 0.6f;
        (laid ? over : under) += 1;
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(partly[i + k], laid ? opaque[i + k] : kept[i + k]) << "pixel " << i / 4 << " channel " << k;
    }
    // Both counts must be positive, so the piece really straddles the threshold and neither branch
    // of the check passes untested.
    EXPECT_GT(over, 0);
    EXPECT_GT(under, 0);
}

TEST(PixelToPlane, CentredAndScaled)
{
    auto context = std::make_unique<ProjectionContext>();
    std::memset(static_cast<void*>(context.get()), 0, sizeof(ProjectionContext));
    context->viewport.inverseScale = 2.5;
    context->aspect = 0.5f;
    EXPECT_FLOAT_EQ(PixelToPlane(0.5f, context.get()), 0.0f);
    // The expected value is (p - 0.5) * inverseScale * aspect. For p = 1 that is 0.5 * 2.5 * 0.5 =
    // 0.625, and pixel 0.5 maps to the plane's centre.
    EXPECT_FLOAT_EQ(PixelToPlane(1.0f, context.get()), 0.625f);
    EXPECT_FLOAT_EQ(PixelToPlane(0.1f, context.get()), float(double(0.1f - 0.5f) * 1.25));
}

}  // namespace
