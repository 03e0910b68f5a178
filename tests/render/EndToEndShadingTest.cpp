// The output render of whole images through the projection engine, the shading and the job
// scheduler: an equirectangular source redrawn as itself, turned half a turn, and renders that
// do not depend on the number of workers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "projection/OutputMapper.h"
#include "projection/PixelCell.h"
#include "projection/ProjectionCodes.h"
#include "render/CellShading.h"
#include "render/MapperPrep.h"
#include "render/PieceRecord.h"
#include "render/RenderEntry.h"
#include "render/RenderPreparation.h"
#include "ShadingTestSupport.h"

namespace {

// The colours of the finished pieces, row by row over the job's rectangle.
std::vector<float> gRendered;
int32_t gRenderedWidth = 0;

bool SetUpShadedPiece(PieceRecord* piece)
{
    if (!PieceSetUpForRender(piece))
        return false;
    InitPieceShading(piece);
    return true;
}

// The first piece of a width x height output, set up for shading as the job sets it up; null when
// it cannot be.
PieceRecord* NewShadedFirstPiece(int32_t width, int32_t height)
{
    PieceRecord* piece = static_cast<PieceRecord*>(std::calloc(1, sizeof(PieceRecord)));
    if (!piece)
        return nullptr;
    piece->jobCode = JobRenderOutput;
    JobParamsInitEmpty(&piece->jobParams);
    PlanPieces(&piece->plan, VRect{0, 0, height, width});
    piece->plan.pieceIndex = 0;
    PlanPieceRect(&piece->plan);
    if (!SetUpShadedPiece(piece)) {
        PieceRecordFree(piece);
        std::free(piece);
        return nullptr;
    }
    return piece;
}

int16_t CollectPiece(PieceRecord* piece)
{
    const PieceRenderParts* part = PieceGetRenderParts(piece);
    const VRect rect = piece->plan.pieceRect;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x)
            PieceCellGetColour(x, y, part->contexts, &gRendered[(size_t(y) * gRenderedWidth + x) * 4]);
    return 0;
}

void ReleaseShadedPiece(PieceRecord* piece)
{
    PieceRecordFree(piece);
}

const JobBody kShadingBody = {SetUpShadedPiece, RenderPieceCells, CollectPiece,         ReleaseShadedPiece,
                               nullptr,          nullptr,          PieceReleaseKeptGrids};

// The colours a piece leaves for the store, row by row over the job's rectangle.
int16_t CollectColours(PieceRecord* piece)
{
    const VRect rect = piece->plan.pieceRect;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        std::memcpy(&gRendered[(size_t(y) * gRenderedWidth + rect.left) * 4], PieceColourRow(piece, y),
                    size_t(rect.right - rect.left) * 4 * sizeof(float));
    return 0;
}

// The render job's own work, which shades a piece a row at a time where it can.
void RenderPieceAsTheJobDoes(PieceRecord* piece)
{
    RenderPiece(piece);
}

// Every cell mapped, then the pixel pass, then the colours taken out of the cells.
void RenderPieceThroughItsCells(PieceRecord* piece)
{
    RenderPieceCells(piece);
    PieceTakeCellColours(piece);
}

const JobBody kRenderBody = {SetUpShadedPiece, RenderPieceAsTheJobDoes, CollectColours,
                             ReleaseShadedPiece, nullptr, nullptr, PieceReleaseKeptGrids};
const JobBody kThroughCellsBody = {SetUpShadedPiece, RenderPieceThroughItsCells, CollectColours,
                                   ReleaseShadedPiece, nullptr, nullptr, PieceReleaseKeptGrids};

class EndToEndFixture : public ShadingFixture {
protected:
    void SetUp() override
    {
        ShadingFixture::SetUp();
        SetDefaultSettings(workState.get());
        settings->zoomDivisor = 1;
        settings->runMode = kRunHostDocument;
        settings->gridSpacing = 1;
        settings->showEdges = 0;
        settings->indicatrix = 0;
        settings->inputProjection = kInputEquirectangular;
    }

    // An equirectangular source of smooth waves, periodic around the sphere. The source
    // samplers' kernel is a Lanczos filter averaged over a pixel, which reproduces smooth
    // content and not single-pixel detail.
    void MakeSource(int32_t w, int32_t h)
    {
        width = w;
        height = h;
        MakeImage(0, w, h, InputAddressingMode(kInputEquirectangular),
                  InputEdgeFoldMode(kInputEquirectangular), [this](int32_t x, int32_t y, uint32_t* c) {
                      c[0] = SourceValue(x, y, 0);
                      c[1] = SourceValue(x, y, 1);
                      c[2] = SourceValue(x, y, 2);
                      c[3] = 255;
                  });
        workState->filterRect = VRect{0, 0, h, w};
    }
    uint32_t SourceValue(int32_t x, int32_t y, int32_t channel) const
    {
        const double turn = 2.0 * M_PI * (x + 0.5) / width;
        const double fromPole = M_PI * (y + 0.5) / height;
        double value = 0.0;
        switch (channel) {
        case 0:
            value = 128.0 + 100.0 * std::sin(turn);
            break;
        case 1:
            value = 128.0 + 90.0 * std::cos(fromPole);
            break;
        default:
            value = 128.0 + 60.0 * std::sin(turn + fromPole);
            break;
        }
        return uint32_t(std::lround(value));
    }

    std::vector<float> Render(int32_t workers, const JobBody* body = &kShadingBody)
    {
        gRenderedWidth = width;
        gRendered.assign(size_t(width) * height * 4, -1.0f);
        const VRect rect{0, 0, height, width};
        JobParams params;
        JobParamsInitEmpty(&params);
        EXPECT_EQ(RunPieceJobOn(body, JobRenderOutput, params, rect, workers).result, 0);
        return gRendered;
    }

    int32_t width = 0;
    int32_t height = 0;
};

TEST_F(EndToEndFixture, EquirectangularToItselfReproducesTheSource)
{
    MakeSource(300, 150);
    settings->outputProjection = kOutputEquirectangular;
    struct Case {
        float longitude;
        int32_t shift;
    } cases[] = {{0.0f, 0}, {180.0f, 150}};
    for (const Case& c : cases) {
        settings->longitude = c.longitude;
        const std::vector<float> out = Render(4);
        int32_t worst = 0;
        // Away from the seams: the poles' rows and the columns either side of the wrap.
        for (int32_t y = 2; y < height - 2; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const int32_t sx = (x + c.shift) % width;
                if (sx < 2 || sx > width - 3)
                    continue;
                for (int32_t k = 0; k < 3; ++k) {
                    const float got = out[(size_t(y) * width + x) * 4 + k] * 255.0f;
                    const int32_t error = int32_t(std::ceil(std::fabs(got - float(SourceValue(sx, y, k))) - 1e-3f));
                    worst = error > worst ? error : worst;
                }
                EXPECT_NEAR(out[(size_t(y) * width + x) * 4 + 3], 1.0f, 1e-5f);
            }
        EXPECT_LE(worst, 1) << "longitude " << c.longitude;
    }
}

TEST_F(EndToEndFixture, OutputDoesNotDependOnTheWorkerCount)
{
    MakeSource(520, 260);
    struct Case {
        int32_t output;
        float latitude, longitude, spin, fov;
    } cases[] = {
        {kOutputMollweide, 20.0f, 37.0f, 10.0f, 120.0f},
        {kOutputStereographic, -90.0f, 0.0f, 0.0f, 110.0f},
        {kOutputEquirectangular, 45.0f, -100.0f, 30.0f, 120.0f},
    };
    for (const Case& c : cases) {
        settings->outputProjection = c.output;
        settings->latitude = c.latitude;
        settings->longitude = c.longitude;
        settings->spin = c.spin;
        settings->fov = c.fov;
        const std::vector<float> one = Render(1);
        const std::vector<float> many = Render(8);
        ASSERT_EQ(one.size(), many.size());
        EXPECT_EQ(std::memcmp(one.data(), many.data(), one.size() * sizeof(float)), 0) << "output " << c.output;
        // Every pixel was shaded.
        size_t unshaded = 0;
        for (size_t i = 3; i < one.size(); i += 4)
            unshaded += one[i] < 0.0f ? 1 : 0;
        EXPECT_EQ(unshaded, 0u);
    }
}

// A piece without overlays, edges or face searches is mapped and shaded a row at a time in a small
// window of cells; its colours are those of every cell mapped and then the pixel pass, to the
// bit, over the piece's edges and the window's turns, across seams, outlines and the backdrop,
// at each antialiasing quality. Pieces with overlays or a mesh take the pixel pass themselves.
TEST_F(EndToEndFixture, RowByRowShadingGivesThePixelPassColours)
{
    MakeSource(300, 150);
    struct Case {
        const char* name;
        int32_t input;
        int32_t output;
        float latitude, longitude, spin, fov;
        int32_t runMode;
        int32_t previewQuality;
        bool rowByRow;
        int32_t gridSpacing;
    } cases[] = {
        {"stereographic", kInputEquirectangular, kOutputStereographic, 0, 0, 0, 120, kRunHostDocument, 3, true, 1},
        {"Hammer, turned", kInputEquirectangular, kOutputHammer, 20, 37, 10, 120, kRunHostDocument, 3, true, 1},
        {"Mercator", kInputEquirectangular, kOutputMercator, 0, 0, 0, 120, kRunHostDocument, 3, true, 1},
        {"equirectangular, turned", kInputEquirectangular, kOutputEquirectangular, 30, 45, 10, 120, kRunHostDocument,
         3, true, 1},
        {"Mollweide from a mirror ball", kInputMirrorBall, kOutputMollweide, 0, 20, 0, 120, kRunHostDocument, 3, true,
         1},
        {"little planet, better", kInputEquirectangular, kOutputStereographic, -90, 0, 0, 110, kRunOwnBuffer, 2, true,
         1},
        {"goggles, good", kInputEquirectangular, kOutputGoggles, 10, 0, 0, 120, kRunOwnBuffer, 1, true, 1},
        {"Hammer with a graticule", kInputEquirectangular, kOutputHammer, 0, 0, 0, 120, kRunHostDocument, 3, false, 4},
        {"cube", kInputEquirectangular, kOutputCube, 0, 0, 0, 120, kRunHostDocument, 3, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings->inputProjection = c.input;
        settings->outputProjection = c.output;
        settings->latitude = c.latitude;
        settings->longitude = c.longitude;
        settings->spin = c.spin;
        settings->fov = c.fov;
        settings->runMode = c.runMode;
        settings->previewQuality = c.previewQuality;
        settings->gridSpacing = c.gridSpacing;
        // The row-by-row path is the one the case expects.
        PieceRecord* piece = static_cast<PieceRecord*>(std::calloc(1, sizeof(PieceRecord)));
        ASSERT_NE(piece, nullptr);
        SlotKeep keep{nullptr};
        piece->slotKeep = &keep;
        piece->jobCode = JobRenderOutput;
        JobParamsInitEmpty(&piece->jobParams);
        PlanPieces(&piece->plan, VRect{0, 0, height, width});
        PlanPieceRect(&piece->plan);
        ASSERT_TRUE(SetUpShadedPiece(piece));
        EXPECT_EQ(PieceShadesRowByRow(PieceGetRenderParts(piece)), c.rowByRow);
        PieceRecordFree(piece);
        PieceReleaseKeptGrids(&keep);
        std::free(piece);

        const std::vector<float> rows = Render(3, &kRenderBody);
        const std::vector<float> cells = Render(3, &kThroughCellsBody);
        ASSERT_EQ(rows.size(), cells.size());
        EXPECT_EQ(std::memcmp(rows.data(), cells.data(), rows.size() * sizeof(float)), 0);
        size_t unshaded = 0;
        for (size_t i = 3; i < rows.size(); i += 4)
            unshaded += rows[i] < 0.0f ? 1 : 0;
        EXPECT_EQ(unshaded, 0u);
    }
}

// Whether a pixel's centre lies in its corners' region is asked of the shorter mapping, which
// skips the turn and the input where the input cannot change the answer, and the output's body
// too where that maps every point. Over whole turned outputs of several families, from an input
// of one region and from inputs that miss, at pixel corners and centres alike, it gives the
// whole mapping's status and source region.
TEST_F(EndToEndFixture, KindMappingGivesTheWholeMappingsStatusAndRegion)
{
    MakeSource(64, 32);
    const int32_t outputs[] = {kOutputEquirectangular, kOutputHammer,      kOutputRectilinear, kOutputStereographic,
                               kOutputPinwheel,        kOutputGoggles,     kOutputGores12,     kOutputOmnimax,
                               kOutputMollweide,       kOutputAnnulus,     kOutputMercator,    kOutputFoldingSphere,
                               kOutputCylindrical,     kOutputHyperbolic,  kOutputShiftLens};
    const int32_t inputs[] = {kInputEquirectangular, kInputMirrorBall,         kInputCircular180,
                              kInputEllipsoid,       kInputEqualAreaCylinder, kInputMylar};
    settings->latitude = 25.0f;
    settings->longitude = -40.0f;
    settings->spin = 15.0f;
    settings->fov = 130.0f;
    for (int32_t input : inputs)
        for (int32_t output : outputs) {
            SCOPED_TRACE(testing::Message() << "input " << input << ", output " << output);
            settings->inputProjection = input;
            settings->outputProjection = output;
            PieceRecord* piece = NewShadedFirstPiece(width, height);
            ASSERT_NE(piece, nullptr);
            PieceRenderParts* part = PieceGetRenderParts(piece);
            const ProjectionContext* context = &part->contexts[0];
            int32_t mismatches = 0;
            for (int32_t row = -1; row <= height; ++row) {
                PrepareRowBandFaces(piece->workState, context, &part->lookups, row, piece->plan.pieceRect,
                                    part->workingImage);
                for (int32_t column = -1; column <= width; ++column)
                    for (float offset : {0.0f, -0.5f}) {
                        const float x = float(column) + offset, y = float(row) + offset;
                        PixelCell whole;
                        PixelCell kind;
                        MapOutputPoint(x, y, part->workingImage, context, &whole, &part->lookups);
                        MapOutputPointKind(x, y, part->workingImage, context, &kind, &part->lookups);
                        if (kind.status == whole.status && kind.sourceRegion == whole.sourceRegion)
                            continue;
                        if (++mismatches <= 3)
                            ADD_FAILURE() << "at " << x << ", " << y << ": " << kind.status << "/"
                                          << kind.sourceRegion << " against " << whole.status << "/"
                                          << whole.sourceRegion;
                    }
            }
            EXPECT_EQ(mismatches, 0);
            PieceRecordFree(piece);
            std::free(piece);
        }
}

// The bodies that keep a row's values and a column's values in the piece's memos (Mercator and
// the equirectangular output) give every point of a turned piece, mapped row by row as the render
// maps its grid, the bits it gets with memos of its own: the columns' slots answer only for their
// keys.
TEST_F(EndToEndFixture, PieceMemosGiveTheBitsOfAPointMappedAlone)
{
    MakeSource(64, 32);
    settings->latitude = 25.0f;
    settings->longitude = -40.0f;
    settings->spin = 15.0f;
    settings->inputProjection = kInputEquirectangular;
    for (int32_t output : {kOutputEquirectangular, kOutputMercator}) {
        SCOPED_TRACE(testing::Message() << "output " << output);
        settings->outputProjection = output;
        PieceRecord* piece = NewShadedFirstPiece(width, height);
        ASSERT_NE(piece, nullptr);
        PieceRenderParts* part = PieceGetRenderParts(piece);
        const ProjectionContext* context = &part->contexts[0];
        int32_t mismatches = 0;
        int32_t mapped = 0;
        for (int32_t pass = 0; pass < 2; ++pass)
            for (int32_t row = -1; row <= height; ++row)
                for (int32_t column = -1; column <= width; ++column) {
                    // The second pass meets each column's slot holding the key of its last row.
                    const float x = float(column) + (pass == 0 ? 0.0f : 0.25f);
                    const float y = float(row);
                    PixelCell along;
                    PixelCell alone;
                    PieceLookupStates fresh{};
                    MapOutputPoint(x, y, part->workingImage, context, &along, &part->lookups);
                    MapOutputPoint(x, y, part->workingImage, context, &alone, &fresh);
                    mapped += along.status == kCellSphere ? 1 : 0;
                    if (std::memcmp(&along.u, &alone.u, sizeof along.u) == 0 &&
                        std::memcmp(&along.v, &alone.v, sizeof along.v) == 0 && along.status == alone.status)
                        continue;
                    if (++mismatches <= 3)
                        ADD_FAILURE() << "at " << x << ", " << y << ": " << along.u << ", " << along.v << " against "
                                      << alone.u << ", " << alone.v;
                }
        EXPECT_EQ(mismatches, 0);
        EXPECT_GT(mapped, width * height);
        PieceRecordFree(piece);
        std::free(piece);
    }
}

}  // namespace
