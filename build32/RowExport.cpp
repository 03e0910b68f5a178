// Export passes of the 32-bit module: the same row steps as the host's document, into the work
// buffer's export image. Each step's row window is made for the export image's own width.
#include "build32/RowExport.h"

#include "build32/RowDriver.h"
#include "host/HostAccess.h"
#include "host/RenderRects.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "render/RenderEntry.h"
#include "render/RenderPreparation.h"

void RenderExportPassByRows(WorkState* workState)
{
    RowDriverState& rows = workState->rowDriver;
    RequestWholeFilterRect(workState);
    gSettings->runMode = kRunExportImage;
    BuildRampTables(workState);
    if (!PrepareRenderSource(workState)) {
        EndRowRender(workState);
        return;
    }
    ResetRowState(workState);
    const VRect image = GetRenderRect();
    rows.rowsTotal = image.bottom - image.top;

    bool cancelled = false;
    for (int32_t y = 0; y < rows.rowsTotal; ++y) {
        if (!cancelled) {
            RenderRowStep(workState);
            if (HostGetResult() == kUserCanceledErr)
                cancelled = true;
            else if (HostGetResult() != 0)
                break;
        }
        if (y % kExportAbortRowStep != 0 && TestAbortEvery32(workState))
            cancelled = true;
        if (HearExportPiece())
            cancelled = true;
    }
    // A stopped pass has left rows unrendered: its export must not be written as if complete.
    if (cancelled)
        HostSetResult(kUserCanceledErr);
    EndRowRender(workState);
}
