// The 32-bit module's render: no worker threads; the output is walked one row at a time on the
// host's thread. The start selector asks for row 0; each continue call renders the delivered row,
// asks for the next and, through advanceState, goes on to the last row within the same call.
#pragma once

#include <cstdint>

#include "host/WorkState.h"

// Progress and abort are heard of at most every 32 rows; a jump of this many rows reports at once.
constexpr int32_t kRowThrottle = 32;
constexpr int32_t kProgressJump = 5;
// The mask rows asked along with row r: r - 2 to r + 1, for the antialiasing of the selection edge.
constexpr int32_t kMaskRowsAbove = 2;
constexpr int32_t kMaskRowsBelow = 1;

// The host's buffer budget of a render: a window of three rows of pixel cells per column (the
// cells are 160 bytes), and the small buffers beside it.
constexpr int32_t kRowColumnBytes = 3 * 160;
constexpr int32_t kRowBufferExtra = 1112;

// The job array holds one record: the rows are rendered one job at a time.
constexpr int32_t FixedWorkerCount()
{
    return 1;
}
// The run's buffers come through the host's buffer procedures: the row buffer, five small
// buffers, the job array and the work buffer.
extern const RunBufferPlan kRunBuffers32;

// Start selector: loads the source once per run, prepares it and asks the host for row 0.
void BeginFinalRender(WorkState* workState);
// The row state of a fresh render: row 0 next, all rows of the render rectangle to do.
void ResetRowState(WorkState* workState);
// Loads the source unless the run has loaded it.
void BeginRowRender(WorkState* workState);
// Continue selector: renders rows until none remains, the render stops or advanceState fails;
// the run ends within the call that renders its last row.
void ContinueRowRender(WorkState* workState);
// One step: progress, the current row rendered, the next row made current, the abort test.
void RenderRowStep(WorkState* workState);
// The host's request for the current row: that row of input and output, and the band of mask
// rows around it.
void RequestRowRects(WorkState* workState);
// The same for an export pass: the whole export image, and the whole mask.
void RequestWholeFilterRect(WorkState* workState);
void RenderOutputRow(WorkState* workState);
// Frees what the render built: the row's cells and contexts, the solids' arrays.
void EndRowRender(WorkState* workState);

void ReportRowProgress(WorkState* workState, int32_t done, int32_t total);
// True when the host's abort procedure, asked on every 32nd step, says stop; never in the
// dialog preview.
bool TestAbortEvery32(WorkState* workState);
