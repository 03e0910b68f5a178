// The selectors against the stand-in host: result words, handle locks, refusals and their order,
// the memory budget, and what a run leaves behind.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/EnumCodes.h"
#include "host/HostAccess.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "hostsim/HostSession.h"
#include "plugin/PluginEntry.h"
#include "TempFolderTest.h"

namespace {

class SelectorTest : public TempFolderTest {
protected:
    static HostDocument Document(int32_t width, int32_t height, int16_t planes = 3, int32_t depth = 8)
    {
        HostDocument doc;
        HostDocumentCreate(&doc, width, height, planes, false, depth);
        for (size_t i = 0; i < doc.pixels.size(); ++i)
            doc.pixels[i] = uint8_t(i * 7 + 3);
        return doc;
    }

    static SettingsRecord* Settings(HostSession& host)
    {
        std::vector<uint8_t> bytes;
        static SettingsRecord copy;
        EXPECT_TRUE(host.HandleBytes(host.Record().parameters, &bytes));
        EXPECT_EQ(bytes.size(), sizeof(SettingsRecord));
        std::memcpy(static_cast<void*>(&copy), bytes.data(), sizeof copy);
        return &copy;
    }

    static WorkState* State(HostSession& host)
    {
        std::vector<uint8_t> bytes;
        static WorkState copy;
        EXPECT_TRUE(host.HandleBytes(reinterpret_cast<Handle>(host.DataSlot()), &bytes));
        EXPECT_EQ(bytes.size(), sizeof(WorkState));
        std::memcpy(static_cast<void*>(&copy), bytes.data(), sizeof copy);
        return &copy;
    }

};

struct SequenceCase {
    const char* name;
    std::function<void(HostConfig&)> configure;
    std::vector<int16_t> selectors;
    std::vector<OSErr> results;
    const char* refusals;  // what the module reports on the error stream, in order
};

}  // namespace

TEST_F(SelectorTest, SequencesAgainstTheStandInHost)
{
    const char* kMissing = "Plug-in error: The filter cannot run because your paint program does not support "
                           "enough of the Photoshop 3.0 plug-in standard.\n";
    const char* kMultichannel = "Plug-in error: The filter cannot handle multichannel images, only greyscale and RGB.\n";
    const std::string both = std::string(kMissing) + kMultichannel;

    const SequenceCase cases[] = {
        {"normal run", [](HostConfig&) {}, {1, 2, 3, 4, 5}, {0, 0, 0, 0, 0}, ""},
        {"prepare without parameters", [](HostConfig&) {}, {2, 3, 4, 5}, {0, 0, 0, 0}, ""},
        {"unknown selectors", [](HostConfig&) {}, {1, 6, -1, 2, 3, 5}, {0, 0, 0, 0, 0, 0}, ""},
        {"no advanceState", [](HostConfig& c) { c.advanceState = false; }, {1, 2, 3, 5}, {0, 0, 1, 0}, kMissing},
        {"multichannel", [](HostConfig& c) { c.imageMode = kModeMultichannel; }, {1, 2, 3, 5}, {0, 0, 1, 0},
         kMultichannel},
        {"both refusals",
         [](HostConfig& c) {
             c.advanceState = false;
             c.imageMode = kModeMultichannel;
         },
         {1, 2, 3, 5},
         {0, 0, 1, 0},
         both.c_str()},
        {"no handles can be made", [](HostConfig& c) { c.failHandleNewFrom = 0; }, {1}, {-108}, ""},
        {"handles missing at start", [](HostConfig&) {}, {3}, {-30100}, ""},
        {"handles missing at finish", [](HostConfig&) {}, {5}, {-30100}, ""},
        {"no descriptor procedures", [](HostConfig& c) { c.descriptorProcs = false; }, {1, 2, 3, 4, 5},
         {0, 0, 0, 0, 0}, ""},
        {"no buffer procedures", [](HostConfig& c) { c.bufferProcs = false; }, {1, 2, 3, 4, 5}, {0, 0, 0, 0, 0},
         ""},
    };

    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostConfig config;
        c.configure(config);
        HostSession host(PluginDispatch, Document(40, 30), config);
        ::testing::internal::CaptureStderr();
        for (size_t i = 0; i < c.selectors.size(); ++i) {
            // Each call starts from a clean result word, as a host's call does.
            EXPECT_EQ(host.CallSelector(c.selectors[i]), c.results[i]) << "selector " << c.selectors[i];
            EXPECT_EQ(host.LockedHandleCount(), 0) << "after selector " << c.selectors[i];
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.refusals);
        EXPECT_EQ(host.LiveBufferCount(), 0);
        EXPECT_EQ(host.LockedBufferCount(), 0);
        EXPECT_EQ(host.OpenReadTokenCount(), 0);
    }
}

TEST_F(SelectorTest, AboutTouchesNoHandle)
{
    HostSession host(PluginDispatch, Document(10, 10));
    // The basic suite comes from the about record's own field, not from where the filter record
    // keeps it.
    SPBasicSuite* const suite = reinterpret_cast<SPBasicSuite*>(&host.About().reserved[0]);
    host.About().sSPBasic = suite;
    EXPECT_EQ(host.CallSelector(kSelectorAbout), 0);
    EXPECT_EQ(gSPBasic, suite);
    EXPECT_EQ(host.Counters().handleNewCalls, 0);
    EXPECT_EQ(host.Counters().handleLocks, 0);
    EXPECT_EQ(host.Counters().handleUnlocks, 0);
}

TEST_F(SelectorTest, ParametersAndPrepareMakeZeroedHandles)
{
    HostSession host(PluginDispatch, Document(10, 10));
    ASSERT_EQ(host.CallSelector(kSelectorParameters), 0);
    EXPECT_EQ(host.LiveHandleCount(), 2);
    EXPECT_EQ(State(host)->showDialog, 1);
    EXPECT_EQ(State(host)->firstRun, 1);
    EXPECT_EQ(State(host)->planarBuffer, nullptr);
    // Fields that nothing sets yet read as zero, not as whatever the host's memory held.
    EXPECT_EQ(Settings(host)->glueMode, 0);
    EXPECT_EQ(State(host)->workBuffer, nullptr);

    HostSession fresh(PluginDispatch, Document(10, 10));
    ASSERT_EQ(fresh.CallSelector(kSelectorPrepare), 0);
    EXPECT_EQ(fresh.LiveHandleCount(), 2);
    EXPECT_EQ(State(fresh)->showDialog, 1);
    EXPECT_EQ(State(fresh)->firstRun, 0);
    EXPECT_EQ(Settings(fresh)->glueMode, 1);
    EXPECT_STREQ(Settings(fresh)->settingsName, "Tarvola 2 settings");
    EXPECT_EQ(Settings(fresh)->fov, 120.0f);
}

TEST_F(SelectorTest, PrepareCapsTheMemoryBudget)
{
    struct Case {
        int32_t width, height;
        int16_t planes;
        bool mask;
        int32_t maxSpace, expected, bufferSpace;
    } cases[] = {
        {1000, 800, 3, true, 10000000, 524288, (3 * 1000 + 2184) * 160 + 1032},
        {100, 50, 3, false, 10000000, 30000, 2484 * 160 + 1032},
        {100, 50, 1, false, 10000000, 10000, 2484 * 160 + 1032},
        {100, 50, 3, false, 1000, 1000, 2484 * 160 + 1032},
    };
    for (const Case& c : cases) {
        HostDocument doc = Document(c.width, c.height, c.planes);
        if (c.mask)  // a selection of the whole image: the filter rectangle stays the image
            HostDocumentSelectRect(&doc, VRect{0, 0, c.height, c.width});
        HostConfig config;
        config.maxSpace = c.maxSpace;
        HostSession host(PluginDispatch, doc, config);
        ASSERT_EQ(host.CallSelector(kSelectorParameters), 0);
        ASSERT_EQ(host.CallSelector(kSelectorPrepare), 0);
        EXPECT_EQ(host.Record().maxSpace, c.expected) << c.width << "x" << c.height;
        EXPECT_EQ(host.Record().bufferSpace, c.bufferSpace);
    }
}

TEST_F(SelectorTest, RefusedRunsEmptyTheRequestsAndFreeEverything)
{
    HostConfig config;
    config.imageMode = kModeMultichannel;
    HostSession host(PluginDispatch, Document(20, 20), config);
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(host.CallSelector(kSelectorParameters), 0);
    ASSERT_EQ(host.CallSelector(kSelectorPrepare), 0);
    EXPECT_EQ(host.CallSelector(kSelectorStart), 1);
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(host.RequestPending());
    EXPECT_EQ(State(host)->workBuffer, nullptr);
    EXPECT_TRUE(host.AdvanceLog().empty());
    // A finish after the refused start finds nothing to free and still records the settings.
    EXPECT_EQ(host.CallSelector(kSelectorFinish), 0);
    std::vector<DescriptorItem> recorded;
    EXPECT_TRUE(host.GetDescriptor(&recorded));
    EXPECT_FALSE(recorded.empty());
}

TEST_F(SelectorTest, PlayRecordsTheSettingsAndLeavesNothingBehind)
{
    for (const int32_t depth : {8, 16, 32}) {
        const HostDocument doc = Document(33, 17, 3, depth);
        HostSession host(PluginDispatch, doc);
        EXPECT_EQ(host.Play(), 0) << depth;
        EXPECT_EQ(State(host)->showDialog, 0);
        EXPECT_EQ(State(host)->workBuffer, nullptr);
        EXPECT_EQ(host.LockedHandleCount(), 0);
        EXPECT_EQ(host.LiveBufferCount(), 0);
        std::vector<DescriptorItem> recorded;
        ASSERT_TRUE(host.GetDescriptor(&recorded));
        ASSERT_FALSE(recorded.empty());
        EXPECT_EQ(recorded.front().key, MakeFourCC('V', 'e', 'r', 's'));
        EXPECT_EQ(recorded.front().integer, 47);
    }
}

TEST_F(SelectorTest, AnEarlierErrorIsNotTurnedIntoCancel)
{
    // The host fails the close of the read descriptor: that error is the start's result.
    HostConfig config;
    config.readCloseResult = -36;
    HostSession host(PluginDispatch, Document(20, 20), config);
    host.SetDescriptor({DescriptorItemInteger(MakeFourCC('V', 'e', 'r', 's'), 47)});
    ASSERT_EQ(host.CallSelector(kSelectorParameters), 0);
    ASSERT_EQ(host.CallSelector(kSelectorPrepare), 0);
    EXPECT_EQ(host.CallSelector(kSelectorStart), -36);
    EXPECT_EQ(State(host)->workBuffer, nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder / "Tarvola 2 cached settings D"));
}

// Bytes the process holds from the heap. Blocks from 64 KiB up are mapped one by one and counted
// for every thread; the fixed threshold keeps glibc from moving large blocks into its arenas.
static size_t HeapBytesInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A host whose advanceState fails, while the source loads or while pieces are written: the start
// passes the host's error on, frees the run's buffers and writes no cached settings, so that
// failed runs one after another hold no memory.
TEST_F(SelectorTest, AnAdvanceStateErrorEndsTheRunCleanly)
{
    ASSERT_EQ(mallopt(M_MMAP_THRESHOLD, 64 * 1024), 1);
    const HostDocument doc = Document(600, 300);
    {
        HostSession warmUp(PluginDispatch, doc);
        ASSERT_EQ(warmUp.Play(), 0);
    }
    std::filesystem::remove_all(folder / "Tarvola 2 cached settings D");
    const size_t before = HeapBytesInUse();
    for (int32_t run = 0; run < 10; ++run) {
        SCOPED_TRACE(run);
        HostConfig config;
        // Two calls load the source's two tiles; the render's pieces follow.
        config.failAdvanceFrom = run % 2 == 0 ? 3 : 1;
        config.advanceFailure = -36;
        HostSession host(PluginDispatch, doc, config);
        EXPECT_EQ(host.Play(), -36);
        EXPECT_EQ(State(host)->workBuffer, nullptr);
        EXPECT_EQ(host.LiveBufferCount(), 0);
        EXPECT_FALSE(std::filesystem::exists(folder / "Tarvola 2 cached settings D"));
    }
    const size_t after = HeapBytesInUse();
    EXPECT_LT(after, before + (1 << 20)) << "before " << before << ", after " << after;
}

// The cross inputs cannot cut faces from a one-pixel document: the start fails, and ten such
// runs hold no memory afterwards.
TEST_F(SelectorTest, AFailedRenderHoldsNoMemory)
{
    ASSERT_EQ(mallopt(M_MMAP_THRESHOLD, 64 * 1024), 1);
    const HostDocument doc = Document(1, 1);
    auto play = [&](int32_t input) {
        HostSession host(PluginDispatch, doc);
        FourCC code = 0;
        EnumIndexToCode(input, kEnumInputType, &code);
        host.SetDescriptor({DescriptorItemEnumerated(MakeFourCC('T', 'i', 'k', 'y'), kEnumInputType, code)});
        const OSErr result = host.Play();
        EXPECT_EQ(State(host)->workBuffer, nullptr);
        EXPECT_EQ(host.LiveBufferCount(), 0);
        return result;
    };
    EXPECT_NE(play(27), 0);
    const size_t before = HeapBytesInUse();
    for (int32_t run = 0; run < 10; ++run)
        EXPECT_NE(play(run % 2 == 0 ? 27 : 28), 0);
    const size_t after = HeapBytesInUse();
    EXPECT_LT(after, before + (1 << 20)) << "before " << before << ", after " << after;
}

TEST_F(SelectorTest, ShowDialogFollowsThePlayInformation)
{
    for (const int16_t playInfo : {kPlayDontDisplay, kPlayDisplay, kPlaySilent}) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        HostConfig config;
        config.playInfo = playInfo;
        HostSession host(PluginDispatch, Document(12, 12), config);
        host.SetDescriptor({DescriptorItemInteger(MakeFourCC('V', 'e', 'r', 's'), 47)});
        ASSERT_EQ(host.CallSelector(kSelectorParameters), 0);
        ASSERT_EQ(host.CallSelector(kSelectorPrepare), 0);
        ASSERT_EQ(host.CallSelector(kSelectorStart), 0);
        // The dialog (accepted at once here) writes an undo file only when it was asked for.
        EXPECT_EQ(std::filesystem::exists(folder / "Tarvola 2 undo 1"), playInfo == kPlayDisplay) << playInfo;
        EXPECT_EQ(State(host)->showDialog, 0);
        EXPECT_TRUE(std::filesystem::exists(folder / "Tarvola 2 cached settings D"));
        ASSERT_EQ(host.CallSelector(kSelectorFinish), 0);
    }
}
