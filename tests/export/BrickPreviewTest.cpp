// The brick preview: each quadrant's hit-and-miss silhouette against the sphere's analytic
// outline, the quadrant's view frame, the faces' shades and colours, the status colours, and
// the output drawn whole through the stand-in host.
#include "BrickTestSupport.h"

#include <cmath>

#include "host/EnumCodes.h"
#include "hostsim/HostDescriptor.h"
#include "hostsim/HostSession.h"
#include "plugin/PluginEntry.h"
#include "projection/PixelCell.h"
#include "projection/ProjectionContext.h"
#include "render/BrickPreview.h"
#include "render/StatusColours.h"

namespace {

using BrickPreviewTest = BrickFixture;

// A context whose viewport maps unit coordinates 0..1 onto -1..1 on both axes.
ProjectionContext SquareContext(BrickGrid* grid)
{
    ProjectionContext ctx;
    std::memset(static_cast<void*>(&ctx), 0, sizeof ctx);
    ctx.renderMode = kRenderBrickSphere;
    ctx.aspect = 1.0f;
    ViewportInit(&ctx.viewport, 1.0, -0.5, -0.5, 0.5, 0.5);
    ctx.brickGrid = grid;
    return ctx;
}

}  // namespace

// The voxel shell differs from the sphere by at most half a cell's diagonal, so rays closer to
// the centre than the sphere's outline less that margin hit, and rays beyond it plus the
// margin miss. The outline's radius is 1 / zoom in each quadrant's coordinates.
TEST_F(BrickPreviewTest, SilhouetteOfEachQuadrantIsTheSphereOutline)
{
    SetUniformSource(Rgba8{242, 0, 42, 255});
    struct Case {
        int32_t layers;
        bool plates;
        float zoom;
    };
    for (const Case& c : {Case{20, false, 1.1f}, Case{20, true, 1.1f}, Case{6, false, 1.25f}, Case{4, false, 1.6f},
                          Case{40, false, 1.1f}}) {
        SCOPED_TRACE(testing::Message() << c.layers << (c.plates ? " plates" : " bricks"));
        Build(c.layers, c.plates, false, 63);
        const double margin = std::sqrt(1.0 / (grid_.nx * grid_.nx) + 1.0 / (grid_.ny * grid_.ny) +
                                        1.0 / (grid_.nz * grid_.nz));
        for (int32_t k = 0; k < 4; ++k) {
            int32_t hits = 0, misses = 0;
            for (int32_t i = -50; i <= 50; ++i) {
                for (int32_t j = -50; j <= 50; ++j) {
                    const float s = float(i) / 50.0f, t = float(j) / 50.0f;
                    const double r = c.zoom * std::hypot(double(s), double(t));
                    int32_t status = 0;
                    const bool miss = RayMarchBrickGrid(&grid_, k, s, t, &status);
                    if (r < 1.0 - margin) {
                        ASSERT_FALSE(miss) << "k " << k << " s " << s << " t " << t;
                        ASSERT_EQ(status / 6, kBrickRed);
                        ++hits;
                    } else if (r > 1.0 + margin) {
                        ASSERT_TRUE(miss) << "k " << k << " s " << s << " t " << t;
                        ASSERT_EQ(status, kCellNoDirection);
                        ++misses;
                    }
                }
            }
            EXPECT_GT(hits, 500);
            EXPECT_GT(misses, 1000);
        }
    }
}

// Each octant of the shell in its own colour: the centre of each quadrant sees the octant its
// frame looks at, frame 0 (1, 1, 1) at the upper left to frame 3 (-1, 1, -1) at the lower right.
TEST_F(BrickPreviewTest, QuadrantsShowTheirViewFrames)
{
    SetUniformSource(Rgba8{242, 0, 42, 255});
    Build(20, false, false, 63);
    ForEachCell([&](int32_t x, int32_t y, int32_t z) {
        if (BrickCellColour(&grid_, x, y, z) == kBrickEmpty)
            return;
        const int32_t octant = (x >= grid_.nx / 2 ? 1 : 0) + (y >= grid_.ny / 2 ? 2 : 0) + (z >= grid_.nz / 2 ? 4 : 0);
        BrickCellSetColour(&grid_, x, y, z, 1 + octant);
    });
    ProjectionContext ctx = SquareContext(&grid_);
    struct Case {
        float x;
        float y;
        int32_t octant;  // the octant of +D
    };
    const Case cases[] = {{0.25f, 0.25f, 7}, {0.75f, 0.25f, 4}, {0.25f, 0.75f, 1}, {0.75f, 0.75f, 2},
                          {0.3f, 0.2f, 7},   {0.7f, 0.8f, 2}};
    for (const Case& c : cases) {
        PixelCell cell{};
        uint8_t miss = 1;
        MapBrickSpherePixel(&miss, &grid_, c.x, c.y, &ctx, &cell);
        EXPECT_EQ(miss, 0) << c.x << " " << c.y;
        EXPECT_EQ(cell.status / 6, 1 + c.octant) << c.x << " " << c.y;
    }
    // Out-of-range frames are clamped.
    int32_t status = 0;
    RayMarchBrickGrid(&grid_, -3, 0.0f, 0.0f, &status);
    EXPECT_EQ(status / 6, 1 + 7);
    RayMarchBrickGrid(&grid_, 9, 0.0f, 0.0f, &status);
    EXPECT_EQ(status / 6, 1 + 2);
    // Between the quadrants and beside the sphere nothing is hit.
    for (const auto& at : {std::pair{0.5f, 0.5f}, std::pair{0.02f, 0.02f}, std::pair{0.98f, 0.5f}}) {
        PixelCell cell{};
        uint8_t miss = 0;
        MapBrickSpherePixel(&miss, &grid_, at.first, at.second, &ctx, &cell);
        EXPECT_EQ(miss, 1);
        EXPECT_EQ(cell.status, kCellNoDirection);
    }
}

TEST_F(BrickPreviewTest, WithoutCellsEveryRayMisses)
{
    BrickGrid none{};
    int32_t status = 12;
    EXPECT_TRUE(RayMarchBrickGrid(&none, 0, 0.0f, 0.0f, &status));
    EXPECT_EQ(status, kCellNoDirection);
    EXPECT_TRUE(RayMarchBrickGrid(nullptr, 0, 0.0f, 0.0f, &status));
}

TEST_F(BrickPreviewTest, HitFacesAndTheirShades)
{
    struct Case {
        int32_t cell[3];
        int32_t previous[3];
        int32_t face;
        float shade;
    };
    const Case cases[] = {
        {{5, 5, 5}, {4, 5, 5}, 0, 1.0f},  {{5, 5, 5}, {5, 6, 5}, 1, 0.85f}, {{5, 5, 5}, {5, 5, 6}, 2, 0.7f},
        {{5, 5, 5}, {6, 5, 5}, 3, 0.25f}, {{5, 5, 5}, {5, 4, 5}, 4, 0.4f},  {{5, 5, 5}, {5, 5, 4}, 5, 0.55f},
        {{5, 5, 5}, {5, 5, 5}, 0, 1.0f},  {{5, 4, 5}, {6, 5, 5}, 1, 0.85f},  // y before x
    };
    for (const Case& c : cases) {
        int32_t face = -1;
        const float shade = BrickHitFace(c.cell[0], c.cell[1], c.cell[2], c.previous[0], c.previous[1], c.previous[2], &face);
        EXPECT_EQ(face, c.face);
        EXPECT_EQ(shade, c.shade);
    }
}

TEST_F(BrickPreviewTest, StatusColours)
{
    ProjectionContext ctx = SquareContext(nullptr);
    const float tab[4] = {0.1f, 0.2f, 0.3f, 0.9f};
    const float gap[4] = {0.4f, 0.5f, 0.6f, 0.7f};
    std::memcpy(ctx.tabColour, tab, sizeof tab);
    std::memcpy(ctx.midColour, gap, sizeof gap);
    struct Case {
        int32_t renderMode;
        uint8_t faces;
        uint8_t transparentGaps;
        int32_t status;
        float expected[4];
    };
    const float keep = -2.0f;  // the colour the caller set stays
    const Case cases[] = {
        // A red brick hit on face 2.
        {kRenderBrickSphere, 0, 0, 4 * 6 + 2, {178.0f / 255, 0.0f, 0.0f, 1.0f}},
        // Light grey on face 3, the darkest.
        {kRenderBrickSphere, 0, 0, 7 * 6 + 3, {52.0f / 255, 52.0f / 255, 52.0f / 255, 1.0f}},
        // Beyond the palette: the last colour, unshaded.
        {kRenderBrickSphere, 0, 0, 100, {139.0f / 255, 172.0f / 255, 150.0f / 255, 1.0f}},
        {kRenderBrickSphere, 0, 0, kCellNoDirection, {0.0f, 0.0f, 0.0f, 0.0f}},
        {kRenderOrdinary, 1, 0, 0, {40.0f / 255, 74.0f / 255, 98.0f / 255, 1.0f}},
        {kRenderOrdinary, 0, 0, 5, {keep, keep, keep, keep}},
        {kRenderOrdinary, 0, 0, -10001, {0.4f, 0.5f, 0.6f, 1.0f}},
        {kRenderOrdinary, 0, 1, -10001, {0.0f, 0.0f, 0.0f, 0.0f}},
        {kRenderOrdinary, 0, 0, -10000, {keep, keep, keep, keep}},
        {kRenderOrdinary, 0, 0, -3, {0.1f, 0.2f, 0.3f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        ctx.renderMode = c.renderMode;
        ctx.faces = c.faces;
        ctx.transparentGaps = c.transparentGaps;
        float colour[4] = {keep, keep, keep, keep};
        ColourFromMapStatus(c.status, &ctx, colour);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(colour[i], c.expected[i]) << i;
    }
    float untouched[4] = {keep, keep, keep, keep};
    BrickFaceColour(-1, untouched);
    EXPECT_EQ(untouched[0], keep);
}

// The output played through the stand-in host from a uniform red equirectangular picture:
// every quadrant holds a disc of red brick faces in their shades and nothing red outside.
TEST_F(BrickPreviewTest, DrawsFourSpheresThroughTheHost)
{
    const int32_t width = 200, height = 100;
    HostDocument doc;
    ASSERT_TRUE(HostDocumentCreate(&doc, width, height, 3, false, 8));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            HostDocumentSetSample(&doc, x, y, 0, 242);
            HostDocumentSetSample(&doc, x, y, 1, 0);
            HostDocumentSetSample(&doc, x, y, 2, 42);
        }
    HostSession host(PluginDispatch, doc);
    FourCC output = 0;
    EnumIndexToCode(kOutputBrickPreview, kEnumOutputType, &output);
    host.SetDescriptor({DescriptorItemInteger(MakeFourCC('V', 'e', 'r', 's'), 47),
                        DescriptorItemEnumerated(MakeFourCC('T', 'o', 'k', 'y'), kEnumOutputType, output),
                        DescriptorItemInteger(MakeFourCC('0', '0', '1', '8'), 24)});
    ASSERT_EQ(host.Play(), 0);
    const HostDocument& out = host.Document();
    auto redShade = [&](int32_t x, int32_t y) {
        const double r = HostDocumentGetSample(out, x, y, 0);
        const double g = HostDocumentGetSample(out, x, y, 1);
        const double b = HostDocumentGetSample(out, x, y, 2);
        // The darkest face is 63 / 255, stored truncated.
        return g == 0.0 && b == 0.0 && r >= 62.0 && r <= 255.0;
    };
    // The window is twice as wide as high: the quadrants are the 50 x 50 squares of the middle.
    const int32_t centres[4][2] = {{75, 25}, {125, 25}, {75, 75}, {125, 75}};
    for (const auto& c : centres) {
        int32_t red = 0, inside = 0;
        for (int32_t y = c[1] - 25; y < c[1] + 25; ++y)
            for (int32_t x = c[0] - 25; x < c[0] + 25; ++x) {
                const double r = std::hypot(x + 0.5 - c[0], y + 0.5 - c[1]) / 25.0 * 1.1;
                if (r < 0.85) {
                    ++inside;
                    red += redShade(x, y) ? 1 : 0;
                } else if (r > 1.15) {
                    EXPECT_FALSE(redShade(x, y)) << x << " " << y;
                }
            }
        EXPECT_EQ(red, inside) << c[0] << " " << c[1];
    }
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x : {0, 20, 40, 160, 199})
            EXPECT_FALSE(redShade(x, y)) << x << " " << y;
}
