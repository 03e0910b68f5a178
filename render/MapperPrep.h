// What the renderer runs so that the per-pixel mapper finds everything ready: the lazily built
// tables, primed on the calling thread, and the candidate faces of each band of rows.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

struct PieceLookupStates;
struct ProjectionContext;
struct TiledImage;
struct WorkState;

// Builds every shared table the piece's output and input formulas read, before its worker
// starts; afterwards the workers only read them.
void PrimeProjectionCaches(WorkState* workState, const ProjectionContext* ctx);
// Before the cells of output row `row` of a piece: rebuilds the candidate face lists of the
// piece's lookup states when the row starts a new band of eight rows.
void PrepareRowBandFaces(WorkState* workState, const ProjectionContext* ctx,
                         PieceLookupStates* lookups, int32_t row, const VRect& pieceRect,
                         const TiledImage* workingImage);
