// The 32-bit module's dialog preview: rendered row by row into the host's own output buffer and
// shown through the host's display procedure as the rows come; a drag of the preview reads the
// moved region from the host's rows. Installed into the shared dialog by UseRowRenderRoutines.
#pragma once

#include <cstdint>

struct WorkState;

// Hosts whose display procedure is slow ("8BIM", "8ELE") are shown the rows every 100 rows.
constexpr int32_t kPreviewPaintRows = 100;

// The dialog preview: the preview region asked of the host at the preview's divisor, every row
// rendered into the host's output buffer and painted as it comes, everything put back after.
void RenderPreviewNow(WorkState* workState);
// Steps until no row remains or the result word is set.
void RenderAllRowsLocally(WorkState* workState);
// After each row of a dialog preview: paints the rows done so far, on every row or, for the
// slow hosts, every 100th row and the last.
void OnRowRendered(WorkState* workState, int32_t row);
// Paints the host's output buffer (rows up to `row` rendered) into the preview pane, and keeps
// the rendered rows in the dialog's 8-bit picture for its repaints and thumbnails.
void DrawRenderedRowsInPreview(WorkState* workState, int32_t row);
// A drag of the preview: the moved region asked of the host and its rows read into the dialog's
// picture.
void RefreshPannedSource(WorkState* workState);
// Every delivered input row into the dialog's picture; one row of it.
void LoadSourceRectIntoImage(WorkState* workState);
void LoadSourceRowIntoImage(WorkState* workState, int32_t row);
// Puts the module's row-by-row preview, drag and export passes into the shared dialog and
// render entries.
void UseRowRenderRoutines();
