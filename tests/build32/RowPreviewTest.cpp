// The 32-bit module's dialog preview against the stand-in host: drawn row by row into the host's
// output buffer and shown through the host's display procedure, it shows what the 64-bit
// module's threaded preview shows; a drag reads the moved region from the host's rows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "Module32Test.h"
#include "build32/ModuleEntry.h"
#include "build32/ModuleLists.h"
#include "build32/Rect16.h"
#include "build32/RowPreview.h"
#include "host/DialogServices.h"
#include "host/HostAccess.h"
#include "host/RenderRects.h"
#include "host/SettingsRecord.h"
#include "host/TempStores.h"
#include "host/WorkState.h"
#include "hostsim/HostSession.h"
#include "plugin/PluginEntry.h"
#include "render/RenderEntry.h"
#include "ui/ControlTable.h"
#include "ui/ControlValues.h"
#include "ui/DialogPlatform.h"
#include "ui/HeadlessDialog.h"
#include "ui/MainDialog.h"

namespace {

// One run of either module up to its dialog: the selectors a host calls before it, then the
// records locked and the dialog's start as its window makes it.
class PreviewRun {
public:
    PreviewRun(PluginMainProc entry, const HostDocument& doc, const HostConfig& config = HostConfig())
        : rows32_(entry == ModuleEntryDispatch)
    {
        host_ = std::make_unique<HostSession>(entry, doc, config);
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
        HeadlessDialogAddMainItems(&dialog_);
        dialog_.editNotice = ApplyNumberFieldEdit;
        gHeadlessChooser = &dialog_;
        gSettings->previewEnabled = 1;
        gMainDialogWindow = Window();
        displaysBefore_ = host_->DisplayLog().size();
        MainDialogStart(Window(), gWorkState);
        EXPECT_EQ(result_, 0);
    }
    ~PreviewRun() { Finish(); }
    // Unlocks the records and lets the host go on: the 32-bit module renders the document in
    // its continue calls and ends its run there.
    void Finish()
    {
        if (finished_)
            return;
        finished_ = true;
        HostUnlockHandle(reinterpret_cast<Handle>(host_->DataSlot()));
        HostUnlockHandle(host_->Record().parameters);
        if (rows32_) {
            EXPECT_EQ(host_->CallSelector(kSelectorContinue), 0);
            EXPECT_FALSE(host_->RequestPending());
            EXPECT_EQ(host_->LiveBufferCount(), 0);
        }
        EXPECT_EQ(host_->CallSelector(kSelectorFinish), 0);
        RestoreModule64Choices();
        gHeadlessChooser = nullptr;
        gMainDialogWindow = nullptr;
        gFilterRecord = nullptr;
        gDataHandle = nullptr;
        gResult = nullptr;
        gSettings = nullptr;
        gWorkState = nullptr;
    }

    void* Window() { return &dialog_; }
    HostSession& Host() { return *host_; }
    HeadlessDialog& Dialog() { return dialog_; }
    // The display calls since the dialog opened.
    std::vector<DisplayCall> Displays() const
    {
        const std::vector<DisplayCall>& log = host_->DisplayLog();
        return std::vector<DisplayCall>(log.begin() + std::ptrdiff_t(displaysBefore_), log.end());
    }
    // The dialog's 8-bit picture: plane p, row y, column x.
    int32_t Picture(int32_t p, int32_t x, int32_t y) const
    {
        return gWorkState->planarBuffer[int64_t(p) * gWorkState->planarPlaneSize + int64_t(y) * gWorkState->planarWidth + x];
    }

private:
    bool rows32_;
    bool finished_ = false;
    std::unique_ptr<HostSession> host_;
    int16_t result_ = 0;
    HeadlessDialog dialog_;
    size_t displaysBefore_ = 0;
};

class RowPreviewTest : public Module32Test {};

struct PaintCase {
    const char* sig;
    int32_t height;  // of the document, shown at full size
    size_t paints;
};

// Hosts with a slow display are shown the rows every 100 rows; the rows after the last hundred
// are shown too. Every other host sees every row.
TEST_F(RowPreviewTest, RowsArePaintedAsTheHostDrawsThem)
{
    const PaintCase cases[] = {
        {"8BIM", 250, 3},  // rows 99, 199 and the last, 249
        {"8ELE", 200, 2},  // rows 99 and 199, the last
        {"8BIM", 60, 1},   // the last row only
        {"ABCD", 40, 40},  // every row
    };
    for (const PaintCase& c : cases) {
        SCOPED_TRACE(std::string(c.sig) + " " + std::to_string(c.height));
        HostConfig config;
        config.hostSig = MakeFourCC(c.sig[0], c.sig[1], c.sig[2], c.sig[3]);
        PreviewRun run(ModuleEntryDispatch, WaveDocument(96, c.height, 3, 8), config);
        ASSERT_EQ(gWorkState->passRect.bottom - gWorkState->passRect.top, c.height) << "shown at full size";
        const std::vector<DisplayCall> displays = run.Displays();
        EXPECT_EQ(displays.size(), c.paints);
        EXPECT_EQ(run.Dialog().paneClears, 1) << "the pane is cleared before the first rows only";
        for (const DisplayCall& d : displays) {
            // The host's own output buffer, whole, centred in the pane.
            EXPECT_EQ(d.map.version, 1);
            EXPECT_EQ(d.map.imageMode, kModeRGBColor);
            EXPECT_EQ(d.map.colBytes, 3);
            EXPECT_EQ(d.map.planeBytes, 1);
            EXPECT_EQ(d.srcRect.bottom - d.srcRect.top, c.height);
            EXPECT_EQ(d.srcRect.right - d.srcRect.left, 96);
            const ControlRect pane = GetControlRect(kIdPreview);
            EXPECT_EQ(d.dstCol, (pane.left + pane.right - 96) / 2);
            EXPECT_EQ(d.dstRow, (pane.top + pane.bottom - c.height) / 2);
        }
    }
}

// A host without a display procedure gets no preview render at all.
TEST_F(RowPreviewTest, WithoutTheHostsDisplayNothingIsRendered)
{
    HostConfig config;
    config.displayPixels = false;
    PreviewRun run(ModuleEntryDispatch, WaveDocument(40, 30, 3, 8), config);
    EXPECT_TRUE(run.Displays().empty());
    EXPECT_EQ(run.Dialog().paneClears, 0);
}

struct PreviewCase {
    const char* name;
    int32_t width, height;
    int16_t planes;
    int32_t depth;
    int32_t tolerance;  // in preview bytes
};

// The same dialog opened by both modules shows the same picture: the 32-bit rows go through
// the host's output buffer, the 64-bit pieces into the dialog's own buffer. Bytes truncated
// from the document's scale (32-bit) or from 1.15 fixed point (64-bit) are one step apart at
// most; grey documents mix their luma with weights of 1/256 in the 32-bit module.
TEST_F(RowPreviewTest, ShowsWhatTheThreadedPreviewShows)
{
    const PreviewCase cases[] = {
        {"rgb8 full size", 120, 90, 3, 8, 1},
        {"rgb8 at half size", 900, 300, 3, 8, 1},
        {"grey8", 120, 90, 1, 8, 2},
        {"rgb16", 120, 90, 3, 16, 1},
        {"rgb float", 120, 90, 3, 32, 1},
    };
    for (const PreviewCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HostDocument doc = WaveDocument(c.width, c.height, c.planes, c.depth);
        std::vector<int32_t> pieces;
        {
            PreviewRun run(PluginDispatch, doc);
            for (int32_t p = 0; p < c.planes; ++p)
                for (int32_t y = 0; y < gWorkState->planarHeight; ++y)
                    for (int32_t x = 0; x < gWorkState->planarWidth; ++x)
                        pieces.push_back(run.Picture(p, x, y));
        }
        PreviewRun run(ModuleEntryDispatch, doc);
        ASSERT_EQ(size_t(c.planes) * size_t(gWorkState->planarPlaneSize), pieces.size());
        int32_t worst = 0;
        size_t i = 0;
        for (int32_t p = 0; p < c.planes; ++p)
            for (int32_t y = 0; y < gWorkState->planarHeight; ++y)
                for (int32_t x = 0; x < gWorkState->planarWidth; ++x)
                    worst = std::max(worst, std::abs(run.Picture(p, x, y) - pieces[i++]));
        EXPECT_LE(worst, c.tolerance);

        // What the host was last given to show is that picture.
        const std::vector<DisplayCall> displays = run.Displays();
        ASSERT_FALSE(displays.empty());
        const DisplayCall& last = displays.back();
        ASSERT_EQ(last.planes, c.planes);
        const int32_t width = last.srcRect.right - last.srcRect.left;
        ASSERT_EQ(width, gWorkState->planarWidth);
        ASSERT_EQ(last.srcRect.bottom - last.srcRect.top, gWorkState->planarHeight);
        int32_t shownDiffers = 0;
        for (int32_t y = 0; y < gWorkState->planarHeight; ++y)
            for (int32_t x = 0; x < width; ++x)
                for (int32_t p = 0; p < c.planes; ++p)
                    shownDiffers += last.pixels[(size_t(y) * size_t(width) + size_t(x)) * size_t(c.planes) + size_t(p)] !=
                                    run.Picture(p, x, y);
        EXPECT_EQ(shownDiffers, 0);
    }
}

// The preview leaves the run as it found it: the host's request for row 0 of the document, and
// a document then rendered as without the dialog.
TEST_F(RowPreviewTest, TheDocumentIsRenderedAsWithoutTheDialog)
{
    const HostDocument doc = WaveDocument(64, 48, 3, 8);
    HostSession plain(ModuleEntryDispatch, doc);
    ASSERT_EQ(plain.Play(), 0);
    RestoreModule64Choices();

    PreviewRun run(ModuleEntryDispatch, doc);
    ASSERT_FALSE(run.Displays().empty());
    const Rect row0 = gFilterRecord->outRect;
    EXPECT_EQ(row0.top, 0);
    EXPECT_EQ(row0.bottom, 1);
    EXPECT_EQ(row0.left, 0);
    EXPECT_EQ(row0.right, 64);
    run.Finish();
    EXPECT_EQ(run.Host().Document().pixels, plain.Document().pixels);
}

// Dragging the zoomed preview shows the unchanged source at the new place, read from the rows
// the host delivers for the moved region.
TEST_F(RowPreviewTest, DraggedPreviewShowsTheMovedSource)
{
    const HostDocument doc = WaveDocument(700, 300, 3, 8);
    PreviewRun run(ModuleEntryDispatch, doc);
    gSettings->zoomDivisor = 1;
    gSettings->scrollX = 0;
    gSettings->scrollY = 0;
    ComputePassRect(gWorkState, 1);
    const ControlRect pane = GetControlRect(kIdPreview);
    const int32_t cx = (pane.left + pane.right) / 2;
    const int32_t cy = (pane.top + pane.bottom) / 2;
    MainDialogPress(run.Window(), gWorkState, cx, cy, false, false);
    ASSERT_EQ(gSettings->dialogArea.dragControl, kIdPreview);
    const size_t advances = run.Host().AdvanceLog().size();
    TrackControlDrag(run.Window(), gWorkState, cx - 40, cy - 25);
    ASSERT_EQ(gSettings->scrollX, 40);
    ASSERT_EQ(gSettings->scrollY, 0) << "the image is no higher than the pane";
    ASSERT_EQ(run.Host().AdvanceLog().size(), advances + 1) << "one request for the moved region";
    const AdvanceRequest& asked = run.Host().AdvanceLog().back();
    EXPECT_EQ(asked.inRect.left, 40);
    EXPECT_EQ(asked.inRect.top, 0);
    EXPECT_EQ(asked.inRect.right - asked.inRect.left, gWorkState->planarWidth);
    EXPECT_EQ(asked.inRect.bottom - asked.inRect.top, gWorkState->planarHeight);
    EXPECT_FALSE(asked.used32Bit);
    int32_t differ = 0;
    for (int32_t p = 0; p < 3; ++p)
        for (int32_t y = 0; y < gWorkState->planarHeight; ++y)
            for (int32_t x = 0; x < gWorkState->planarWidth; ++x)
                differ += run.Picture(p, x, y) != int32_t(HostDocumentGetSample(doc, x + 40, y, p));
    EXPECT_EQ(differ, 0);
    FinishControlDrag(run.Window(), gWorkState);
}

struct Rect16Case {
    Rect rect, other;
    Rect limited;  // rect limited to other's size
    Rect moved;    // rect moved to other's top-left
};

TEST(Rect16, LimitAndMoveKeepWhatTheyShould)
{
    const Rect16Case cases[] = {
        {{10, 20, 110, 220}, {0, 0, 50, 300}, {10, 20, 60, 220}, {0, 0, 100, 200}},
        {{10, 20, 110, 220}, {-5, 7, 200, 57}, {10, 20, 110, 70}, {-5, 7, 95, 207}},
        {{0, 0, 0, 0}, {3, 4, 5, 6}, {0, 0, 0, 0}, {3, 4, 3, 4}},
        {{100, 100, 32000, 32000}, {0, 0, 32767, 32767}, {100, 100, 32000, 32000}, {0, 0, 31900, 31900}},
    };
    for (const Rect16Case& c : cases) {
        Rect limited = c.rect;
        RectLimitSize16(c.other, &limited);
        EXPECT_EQ(limited.top, c.limited.top);
        EXPECT_EQ(limited.left, c.limited.left);
        EXPECT_EQ(limited.bottom, c.limited.bottom);
        EXPECT_EQ(limited.right, c.limited.right);
        Rect moved = c.rect;
        RectMoveTo16(&moved, c.other);
        EXPECT_EQ(moved.top, c.moved.top);
        EXPECT_EQ(moved.left, c.moved.left);
        EXPECT_EQ(moved.bottom, c.moved.bottom);
        EXPECT_EQ(moved.right, c.moved.right);
    }
    RectOffset16(nullptr, 3, 4);  // a null rectangle is left alone
}

}  // namespace
