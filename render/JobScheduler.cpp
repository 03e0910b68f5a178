// The scheduler of threaded jobs. The calling thread plans the pieces, starts one worker per
// slot, waits for any worker to finish, hands that piece to the job's finish step and gives the
// slot's worker the next piece. Workers only compute; everything else stays on the calling
// thread. A module without threads runs the same steps of each piece on the calling thread.
#include "render/JobScheduler.h"

#include <chrono>
#include <cstdlib>
#include <new>

#include "render/LevelReduction.h"
#include "render/ThreadPlatform.h"

// A slot of the running job: its events, the piece in it and its worker.
struct JobSlot {
    ThreadEvent* goEvent;
    ThreadEvent* doneEvent;
    PieceRecord* piece;
    WorkerThread* thread;
    const JobBody* body;
    SlotKeep keep;
    bool quit;  // set for the worker to end instead of computing a piece
};

// The slots of the calling thread's jobs with their events and workers: made for one job and
// ended with it, or kept from job to job while a JobCrewScope is open.
struct JobCrew {
    int32_t slotCount;  // slots with both events, from the first
    JobSlot slots[kMaxJobSlots];
    ThreadEvent* doneEvents[kMaxJobSlots];
};

namespace {

// The crew of the calling thread's open scope; null when none is open.
thread_local JobCrew* tScopedCrew = nullptr;

// The state of one run of a job, on the calling thread's stack for the length of the run.
struct JobRun {
    const JobBody* body;
    int32_t jobCode;
    PiecePlan plan;
    int32_t total;
    int32_t started;
    int32_t done;
    int32_t running;  // pieces started and not yet finished
    int16_t error;    // once set, no further piece starts
    int32_t lastProgressTime;
    int32_t slotCount;  // the crew's slots this job uses, from the first
    JobSlot* slots;
    ThreadEvent** doneEvents;
};

// Set by a module that starts no threads: its jobs run on the calling thread.
bool gJobsInline = false;

int32_t CurrentTimeSeconds()
{
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return int32_t(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

void StopJob(JobRun* run, int16_t error)
{
    if (run->error == 0)
        run->error = error;
}

// A worker serves its slot for the whole run: it computes the piece the slot holds whenever the
// go event comes and says so by the done event, until it is told to quit. A thread started and
// joined for every piece cost the calling thread 80 to 140 microseconds each on this project's
// build machine: 40 to 70 ms for the 512 pieces of an 8192 x 4096 render, and as much again for
// the clearing of its source, whose pieces are short.
void WorkerThreadProc(void* argument)
{
    JobSlot* slot = static_cast<JobSlot*>(argument);
    for (;;) {
        ThreadEventWait(slot->goEvent);
        if (slot->quit)
            return;
        slot->body->work(slot->piece);
        // The slot and the piece belong to the calling thread from here on.
        ThreadEventSet(slot->doneEvent);
    }
}

void ReleasePiece(const JobBody* body, PieceRecord** pieceSlot)
{
    if (body->release)
        body->release(*pieceSlot);
    std::free(*pieceSlot);
    *pieceSlot = nullptr;
}

// Piece `index` of the plan, set up for the slot; null when it cannot be made, in which case
// nothing of it remains.
PieceRecord* MakePiece(JobRun* run, int32_t index, const JobParams& params, JobSlot* slot)
{
    const JobBody* body = run->body;
    PieceRecord* piece = static_cast<PieceRecord*>(std::calloc(1, sizeof(PieceRecord)));
    if (!piece)
        return nullptr;
    piece->plan = run->plan;
    piece->plan.pieceIndex = index;
    PlanPieceRect(&piece->plan);
    piece->jobCode = run->jobCode;
    piece->jobParams = params;
    piece->slotKeep = &slot->keep;
    if (body->setUp && !body->setUp(piece))
        ReleasePiece(body, &piece);
    return piece;
}

// Finishes a computed piece unless the job has stopped, and frees it.
void CompletePiece(JobRun* run, PieceRecord** pieceSlot)
{
    const JobBody* body = run->body;
    if (run->error == 0 && body->finish) {
        int16_t result = body->finish(*pieceSlot);
        if (result != 0)
            StopJob(run, result);
    }
    ReleasePiece(body, pieceSlot);
    run->done += 1;
}

void ReportJobProgress(JobRun* run)
{
    if (!run->body->progress)
        return;
    int32_t now = CurrentTimeSeconds();
    if (now - run->lastProgressTime >= 2) {
        run->body->progress(run->done, run->total);
        run->lastProgressTime = now;
    }
}

// Creates piece `index` in the slot and hands it to the slot's worker, started with the slot's
// first piece; false when the piece or the worker cannot be made, in which case nothing of the
// piece remains.
bool StartPiece(JobRun* run, int32_t index, const JobParams& params, JobSlot* slot)
{
    const JobBody* body = run->body;
    PieceRecord* piece = MakePiece(run, index, params, slot);
    if (!piece)
        return false;
    piece->goEvent = slot->goEvent;
    piece->doneEvent = slot->doneEvent;
    ThreadEventReset(slot->doneEvent);
    slot->piece = piece;
    if (!slot->thread)
        slot->thread = WorkerThreadStart(WorkerThreadProc, slot, kWorkerStackBytes);
    if (!slot->thread) {
        slot->piece = nullptr;
        ReleasePiece(body, &piece);
        return false;
    }
    ThreadEventSet(slot->goEvent);
    run->started += 1;
    run->running += 1;
    return true;
}

// The calling thread's handling of a finished piece: finish it unless the job has stopped, free it
// and start the next piece in the same slot.
void FinishPiece(JobRun* run, JobSlot* slot)
{
    PieceRecord* piece = slot->piece;
    slot->piece = nullptr;
    const JobParams params = piece->jobParams;
    CompletePiece(run, &piece);
    run->running -= 1;

    if (run->error == 0 && run->started < run->total && !StartPiece(run, run->started, params, slot))
        StopJob(run, kMemFullErr);
    ReportJobProgress(run);
}

// The job on the calling thread alone: each piece is set up, computed and finished before the
// next is made; no event is made and no thread started.
void RunPiecesInline(JobRun* run, const JobParams& params)
{
    const JobBody* body = run->body;
    JobSlot inlineSlot{};
    JobSlot* slot = &inlineSlot;
    run->slotCount = 1;
    while (run->error == 0 && run->started < run->total) {
        PieceRecord* piece = MakePiece(run, run->started, params, slot);
        if (!piece) {
            StopJob(run, kMemFullErr);
            break;
        }
        run->started += 1;
        body->work(piece);
        CompletePiece(run, &piece);
        ReportJobProgress(run);
    }
    if (body->releaseKept && slot->keep.kept)
        body->releaseKept(&slot->keep);
}

// Gives the job the crew's first `wanted` slots, making the events of those the crew lacks; a
// slot without both is never waited on, and the job runs on the slots it has.
void OpenSlots(JobRun* run, JobCrew* crew, int32_t wanted)
{
    while (crew->slotCount < wanted) {
        JobSlot& slot = crew->slots[crew->slotCount];
        slot.goEvent = ThreadEventCreate();
        slot.doneEvent = ThreadEventCreate();
        slot.thread = nullptr;
        if (!slot.goEvent || !slot.doneEvent) {
            ThreadEventClose(slot.goEvent);
            ThreadEventClose(slot.doneEvent);
            break;
        }
        crew->doneEvents[crew->slotCount] = slot.doneEvent;
        ++crew->slotCount;
    }
    run->slotCount = wanted < crew->slotCount ? wanted : crew->slotCount;
    for (int32_t i = 0; i < run->slotCount; ++i) {
        JobSlot& slot = run->slots[i];
        slot.piece = nullptr;
        slot.body = run->body;
        slot.keep.kept = nullptr;
        slot.quit = false;
    }
}

// Hands what the job's slots kept to the job's body.
void ReleaseKeeps(JobRun* run)
{
    for (int32_t i = 0; i < run->slotCount; ++i) {
        if (run->body->releaseKept && run->slots[i].keep.kept)
            run->body->releaseKept(&run->slots[i].keep);
    }
}

// Ends the crew's workers, each waiting for its go event with no piece of its own, and closes
// its events.
void EndCrew(JobCrew* crew)
{
    for (int32_t i = 0; i < crew->slotCount; ++i) {
        JobSlot& slot = crew->slots[i];
        if (slot.thread) {
            slot.quit = true;
            ThreadEventSet(slot.goEvent);
            WorkerThreadJoin(slot.thread);
            slot.thread = nullptr;
        }
        ThreadEventClose(slot.goEvent);
        ThreadEventClose(slot.doneEvent);
    }
    crew->slotCount = 0;
}

// The job on worker threads: one slot per worker, each finished piece handed to the calling
// thread and followed by the next in the same slot.
void RunThreadedPieces(JobRun* run, JobCrew* crew, const JobParams& params, int32_t wanted)
{
    run->slots = crew->slots;
    run->doneEvents = crew->doneEvents;
    OpenSlots(run, crew, wanted);
    if (run->slotCount == 0)
        StopJob(run, kMemFullErr);
    for (int32_t i = 0; i < run->slotCount && run->error == 0; ++i) {
        if (!StartPiece(run, run->started, params, &run->slots[i]))
            StopJob(run, kMemFullErr);
    }
    while (run->running > 0) {
        int32_t r = ThreadEventWaitAny(run->doneEvents, run->slotCount);
        FinishPiece(run, &run->slots[r]);
    }
    ReleaseKeeps(run);
    if (crew != tScopedCrew)
        EndCrew(crew);
}

}  // namespace

void JobParamsInitEmpty(JobParams* params)
{
    params->image = nullptr;
    params->level = -1;
    params->rect = VRect{0, 0, 0, 0};
    params->data = nullptr;
}

JobCrewScope::JobCrewScope() : crew_(nullptr)
{
    if (tScopedCrew || gJobsInline)
        return;
    crew_ = new (std::nothrow) JobCrew{};
    tScopedCrew = crew_;
}

JobCrewScope::~JobCrewScope()
{
    if (!crew_)
        return;
    tScopedCrew = nullptr;
    EndCrew(crew_);
    delete crew_;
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

void RunJobsInline(bool inlineJobs)
{
    gJobsInline = inlineJobs;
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

JobOutcome RunPieceJobOn(const JobBody* body, int32_t jobCode, const JobParams& params,
                         const VRect& rect, int32_t processorCount)
{
    JobRun state{};
    JobRun* run = &state;
    run->body = body;
    run->jobCode = jobCode;
    run->lastProgressTime = CurrentTimeSeconds() - 2;
    PlanPieces(&run->plan, rect);
    run->total = run->plan.pieceCount > 0 ? run->plan.pieceCount : 0;
    const int32_t wanted = ComputeWorkerCount(run->total, processorCount);
    if (!body)
        return JobOutcome{kJobRefused, 0, 0, 0, 0};
    JobOutcome outcome{0, run->total, 0, 0, wanted};
    if (run->total == 0)
        return outcome;

    if (gJobsInline) {
        RunPiecesInline(run, params);
    } else if (tScopedCrew) {
        RunThreadedPieces(run, tScopedCrew, params, wanted);
    } else {
        JobCrew crew{};
        RunThreadedPieces(run, &crew, params, wanted);
    }
    if (run->error == kMemFullErr && body->failed)
        body->failed(kMemFullErr);
    return JobOutcome{run->error, run->total, run->started, run->done, run->slotCount};
}

JobOutcome RunPieceJob(const JobBody* body, int32_t jobCode, const JobParams& params, const VRect& rect)
{
    return RunPieceJobOn(body, jobCode, params, rect, ProcessorCount());
}

JobOutcome RunJob(int32_t jobCode, const JobParams& params)
{
    return RunPieceJob(JobBodyFor(jobCode), jobCode, params, params.rect);
}
