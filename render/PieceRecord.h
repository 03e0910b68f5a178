// The output render's part of a piece: its face-search states, working image and projection
// context with the grid of pixel cells the worker fills (read and written through PieceCells.h),
// the piece's colours, and the hand-over of a finished piece's colours to the output path.
#pragma once

#include <cstdint>

#include "projection/OutputMapper.h"
#include "protocol/FilterProtocol.h"
#include "render/HostPixelOutput.h"

struct JobParams;
struct PieceRecord;
struct ProjectionContext;
struct SlotKeep;
struct TiledImage;

// What a piece of the output render carries in its record: the calling thread fills it before
// the piece's worker starts and frees its contexts after the worker is done; the worker writes
// only its own.
// The settings a worker reads, copied when the piece is set up: workers never read the
// settings record, which belongs to the calling thread.
struct PieceSettings {
    float sharpen;
    int32_t runMode;
    int32_t previewQuality;
    int32_t gridSpacing;
};

struct PieceRenderParts {
    PieceLookupStates lookups;  // output face search, input face search, indicatrix search start
    TiledImage* workingImage;
    ProjectionContext* contexts;
    uint16_t contextCount;
    PieceSettings settings;
    bool gridsKept;  // the cell grids and the colours belong to the piece's slot, not to the piece
    // The colours of the piece rectangle, four floats a pixel, row by row, which the worker leaves
    // for the calling thread to store; null for a piece made outside a run of the scheduler,
    // whose colours stay in its cells.
    float* colours;
    CompositeFront front;        // the render's compositing settings, taken at set-up
    bool composedEarly = false;  // the colours hold their composites up to the mask (EmitPieceColours)
};

PieceRenderParts* PieceGetRenderParts(const PieceRecord* piece);

// Set-up of a piece of the output render on the calling thread: its render part, contexts and
// cell grids; false when any of them cannot be allocated (the job then ends with an error). A
// piece of a scheduler run takes its slot's grids, which the job's body releases with
// PieceReleaseKeptGrids.
bool PieceSetUpForRender(PieceRecord* piece);
void PieceRecordInit(PieceRecord* piece, int32_t jobCode, int32_t contextCount, const JobParams& params);
bool PieceAllocCellGrids(PieceRecord* piece, int32_t first, int32_t count);
void PieceFreeCellGrids(ProjectionContext* contexts, int32_t count);
// Releases the cell grids a worker slot kept from piece to piece.
void PieceReleaseKeptGrids(SlotKeep* keep);
// Frees the nodes of the piece's two face-search band lists; the lists stay usable.
void PieceFreeFaceLookupLists(PieceRecord* piece);
// Frees the piece's band lists, contexts and grids (the scheduler frees the record).
void PieceRecordFree(PieceRecord* piece);

// Row y of the piece's colours (y in piece coordinates, within the piece rectangle).
float* PieceColourRow(const PieceRecord* piece, int32_t y);
// On the piece's worker, once row y of the piece's colours is final: where the composite does not
// read the pixel under the output, composites the row up to the selection mask in place, so that
// what waits for the host's rectangle is the mask and the store.
void PieceComposeRowEarly(PieceRecord* piece, int32_t y);
// On the worker, once the piece's cells are shaded: their colours into the piece's colours, each
// row composited early where it may be.
void PieceTakeCellColours(PieceRecord* piece);
// On the calling thread, once the host holds the piece's rectangle: composites (or, after the
// early composite, masks) and stores the piece's colours into the target.
void EmitPieceColours(PieceRecord* piece, const CompositeTarget& target);
// Composites and stores the colours of the piece's cells into the target taken from the host now.
void EmitPieceCells(PieceRecord* piece);

// Where the shading plugs in. InitPieceProjection prepares the piece's projection on the
// calling thread; RenderPiece fills the piece's cells on its worker.
void InitPieceProjection(PieceRecord* piece);
void RenderPiece(PieceRecord* piece);

