// The render entries: one whole render into the target of a run mode, the shorter pass the
// exports take, and the threaded render job between them.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

struct HostRequestState;
struct JobParams;
struct SettingsRecord;
struct WorkState;

enum RunMode : int32_t {
    kRunHostDocument = 0,
    kRunOwnBuffer = 1,
    kRunExportImage = 2,
};

// Loads the source when the run has not, renders into the target of `mode` and puts the render
// rectangle, the host's requests and the render settings back. Failures stay in the result word.
void RenderToTarget(int32_t mode);
// A fresh preview buffer at the current zoom and a preview render into it.
void RebuildPreviewSource(WorkState* workState);
// Renders into the host's document (run mode 0).
void RenderFinalOutput();
// Renders with the current settings, rectangle and run mode, then puts the three saved things
// back.
void RunRenderPass(const VRect& savedRect, HostRequestState* savedState, SettingsRecord* snapshot);
// The rectangle a job plans over: a level job's own rectangle, else the render rectangle.
void GetRenderRectFor(VRect* out, int32_t jobCode, const JobParams* params);
// The threaded render over the render rectangle; 0 or the job's error.
int16_t RunRenderJob();
// The 32-bit module renders without threads: its dialog preview is drawn through the host row
// by row, its export passes walk the export image row by row, and a drag of its preview reads
// the moved region from the host's rows. It puts its routines here; null keeps the threaded
// render and the planar copy of the source.
struct RowRenderRoutines {
    void (*renderPreview)(WorkState* workState);
    void (*renderExportPass)(WorkState* workState);
    void (*refreshPannedSource)(WorkState* workState);
};
void SetRowRenderRoutines(const RowRenderRoutines* routines);
const RowRenderRoutines* GetRowRenderRoutines();
// Heard on the calling thread after each finished piece of an export render: a progress window
// answers its messages there while a long layer renders, and a true answer (the user cancelled)
// stops the render there with -128 in the result word. Null hears nothing.
void SetExportPieceListener(bool (*listener)());
// Tells the listener that one more piece (or row) of an export render is done; true when the
// render is to stop.
bool HearExportPiece();
