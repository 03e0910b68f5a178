// The 32-bit module takes its run's buffers (the row buffer, five small buffers, the job array and
// the work buffer) through the host's buffer procedures, and every run gives back all it took:
// as many allocations as frees and locks as unlocks, also when the run ends part way.
#include <gtest/gtest.h>

#include "Module32Test.h"
#include "base/HeapBlocks.h"
#include "build32/ModuleEntry.h"
#include "build32/RowDriver.h"
#include "host/HostAccess.h"
#include "host/WorkState.h"
#include "hostsim/HostSession.h"
#include "plugin/PluginEntry.h"

namespace {

// Everything the host lent came back, through the procedure that matches the one that lent it.
void ExpectAllGivenBack(const HostSession& host)
{
    const HostCounters& c = host.Counters();
    EXPECT_EQ(host.LiveBufferCount(), 0);
    EXPECT_EQ(host.LockedBufferCount(), 0);
    EXPECT_EQ(c.buffersFreed, c.buffersAllocated);
    EXPECT_EQ(c.bufferUnlocks, c.bufferLocks);
    EXPECT_EQ(c.badCalls, 0);
}

// A host token: neither a heap block's (-1) nor moveable memory's (0).
bool FromTheHost(intptr_t token)
{
    return token != kHeapBlockToken && token != 0;
}

class RunBuffersTest : public Module32Test {};

TEST_F(RunBuffersTest, TheRunsBuffersAreTheHostsUntilTheLastRow)
{
    HostSession host(ModuleEntryDispatch, WaveDocument(40, 30));
    ASSERT_EQ(host.CallSelector(kSelectorParameters), 0);
    ASSERT_EQ(host.CallSelector(kSelectorPrepare), 0);
    ASSERT_EQ(host.CallSelector(kSelectorStart), 0);
    // The eight run buffers, allocated and locked once each; nothing else of the start is the
    // host's.
    EXPECT_EQ(host.Counters().buffersAllocated, 8);
    EXPECT_EQ(host.Counters().bufferLocks, 8);
    EXPECT_EQ(host.LiveBufferCount(), 8);

    int16_t result = 0;
    gFilterRecord = &host.Record();
    gDataHandle = &host.DataSlot();
    gResult = &result;
    ASSERT_TRUE(LockModule32Handles());
    const WorkState* w = gWorkState;
    EXPECT_TRUE(FromTheHost(w->rowBufferToken));
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_TRUE(FromTheHost(w->auxBufferTokens[i])) << i;
    EXPECT_TRUE(FromTheHost(w->rowDriver.jobArrayToken));
    EXPECT_TRUE(FromTheHost(w->workBufferToken));
    EXPECT_EQ(w->workBuffer->marker, kWorkBufferMarker);
    HostUnlockHandle(reinterpret_cast<Handle>(host.DataSlot()));
    HostUnlockHandle(host.Record().parameters);

    EXPECT_EQ(host.CallSelector(kSelectorContinue), 0);
    EXPECT_FALSE(host.RequestPending());
    ExpectAllGivenBack(host);
    EXPECT_EQ(host.CallSelector(kSelectorFinish), 0);
    ExpectAllGivenBack(host);
}

struct EndCase {
    const char* name;
    HostConfig config;
    bool rowBufferMissing;  // a row buffer the start cannot have
    OSErr result;
};

HostConfig Config(void (*set)(HostConfig*))
{
    HostConfig config;
    set(&config);
    return config;
}

TEST_F(RunBuffersTest, ARunThatEndsPartWayGivesBackAllItTook)
{
    const EndCase cases[] = {
        {"the whole run", HostConfig(), false, 0},
        {"stopped by the user", Config([](HostConfig* c) { c->abortFromCall = 0; }), false, kUserCanceledErr},
        {"advanceState fails at a row", Config([](HostConfig* c) { c->failAdvanceFrom = 12; }), false, -36},
        {"advanceState fails at the source", Config([](HostConfig* c) { c->failAdvanceFrom = 0; }), false, -36},
        {"a multichannel document", Config([](HostConfig* c) { c->imageMode = kModeMultichannel; }), false, 1},
        {"no row buffer", HostConfig(), true, 3},
        {"the host lends three buffers", Config([](HostConfig* c) { c->failBufferAllocateFrom = 3; }), false, 0},
        {"the host locks two", Config([](HostConfig* c) { c->failBufferLockFrom = 2; }), false, 0},
        {"a host without buffers", Config([](HostConfig* c) { c->bufferProcs = false; }), false, 0},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostSession host(ModuleEntryDispatch, WaveDocument(24, 70), c.config);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(host.CallSelector(kSelectorParameters), 0);
        EXPECT_EQ(host.CallSelector(kSelectorPrepare), 0);
        if (c.rowBufferMissing) {
            int16_t result = 0;
            gFilterRecord = &host.Record();
            gDataHandle = &host.DataSlot();
            gResult = &result;
            ASSERT_TRUE(LockModule32Handles());
            gWorkState->rowPlan[1] = -1;
            HostUnlockHandle(reinterpret_cast<Handle>(host.DataSlot()));
            HostUnlockHandle(host.Record().parameters);
        }
        OSErr result = host.CallSelector(kSelectorStart);
        while (result == 0 && host.RequestPending())
            result = host.CallSelector(kSelectorContinue);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.result);
        EXPECT_FALSE(host.RequestPending());
        ExpectAllGivenBack(host);
        EXPECT_EQ(host.CallSelector(kSelectorFinish), 0);
        ExpectAllGivenBack(host);
    }
}

}  // namespace
