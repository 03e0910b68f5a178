// What a worker does with one piece of the output render: every corner point of the tile mapped
// into its cell, every pixel shaded from its corners, the overlays' inks and the backdrop laid
// under and over it; and the set-up of the piece's projection before the worker starts.
#pragma once

#include <cstdint>

struct PieceLookupStates;
struct PieceRecord;
struct ProjectionContext;
struct TiledImage;
struct WorkState;

// Calling thread: the piece's contexts built from the settings (the first reads image slot 0)
// and the shared tables the mappers build on first use primed.
void InitPieceShading(PieceRecord* piece);
void InitPieceContexts(WorkState* workState, ProjectionContext* contexts, int32_t count,
                       PieceLookupStates* lookups);

// Worker: maps the cells of each context of the piece, then shades its pixels.
void RenderPieceCells(PieceRecord* piece);
// Whether a piece of a scheduler run can be mapped and shaded a row at a time: without overlays
// or edges a pixel reads only its four corner cells, and without a face search the mapping of a
// cell does not depend on the cells mapped before it.
bool PieceShadesRowByRow(const struct PieceRenderParts* part);
// Worker: maps and shades such a piece a row at a time in a window of a few grid rows, which
// stays in the processor's cache, and leaves the finished colours in the piece's colours. It
// maps only the corners its pixels read, and shades the pixels in the order the pixel pass does,
// so the colours are the pixel pass's.
void ShadePieceRows(PieceRecord* piece);
// Every cell of the context's grid, border included.
void MapPieceCells(ProjectionContext* context, PieceRecord* piece);
// Zeroes the three inks of every cell of the piece rectangle.
void ClearPieceOverlay(PieceRecord* piece);
// Hands the graticule coordinates of the four corners of pixel (x, y) to the graticule overlay.
void DrawGraticuleForCell(int32_t x, int32_t y, int32_t gridSpacing, const ProjectionContext* context);
void ShadePiecePixels(PieceRecord* piece);
// The colour of pixel (x, y) from its four corners at the quality; record is the piece's
// scratch record, left as the edge overlay reads it.
void ShadePixel(float colour[4], float sharpening, const TiledImage* workingImage, int32_t x,
                int32_t y, ProjectionContext* contexts, int32_t quality, int32_t contextCount,
                struct PixelCornerRecord* record, PieceRecord* piece);
// The antialiasing quality of the run: the preview quality in the dialog's preview (kept to
// 1..3), else the best.
int32_t ShadingQualityForRun(int32_t runMode, int32_t previewQuality);
// A pixel-frame coordinate (0 to 1) in output-plane units.
float PixelToPlane(float v, const ProjectionContext* context);
