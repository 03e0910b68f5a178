// The 32-bit module's export passes against the stand-in host: the export image walked row by
// row equals the one the 64-bit module's threaded pieces draw, at any width, and holds what OK
// gives the document wherever it draws a pixel opaque, a document of noise's too; a user stop
// ends the pass, is reported to the export and is not left in the host's result word.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Module32Test.h"
#include "base/TexelAccess.h"
#include "base/TiledImage.h"
#include "build32/ModuleEntry.h"
#include "build32/ModuleLists.h"
#include "build32/RowDriver.h"
#include "build32/RowPreview.h"
#include "export/ExportDescriptor.h"
#include "export/ExportPasses.h"
#include "host/EnumCodes.h"
#include "host/HostAccess.h"
#include "host/RenderRects.h"
#include "host/SettingsRecord.h"
#include "host/TempStores.h"
#include "host/WorkState.h"
#include "hostsim/HostSession.h"
#include "plugin/PluginEntry.h"
#include "projection/ProjectionCodes.h"
#include "render/RenderEntry.h"
#include "solids/SolidRecord.h"

namespace {

struct ExportSettings {
    int32_t output;
    int32_t glue;
    int32_t grid;  // grid spacing code, 1 none
    double latitude = 0.0;
};

std::vector<DescriptorItem> SettingsDescriptor(const ExportSettings& s)
{
    FourCC output = 0;
    FourCC glue = 0;
    EnumIndexToCode(s.output, kEnumOutputType, &output);
    EnumIndexToCode(s.glue, kEnumGlueType, &glue);
    return {DescriptorItemInteger(MakeFourCC('V', 'e', 'r', 's'), 47),
            DescriptorItemEnumerated(MakeFourCC('T', 'o', 'k', 'y'), kEnumOutputType, output),
            DescriptorItemEnumerated(MakeFourCC('G', 'L', 'U', 'E'), kEnumGlueType, glue),
            DescriptorItemInteger(MakeFourCC('0', '0', '1', '5'), s.grid),
            DescriptorItemFloat(MakeFourCC('0', '0', '3', '4'), s.latitude)};
}

// A run of either module entered as the dialog's export buttons find it: started without the
// dialog, the records locked.
class ExportRun {
public:
    ExportRun(PluginMainProc entry, const HostDocument& doc, const ExportSettings& s,
              const HostConfig& config = HostConfig())
        : rows32_(entry == ModuleEntryDispatch)
    {
        host_ = std::make_unique<HostSession>(entry, doc, config);
        host_->SetDescriptor(SettingsDescriptor(s));
        EXPECT_EQ(host_->CallSelector(kSelectorParameters), 0);
        EXPECT_EQ(host_->CallSelector(kSelectorPrepare), 0);
        EXPECT_EQ(host_->CallSelector(kSelectorStart), 0);
        gFilterRecord = &host_->Record();
        gDataHandle = &host_->DataSlot();
        gResult = &result_;
        EXPECT_TRUE(rows32_ ? LockModule32Handles() : LockPluginHandles());
        if (rows32_) {
            UseModuleNamesAndRects();
            UseRowRenderRoutines();
        }
    }
    ~ExportRun()
    {
        if (!rendered_) {
            HostUnlockHandle(reinterpret_cast<Handle>(host_->DataSlot()));
            HostUnlockHandle(host_->Record().parameters);
        }
        if (rows32_) {
            // The document's own rows: the run ends in the continue call of its last row.
            if (!rendered_) {
                EXPECT_EQ(host_->CallSelector(kSelectorContinue), 0);
            }
            EXPECT_FALSE(host_->RequestPending());
            EXPECT_EQ(host_->LiveBufferCount(), 0);
        }
        EXPECT_EQ(host_->CallSelector(kSelectorFinish), 0);
        RestoreModule64Choices();
        gFilterRecord = nullptr;
        gDataHandle = nullptr;
        gResult = nullptr;
        gSettings = nullptr;
        gWorkState = nullptr;
    }

    HostSession& Host() { return *host_; }
    int16_t Result() const { return result_; }

    // One pass into a fresh export image of the size, 8-bit unless another format is given: its
    // pixels (RGBA per pixel on the image's scale, rows from the top) and the pass's result.
    OSErr Render(int32_t width, int32_t height, int32_t cubeFace, std::vector<int32_t>* pixels,
                 int32_t format = kPixelRgba8)
    {
        return RenderPass(width, height, pixels, format, [&](TiledImage* image) {
            return cubeFace > 0 ? RenderCubeFaceLayer(gWorkState, image, cubeFace)
                                : RenderExportImage(gWorkState, image, 1, nullptr, nullptr);
        });
    }
    OSErr RenderPass(int32_t width, int32_t height, std::vector<int32_t>* pixels, int32_t format,
                     const std::function<OSErr(TiledImage*)>& pass)
    {
        TiledImage image{};
        TiledImageBind(&image, &gWorkState->workBuffer->kernelTable);
        EXPECT_TRUE(TiledImageCreateNoBorder(&image, width, height, format, kAddressClamp));
        const OSErr result = pass(&image);
        pixels->clear();
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                int32_t rgba[4];
                TiledImageGetChannels(x, y, &image, 0, &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
                pixels->insert(pixels->end(), rgba, rgba + 4);
            }
        TiledImageRelease(&image);
        return result;
    }
    // The document's own rows, rendered with the settings as they stand in the run, as OK renders
    // them after the dialog's exports: the start's last step begins the render, and the run ends
    // in the continue call of its last row.
    const HostDocument& RenderDocument()
    {
        EXPECT_TRUE(rows32_);
        gSettings->runMode = kRunHostDocument;
        BeginFinalRender(gWorkState);
        HostUnlockHandle(reinterpret_cast<Handle>(host_->DataSlot()));
        HostUnlockHandle(host_->Record().parameters);
        EXPECT_EQ(host_->CallSelector(kSelectorContinue), 0);
        EXPECT_FALSE(host_->RequestPending());
        rendered_ = true;
        return host_->Document();
    }

private:
    bool rows32_;
    bool rendered_ = false;
    std::unique_ptr<HostSession> host_;
    int16_t result_ = 0;
};

class RowExportTest : public Module32Test {};

struct PassCase {
    const char* name;
    ExportSettings settings;
    int32_t width, height;
    int32_t cubeFace;  // 0: the current view at the export size
};

// The export image of a pass is drawn as the 64-bit module's pieces draw it, also where the export
// is wider than the document (the rows are made for the export's width): up to the one step by
// which compositing on the document's 8-bit scale and in 1.15 fixed point round apart, and one
// more for a blend mode on bytes.
TEST_F(RowExportTest, RowsDrawWhatThePiecesDraw)
{
    const PassCase cases[] = {
        {"wider than the document", {kOutputMollweide, kGlueNormal, 5}, 300, 90, 0},
        {"narrower, multiply", {kOutputStereographic, kGlueMultiply, 1}, 30, 70, 0},
        {"cube face", {kOutputMollweide, kGlueMultiply, 1}, 80, 80, 3},
    };
    const HostDocument doc = WaveDocument(64, 48);
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> pieces;
        {
            ExportRun run(PluginDispatch, doc, c.settings);
            ASSERT_EQ(run.Render(c.width, c.height, c.cubeFace, &pieces), 0);
        }
        std::vector<int32_t> rows;
        ExportRun run(ModuleEntryDispatch, doc, c.settings);
        ASSERT_EQ(run.Render(c.width, c.height, c.cubeFace, &rows), 0);
        EXPECT_EQ(run.Result(), 0);
        ASSERT_EQ(rows.size(), pieces.size());
        int32_t worst = 0;
        for (size_t i = 0; i < rows.size(); ++i)
            worst = std::max(worst, std::abs(rows[i] - pieces[i]));
        EXPECT_LE(worst, c.settings.glue == kGlueNormal ? 1 : 2);
        // Columns past the document's width (or the last column of a narrower image) were drawn.
        int32_t drawn = 0;
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = std::min(doc.width, c.width - 1); x < c.width; ++x)
                drawn += rows[(size_t(y) * size_t(c.width) + size_t(x)) * 4 + 3] > 0;
        EXPECT_GT(drawn, 0);
        // Without a stop, abort is asked every 32nd time: once per row step and once more on the
        // rows whose number is not a multiple of 4.
        const int32_t asked = c.height + (c.height - (c.height + 3) / 4);
        EXPECT_EQ(run.Host().Counters().abortCalls, asked / 32);
    }
}

// An unchanged document exported by the rows keeps every level: documents of one colour, each
// 8-bit level in one of their planes, give an export image of that colour, opaque.
TEST_F(RowExportTest, AnUnchangedDocumentKeepsEveryLevel)
{
    for (int32_t first = 0; first < 256; first += 3) {
        const int32_t colour[3] = {first, std::min(first + 1, 255), std::min(first + 2, 255)};
        HostDocument doc;
        ASSERT_TRUE(HostDocumentCreate(&doc, 64, 32, 3, false, 8));
        for (int32_t y = 0; y < doc.height; ++y)
            for (int32_t x = 0; x < doc.width; ++x)
                for (int32_t p = 0; p < 3; ++p)
                    HostDocumentSetSample(&doc, x, y, p, colour[p]);
        ExportRun run(ModuleEntryDispatch, doc, {kOutputEquirectangular, kGlueNormal, 1});
        std::vector<int32_t> pixels;
        ASSERT_EQ(run.Render(64, 32, 0, &pixels), 0);
        int32_t changed = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
            changed += pixels[i] != (i % 4 == 3 ? 255 : colour[i % 4]) ? 1 : 0;
        EXPECT_EQ(changed, 0) << colour[0] << " " << colour[1] << " " << colour[2] << " come back as " << pixels[0]
                              << " " << pixels[1] << " " << pixels[2];
    }
}

// The export of a view holds the values OK gives that view, where both are opaque: the pass
// composites on the document's scale as the document's rows are. A turned view's colours fall
// between levels, where compositing in 1.15 fixed point rounded some of them apart.
TEST_F(RowExportTest, AnExportHoldsWhatOkGives)
{
    const HostDocument doc = WaveDocument(64, 48);
    const ExportSettings cases[] = {{kOutputEquirectangular, kGlueNormal, 1, 30.0},
                                    {kOutputStereographic, kGlueMultiply, 1, -90.0}};
    for (const ExportSettings& settings : cases) {
        SCOPED_TRACE(settings.glue == kGlueNormal ? "turned view" : "little planet, multiply");
        std::vector<int32_t> exported;
        {
            ExportRun run(ModuleEntryDispatch, doc, settings);
            ASSERT_EQ(run.Render(doc.width, doc.height, 0, &exported), 0);
        }
        HostSession ok(ModuleEntryDispatch, doc);
        ok.SetDescriptor(SettingsDescriptor(settings));
        ASSERT_EQ(ok.Play(), 0);
        RestoreModule64Choices();
        int32_t opaque = 0, differ = 0;
        for (int32_t y = 0; y < doc.height; ++y)
            for (int32_t x = 0; x < doc.width; ++x) {
                const int32_t* pixel = &exported[(size_t(y) * size_t(doc.width) + size_t(x)) * 4];
                if (pixel[3] != 255)
                    continue;
                ++opaque;
                for (int32_t p = 0; p < 3; ++p)
                    differ += pixel[p] != int32_t(HostDocumentGetSample(ok.Document(), x, y, p)) ? 1 : 0;
            }
        EXPECT_GT(opaque, doc.width * doc.height / 2);
        EXPECT_EQ(differ, 0);
    }
}

// pixels: RGBA on the picture's scale (255 or 32768); OK's values are taken to that scale, the
// nearest 8-bit level of a 16-bit document's value for an 8-bit picture.
OkAgreement CompareWithOk(const std::vector<int32_t>& pixels, int32_t scale, const HostDocument& ok)
{
    const int32_t okScale = ok.depth == 16 ? 32768 : 255;
    auto at = [&](int32_t x, int32_t y, int32_t c) { return pixels[(size_t(y) * size_t(ok.width) + size_t(x)) * 4 + size_t(c)]; };
    return CompareWithOk(
        ok, at,
        [&](int32_t v) { return scale == okScale ? v : int32_t(std::floor(double(v) * scale / okScale + 0.5)); },
        [&](int32_t x, int32_t y) { return at(x, y, 3) == scale; });
}

// A noise document, 8- and 16-bit, without a turn and turned into Mollweide's oval: the view's
// export image at the document's depth (what the result document holds) and at 8 bits (the
// picture the JPEG job hands its encoder) holds, at every pixel it draws opaque, what OK gives
// the document there (at 8 bits the nearest level of it). The translucent pixels are the gaps
// round the oval, which the export keeps transparent and OK lays over the backdrop.
TEST_F(RowExportTest, ANoiseDocumentsViewHoldsWhatOkGives)
{
    struct Case {
        const char* name;
        int32_t depth;
        ExportSettings settings;
    };
    const Case cases[] = {
        {"8-bit, no turn", 8, {kOutputEquirectangular, kGlueNormal, 1}},
        {"16-bit, no turn", 16, {kOutputEquirectangular, kGlueNormal, 1}},
        {"8-bit, turned Mollweide", 8, {kOutputMollweide, kGlueNormal, 1, 30.0}},
        {"16-bit, turned Mollweide", 16, {kOutputMollweide, kGlueNormal, 1, 30.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HostDocument doc = NoiseDocument(512, 256, c.depth, 5);
        ExportRun run(ModuleEntryDispatch, doc, c.settings);
        std::vector<int32_t> document, jpeg;
        ASSERT_EQ(run.Render(doc.width, doc.height, 0, &document, c.depth == 16 ? kPixelRgba16 : kPixelRgba8), 0);
        ASSERT_EQ(run.Render(doc.width, doc.height, 0, &jpeg), 0);
        const HostDocument& ok = run.RenderDocument();
        const OkAgreement inDocument = CompareWithOk(document, c.depth == 16 ? 32768 : 255, ok);
        const OkAgreement inJpeg = CompareWithOk(jpeg, 255, ok);
        for (const OkAgreement* a : {&inDocument, &inJpeg})
            EXPECT_EQ(a->differ, 0) << "values of " << a->opaque << " opaque pixels; the first at " << a->first;
        EXPECT_GT(inDocument.opaque, doc.width * doc.height / 2);
        if (c.settings.output == kOutputEquirectangular)
            EXPECT_EQ(inDocument.translucent, 0);
        else
            EXPECT_GT(inDocument.translucent, 0);
        RestoreModule64Choices();
    }
}

// The six faces of a cube map and the faces of a cube one to a layer, from a square noise
// document, 8- and 16-bit: each face's export image holds what OK gives the document with the
// settings its pass sets (the face's view; the face alone for a layer), at every pixel it draws
// opaque. A face of the map draws every pixel opaque; a layer leaves the pixels along its face's
// outline translucent, which OK lays over the backdrop.
TEST_F(RowExportTest, ANoiseDocumentsFacesHoldWhatOkGives)
{
    constexpr int32_t kSide = 256;
    for (int32_t depth : {8, 16}) {
        SCOPED_TRACE(depth);
        const HostDocument doc = NoiseDocument(kSide, kSide, depth, 7);
        const int32_t format = depth == 16 ? kPixelRgba16 : kPixelRgba8;
        const int32_t scale = depth == 16 ? 32768 : 255;
        for (int32_t face = 1; face <= 6; ++face) {
            SCOPED_TRACE("cube face " + std::to_string(face));
            ExportRun run(ModuleEntryDispatch, doc, {kOutputEquirectangular, kGlueNormal, 1});
            std::vector<int32_t> pixels;
            ASSERT_EQ(run.Render(kSide, kSide, face, &pixels, format), 0);
            SetCubeFaceView(face);
            const OkAgreement a = CompareWithOk(pixels, scale, run.RenderDocument());
            EXPECT_EQ(a.differ, 0) << "the first at " << a.first;
            EXPECT_EQ(a.opaque, kSide * kSide);
            RestoreModule64Choices();
        }
        for (int32_t layer = 1; layer <= 6; ++layer) {
            SCOPED_TRACE("solid face " + std::to_string(layer));
            ExportRun run(ModuleEntryDispatch, doc, {kOutputCube, kGlueNormal, 1});
            gSettings->tabs = 0.0f;
            gSettings->tabsInt = 0;
            gSettings->faceSize = kSide;
            gSettings->exportKind = kExportPolyFaces;
            ExportDescriptor descriptor;
            FillExportDescriptor(gWorkState, &descriptor, HostGetBufferProcs());
            ASSERT_EQ(descriptor.width, kSide);
            ASSERT_EQ(descriptor.height, kSide);
            std::vector<int32_t> pixels;
            ASSERT_EQ(run.RenderPass(kSide, kSide, &pixels, format,
                                     [&](TiledImage* image) { return RenderPolyFaceLayer(gWorkState, image, layer); }),
                      0);
            WorkBufferSolid(gWorkState->workBuffer)->selectedFace = layer - 1;
            const OkAgreement a = CompareWithOk(pixels, scale, run.RenderDocument());
            EXPECT_EQ(a.differ, 0) << "values of " << a.opaque << " opaque pixels; the first at " << a.first;
            EXPECT_GT(a.opaque, kSide * kSide / 2);
            RestoreModule64Choices();
        }
    }
}

// The host's abort procedure stops the pass: the rows after the one that heard the stop stay
// undrawn, the export hears -128, and the host's own result word keeps its 0. The questions come
// once with each row's step and once more on rows whose number is not a multiple of 4 (1, 2, 2,
// 2, 1, 2, ...); every 32nd reaches the host. The 96th comes after the step of row 54.
TEST_F(RowExportTest, AStopEndsThePassWithoutStayingInTheHostsResult)
{
    struct StopCase {
        int32_t abortFrom;  // the abort procedure's first true answer, by call
        int32_t lastRow;    // the last row drawn
    };
    const StopCase cases[] = {{0, 18}, {2, 54}};
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.abortFrom);
        HostConfig config;
        config.abortFromCall = c.abortFrom;
        ExportRun run(ModuleEntryDispatch, WaveDocument(64, 48), {kOutputStereographic, kGlueNormal, 1}, config);
        std::vector<int32_t> pixels;
        EXPECT_EQ(run.Render(120, 90, 0, &pixels), kUserCanceledErr);
        EXPECT_EQ(HostGetResult(), 0);
        EXPECT_GE(run.Host().Counters().abortCalls, c.abortFrom + 1);
        auto alpha = [&](int32_t x, int32_t y) { return pixels[(size_t(y) * 120 + size_t(x)) * 4 + 3]; };
        EXPECT_GT(alpha(60, 0), 0);
        EXPECT_GT(alpha(60, c.lastRow), 0);
        for (int32_t y = c.lastRow + 1; y < 90; ++y)
            EXPECT_EQ(alpha(60, y), 0) << y;
        // The user lets the document render.
        run.Host().Config().abortFromCall = -1;
    }
}

struct WholeRequestCase {
    bool selection;
    uint8_t requestMask;
    VRect mask;  // expected, in the document
};

// An export pass asks for the whole export image at the origin; the mask where the document's
// filter rectangle lies, when there is a selection and the render asks for it.
TEST_F(RowExportTest, WholeImageRequest)
{
    const WholeRequestCase cases[] = {
        {true, 1, {5, 4, 95, 204}},
        {true, 0, {5, 4, 5, 4}},
        {false, 1, {5, 4, 5, 4}},
    };
    for (const WholeRequestCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.selection) + " " + std::to_string(c.requestMask));
        HostDocument doc = WaveDocument(64, 48);
        if (c.selection)
            HostDocumentSelectRect(&doc, VRect{5, 4, 25, 30});
        ExportRun run(ModuleEntryDispatch, doc, {kOutputMollweide, kGlueNormal, 1});
        const Rect filter = gWorkState->rowDriver.savedFilterRect;
        if (!c.selection)
            gWorkState->rowDriver.savedFilterRect = Rect{5, 4, 25, 30};
        const VRect saved = GetRenderRect();
        const int32_t mode = gSettings->runMode;
        gSettings->runMode = kRunExportImage;
        gWorkState->rowDriver.requestMask = c.requestMask;
        SetRenderRectByValue(VRect{0, 0, 90, 200});
        RequestWholeFilterRect(gWorkState);
        const Rect in = gFilterRecord->inRect;
        const Rect out = gFilterRecord->outRect;
        const Rect mask = gFilterRecord->maskRect;
        EXPECT_TRUE(in.top == 0 && in.left == 0 && in.bottom == 90 && in.right == 200);
        EXPECT_TRUE(out.top == 0 && out.left == 0 && out.bottom == 90 && out.right == 200);
        EXPECT_EQ(mask.top, c.mask.top);
        EXPECT_EQ(mask.left, c.mask.left);
        EXPECT_EQ(mask.bottom, c.mask.bottom);
        EXPECT_EQ(mask.right, c.mask.right);
        EXPECT_EQ(gWorkState->rowDriver.requestExtents[2], 0);
        EXPECT_EQ(gWorkState->rowDriver.requestExtents[3], 89);
        // Back to the run's own request of its first row.
        gSettings->runMode = mode;
        gWorkState->rowDriver.requestMask = 1;
        gWorkState->rowDriver.savedFilterRect = filter;
        SetRenderRectByValue(saved);
        RequestRowRects(gWorkState);
    }
}

}  // namespace
