// The piece plan and the threaded job scheduler: coverage of the rectangle, slot counts,
// results independent of the number of workers, and how a failing piece stops a job.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "base/TexelAccess.h"
#include "base/TiledImage.h"
#include "host/HostAccess.h"
#include "render/JobScheduler.h"
#include "render/ThreadPlatform.h"

namespace {

TEST(PiecePlan, PiecesCoverTheRectangleExactlyOnce)
{
    struct Case {
        int32_t width, height, pieces;
    } cases[] = {{0, 0, 0},   {0, 50, 0},     {1, 1, 1},          {255, 255, 1},
                 {256, 256, 1}, {257, 256, 2}, {257, 257, 4},     {600, 300, 6},
                 {40000, 3, 157}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        PiecePlan plan;
        PlanPieces(&plan, VRect{100, 200, 100 + c.height, 200 + c.width});
        ASSERT_EQ(plan.pieceCount, c.pieces);
        EXPECT_EQ(plan.pieceRect.top, -1);
        std::vector<uint8_t> covered(size_t(c.width) * size_t(c.height), 0);
        for (int32_t i = 0; i < plan.pieceCount; ++i) {
            PiecePlan copy = plan;
            copy.pieceIndex = i;
            PlanPieceRect(&copy);
            const VRect& r = copy.pieceRect;
            ASSERT_GE(r.left, 0);
            ASSERT_GE(r.top, 0);
            ASSERT_LE(r.right, c.width);
            ASSERT_LE(r.bottom, c.height);
            ASSERT_LT(r.left, r.right);
            ASSERT_LT(r.top, r.bottom);
            ASSERT_LE(r.right - r.left, 256);
            ASSERT_LE(r.bottom - r.top, 256);
            for (int32_t y = r.top; y < r.bottom; ++y)
                for (int32_t x = r.left; x < r.right; ++x)
                    covered[size_t(y) * size_t(c.width) + size_t(x)] += 1;
        }
        for (uint8_t count : covered)
            ASSERT_EQ(count, 1);
    }
}

TEST(PiecePlan, WorkedExampleAndTileArithmetic)
{
    PiecePlan plan;
    PlanPieces(&plan, VRect{0, 0, 300, 600});
    EXPECT_EQ(plan.piecesPerRow, 3);
    struct Case {
        int32_t index;
        VRect rect;
    } cases[] = {{0, {0, 0, 256, 256}}, {2, {0, 512, 256, 600}}, {5, {256, 512, 300, 600}}};
    for (const Case& c : cases) {
        plan.pieceIndex = c.index;
        PlanPieceRect(&plan);
        EXPECT_EQ(std::memcmp(&plan.pieceRect, &c.rect, sizeof(VRect)), 0) << c.index;
    }
    EXPECT_EQ(DivCeil(0, 256), 0);
    EXPECT_EQ(DivCeil(1, 256), 1);
    EXPECT_EQ(DivCeil(512, 256), 2);
    EXPECT_EQ(LastTileSize(1, 600, 512), 88);
    EXPECT_EQ(LastTileSize(0, 600, 512), 512);
}

TEST(JobScheduler, WorkerCount)
{
    struct Case {
        int32_t pieces, processors, slots;
    } cases[] = {{10, 1, 1}, {3, 8, 3}, {10000, 150, 100}, {5, 0, 1}, {0, 4, 0}, {1, 64, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ComputeWorkerCount(c.pieces, c.processors), c.slots)
            << c.pieces << " pieces, " << c.processors << " processors";
    EXPECT_GE(ProcessorCount(), 1);
}

TEST(JobScheduler, EmptyRectangleRunsNothing)
{
    JobParams params;
    JobParamsInitEmpty(&params);
    EXPECT_EQ(params.level, -1);
    const JobOutcome outcome =
        RunPieceJobOn(JobBodyFor(JobReduceLevel), JobReduceLevel, params, VRect{0, 0, 0, 0}, 4);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.piecesPlanned, 0);
    EXPECT_EQ(outcome.piecesStarted, 0);
    EXPECT_EQ(JobBodyFor(12345), nullptr);
}

// A code without a body of the scheduler's, the output render among them, is refused: nothing
// is planned or started, and the result says so.
TEST(JobScheduler, CodesWithoutABodyAreRefused)
{
    JobParams params;
    JobParamsInitEmpty(&params);
    params.rect = VRect{0, 0, 300, 600};
    for (const int32_t code : {int32_t(JobRenderOutput), 12345}) {
        SCOPED_TRACE(code);
        const JobOutcome outcome = RunJob(code, params);
        EXPECT_EQ(outcome.result, kJobRefused);
        EXPECT_EQ(outcome.piecesPlanned, 0);
        EXPECT_EQ(outcome.piecesStarted, 0);
    }
}

// A level job gives the same bytes whatever the number of workers.
TEST(JobScheduler, LevelJobIndependentOfWorkerCount)
{
    for (int32_t floatReduction : {0, 1}) {
        TiledImage image;
        TiledImageBind(&image, nullptr);
        ASSERT_TRUE(TiledImageCreate(&image, 1100, 700, kPixelRgba8, kAddressWrapX));
        image.floatReduction = floatReduction;
        image.edgeFoldMode = kFoldWrapU;
        std::mt19937 random(7);
        for (int32_t y = 0; y < 700; ++y)
            for (int32_t x = 0; x < 1100; ++x)
                TiledImagePutTexel32(x, y, &image, 0, uint32_t(random()));
        int32_t code = floatReduction ? JobReduceLevelFloat : JobReduceLevel;
        JobParams params = {&image, 0, TiledImageLevelRect(&image, 1), nullptr};
        std::vector<uint32_t> reference;
        for (int32_t processors : {1, 2, 7, ProcessorCount()}) {
            for (int32_t i = image.firstTile[1]; i <= image.lastTile[1]; ++i)
                std::memset(image.tiles[i].data, 0, size_t(image.tiles[i].width) * image.tiles[i].height * 4);
            const JobOutcome outcome =
                RunPieceJobOn(JobBodyFor(code), code, params, params.rect, processors);
            ASSERT_EQ(outcome.result, 0);
            EXPECT_EQ(outcome.piecesDone, 6);
            EXPECT_EQ(outcome.workerCount, ComputeWorkerCount(6, processors));
            std::vector<uint32_t> level;
            for (int32_t y = 0; y < image.levelHeight[1]; ++y)
                for (int32_t x = 0; x < image.levelWidth[1]; ++x)
                    level.push_back(TiledImageGetTexel32(x, y, &image, 1));
            if (reference.empty())
                reference = level;
            else
                EXPECT_TRUE(level == reference) << processors << " processors";
        }
        TiledImageRelease(&image);
    }
}

// A test job whose pieces finish in index order: piece i's worker waits until the calling
// thread has handled piece i - 1, and the handler fails on one chosen piece.
struct OrderedJob {
    std::atomic<int32_t> releasedUpTo{0};
    std::atomic<int32_t> workersRunning{0};
    std::atomic<int32_t> worked{0};
    int32_t failOn = -1;
    int32_t failSetUpOn = -1;
    std::vector<int32_t> finished;
    std::vector<int32_t> written;
    int32_t setUp = 0;
    int32_t released = 0;
};
OrderedJob* gOrdered = nullptr;

bool OrderedSetUp(PieceRecord* piece)
{
    if (piece->plan.pieceIndex == gOrdered->failSetUpOn) {
        gOrdered->releasedUpTo = 1 << 30;
        return false;
    }
    ++gOrdered->setUp;
    return true;
}

void OrderedWork(PieceRecord* piece)
{
    gOrdered->workersRunning += 1;
    while (gOrdered->releasedUpTo.load() < piece->plan.pieceIndex)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    gOrdered->worked += 1;
    gOrdered->workersRunning -= 1;
}

int16_t OrderedFinish(PieceRecord* piece)
{
    int32_t index = piece->plan.pieceIndex;
    gOrdered->finished.push_back(index);
    if (index == gOrdered->failOn) {
        gOrdered->releasedUpTo = 1 << 30;
        return -30;
    }
    gOrdered->written.push_back(index);
    gOrdered->releasedUpTo = index + 1;
    return 0;
}

void OrderedRelease(PieceRecord*)
{
    ++gOrdered->released;
}

std::vector<int16_t> gFailures;
void RecordFailure(int16_t result)
{
    gFailures.push_back(result);
}

const JobBody kOrderedBody = {OrderedSetUp, OrderedWork, OrderedFinish, OrderedRelease, nullptr, RecordFailure, nullptr};

TEST(JobScheduler, HandlerErrorStopsTheJob)
{
    OrderedJob job;
    job.failOn = 2;
    gOrdered = &job;
    JobParams params;
    JobParamsInitEmpty(&params);
    gFailures.clear();
    // Ten pieces (5 x 2 of 256), four slots.
    const JobOutcome outcome =
        RunPieceJobOn(&kOrderedBody, JobRenderOutput, params, VRect{0, 0, 512, 1280}, 4);
    EXPECT_EQ(outcome.result, -30);
    EXPECT_EQ(outcome.piecesPlanned, 10);
    EXPECT_EQ(outcome.piecesStarted, 6);  // 0 to 3 at once, then 4 and 5 after pieces 0 and 1
    EXPECT_EQ(outcome.piecesDone, 6);
    EXPECT_EQ(outcome.workerCount, 4);
    // A result of the job's own finish step is the job's to report.
    EXPECT_TRUE(gFailures.empty());
    EXPECT_EQ(job.finished, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(job.written, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(job.worked.load(), 6);
    EXPECT_EQ(job.workersRunning.load(), 0);
    EXPECT_EQ(job.released, 6);
    gOrdered = nullptr;
}

TEST(JobScheduler, PieceThatCannotBeMadeEndsTheJobWithAnError)
{
    for (int32_t failing : {0, 3, 7}) {
        OrderedJob job;
        job.failSetUpOn = failing;
        gOrdered = &job;
        JobParams params;
        JobParamsInitEmpty(&params);
        gFailures.clear();
        const JobOutcome outcome =
            RunPieceJobOn(&kOrderedBody, JobRenderOutput, params, VRect{0, 0, 512, 1280}, 3);
        EXPECT_EQ(outcome.result, -108) << failing;
        EXPECT_EQ(outcome.piecesStarted, failing) << failing;
        EXPECT_EQ(outcome.piecesDone, failing) << failing;
        EXPECT_EQ(gFailures, std::vector<int16_t>{-108}) << failing;
        EXPECT_EQ(job.setUp, failing) << failing;
        EXPECT_EQ(job.released, failing + 1) << failing;  // the failed set-up is released too
        EXPECT_EQ(job.worked.load(), failing) << failing;
        EXPECT_EQ(job.workersRunning.load(), 0);
        // Only pieces that were made and computed are handed back.
        for (int32_t index : job.finished)
            EXPECT_LT(index, failing);
        gOrdered = nullptr;
    }
}

// A job whose slots keep something from piece to piece: every piece is finished on the calling
// thread, after its worker is done and never while another piece is finished, no piece after a
// failing finish, and what the slots kept is released once per slot.
struct KeptJob {
    std::thread::id caller;
    int32_t failFinishOn = -1;
    std::atomic<bool> finishedOffCaller{false};
    std::vector<int32_t> finished;
    std::vector<bool> workDoneAtFinish;
    int32_t keptMade = 0;
    int32_t keptReleased = 0;
};
KeptJob* gKept = nullptr;

bool KeptSetUp(PieceRecord* piece)
{
    if (!piece->slotKeep)
        return false;
    if (!piece->slotKeep->kept) {
        piece->slotKeep->kept = new int32_t(0);
        gKept->keptMade += 1;
    }
    *static_cast<int32_t*>(piece->slotKeep->kept) = -1;
    return true;
}

void KeptWork(PieceRecord* piece)
{
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    *static_cast<int32_t*>(piece->slotKeep->kept) = piece->plan.pieceIndex;
}

int16_t KeptFinish(PieceRecord* piece)
{
    if (std::this_thread::get_id() != gKept->caller)
        gKept->finishedOffCaller = true;
    const int32_t index = piece->plan.pieceIndex;
    gKept->workDoneAtFinish.push_back(*static_cast<int32_t*>(piece->slotKeep->kept) == index);
    gKept->finished.push_back(index);
    return index == gKept->failFinishOn ? -25 : 0;
}

void KeptReleaseKept(SlotKeep* keep)
{
    delete static_cast<int32_t*>(keep->kept);
    keep->kept = nullptr;
    gKept->keptReleased += 1;
}

const JobBody kKeptBody = {KeptSetUp, KeptWork, KeptFinish, nullptr, nullptr, nullptr, KeptReleaseKept};

// Twelve pieces (4 x 3 of 256) of a kept job on `slots` slots, with the checks every such job
// passes: each piece finished on the calling thread after its work, up to a failing finish,
// and what the slots kept released once per slot.
JobOutcome RunKeptJob(const JobBody* body, int32_t slots, int32_t failFinishOn, int16_t result)
{
    KeptJob job;
    job.caller = std::this_thread::get_id();
    job.failFinishOn = failFinishOn;
    gKept = &job;
    JobParams params;
    JobParamsInitEmpty(&params);
    const JobOutcome outcome = RunPieceJobOn(body, JobRenderOutput, params, VRect{0, 0, 700, 1000}, slots);
    EXPECT_EQ(outcome.result, result);
    EXPECT_FALSE(job.finishedOffCaller.load());
    EXPECT_EQ(job.workDoneAtFinish, std::vector<bool>(job.finished.size(), true));
    if (failFinishOn >= 0) {
        EXPECT_FALSE(job.finished.empty());
        if (!job.finished.empty()) {
            EXPECT_EQ(job.finished.back(), failFinishOn);
        }
    } else {
        EXPECT_EQ(job.finished.size(), 12u);
    }
    EXPECT_EQ(job.keptMade, outcome.workerCount);
    EXPECT_EQ(job.keptReleased, job.keptMade);
    gKept = nullptr;
    return outcome;
}

struct KeptCase {
    int32_t slots;
    int32_t failFinishOn;
    int16_t result;
};

TEST(JobScheduler, PiecesFinishOnTheCallingThreadAfterTheirWork)
{
    const KeptCase cases[] = {{1, -1, 0}, {4, -1, 0}, {8, -1, 0}, {3, 5, -25}};
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slots << " slots, finish fails on " << c.failFinishOn);
        RunKeptJob(&kKeptBody, c.slots, c.failFinishOn, c.result);
    }
}

// Jobs run while a crew scope is open share its workers: however many jobs, on however many
// slots, no more threads work than the largest job's slots, none of them the calling thread;
// each job still finishes every piece on the calling thread and releases what its slots kept,
// a failing job leaves the crew to the next, and after the scope closes jobs start their own.
std::mutex gWorkersLock;
std::set<std::thread::id> gWorkers;

void CrewWork(PieceRecord* piece)
{
    {
        std::lock_guard<std::mutex> hold(gWorkersLock);
        gWorkers.insert(std::this_thread::get_id());
    }
    KeptWork(piece);
}

const JobBody kCrewBody = {KeptSetUp, CrewWork, KeptFinish, nullptr, nullptr, nullptr, KeptReleaseKept};

TEST(JobScheduler, JobsInACrewScopeShareTheirWorkers)
{
    const KeptCase cases[] = {{4, -1, 0}, {2, -1, 0}, {3, 5, -25}, {4, -1, 0}, {1, -1, 0}};
    gWorkers.clear();
    {
        JobCrewScope crew;
        JobCrewScope inner;  // opens nothing: the outer scope's crew serves
        for (const KeptCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.slots << " slots, finish fails on " << c.failFinishOn);
            EXPECT_EQ(RunKeptJob(&kCrewBody, c.slots, c.failFinishOn, c.result).workerCount, c.slots);
        }
    }
    EXPECT_LE(gWorkers.size(), 4u);
    EXPECT_EQ(gWorkers.count(std::this_thread::get_id()), 0u);
    RunKeptJob(&kCrewBody, 4, -1, 0);
}

// A module without threads: each piece is made, computed and finished on the calling thread
// before the next is made, in index order, on one slot; a failing finish or set-up stops the job
// as it does on workers; level jobs give the same bytes.
TEST(JobScheduler, InlineJobsRunPieceAfterPieceOnTheCallingThread)
{
    RunJobsInline(true);
    JobParams params;
    JobParamsInitEmpty(&params);

    KeptJob kept;
    kept.caller = std::this_thread::get_id();
    gKept = &kept;
    JobOutcome outcome = RunPieceJobOn(&kKeptBody, JobRenderOutput, params, VRect{0, 0, 700, 1000}, 8);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.workerCount, 1);
    EXPECT_FALSE(kept.finishedOffCaller.load());
    const std::vector<int32_t> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(kept.finished, all);
    EXPECT_EQ(kept.workDoneAtFinish, std::vector<bool>(all.size(), true));
    EXPECT_EQ(kept.keptMade, 1);
    EXPECT_EQ(kept.keptReleased, 1);
    gKept = nullptr;

    struct Case {
        int32_t failOn;
        int32_t failSetUpOn;
        int16_t result;
        int32_t started;
        std::vector<int32_t> written;
        std::vector<int16_t> failures;
    } cases[] = {
        {2, -1, -30, 3, {0, 1}, {}},
        {-1, 3, -108, 3, {0, 1, 2}, {-108}},
        {-1, -1, 0, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "finish fails on " << c.failOn << ", set-up on " << c.failSetUpOn);
        OrderedJob job;
        job.failOn = c.failOn;
        job.failSetUpOn = c.failSetUpOn;
        gOrdered = &job;
        gFailures.clear();
        outcome = RunPieceJobOn(&kOrderedBody, JobRenderOutput, params, VRect{0, 0, 512, 1280}, 4);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.piecesStarted, c.started);
        EXPECT_EQ(outcome.piecesDone, c.started);
        EXPECT_EQ(job.worked.load(), c.started);
        EXPECT_EQ(job.written, c.written);
        EXPECT_EQ(gFailures, c.failures);
        gOrdered = nullptr;
    }

    TiledImage image;
    TiledImageBind(&image, nullptr);
    ASSERT_TRUE(TiledImageCreate(&image, 600, 300, kPixelRgba8, kAddressClamp));
    std::mt19937 random(11);
    for (int32_t y = 0; y < 300; ++y)
        for (int32_t x = 0; x < 600; ++x)
            TiledImagePutTexel32(x, y, &image, 0, uint32_t(random()));
    const JobParams level = {&image, 0, TiledImageLevelRect(&image, 1), nullptr};
    std::vector<uint32_t> pictures[2];
    for (const bool inlineJobs : {false, true}) {
        RunJobsInline(inlineJobs);
        outcome = RunJob(JobReduceLevel, level);
        EXPECT_EQ(outcome.result, 0);
        for (int32_t y = 0; y < image.levelHeight[1]; ++y)
            for (int32_t x = 0; x < image.levelWidth[1]; ++x)
                pictures[inlineJobs].push_back(TiledImageGetTexel32(x, y, &image, 1));
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
    TiledImageRelease(&image);
    RunJobsInline(false);
}

std::vector<std::pair<int32_t, int32_t>> gProgress;
void RecordProgress(int32_t done, int32_t total)
{
    gProgress.emplace_back(done, total);
}

void NoWork(PieceRecord*) {}
const JobBody kProgressBody = {nullptr, NoWork, nullptr, nullptr, RecordProgress, nullptr, nullptr};

TEST(JobScheduler, ProgressNeverExceedsTheTotal)
{
    JobParams params;
    JobParamsInitEmpty(&params);
    for (VRect rect : {VRect{0, 0, 1, 1}, VRect{0, 0, 600, 900}}) {
        gProgress.clear();
        const JobOutcome outcome = RunPieceJobOn(&kProgressBody, JobRenderOutput, params, rect, 2);
        ASSERT_FALSE(gProgress.empty());
        for (auto [done, total] : gProgress) {
            EXPECT_GE(done, 1);
            EXPECT_LE(done, total);
            EXPECT_EQ(total, outcome.piecesPlanned);
        }
    }
    // A one-pixel job reports once.
    gProgress.clear();
    RunPieceJobOn(&kProgressBody, JobRenderOutput, params, VRect{0, 0, 1, 1}, 2);
    EXPECT_EQ(gProgress, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}}));
}

TEST(ThreadPlatform, WaitAnyReturnsTheLowestSignalledAndResetsIt)
{
    std::vector<ThreadEvent*> events;
    for (int32_t i = 0; i < 100; ++i) {
        events.push_back(ThreadEventCreate());
        ASSERT_NE(events.back(), nullptr);
    }
    ThreadEventSet(events[97]);
    ThreadEventSet(events[70]);
    EXPECT_EQ(ThreadEventWaitAny(events.data(), 100), 70);
    EXPECT_EQ(ThreadEventWaitAny(events.data(), 100), 97);
    WorkerThread* thread = WorkerThreadStart(
        [](void* argument) { ThreadEventSet(static_cast<ThreadEvent*>(argument)); }, events[99],
        kWorkerStackBytes);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(ThreadEventWaitAny(events.data(), 100), 99);
    WorkerThreadJoin(thread);
    for (ThreadEvent* event : events)
        ThreadEventClose(event);
}

}  // namespace
