// Without a windowing system an export runs without progress window and is never cancelled.
#include "ui/ExportProgress.h"

void* gProgressDialogWindow = nullptr;

bool ExportProgressOpen(WorkState*)
{
    return true;
}

const ExportProgress* ExportProgressReporter()
{
    return nullptr;
}

bool ExportProgressCancelled()
{
    return false;
}

void ExportProgressClose()
{
}

void ShowProgressPercent(int32_t, int32_t)
{
}

void CancelProgressJob()
{
}
