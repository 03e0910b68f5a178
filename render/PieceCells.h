// The cells of a piece's grid by piece position, the border ring included: the address and the
// accessors the mapping, the shading and the overlays use several times a pixel, hence inline.
// Outside the grid the getters give defaults and the setters do nothing.
#pragma once

#include <cstdint>
#include <cstring>

#include "projection/PixelCell.h"
#include "projection/ProjectionContext.h"
#include "render/JobScheduler.h"

// Cell defaults the getters give outside the grid.
constexpr int32_t kKindOutsideGrid = -10003;
constexpr int32_t kRegionOutsideGrid = -10002;

// Maps a piece position to its cell through the one-cell border ring, so (pieceRect.left - 1,
// pieceRect.top - 1) is column 0, row 0. For a piece with left 256, top 0 and grid width 258, x =
// 256, y = 0 gives column 1, row 1, cell 1 + 258 = 259; x = 255 gives border column 0; x = 513
// gives column 258 and null. It also gives null without a context, grid or piece.
inline PixelCell* PieceCellAddress(int32_t x, int32_t y, const ProjectionContext* context)
{
    if (!context || !context->cellGrid || !context->piece)
        return nullptr;
    const PiecePlan& plan = context->piece->plan;
    // The 64-bit subtraction keeps positions far outside the piece from wrapping into the grid.
    const int64_t column = int64_t(x) - plan.pieceRect.left + 1;
    const int64_t row = int64_t(y) - plan.pieceRect.top + 1;
    // With the grid size still 0, before the piece grid is sized, every position fails here.
    if (column < 0 || row < 0 || column >= plan.cellGridWidth || row >= plan.cellGridHeight)
        return nullptr;
    // Row-major: cellGridWidth cells a row, border columns included.
    return context->cellGrid + column + int64_t(plan.cellGridWidth) * row;
}

// The cells of a pixel's corners in the order BR, BL, TR, TL: the cells at (x, y), (x - 1, y),
// (x, y - 1) and (x - 1, y - 1), each null outside the grid. Inside it the four are found from one
// address, a cell to the left and a grid row up.
inline void PieceCellCorners(int32_t x, int32_t y, const ProjectionContext* context, PixelCell* corners[4])
{
    if (!context || !context->cellGrid || !context->piece) {
        corners[0] = corners[1] = corners[2] = corners[3] = nullptr;
        return;
    }
    const PiecePlan& plan = context->piece->plan;
    const int64_t column = int64_t(x) - plan.pieceRect.left + 1;
    const int64_t row = int64_t(y) - plan.pieceRect.top + 1;
    // Fast path only when the bottom right cell is inside and column and row are at least 1, so
    // its left neighbour (-1) and the cell a row up (-cellGridWidth) are in the grid too.
    if (column >= 1 && row >= 1 && column < plan.cellGridWidth && row < plan.cellGridHeight) {
        PixelCell* br = context->cellGrid + column + int64_t(plan.cellGridWidth) * row;
        corners[0] = br;
        corners[1] = br - 1;
        corners[2] = br - plan.cellGridWidth;
        corners[3] = br - plan.cellGridWidth - 1;
        return;
    }
    // Near the edge each corner is checked on its own. At x = pieceRect.left - 1 (column 0), BR
    // and TR are border cells while BL and TL fall at column -1 and come back null.
    corners[0] = PieceCellAddress(x, y, context);
    corners[1] = PieceCellAddress(x - 1, y, context);
    corners[2] = PieceCellAddress(x, y - 1, context);
    corners[3] = PieceCellAddress(x - 1, y - 1, context);
}

// Reads the cell's status field; the outside default is distinct from kRegionOutsideGrid.
inline int32_t PieceCellGetKind(int32_t x, int32_t y, const ProjectionContext* context)
{
    const PixelCell* cell = PieceCellAddress(x, y, context);
    return cell ? cell->status : kKindOutsideGrid;
}

inline int32_t PieceCellGetRegionId(int32_t x, int32_t y, const ProjectionContext* context)
{
    const PixelCell* cell = PieceCellAddress(x, y, context);
    return cell ? cell->sourceRegion : kRegionOutsideGrid;
}

// 0 outside the grid, so a missing cell is never counted as outside.
inline int32_t PieceCellGetOutside(int32_t x, int32_t y, const ProjectionContext* context)
{
    const PixelCell* cell = PieceCellAddress(x, y, context);
    return cell ? cell->outside : 0;
}

inline float PieceCellGetSourceU(int32_t x, int32_t y, const ProjectionContext* context)
{
    const PixelCell* cell = PieceCellAddress(x, y, context);
    return cell ? cell->u : 0.0f;
}

inline float PieceCellGetSourceV(int32_t x, int32_t y, const ProjectionContext* context)
{
    const PixelCell* cell = PieceCellAddress(x, y, context);
    return cell ? cell->v : 0.0f;
}

inline float PieceCellGetEdgeInk(int32_t x, int32_t y, const ProjectionContext* context)
{
    const PixelCell* cell = PieceCellAddress(x, y, context);
    return cell ? cell->edgeInk : 0.0f;
}

inline void PieceCellSetEdgeInk(int32_t x, int32_t y, const ProjectionContext* context, float ink)
{
    if (PixelCell* cell = PieceCellAddress(x, y, context))
        cell->edgeInk = ink;
}

inline float PieceCellGetGraticuleInk(int32_t x, int32_t y, const ProjectionContext* context)
{
    const PixelCell* cell = PieceCellAddress(x, y, context);
    return cell ? cell->graticuleInk : 0.0f;
}

inline void PieceCellSetGraticuleInk(int32_t x, int32_t y, const ProjectionContext* context, float ink)
{
    if (PixelCell* cell = PieceCellAddress(x, y, context))
        cell->graticuleInk = ink;
}

inline float PieceCellGetLineInk(int32_t x, int32_t y, const ProjectionContext* context)
{
    const PixelCell* cell = PieceCellAddress(x, y, context);
    return cell ? cell->lineInk : 0.0f;
}

// Zeroes the three inks the overlays add to, since splatting only accumulates.
inline void PieceCellClearInks(int32_t x, int32_t y, const ProjectionContext* context)
{
    if (PixelCell* cell = PieceCellAddress(x, y, context)) {
        cell->edgeInk = 0.0f;
        cell->graticuleInk = 0.0f;
        cell->lineInk = 0.0f;
    }
}

inline float PieceCellGetGridCoordA(int32_t x, int32_t y, const ProjectionContext* context)
{
    const PixelCell* cell = PieceCellAddress(x, y, context);
    return cell ? cell->gridU : 0.0f;
}

inline float PieceCellGetGridCoordB(int32_t x, int32_t y, const ProjectionContext* context)
{
    const PixelCell* cell = PieceCellAddress(x, y, context);
    return cell ? cell->gridV : 0.0f;
}

inline float PieceCellGetIndicatrixDistance(int32_t x, int32_t y, const ProjectionContext* context)
{
    const PixelCell* cell = PieceCellAddress(x, y, context);
    return cell ? cell->indicatrixDistance : 0.0f;
}

inline float PieceCellGetMarkerDistance(int32_t x, int32_t y, const ProjectionContext* context)
{
    const PixelCell* cell = PieceCellAddress(x, y, context);
    return cell ? cell->markerDistance : 0.0f;
}

// Reads the cell's markerFlag field.
inline int32_t PieceCellGetMarkerSide(int32_t x, int32_t y, const ProjectionContext* context)
{
    const PixelCell* cell = PieceCellAddress(x, y, context);
    return cell ? cell->markerFlag : 0;
}

// Outside the grid the caller's array keeps what it held; no default is written.
inline void PieceCellGetColour(int32_t x, int32_t y, const ProjectionContext* context, float colour[4])
{
    if (const PixelCell* cell = PieceCellAddress(x, y, context))
        std::memcpy(colour, cell->colour, sizeof cell->colour);
}

inline void PieceCellSetColour(int32_t x, int32_t y, const ProjectionContext* context, const float colour[4])
{
    if (PixelCell* cell = PieceCellAddress(x, y, context))
        std::memcpy(cell->colour, colour, sizeof cell->colour);
}
