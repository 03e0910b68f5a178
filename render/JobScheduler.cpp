// The scheduler of threaded jobs. The calling thread plans the pieces, starts one worker per
// slot, waits for any worker to finish, hands that piece to the job's finish step and starts the
// next piece in the freed slot. Workers only compute; everything else stays on the calling thread.
#include "render/JobScheduler.h"

#include <chrono>
#include <cstring>

#include "host/HostAccess.h"
#include "host/MemoryBlocks.h"
#include "host/WorkState.h"
#include "render/LevelReduction.h"
#include "render/ThreadPlatform.h"

PiecePlan gPiecePlan;
int32_t gPieceTotal = 0;
int32_t gPiecesStarted = 0;
int32_t gPiecesDone = 0;
int32_t gRenderRunning = 0;
int32_t gWorkerCount = 0;
int32_t gLastProgressTime = 0;

static constexpr int16_t kOutOfMemory = -108;

// A slot of the running job: its events, the piece in it and that piece's worker.
struct JobSlot {
    ThreadEvent* goEvent;
    ThreadEvent* doneEvent;
    PieceRecord* piece;
    WorkerThread* thread;
    const JobBody* body;
};

// Pieces started and not yet finished, and whether the job has stopped starting pieces.
static int32_t gPiecesRunning = 0;
static int16_t gJobError = 0;

static int32_t CurrentTimeSeconds()
{
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return int32_t(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

static void LevelPieceWork(PieceRecord* piece)
{
    RunLevelJob(piece, piece->jobCode);
}

static const JobBody kLevelJobBody = {nullptr, LevelPieceWork, nullptr, nullptr, 0};

void JobParamsInitEmpty(JobParams* params)
{
    params->image = nullptr;
    params->level = -1;
    params->rect = VRect{0, 0, 0, 0};
}

const JobBody* JobBodyFor(int32_t jobCode)
{
    switch (jobCode) {
    case JobReduceLevel:
    case JobReduceLevelFloat:
        return &kLevelJobBody;
    default:
        return nullptr;
    }
}

int32_t ComputeWorkerCount(int32_t pieceTotal, int32_t processorCount)
{
    int32_t count = processorCount < 1 ? 1 : processorCount;
    if (count > pieceTotal)
        count = pieceTotal;
    if (count > kMaxJobSlots)
        count = kMaxJobSlots;
    return count;
}

static void RenderWorkerThreadProc(void* argument)
{
    JobSlot* slot = static_cast<JobSlot*>(argument);
    PieceRecord* piece = slot->piece;
    const JobBody* body = slot->body;
    ThreadEventWait(piece->goEvent);
    body->work(piece);
    // The slot and the piece belong to the calling thread from here on.
    ThreadEventSet(piece->doneEvent);
}

static void PieceRecordRelease(const JobBody* body, PieceRecord** pieceSlot)
{
    if (body->release)
        body->release(*pieceSlot);
    void* record = *pieceSlot;
    MemFreeAndNull(&record);
    *pieceSlot = nullptr;
}

// Creates piece `index` in the slot and starts its worker; false when the piece or its thread
// cannot be made, in which case nothing of it remains.
static bool StartPiece(int32_t index, int32_t jobCode, const JobParams& params, JobSlot* slot)
{
    const JobBody* body = slot->body;
    PieceRecord* piece = static_cast<PieceRecord*>(MemAlloc(int32_t(sizeof(PieceRecord))));
    if (!piece)
        return false;
    std::memset(piece, 0, sizeof(PieceRecord));
    piece->plan = gPiecePlan;
    piece->plan.pieceIndex = index;
    PlanPieceRect(&piece->plan);
    piece->jobCode = jobCode;
    piece->workState = gWorkState;
    piece->jobParams = params;
    if (body->setUp && !body->setUp(piece)) {
        PieceRecordRelease(body, &piece);
        return false;
    }
    piece->goEvent = slot->goEvent;
    piece->doneEvent = slot->doneEvent;
    ThreadEventReset(slot->doneEvent);
    ThreadEventSet(slot->goEvent);
    slot->piece = piece;
    slot->thread = WorkerThreadStart(RenderWorkerThreadProc, slot, kWorkerStackBytes);
    if (!slot->thread) {
        ThreadEventReset(slot->goEvent);
        slot->piece = nullptr;
        PieceRecordRelease(body, &piece);
        return false;
    }
    gPiecesStarted += 1;
    gPiecesRunning += 1;
    return true;
}

static void StopJob(int16_t error)
{
    if (gJobError == 0)
        gJobError = error;
}

// The calling thread's handling of a finished piece: join its worker, finish it unless the job
// has stopped, free it and start the next piece in the same slot.
static void FinishPiece(JobSlot* slot)
{
    const JobBody* body = slot->body;
    WorkerThreadJoin(slot->thread);
    slot->thread = nullptr;
    PieceRecord* piece = slot->piece;
    slot->piece = nullptr;
    if (gJobError == 0 && body->finish) {
        int16_t result = body->finish(piece);
        if (result != 0)
            StopJob(result);
    }
    JobParams params = piece->jobParams;
    int32_t jobCode = piece->jobCode;
    PieceRecordRelease(body, &piece);
    gPiecesRunning -= 1;
    gPiecesDone += 1;

    if (gJobError == 0 && gPiecesStarted < gPieceTotal &&
        !StartPiece(gPiecesStarted, jobCode, params, slot))
        StopJob(kOutOfMemory);
    if (gPiecesRunning == 0)
        gRenderRunning = 0;

    if (body->reportsProgress) {
        int32_t now = CurrentTimeSeconds();
        if (now - gLastProgressTime >= 2) {
            // The host's procedure receives one more than it is given: report the pieces done
            // so far, never more than the total.
            HostReportProgress(gPiecesDone - 1, gPieceTotal);
            gLastProgressTime = now;
        }
    }
}

int16_t RunPieceJob(const JobBody* body, int32_t jobCode, const JobParams& params,
                    const VRect& rect, int32_t processorCount)
{
    gPiecesDone = 0;
    gPiecesStarted = 0;
    gPiecesRunning = 0;
    gJobError = 0;
    gLastProgressTime = CurrentTimeSeconds() - 2;
    PlanPieces(&gPiecePlan, rect);
    gPieceTotal = gPiecePlan.pieceCount > 0 ? gPiecePlan.pieceCount : 0;
    gWorkerCount = ComputeWorkerCount(gPieceTotal, processorCount);
    if (gPieceTotal == 0 || !body)
        return 0;

    JobSlot slots[kMaxJobSlots];
    ThreadEvent* doneEvents[kMaxJobSlots];
    int32_t slotCount = 0;
    for (int32_t i = 0; i < gWorkerCount; ++i) {
        JobSlot& slot = slots[i];
        slot.goEvent = ThreadEventCreate();
        slot.doneEvent = ThreadEventCreate();
        slot.piece = nullptr;
        slot.thread = nullptr;
        slot.body = body;
        if (!slot.goEvent || !slot.doneEvent) {
            // A slot without both events is never waited on; the job runs on the slots it has.
            ThreadEventClose(slot.goEvent);
            ThreadEventClose(slot.doneEvent);
            break;
        }
        doneEvents[i] = slot.doneEvent;
        ++slotCount;
    }
    gWorkerCount = slotCount;
    if (slotCount == 0)
        StopJob(kOutOfMemory);

    for (int32_t i = 0; i < slotCount && gJobError == 0; ++i) {
        if (!StartPiece(gPiecesStarted, jobCode, params, &slots[i]))
            StopJob(kOutOfMemory);
    }
    gRenderRunning = gPiecesRunning > 0 ? 1 : 0;
    while (gRenderRunning == 1) {
        int32_t r = ThreadEventWaitAny(doneEvents, slotCount);
        FinishPiece(&slots[r]);
    }
    for (int32_t i = 0; i < slotCount; ++i) {
        ThreadEventClose(slots[i].goEvent);
        ThreadEventClose(slots[i].doneEvent);
    }
    if (gJobError == kOutOfMemory)
        HostSetResult(kOutOfMemory);
    return gJobError;
}

int16_t RunThreadedJob(int32_t jobCode, const JobParams& params)
{
    return RunPieceJob(JobBodyFor(jobCode), jobCode, params, params.rect, ProcessorCount());
}

int16_t RunJob(int32_t jobCode, const JobParams& params)
{
    JobParams copy = params;
    return RunThreadedJob(jobCode, copy);
}
