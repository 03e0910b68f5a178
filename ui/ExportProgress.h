// The progress window of an export job: it opens before the job and shows itself for a second,
// in which a cancel still writes nothing; during the job it shows the share of layers done and
// answers its own messages, so that its button cancels. Without a windowing system there is no
// window and nothing cancels.
#pragma once

#include <cstdint>

struct ExportProgress;
struct WorkState;

// The progress window's handle while it is open, else null.
extern void* gProgressDialogWindow;

// Opens the window and waits its first second; false when the export was cancelled meanwhile
// or a progress window is already open (that one comes to the top).
bool ExportProgressOpen(WorkState* workState);
// What the export road reports to; tells the open window, or nothing when none is open.
const ExportProgress* ExportProgressReporter();
// Whether the user cancelled the job of the open window.
bool ExportProgressCancelled();
void ExportProgressClose();
// The percentage on the progress window's button; the button becomes "Cancelling..." and the
// job's cancel flag is set.
void ShowProgressPercent(int32_t done, int32_t total);
void CancelProgressJob();
