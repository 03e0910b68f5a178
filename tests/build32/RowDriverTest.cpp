// The 32-bit module's selectors and row-by-row render against the stand-in host: the requests of
// each row, the throttled progress and abort, the ends of a run, and the same pictures as the
// 64-bit render.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "build32/ModuleEntry.h"
#include "build32/ModuleLists.h"
#include "build32/RowDriver.h"
#include "host/EnumCodes.h"
#include "host/HostAccess.h"
#include "host/MemoryBlocks.h"
#include "plugin/PluginEntry.h"
#include "host/TempStores.h"
#include "hostsim/HostSession.h"
#include "render/RenderEntry.h"
#include "projection/ProjectionCodes.h"
#include "projection/ProjectionNames.h"
#include "Module32Test.h"

namespace {

class RowDriverTest : public Module32Test {
protected:
    // The requests of the rows: those whose output is one row high.
    static std::vector<AdvanceRequest> RowRequests(const HostSession& host)
    {
        std::vector<AdvanceRequest> rows;
        for (const AdvanceRequest& r : host.AdvanceLog())
            if (r.outRect.bottom - r.outRect.top == 1 && r.outRect.right - r.outRect.left > 1)
                rows.push_back(r);
        return rows;
    }
};

bool SameRect(const VRect& a, const VRect& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

struct RowRequestCase {
    int32_t row;
    VRect rowRect;
    VRect maskRect;
};

TEST_F(RowDriverTest, EachRowAsksForItselfAndAMaskBand)
{
    HostDocument doc = WaveDocument(40, 30);
    HostDocumentSelectRect(&doc, VRect{0, 0, 30, 40});
    HostConfig config;
    config.bigDocument = true;  // offered, and left unused
    HostSession host(ModuleEntryDispatch, doc, config);
    ASSERT_EQ(host.Play(), 0);

    const std::vector<AdvanceRequest> rows = RowRequests(host);
    ASSERT_GE(rows.size(), 30u);
    // The last 30 row requests are rows 0 to 29 in order, one per step.
    const std::vector<AdvanceRequest> steps(rows.end() - 30, rows.end());
    const RowRequestCase cases[] = {
        {0, {0, 0, 1, 40}, {0, 0, 2, 40}},
        {1, {1, 0, 2, 40}, {0, 0, 3, 40}},
        {15, {15, 0, 16, 40}, {13, 0, 17, 40}},
        {28, {28, 0, 29, 40}, {26, 0, 30, 40}},
        {29, {29, 0, 30, 40}, {27, 0, 30, 40}},
    };
    for (const RowRequestCase& c : cases) {
        const AdvanceRequest& r = steps[size_t(c.row)];
        EXPECT_TRUE(SameRect(r.inRect, c.rowRect)) << "row " << c.row;
        EXPECT_TRUE(SameRect(r.outRect, c.rowRect)) << "row " << c.row;
        EXPECT_TRUE(SameRect(r.maskRect, c.maskRect)) << "row " << c.row;
        EXPECT_FALSE(r.used32Bit) << "row " << c.row;
        EXPECT_EQ(r.inputRate, 0x10000);
        EXPECT_EQ(r.maskRate, 0x10000);
        EXPECT_EQ(r.inputPadding, -1);
        EXPECT_EQ(r.inLoPlane, 0);
        EXPECT_EQ(r.inHiPlane, 2);
        EXPECT_EQ(r.outHiPlane, 2);
    }
    for (const AdvanceRequest& r : host.AdvanceLog())
        EXPECT_FALSE(r.used32Bit);
    // The run ended in the continue call of the last row: nothing is asked for afterwards.
    EXPECT_FALSE(host.RequestPending());
    EXPECT_EQ(host.LiveBufferCount(), 0);
    EXPECT_EQ(host.LockedHandleCount(), 0);
}

// A selection away from the corner: the rows count from the filter rectangle's top, and the mask
// band is cut at its edges.
TEST_F(RowDriverTest, RowsCountFromTheFilterRectangle)
{
    HostDocument doc = WaveDocument(40, 30);
    HostDocumentSelectRect(&doc, VRect{5, 4, 25, 30});
    HostSession host(ModuleEntryDispatch, doc);
    ASSERT_EQ(host.Play(), 0);
    const std::vector<AdvanceRequest> rows = RowRequests(host);
    ASSERT_GE(rows.size(), 20u);
    const std::vector<AdvanceRequest> steps(rows.end() - 20, rows.end());
    const RowRequestCase cases[] = {
        {0, {5, 4, 6, 30}, {5, 4, 7, 30}},
        {10, {15, 4, 16, 30}, {13, 4, 17, 30}},
        {19, {24, 4, 25, 30}, {22, 4, 25, 30}},
    };
    for (const RowRequestCase& c : cases) {
        const AdvanceRequest& r = steps[size_t(c.row)];
        EXPECT_TRUE(SameRect(r.inRect, c.rowRect)) << "row " << c.row;
        EXPECT_TRUE(SameRect(r.outRect, c.rowRect)) << "row " << c.row;
        EXPECT_TRUE(SameRect(r.maskRect, c.maskRect)) << "row " << c.row;
    }
}

TEST_F(RowDriverTest, WithoutASelectionTheMaskRequestIsEmpty)
{
    HostSession host(ModuleEntryDispatch, WaveDocument(12, 9));
    ASSERT_EQ(host.Play(), 0);
    const std::vector<AdvanceRequest> rows = RowRequests(host);
    ASSERT_GE(rows.size(), 9u);
    for (size_t i = rows.size() - 9; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].maskRect.bottom - rows[i].maskRect.top, 0) << i;
}

// Progress is heard after the source is loaded, on the first row and then every 32nd step (the
// count runs on from the loading's report); abort is asked every 32nd step.
TEST_F(RowDriverTest, ProgressAndAbortAreThrottled)
{
    HostSession host(ModuleEntryDispatch, WaveDocument(8, 100));
    ASSERT_EQ(host.Play(), 0);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{1, 100}, {0, 100}, {31, 100}, {63, 100}, {95, 100}};
    std::vector<std::pair<int32_t, int32_t>> got;
    for (const ProgressReport& p : host.ProgressLog())
        got.emplace_back(p.done, p.total);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(host.Counters().abortCalls, 3);  // after steps 32, 64 and 96
}

struct AbortCase {
    int32_t abortFrom;  // the abort procedure's first true answer, by call
    int32_t rowsRendered;
};

TEST_F(RowDriverTest, AbortEndsTheRunWithinThirtyTwoRows)
{
    const AbortCase cases[] = {{0, 32}, {1, 64}};
    for (const AbortCase& c : cases) {
        HostConfig config;
        config.abortFromCall = c.abortFrom;
        HostSession host(ModuleEntryDispatch, WaveDocument(8, 100), config);
        EXPECT_EQ(host.Play(), kUserCanceledErr);
        EXPECT_EQ(host.Counters().abortCalls, c.abortFrom + 1);
        // Rows 0 to n - 1 were asked for and rendered; no further row was asked.
        EXPECT_EQ(RowRequests(host).back().outRect.top, c.rowsRendered - 1) << c.abortFrom;
        EXPECT_FALSE(host.RequestPending());
        EXPECT_EQ(host.LiveBufferCount(), 0);
        EXPECT_EQ(host.LockedHandleCount(), 0);
    }
}

// An advanceState error in the middle of the rows ends the run in that call: its buffers are
// freed and the memory dots' map is saved, and the host's error is the call's result.
TEST_F(RowDriverTest, AdvanceStateErrorEndsTheRunCleanly)
{
    HostConfig config;
    config.failAdvanceFrom = 10;
    HostSession host(ModuleEntryDispatch, WaveDocument(16, 40), config);
    EXPECT_EQ(host.Play(), config.advanceFailure);
    EXPECT_EQ(host.LiveBufferCount(), 0);
    EXPECT_EQ(host.LockedHandleCount(), 0);
    EXPECT_FALSE(host.RequestPending());
    EXPECT_TRUE(std::filesystem::exists(folder / kMemoryDotMapName));
}

TEST_F(RowDriverTest, HostWithoutAdvanceStateIsRefused)
{
    HostConfig config;
    config.advanceState = false;
    HostSession host(ModuleEntryDispatch, WaveDocument(16, 12), config);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(host.CallSelector(kSelectorParameters), 0);
    EXPECT_EQ(host.CallSelector(kSelectorPrepare), 0);
    EXPECT_EQ(host.CallSelector(kSelectorStart), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("does not support"), std::string::npos);
    EXPECT_FALSE(host.RequestPending());
    EXPECT_EQ(host.LiveBufferCount(), 0);
}

// Handle procedures of another version or too few: the module keeps its records in a block of
// its own that the data slot holds, and puts nothing into the host's parameters slot.
TEST_F(RowDriverTest, UnqualifiedHandleProceduresLeaveTheHostsSlotsAlone)
{
    const int16_t versions[][2] = {{2, 8}, {1, 6}};
    for (const auto& v : versions) {
        HostSession host(ModuleEntryDispatch, WaveDocument(16, 12));
        host.Record().handleProcs->handleProcsVersion = v[0];
        host.Record().handleProcs->numHandleProcs = v[1];
        EXPECT_EQ(host.Play(), 0);
        EXPECT_EQ(host.Record().parameters, nullptr);
        EXPECT_EQ(host.Counters().handlesMade, 0);
        // The run's buffers were found again by each call and given back at its end.
        EXPECT_EQ(host.LiveBufferCount(), 0);
        EXPECT_NE(host.DataSlot(), 0);
        void* block = reinterpret_cast<void*>(host.DataSlot());
        MemFreeAndNull(&block);
    }
}

// A host that starts with prepare gets both records made with their defaults; a second run in
// the same session renders again from the records the first left.
TEST_F(RowDriverTest, RunsWithoutAParametersSelectorAndAgain)
{
    HostSession host(ModuleEntryDispatch, WaveDocument(16, 12));
    for (int32_t run = 0; run < 2; ++run) {
        EXPECT_EQ(host.CallSelector(kSelectorPrepare), 0) << run;
        EXPECT_EQ(host.CallSelector(kSelectorStart), 0) << run;
        EXPECT_TRUE(host.RequestPending()) << run;
        EXPECT_EQ(host.CallSelector(kSelectorContinue), 0) << run;
        EXPECT_FALSE(host.RequestPending()) << run;
        EXPECT_EQ(host.CallSelector(kSelectorFinish), 0) << run;
        EXPECT_NE(host.Record().parameters, nullptr);
        EXPECT_EQ(host.LockedHandleCount(), 0);
        EXPECT_EQ(host.LiveBufferCount(), 0);
    }
}

// The show-dialog word, the parameter handle's first int32 (little-endian as the host stores it).
int32_t ShowDialogWord(const HostSession& host, Handle parameters)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(host.HandleBytes(parameters, &bytes));
    EXPECT_GE(bytes.size(), sizeof(ParameterBlock32));
    return bytes.size() < 4 ? -1 : int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                           uint32_t(bytes[3]) << 24);
}

struct DialogWordCase {
    const char* name;
    bool parametersSelector;  // the host asks for new parameters before the run
    bool descriptorProcs;     // and hands descriptor parameters with this play information
    int16_t playInfo;
    bool dialog;  // the dialog runs
};

// The parameter handle's first word says whether the start shows the dialog: the parameters
// selector sets it, the host's play information decides when the host hands descriptor
// parameters, and the start clears it once the dialog has run. A host that keeps the handle of
// the last run and repeats the filter with it, without the parameters selector, renders without
// the dialog unless its play information asks for it. The dialog runs where the start writes the
// cached settings.
TEST_F(RowDriverTest, TheParameterHandleCarriesTheShowDialogWord)
{
    const DialogWordCase cases[] = {
        {"new parameters, no descriptor", true, false, kPlayDontDisplay, true},
        {"new parameters, played without the dialog", true, true, kPlayDontDisplay, false},
        {"new parameters, played with the dialog", true, true, kPlayDisplay, true},
        {"a repeat, no descriptor", false, false, kPlayDontDisplay, false},
        {"a repeat, played without the dialog", false, true, kPlayDontDisplay, false},
        {"a repeat, played with the dialog", false, true, kPlayDisplay, true},
    };
    // The handle a first run leaves, which a host keeps.
    std::vector<uint8_t> kept;
    {
        HostSession first(ModuleEntryDispatch, WaveDocument(16, 12));
        ASSERT_EQ(first.Play(), 0);
        EXPECT_EQ(ShowDialogWord(first, first.Record().parameters), 0);
        ASSERT_TRUE(first.HandleBytes(first.Record().parameters, &kept));
    }
    const std::filesystem::path cached = folder / "Tarvola 2 cached settings C";
    for (const DialogWordCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(cached);
        HostConfig config;
        config.descriptorProcs = c.descriptorProcs;
        config.playInfo = c.playInfo;
        HostSession host(ModuleEntryDispatch, WaveDocument(16, 12), config);
        host.Record().parameters = host.MakeHandle(kept);
        if (c.parametersSelector) {
            ASSERT_EQ(host.CallSelector(kSelectorParameters), 0);
            EXPECT_EQ(ShowDialogWord(host, host.Record().parameters), 1);
        }
        ASSERT_EQ(host.CallSelector(kSelectorPrepare), 0);
        ASSERT_EQ(host.CallSelector(kSelectorStart), 0);
        EXPECT_EQ(std::filesystem::exists(cached), c.dialog);
        EXPECT_EQ(ShowDialogWord(host, host.Record().parameters), 0);
        while (host.RequestPending())
            ASSERT_EQ(host.CallSelector(kSelectorContinue), 0);
        EXPECT_EQ(host.CallSelector(kSelectorFinish), 0);
        EXPECT_EQ(host.LockedHandleCount(), 0);
    }
}

TEST_F(RowDriverTest, SelectorsOutsideTheProtocolAreRefused)
{
    HostSession host(ModuleEntryDispatch, WaveDocument(8, 8));
    EXPECT_EQ(host.CallSelector(kSelectorParameters), 0);
    EXPECT_EQ(host.CallSelector(6), kFilterBadParameters);
    EXPECT_EQ(host.CallSelector(-1), kFilterBadParameters);
    EXPECT_EQ(host.LockedHandleCount(), 0);
}

TEST_F(RowDriverTest, AboutTouchesNoHandle)
{
    HostSession host(ModuleEntryDispatch, WaveDocument(8, 8));
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(host.CallSelector(kSelectorAbout), 0);
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(host.DataSlot(), 0);
    EXPECT_EQ(host.Counters().handlesMade, 0);
}

// An action that names the output.
void NameOutput(HostSession* host, int32_t output)
{
    FourCC code = 0;
    EnumIndexToCode(output, kEnumOutputType, &code);
    host->SetDescriptor({DescriptorItemInteger(MakeFourCC('V', 'e', 'r', 's'), 47),
                         DescriptorItemEnumerated(MakeFourCC('T', 'o', 'k', 'y'), kEnumOutputType, code)});
}

// The recorded output of a run: the enumerator the finish selector wrote, as an index.
int32_t RecordedOutput(HostSession* host)
{
    std::vector<DescriptorItem> recorded;
    EXPECT_TRUE(host->GetDescriptor(&recorded));
    for (const DescriptorItem& item : recorded)
        if (item.key == MakeFourCC('T', 'o', 'k', 'y')) {
            int32_t index = 0;
            EnumCodeToIndex(kEnumOutputType, item.enumValue, &index);
            return index;
        }
    return 0;
}

// The module's outputs end at 295 ("squirclecube"): it has no names past them, and an action or
// cached settings of the 64-bit module naming 296 to 300 render and record its last output.
TEST_F(RowDriverTest, OutputsBeyondTheListAreHeldToTheLast)
{
    HostSession host(ModuleEntryDispatch, WaveDocument(16, 12));
    NameOutput(&host, 300);
    ASSERT_EQ(host.Play(), 0);
    EXPECT_EQ(RecordedOutput(&host), kModuleOutputCount);
    EXPECT_EQ(OutputListCount(), 295);
    EXPECT_STREQ(OutputProjectionName(295), "squirclecube");
    for (const int32_t code : {296, 298, 300, int32_t(kOutputYangTetWideTwin)})
        EXPECT_STREQ(OutputProjectionName(code), "") << code;
    EXPECT_EQ(OutputProjectionIndex("disc sphere"), 0);

    // The 64-bit module's settings of a run with output 298, as the 32-bit module's cached ones.
    RestoreModule64Choices();
    HostSession wide(PluginDispatch, WaveDocument(16, 12));
    NameOutput(&wide, 298);
    ASSERT_EQ(wide.Play(), 0);
    EXPECT_EQ(RecordedOutput(&wide), 298);
    std::filesystem::copy_file(folder / "Tarvola 2 cached settings D", folder / "Tarvola 2 cached settings C");
    HostSession cached(ModuleEntryDispatch, WaveDocument(16, 12));
    ASSERT_EQ(cached.Play(), 0);
    EXPECT_EQ(RecordedOutput(&cached), kModuleOutputCount);
}

// The two modules keep their memory dots and cached settings apart.
TEST_F(RowDriverTest, FileNamesAreThoseOfThe32BitModule)
{
    HostConfig config;
    config.playInfo = kPlayDisplay;  // the dialog runs, and its settings are cached
    HostSession host(ModuleEntryDispatch, WaveDocument(8, 8), config);
    ASSERT_EQ(host.Play(), 0);
    PathRecord dot;
    MakeMemoryDotPath(&dot, 7);
    EXPECT_EQ(std::filesystem::path(dot.path).filename(), "Tarvola 2 memory dot 7.r2u");
    gTempStoreNames = &kTempStoreNames64;
    MakeMemoryDotPath(&dot, 7);
    EXPECT_EQ(std::filesystem::path(dot.path).filename(), "Tarvola 2 A memory dot 7.r2u");
    EXPECT_TRUE(std::filesystem::exists(folder / "Tarvola 2 cached settings C"));
    EXPECT_FALSE(std::filesystem::exists(folder / "Tarvola 2 cached settings D"));
}

}  // namespace
