// The output render's part of a piece: its face-search states, working image and projection
// context with the grid of pixel cells the worker fills, the cell accessors, and the hand-over
// of a finished piece's colours to the output path.
#pragma once

#include <cstdint>

#include "projection/OutputMapper.h"
#include "protocol/FilterProtocol.h"

struct JobParams;
struct PieceRecord;
struct PixelCell;
struct ProjectionContext;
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
};

PieceRenderParts* PieceGetRenderParts(const PieceRecord* piece);

// Set-up of a piece of the output render on the calling thread: its render part, contexts and
// cell grids; false when any of them cannot be allocated (the job then ends with an error).
bool PieceSetUpForRender(PieceRecord* piece);
void PieceRecordInit(PieceRecord* piece, int32_t jobCode, int32_t contextCount, const JobParams& params);
bool PieceAllocCellGrids(PieceRecord* piece, int32_t first, int32_t count);
void PieceFreeCellGrids(ProjectionContext* contexts, int32_t count);
// Frees the nodes of the piece's two face-search band lists; the lists stay usable.
void PieceFreeFaceLookupLists(PieceRecord* piece);
// Frees the piece's band lists, contexts and grids (the scheduler frees the record).
void PieceRecordFree(PieceRecord* piece);

PixelCell* PieceCellAddress(int32_t x, int32_t y, const ProjectionContext* context);
void EmitPieceCells(PieceRecord* piece);

int32_t PieceCellGetKind(int32_t x, int32_t y, const ProjectionContext* context);
int32_t PieceCellGetRegionId(int32_t x, int32_t y, const ProjectionContext* context);
int32_t PieceCellGetOutside(int32_t x, int32_t y, const ProjectionContext* context);
float PieceCellGetSourceU(int32_t x, int32_t y, const ProjectionContext* context);
float PieceCellGetSourceV(int32_t x, int32_t y, const ProjectionContext* context);
float PieceCellGetEdgeInk(int32_t x, int32_t y, const ProjectionContext* context);
void PieceCellSetEdgeInk(int32_t x, int32_t y, const ProjectionContext* context, float ink);
float PieceCellGetGraticuleInk(int32_t x, int32_t y, const ProjectionContext* context);
void PieceCellSetGraticuleInk(int32_t x, int32_t y, const ProjectionContext* context, float ink);
float PieceCellGetLineInk(int32_t x, int32_t y, const ProjectionContext* context);
void PieceCellClearInks(int32_t x, int32_t y, const ProjectionContext* context);
float PieceCellGetGridCoordA(int32_t x, int32_t y, const ProjectionContext* context);
float PieceCellGetGridCoordB(int32_t x, int32_t y, const ProjectionContext* context);
float PieceCellGetIndicatrixDistance(int32_t x, int32_t y, const ProjectionContext* context);
float PieceCellGetMarkerDistance(int32_t x, int32_t y, const ProjectionContext* context);
int32_t PieceCellGetMarkerSide(int32_t x, int32_t y, const ProjectionContext* context);
void PieceCellGetColour(int32_t x, int32_t y, const ProjectionContext* context, float colour[4]);
void PieceCellSetColour(int32_t x, int32_t y, const ProjectionContext* context, const float colour[4]);

// Where the shading plugs in. InitPieceProjection prepares the piece's projection on the
// calling thread; RenderPiece fills the piece's cells on its worker.
void InitPieceProjection(PieceRecord* piece);
void RenderPiece(PieceRecord* piece);
