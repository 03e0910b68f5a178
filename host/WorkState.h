// The run's working records: the WorkState in the host's data handle, which survives between
// calls, and the WorkBuffer, one large block that exists from start to the end of the run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/KernelTable.h"
#include "base/TiledImage.h"
#include "host/BrickGrid.h"
#include "host/SettingsRecord.h"
#include "protocol/FilterProtocol.h"
#include "solids/NetMeasures.h"

struct SolidRecord;

constexpr int32_t kWorkStateSize = 22280;
constexpr int32_t kWorkBufferSize = 6661392;
constexpr int32_t kWorkBufferMarker = 123456;
constexpr int32_t kWorkBufferGuard = 111111111;
constexpr int32_t kSolidRecordSize = 3286500;
constexpr int32_t kImageSlotCount = 9;
constexpr int32_t kMapTableSize = 400;
constexpr int32_t kDialogControlCount = 200;
constexpr int32_t kAuxBufferSize = 16;
constexpr int32_t kMaxAuxBuffers = 5;
constexpr int32_t kPixelCellSize = 160;

// What only the 32-bit module keeps between calls: the current call's host record and result
// word, the host's filter rectangle as prepare saw it, and where its row-by-row render stands.
struct RowDriverState {
    int16_t* callResult;
    FilterRecord* callRecord;
    Rect savedFilterRect;
    int32_t filterWidth;
    int32_t filterHeight;
    int32_t currentRow;  // the next row to render, from the top of the render rectangle
    int32_t rowToRender;
    int32_t rowsDone;
    int32_t rowsTotal;
    uint8_t moreRows;
    uint8_t requestMask;
    int32_t requestExtents[4];  // mask rows first and last, input rows first and last
    int32_t abortCounter;
    int32_t progressCounter;
    int32_t previousProgress;
    // The job array (one record): the row's piece with its window of cell rows, set up while a
    // render runs; a run buffer, kept from start to the end of the run.
    void* jobArray;
    intptr_t jobArrayToken;
    int32_t rowsPainted;  // rows of a dialog preview already shown
};

struct WorkStateFields {
    uint8_t showDialog;
    VRect passRect;
    uint8_t* planarBuffer;
    int32_t planarWidth;
    int32_t planarHeight;
    int32_t planarPlaneSize;
    int32_t planarBytes;
    int32_t planarPlanes;
    struct WorkBuffer* workBuffer;
    VRect previewFrame;
    int32_t fitDivisor;
    int32_t pixelBounds[4];

    // Source-load words: what the loader of the host's source works through.
    int32_t loadRowCount;
    int32_t loadFirstRow;
    int32_t loadStep;
    uint8_t wantMask;
    uint8_t loadFlag1;
    uint8_t loadFlag2;
    int32_t requestBase;
    int32_t requestRows[4];

    VRect filterRect;
    int32_t rowPlan[4];
    int32_t renderWidth;
    int32_t renderHeight;
    int32_t thumbWidth;
    int32_t thumbHeight;
    int32_t rowCells;
    uint8_t firstRun;

    // Block tokens (-1: heap block) and the buffers they belong to.
    intptr_t rowBufferToken;
    intptr_t auxBufferTokens[kMaxAuxBuffers];
    intptr_t workBufferToken;
    uint8_t* rowBuffer;
    uint8_t* auxBuffers[kMaxAuxBuffers];

    TiledImage previewImage;
    TiledImage imageSlots[kImageSlotCount];

    int32_t dialogEndCode;
    int16_t undoSlot;
    void* mainDialogHandle;
    uint8_t dialogFlags[3];
    intptr_t meshCopyToken;
    void* meshCopy;
    int32_t solidBuildWord;
    // The export job's progress: layers done out of all.
    int32_t progressTotal;
    int32_t progressCount;
    RowDriverState rowDriver;
};

struct WorkState : WorkStateFields {
    uint8_t spare[kWorkStateSize - sizeof(WorkStateFields)];
};
static_assert(sizeof(WorkState) == kWorkStateSize);

// The settings snapshot of an undo slot: the record's layout plus two flag bytes that the
// render snapshot copy leaves alone.
struct UndoSnapshot {
    SettingsRecord settings;
};

struct WorkBufferFields {
    int32_t marker;
    alignas(8) uint8_t solidStorage[kSolidRecordSize];
    TiledImage* outputImage;
    TiledImage exportImage;  // the picture an export renders into, one layer at a time
    TiledImage* dotPreviewImage;
    BrickGrid brickGrid;  // the brick preview's model; cells null until built
    BrickColourCounts brickCounts;
    // The gore profile shares the Robinson table's storage and needs one entry more.
    float robinsonInverseTable[kMapTableSize + 1];
    float mollweideAngleTable[kMapTableSize];
    UndoSnapshot undoSnapshots[2];
    int32_t controlEnabled[kDialogControlCount + 1];  // ids 0 to 200
    int32_t rampTable[256];
    float oddsTable[256];
    KernelTable kernelTable;
    // Where the polyhedron export lays each face out alone, read back by the context build.
    FaceLayoutTables faceLayout;
};

struct WorkBuffer : WorkBufferFields {
    uint8_t spare[kWorkBufferSize - sizeof(WorkBufferFields)];
};
static_assert(sizeof(WorkBuffer) == kWorkBufferSize);

// The guard word is the block's last int32, wherever the compiler ends the fields.
inline int32_t* WorkBufferGuardWord(WorkBuffer* buffer)
{
    return reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(buffer) + kWorkBufferSize - sizeof(int32_t));
}

extern WorkState* gWorkState;

// The run's solid, kept in the work buffer's storage.
SolidRecord* WorkBufferSolid(WorkBuffer* buffer);
// The kernel table that a new image of the run binds: the work buffer's, none without a buffer.
KernelTable* WorkKernelTable(WorkState* workState);
// Releases the six cube-face images of the run.
void FreeFaceImages();

// Where a module takes its run's buffers (the row buffer, the small buffers, the job array and
// the work buffer): the 64-bit module from the process heap, with three small buffers and no job
// array; the 32-bit module through the host's buffer procedures.
struct RunBufferPlan {
    bool fromHost;
    int32_t auxBufferCount;  // at most kMaxAuxBuffers
    int32_t jobArrayBytes;   // 0: none
};
extern const RunBufferPlan kRunBuffers64;
extern const RunBufferPlan* gRunBufferPlan;
// A buffer of the run from where the plan says; null when it cannot be had. RunBufferFree gives
// one back by its token, wherever it came from, and clears both slots.
void* RunBufferAlloc(int32_t size, intptr_t* tokenSlot);
void RunBufferFree(void** pointerSlot, intptr_t* tokenSlot);
template <typename T>
inline void RunBufferFreeTyped(T** pointerSlot, intptr_t* tokenSlot)
{
    void* p = *pointerSlot;
    RunBufferFree(&p, tokenSlot);
    *pointerSlot = static_cast<T*>(p);
}

// The run's buffers, the work buffer cleared.
bool AllocWorkBuffers(WorkState* workState);
void FailStartNoMemory(WorkState* workState);
void ResetWorkImages(WorkState* workState);
void InitOnPrepareSelector(WorkState* workState);
// The start of a run, on the buffers AllocWorkBuffers has just made.
void InitOnStartSelector(WorkState* workState);
void ShutdownSession(WorkState* workState);
void FreeWorkBuffers(WorkState* workState);
void FreeExportBuffers(WorkState* workState);
void BuildRampTables(WorkState* workState);
