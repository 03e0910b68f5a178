// The 32-bit module's export passes: the export image walked row by row, as the host's document
// is, with the host's abort procedure asked along the way.
#pragma once

#include <cstdint>

struct WorkState;

// Abort is asked once more on every row whose number is not a multiple of this.
constexpr int32_t kExportAbortRowStep = 4;

// Renders the export image of the pass (the render rectangle at the origin) row by row. A user
// stop ends the pass with -128 in the result word, which the pass hands to its export and does
// not leave in the host's call.
void RenderExportPassByRows(WorkState* workState);
