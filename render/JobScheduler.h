// The threaded job scheduler: a job's rectangle is cut into 256 x 256 pieces, each computed on a
// worker thread (or, in a module without threads, on the calling thread), and every finished
// piece is handed back to the calling thread. The scheduler
// owns its run: its state lives in the run, and the outcome is returned.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"
#include "render/PiecePlan.h"
#include "render/PieceRecord.h"

struct TiledImage;
struct WorkState;
struct ThreadEvent;

enum JobCode : int32_t {
    JobRenderOutput = 2,
    JobReduceLevel = -1000,
    JobReduceLevelFloat = -1001,
    JobClearSourceLevel = -1002,
};

constexpr int32_t kMaxJobSlots = 100;
constexpr int32_t kWorkerStackBytes = 200000;

// The parameters of a job, copied into every piece.
struct JobParams {
    TiledImage* image;  // the image whose level is built; null for the output render
    int32_t level;      // the level read by a level job; -1 for the output render
    VRect rect;         // the rectangle a level job plans over
    const void* data;   // what else the job's body reads, the caller's for the length of the job
};

// What a slot keeps from one of its pieces to the next for the job's body (the output render's
// cell grids): empty when the run starts, handed to the body's releaseKept when it ends.
struct SlotKeep {
    void* kept;
};

// One piece of a threaded job: the plan copy with the piece's own rectangle, the slot's events
// and the job's parameters. A worker writes only its own record and what the record points to.
struct PieceRecord {
    int32_t jobCode;
    PiecePlan plan;
    WorkState* workState;
    ThreadEvent* goEvent;
    ThreadEvent* doneEvent;
    PieceRenderParts render;  // the output render's searches, working image and contexts
    JobParams jobParams;
    SlotKeep* slotKeep;  // the keep of the piece's slot; null for a piece made outside a run
};

// What a job does with one piece: set it up on the calling thread (optional; false when it
// cannot be allocated), compute it on the worker, finish it on the calling thread (optional;
// a non-zero result stops the job, and no later piece is finished) and release what set-up
// allocated (optional). The job speaks to the world only through its body: progress (optional)
// hears, on the calling thread and at most every two seconds, how many pieces are done; failed
// (optional) hears the result when the job stops for want of a piece, an event or a thread.
// releaseKept (optional) releases what the slots kept, when the run ends.
struct JobBody {
    bool (*setUp)(PieceRecord* piece);
    void (*work)(PieceRecord* piece);
    int16_t (*finish)(PieceRecord* piece);
    void (*release)(PieceRecord* piece);
    void (*progress)(int32_t done, int32_t total);
    void (*failed)(int16_t result);
    void (*releaseKept)(SlotKeep* keep);
};

// What a run of a job came to: 0, the first non-zero finish result, or kMemFullErr when a
// piece, event or thread could not be made; and how far it got.
struct JobOutcome {
    int16_t result;
    int32_t piecesPlanned;
    int32_t piecesStarted;
    int32_t piecesDone;
    int32_t workerCount;
};

// A job code the scheduler holds no body for (the output render runs through the render entry,
// whose pieces need its set-up): the run is refused and nothing is planned.
constexpr int16_t kJobRefused = kFilterBadParameters;

void JobParamsInitEmpty(JobParams* params);
// The body of a job code, null for a code the scheduler does not know.
const JobBody* JobBodyFor(int32_t jobCode);
// Runs a job over its rectangle on as many workers as the machine has processors, and returns
// when every started piece is finished and every worker has ended.
JobOutcome RunJob(int32_t jobCode, const JobParams& params);
JobOutcome RunPieceJob(const JobBody* body, int32_t jobCode, const JobParams& params, const VRect& rect);
// The same on a given number of processors, for the tests and benchmarks that vary it.
JobOutcome RunPieceJobOn(const JobBody* body, int32_t jobCode, const JobParams& params,
                         const VRect& rect, int32_t processorCount);
struct JobCrew;

// While one is open, the jobs the calling thread runs share their workers: a worker started for
// one job waits for the next one's pieces and ends when the scope closes, where every job
// started and ended its own (a start and join cost 80 to 140 microseconds on this project's
// build machine, and loading a source runs a dozen jobs, most of them short). A scope opened
// inside another, or in a module without threads, changes nothing. Every job still returns only
// when its pieces are finished.
class JobCrewScope {
public:
    JobCrewScope();
    ~JobCrewScope();
    JobCrewScope(const JobCrewScope&) = delete;
    JobCrewScope& operator=(const JobCrewScope&) = delete;

private:
    JobCrew* crew_;  // the crew this scope opened; null when it opened none
};
// For a module that starts no threads (the 32-bit module): every job then runs on the calling
// thread, piece after piece, each set up, computed, stored and finished before the next is made.
void RunJobsInline(bool inlineJobs);
// Slots for a plan: one per processor, at most one per piece, never more than 100.
int32_t ComputeWorkerCount(int32_t pieceTotal, int32_t processorCount);
