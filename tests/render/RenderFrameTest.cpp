// The render frame in a run of the stand-in host: every pass puts back what it changed, the
// source is loaded once per run (and by an export that comes first), the render snapshot, the
// piece records with their cell grids, and the per-render preparation of the source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "base/KernelTable.h"
#include "base/TexelAccess.h"
#include "host/MemoryBlocks.h"
#include "host/RenderSnapshot.h"
#include "projection/PixelCell.h"
#include "projection/ProjectionContext.h"
#include "render/HostPixelOutput.h"
#include "render/JobScheduler.h"
#include "render/PieceCells.h"
#include "render/PieceRecord.h"
#include "render/RenderEntry.h"
#include "render/RenderPreparation.h"
#include "RenderFrameFixture.h"

namespace {

// What a pass must leave as it found it.
struct PassState {
    // The rectangles a pass may move: the render rectangle is the module's global, the other three
    // are read back from the host through HostGetInRect, HostGetOutRect and HostGetMaskRect.
    VRect renderRect, inRect, outRect, maskRect;
    // runMode is captured but ExpectSamePassState does not compare it: a pass leaves its own mode
    // behind, and the tests check that mode on its own.
    int32_t zoomDivisor, scrollX, scrollY, runMode;
    // Holds only what SaveRenderSnapshot copies. Every other byte stays as CapturePassState zeroed
    // it.
    SettingsRecord snapshot;
};

// Reads the module's globals, so gSettings and gFilterRecord must already be bound, by EnterRun
// after the start selector or by BindGlobals.
PassState CapturePassState()
{
    PassState s{};
    s.renderRect = gRenderRect;
    s.inRect = HostGetInRect();
    s.outRect = HostGetOutRect();
    s.maskRect = HostGetMaskRect();
    s.zoomDivisor = gSettings->zoomDivisor;
    s.scrollX = gSettings->scrollX;
    s.scrollY = gSettings->scrollY;
    s.runMode = gSettings->runMode;
    // Zeroed first so the bytes SaveRenderSnapshot leaves alone, the other fields and any padding,
    // are equal in both captures and the memcmp below compares only snapshot fields.
    std::memset(static_cast<void*>(&s.snapshot), 0, sizeof s.snapshot);
    SaveRenderSnapshot(&s.snapshot);
    return s;
}

// Compares field by field except runMode. The snapshot is compared as raw bytes, which works only
// because both captures were zeroed before saving.
void ExpectSamePassState(const PassState& a, const PassState& b)
{
    EXPECT_TRUE(VRectEqual(a.renderRect, b.renderRect));
    EXPECT_TRUE(VRectEqual(a.inRect, b.inRect));
    EXPECT_TRUE(VRectEqual(a.outRect, b.outRect));
    EXPECT_TRUE(VRectEqual(a.maskRect, b.maskRect));
    EXPECT_EQ(a.zoomDivisor, b.zoomDivisor);
    EXPECT_EQ(a.scrollX, b.scrollX);
    EXPECT_EQ(a.scrollY, b.scrollY);
    EXPECT_EQ(std::memcmp(&a.snapshot, &b.snapshot, sizeof a.snapshot), 0);
}

class RenderFrameTest : public RenderFrameFixture {
protected:
    // The three selectors must run in this order. EnterRun depends on the start selector having
    // set up the run's records.
    static void StartRun(HostSession& host)
    {
        ASSERT_EQ(host.CallSelector(kSelectorParameters), 0);
        ASSERT_EQ(host.CallSelector(kSelectorPrepare), 0);
        ASSERT_EQ(host.CallSelector(kSelectorStart), 0);
    }
    // Requests whose input is a whole source tile (the loader's), as opposed to render pieces.
    static int32_t CountSourceRequests(const HostSession& host, size_t from)
    {
        // Counts only log entries from index `from` on, so passing the log size taken before a
        // pass counts that pass's source loads alone. A source tile is recognised as an entry
        // whose out rectangle is one column wide while its in rectangle is wider.
        int32_t n = 0;
        for (size_t i = from; i < host.AdvanceLog().size(); ++i)
            n += VRectWidth(host.AdvanceLog()[i].outRect) == 1 && VRectWidth(host.AdvanceLog()[i].inRect) > 1;
        return n;
    }
};

TEST_F(RenderFrameTest, EveryPassPutsBackWhatItChanged)
{
    HostSession host(PluginDispatch, PatternDocument(300, 200, 3, false, 8));
    StartRun(host);
    EnterRun(host);
    // A 64 by 32 float target with clamped edges. It is set as the work buffer's output image
    // before every pass, so the export mode has something to write into.
    TiledImage* exportImage = TiledImageNew(&gWorkState->workBuffer->kernelTable, 64, 32, kPixelRgbaFloat, kAddressClamp);
    ASSERT_NE(exportImage, nullptr);

    // The host-document mode comes again last, so a final document render that follows a preview
    // and an export must still find the source loaded and the state put back.
    for (const int32_t mode : {kRunHostDocument, kRunOwnBuffer, kRunExportImage, kRunHostDocument}) {
        SCOPED_TRACE(mode);
        gWorkState->workBuffer->outputImage = exportImage;
        // Values no default would produce, set anew before each pass. A pass that restored
        // defaults instead of what it found would fail the comparison.
        gRenderRect = VRect{3, 4, 50, 60};
        gSettings->zoomDivisor = 2;
        gSettings->scrollX = 7;
        gSettings->scrollY = 9;
        gSettings->glueMode = 3;
        gSettings->outputProjection = 16;
        HostSetInRect(VRect{1, 2, 3, 4});
        HostSetOutRect(VRect{5, 6, 7, 8});
        HostSetMaskRect(VRect{9, 10, 11, 12});
        const size_t logBefore = host.AdvanceLog().size();
        const size_t progressBefore = host.ProgressLog().size();
        const PassState before = CapturePassState();
        // Afterwards the request, progress and state checks each look only at what this one pass
        // did.
        RenderToTarget(mode);
        EXPECT_EQ(result, 0);
        ExpectSamePassState(before, CapturePassState());
        EXPECT_EQ(gSettings->runMode, mode);
        // The run's source is loaded already: a later render asks for no source tile.
        EXPECT_EQ(CountSourceRequests(host, logBefore), 0);
        // Expected requests to the host per mode: an export asks for none, the own-buffer preview
        // one, the document render two.
        const size_t pieces = mode == kRunExportImage ? 0u : (mode == kRunOwnBuffer ? 1u : 2u);
        EXPECT_EQ(host.AdvanceLog().size() - logBefore, pieces);
        // Only the final render into the document reports progress.
        EXPECT_EQ(host.ProgressLog().size() > progressBefore, mode == kRunHostDocument);
    }
    TiledImageDelete(&exportImage);
    LeaveRun(host);
    EXPECT_EQ(host.CallSelector(kSelectorFinish), 0);
}

// An export pass: the settings it changed, the run mode and the rectangles come back; the preview
// quality and the render flag are not the snapshot's. An export before any render loads the source.
TEST_F(RenderFrameTest, ExportPassPutsBackAndLoadsWhenNeeded)
{
    HostSession host(PluginDispatch, PatternDocument(600, 100, 3, false, 16));
    StartRun(host);
    EnterRun(host);
    // As if no render had run yet.
    TiledImageRelease(&gWorkState->imageSlots[0]);
    gSettings->sourceLoaded = 0;
    TiledImage* exportImage = TiledImageNew(&gWorkState->workBuffer->kernelTable, 40, 20, kPixelRgba16, kAddressClamp);
    ASSERT_NE(exportImage, nullptr);

    // runMode 1 and previewQuality 1 are set before the capture. Afterwards runMode returns to 1,
    // but previewQuality keeps the pass's 3, since only runMode is put back.
    gSettings->runMode = 1;
    gSettings->previewQuality = 1;
    const PassState before = CapturePassState();
    // The same saving steps a pass frame takes: host request state, render snapshot, then the
    // render rectangle swapped out. RunRenderPass receives all three and restores from them.
    HostRequestState saved{};
    SaveHostRequestState(&saved, gWorkState);
    SettingsRecord snapshot;
    SaveRenderSnapshot(&snapshot);
    VRect savedRect{};
    // Rectangles here run top, left, bottom, right, so {0, 0, 20, 40} is 20 rows of 40 columns,
    // the size of the 40 by 20 export image.
    SwapRenderRect(&savedRect, VRect{0, 0, 20, 40});
    ResetRenderPass(gWorkState);
    gSettings->runMode = 2;
    gWorkState->workBuffer->outputImage = exportImage;
    // Changes the pass is expected to undo through the snapshot.
    gSettings->outputProjection = 99;
    gSettings->latitude = 45.0f;
    gSettings->glueMode = 7;
    gSettings->previewQuality = 3;
    gSettings->textureExportMode = 1;
    const size_t logBefore = host.AdvanceLog().size();

    RunRenderPass(savedRect, &saved, &snapshot);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(gSettings->sourceLoaded, 1);
    // Both requests of this pass are source tiles, because the log grows by exactly two: the
    // export itself asks the host for nothing.
    EXPECT_EQ(CountSourceRequests(host, logBefore), 2);
    EXPECT_EQ(host.AdvanceLog().size() - logBefore, 2u);
    ExpectSamePassState(before, CapturePassState());
    EXPECT_EQ(gSettings->runMode, 1);
    EXPECT_EQ(gSettings->previewQuality, 3);
    EXPECT_EQ(gSettings->textureExportMode, 1);
    TiledImageDelete(&exportImage);
    LeaveRun(host);
    EXPECT_EQ(host.CallSelector(kSelectorFinish), 0);
}

TEST_F(RenderFrameTest, SnapshotCopiesOnlyTheRenderFields)
{
    HostSession host(PluginDispatch, PatternDocument(4, 4, 3, false, 8));
    BindGlobals(host);
    // A byte fill makes every 32-bit field read 0x11111111 and every 16-bit field 0x1111. The 0x22
    // fill below then shows, field by field, which values the restore brought back.
    std::memset(static_cast<void*>(gSettings), 0x11, sizeof(SettingsRecord));
    // Written after the fill so the string field holds a readable value that the snapshot must
    // carry back.
    std::strcpy(gSettings->settingsName, "rendered");
    SettingsRecord snapshot;
    std::memset(static_cast<void*>(&snapshot), 0, sizeof snapshot);
    SaveRenderSnapshot(&snapshot);
    std::memset(static_cast<void*>(gSettings), 0x22, sizeof(SettingsRecord));
    std::strcpy(gSettings->settingsName, "changed by the pass");
    RestoreRenderSnapshot(&snapshot);

    const SettingsRecord& s = *gSettings;
    EXPECT_STREQ(s.settingsName, "rendered");
    // The snapshot's fields are back...
    EXPECT_EQ(s.glueMode, 0x11111111);
    EXPECT_EQ(s.legacyInt1, 0x11111111);
    EXPECT_EQ(s.tabColor.red, 0x1111);
    EXPECT_EQ(s.legacyShorts4[2], 0x1111);
    EXPECT_EQ(s.inputProjection, 0x11111111);
    EXPECT_EQ(s.outputProjection, 0x11111111);
    EXPECT_EQ(s.legacyInts4[1], 0x11111111);
    // sharpen is a float filled with a byte pattern, so it is compared by its four bytes rather
    // than as a number.
    EXPECT_EQ(std::memcmp(&s.sharpen, &snapshot.sharpen, 4), 0);
    EXPECT_EQ(s.anamorphosis, 0x11111111);
    EXPECT_EQ(s.dehalo, 0x11111111);
    EXPECT_EQ(s.gridSpacing, 0x11111111);
    // ...and nothing else is.
    EXPECT_EQ(s.legacyInts4[2], 0x22222222);
    EXPECT_EQ(s.textureExportMode, 0x22222222);
    EXPECT_EQ(s.previewQuality, 0x22222222);
    EXPECT_EQ(s.runMode, 0x22222222);
    EXPECT_EQ(s.zoomDivisor, 0x22222222);
    EXPECT_EQ(s.scrollX, 0x22222222);
    EXPECT_EQ(s.brickLayers, 0x22222222);
    EXPECT_EQ(s.exportFolder[0], 0x22);
}

class PieceGridTest : public RenderFrameFixture {
protected:
    // Builds a render-output piece for the rectangle with empty job parameters, tied to
    // gWorkState, so BindGlobals must have run first.
    PieceRecord MakePiece(const VRect& rect)
    {
        PieceRecord piece{};
        piece.jobCode = JobRenderOutput;
        piece.plan.pieceIndex = 0;
        piece.plan.pieceRect = rect;
        piece.workState = gWorkState;
        JobParamsInitEmpty(&piece.jobParams);
        return piece;
    }
};

TEST_F(PieceGridTest, CellsCoverThePieceWithABorder)
{
    HostSession host(PluginDispatch, PatternDocument(4, 4, 3, false, 8));
    BindGlobals(host);
    struct Case {
        VRect rect;
        int32_t gridWidth, gridHeight;
    } cases[] = {{{10, 20, 11, 21}, 3, 3}, {{0, 0, 256, 256}, 258, 258}, {{5, 40000, 7, 40256}, 258, 4}};
    gSettings->sharpen = 42.5f;
    gSettings->previewQuality = 2;
    gSettings->gridSpacing = 5;
    for (const Case& c : cases) {
        PieceRecord piece = MakePiece(c.rect);
        ASSERT_TRUE(PieceSetUpForRender(&piece));
        EXPECT_EQ(piece.plan.cellGridWidth, c.gridWidth);
        EXPECT_EQ(piece.plan.cellGridHeight, c.gridHeight);
        const PieceRenderParts* parts = PieceGetRenderParts(&piece);
        ASSERT_NE(parts, nullptr);
        ASSERT_EQ(parts->contextCount, 1);
        EXPECT_EQ(parts->workingImage, &gWorkState->imageSlots[0]);
        // The worker's copy of the settings it reads.
        EXPECT_EQ(parts->settings.sharpen, 42.5f);
        EXPECT_EQ(parts->settings.runMode, gSettings->runMode);
        EXPECT_EQ(parts->settings.previewQuality, 2);
        EXPECT_EQ(parts->settings.gridSpacing, 5);
        const ProjectionContext* context = &parts->contexts[0];
        const VRect& r = c.rect;
        // The grid's first cell lies at (left - 1, top - 1) and its last at (right, bottom): one
        // cell beyond each edge of the piece.
        EXPECT_EQ(PieceCellAddress(r.left - 1, r.top - 1, context), context->cellGrid);
        EXPECT_EQ(PieceCellAddress(r.right, r.bottom, context),
                  context->cellGrid + int64_t(c.gridWidth) * c.gridHeight - 1);
        // Outside the grid: defaults, and setters leave everything alone.
        for (const auto& at : {std::pair{r.right + 1, r.top}, std::pair{r.left, r.top - 2}}) {
            EXPECT_EQ(PieceCellAddress(at.first, at.second, context), nullptr);
            // Getters outside the grid return fixed values rather than reading memory.
            EXPECT_EQ(PieceCellGetKind(at.first, at.second, context), -10003);
            EXPECT_EQ(PieceCellGetRegionId(at.first, at.second, context), -10002);
            PieceCellSetEdgeInk(at.first, at.second, context, 5.0f);
            EXPECT_EQ(PieceCellGetEdgeInk(at.first, at.second, context), 0.0f);
            float colour[4] = {9, 9, 9, 9};
            PieceCellGetColour(at.first, at.second, context, colour);
            EXPECT_EQ(colour[0], 9.0f);
        }
        // A new grid is cleared, border included.
        EXPECT_EQ(PieceCellGetLineInk(r.right, r.bottom, context), 0.0f);
        const float white[4] = {1, 1, 1, 1};
        PieceCellSetColour(r.left, r.top, context, white);
        PieceCellSetGraticuleInk(r.left - 1, r.top, context, 0.5f);
        // The cell at (left, top) sits one row and one column in from the grid's origin at (left -
        // 1, top - 1), hence index 1 + gridWidth.
        EXPECT_EQ(context->cellGrid[1 + c.gridWidth].colour[3], 1.0f);
        EXPECT_EQ(PieceCellGetGraticuleInk(r.left - 1, r.top, context), 0.5f);
        PieceCellClearInks(r.left - 1, r.top, context);
        EXPECT_EQ(PieceCellGetGraticuleInk(r.left - 1, r.top, context), 0.0f);

        // Freeing clears the contexts pointer and returns every buffer to the host, so the live
        // count drops to zero.
        PieceRecordFree(&piece);
        EXPECT_EQ(piece.render.contexts, nullptr);
        EXPECT_EQ(host.LiveBufferCount(), 0);
    }
}

// A grid too large to allocate fails the set-up, and what it made is given back.
TEST_F(PieceGridTest, GridThatCannotBeAllocatedFailsTheSetUp)
{
    HostSession host(PluginDispatch, PatternDocument(4, 4, 3, false, 8));
    BindGlobals(host);
    // A 20000 by 20000 piece needs a grid of 20002 by 20002 cells, which the set-up cannot
    // allocate.
    PieceRecord piece = MakePiece(VRect{0, 0, 20000, 20000});
    EXPECT_FALSE(PieceSetUpForRender(&piece));
    PieceRecordFree(&piece);
    EXPECT_EQ(host.LiveBufferCount(), 0);
}

// A piece at column 40,000 of a wide document writes each of its pixels once, and no other.
TEST_F(PieceGridTest, EmitsAPieceBeyondThe16BitRange)
{
    // Column 40,000 lies beyond the 16-bit signed range, which tops out at 32767, so coordinates
    // there must survive in 32 bits.
    HostSession host(PluginDispatch, PatternDocument(40010, 2, 3, false, 8));
    const HostDocument before = host.Document();
    BindGlobals(host);
    const VRect rect{0, 40000, 1, 40008};
    PieceRecord piece = MakePiece(rect);
    ASSERT_TRUE(PieceSetUpForRender(&piece));
    const ProjectionContext* context = &PieceGetRenderParts(&piece)->contexts[0];
    const float white[4] = {1, 1, 1, 1};
    for (int32_t x = rect.left; x < rect.right; ++x)
        PieceCellSetColour(x, 0, context, white);
    // The host serves the rectangle only after HostAdvanceState. Clearing the request and
    // advancing again hands the written pixels back before the document is read.
    RequestHostRects(rect);
    HostAdvanceState();
    EmitPieceCells(&piece);
    HostClearRequestRects(gWorkState);
    HostAdvanceState();
    PieceRecordFree(&piece);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 39990; x < 40010; ++x) {
            // White written as 8-bit gives 255 in row 0, columns 40000 to 40007. Every other pixel
            // keeps its pattern value.
            const bool inside = y == 0 && x >= 40000 && x < 40008;
            EXPECT_EQ(HostDocumentGetSample(host.Document(), x, y, 1),
                      inside ? 255.0 : HostDocumentGetSample(before, x, y, 1))
                << x << "," << y;
        }
}

class PreparationTest : public RenderFrameFixture {
protected:
    // Binds the globals, gives the work state its own zeroed WorkBuffer, and binds each image slot
    // to that buffer's kernel table before building the source in slot 0.
    void SetUpSource(HostSession& host, int32_t width, int32_t height)
    {
        BindGlobals(host);
        buffer = static_cast<WorkBuffer*>(std::calloc(1, sizeof(WorkBuffer)));
        ASSERT_NE(buffer, nullptr);
        workState->workBuffer = buffer;
        for (TiledImage& slot : workState->imageSlots)
            TiledImageBind(&slot, &buffer->kernelTable);
        // Top, left, bottom, right: the whole source.
        gRenderRect = VRect{0, 0, height, width};
        TiledImage* source = &workState->imageSlots[0];
        ASSERT_TRUE(TiledImageCreate(source, width, height, kPixelRgba8, kAddressClamp));
        // Every pixel names its own position, so that each face's origin can be checked.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                TiledImagePutRgba8(x, y, source, 0, uint32_t(x & 255), uint32_t(y & 255), uint32_t(x >> 8),
                                   uint32_t(y >> 8));
    }
    void TearDown() override
    {
        // The slots are released before std::free because they are bound to the buffer's kernel
        // table.
        if (workState) {
            for (TiledImage& slot : workState->imageSlots)
                TiledImageRelease(&slot);
            BlockFreeTyped(&workState->rowBuffer, &workState->rowBufferToken);
        }
        std::free(buffer);
        RenderFrameFixture::TearDown();
    }
    // The source position that a face's pixel (0, 0) shows.
    void FaceOrigin(int32_t face, int32_t* x, int32_t* y)
    {
        int32_t r, g, b, a;
        TiledImageGetRgba8Raw(0, 0, &workState->imageSlots[kFirstFaceSlot + face], 0, &r, &g, &b, &a);
        *x = r + (b << 8);
        *y = g + (a << 8);
    }
    WorkBuffer* buffer = nullptr;
};

TEST_F(PreparationTest, EdgeModesByInputProjection)
{
    struct Case {
        int32_t input, addressing, fold;
    } cases[] = {{1, 2, 7}, {5, 2, 4}, {11, 1, 3}, {12, 2, 4}, {20, 2, 4}, {24, 2, 7},
                 {25, 2, 4}, {29, 0, 3}, {2, 0, 3}, {32, 0, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(InputAddressingMode(c.input), c.addressing) << c.input;
        EXPECT_EQ(InputEdgeFoldMode(c.input), c.fold) << c.input;
    }
    // Each of these job codes gives a piece exactly one projection context.
    for (const int32_t code : {int32_t(JobRenderOutput), int32_t(JobReduceLevel), int32_t(JobReduceLevelFloat)})
        EXPECT_EQ(ContextsPerPiece(code), 1);
}

TEST_F(PreparationTest, CrossesAreCutIntoSixFaces)
{
    HostSession host(PluginDispatch, PatternDocument(4, 4, 3, false, 8));
    // A 1027 by 1024 source. Input 27 gives faces of 1027 / 4 = 256 by 1024 / 3 = 341, with
    // origins on those steps; input 28 gives 1027 / 3 = 342 by 1024 / 4 = 256.
    SetUpSource(host, 1027, 1024);
    struct Step {
        int32_t input;
        // Any non-zero value means faces are expected; their sizes are checked by input below.
        int32_t faceSide;  // 0: no faces
        int32_t tag;
        int32_t origins[6][2];
    } steps[] = {
        {27, 256, 101, {{768, 341}, {512, 341}, {256, 682}, {256, 341}, {0, 341}, {256, 0}}},
        {28, 256, 102, {{342, 768}, {684, 256}, {342, 512}, {342, 256}, {0, 256}, {342, 0}}},
        {1, 0, 0, {}},
        {27, 256, 101, {{768, 341}, {512, 341}, {256, 682}, {256, 341}, {0, 341}, {256, 0}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.input);
        settings->inputProjection = step.input;
        // Recorded before preparation: cutting a cross into faces leaves the source slot's
        // addressing as it was.
        const int32_t addressing = workState->imageSlots[0].addressingMode;
        ASSERT_TRUE(PrepareRenderSource(workState.get()));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(workState->imageSlots[8].contentTag, step.tag);
        if (step.faceSide == 0) {
            EXPECT_EQ(workState->imageSlots[3].tiles, nullptr);
            continue;
        }
        EXPECT_EQ(workState->imageSlots[0].addressingMode, addressing);
        for (int32_t f = 0; f < kFaceCount; ++f) {
            const TiledImage& face = workState->imageSlots[kFirstFaceSlot + f];
            EXPECT_EQ(face.levelWidth[0], step.input == 27 ? 256 : 342);
            EXPECT_EQ(face.levelHeight[0], step.input == 27 ? 341 : 256);
            EXPECT_EQ(face.edgeFoldMode, kFoldClamp);
            int32_t x, y;
            FaceOrigin(f, &x, &y);
            EXPECT_EQ(x, step.origins[f][0]) << f;
            EXPECT_EQ(y, step.origins[f][1]) << f;
        }
    }
}

// The source's modes follow the input; a change rebuilds its levels, no change rebuilds nothing.
// The kernel table follows the de-halo setting; the mapping tables are marked unbuilt.
TEST_F(PreparationTest, ModesKernelAndMarks)
{
    HostSession host(PluginDispatch, PatternDocument(4, 4, 3, false, 8));
    SetUpSource(host, 64, 32);
    TiledImage* source = &workState->imageSlots[0];
    // Set to a mode input 1 does not use, so the preparation's change is visible.
    source->addressingMode = kAddressWrapXY;
    settings->inputProjection = 1;
    settings->dehalo = 1;
    ASSERT_TRUE(PrepareRenderSource(workState.get()));
    EXPECT_EQ(source->addressingMode, kAddressWrapX);
    EXPECT_EQ(source->edgeFoldMode, kFoldSphere);
    EXPECT_EQ(source->floatReduction, 1);
    int32_t r, g, b, a;
    TiledImageGetRgba8Raw(10, 5, source, 1, &r, &g, &b, &a);
    // A non-zero red at level 1 shows the level was reduced from the position pattern of level 0.
    EXPECT_GT(r, 0);  // level 1 was built from the pattern

    KernelTable gaussian;
    BuildGaussianKernelTable(&gaussian);
    EXPECT_EQ(std::memcmp(&buffer->kernelTable, &gaussian, sizeof gaussian), 0);
    // 999 in the first entry marks a mapping table as not yet built.
    EXPECT_EQ(buffer->robinsonInverseTable[0], 999.0f);
    EXPECT_EQ(buffer->mollweideAngleTable[0], 999.0f);
    EXPECT_EQ(workState->wantMask, 1);

    // Same input again: level 1 is not rebuilt from a changed level 0.
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 64; ++x)
            TiledImagePutRgba8(x, y, source, 0, 0, 0, 0, 0);
    // de-halo 1 gave the Gaussian table; 0 must give the Lanczos one.
    settings->dehalo = 0;
    ASSERT_TRUE(PrepareRenderSource(workState.get()));
    int32_t r2, g2, b2, a2;
    TiledImageGetRgba8Raw(10, 5, source, 1, &r2, &g2, &b2, &a2);
    EXPECT_EQ(r2, r);
    KernelTable lanczos;
    BuildLanczosKernelTable(&lanczos);
    EXPECT_EQ(std::memcmp(&buffer->kernelTable, &lanczos, sizeof lanczos), 0);

    // A cross too small for a face stops the render with 999.
    settings->inputProjection = 27;
    // A 3 by 2 cross leaves no whole pixel for a face (3 / 4 rounds to 0), so preparation fails
    // with result 999 and slot 8's tag stays 0.
    TiledImageCreate(source, 3, 2, kPixelRgba8, kAddressClamp);
    EXPECT_FALSE(PrepareRenderSource(workState.get()));
    EXPECT_EQ(result, 999);
    EXPECT_EQ(workState->imageSlots[8].contentTag, 0);
}

}  // namespace
