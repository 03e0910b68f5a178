// The piece plan of a threaded job: a rectangle cut into 256 x 256 tiles numbered row by row,
// and the whole-number tile arithmetic that the tiled images share.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

constexpr int32_t kPieceSide = 256;

struct PiecePlan {
    int32_t width;
    int32_t height;
    int32_t piecesPerRow;
    int32_t pieceCount;
    int32_t pieceIndex;
    int32_t cellGridWidth;
    int32_t cellGridHeight;
    VRect plannedRect;
    VRect pieceRect;  // relative to the planned rectangle's corner; {-1, -1, -1, -1} until computed
};

void PlanPieces(PiecePlan* plan, const VRect& rect);
void PlanPieceRect(PiecePlan* plan);

// The number of tiles of size n that cover a length a.
int32_t DivCeil(int32_t a, int32_t n);
int32_t CountTiles2D(int32_t w, int32_t h, int32_t n);
// The size of tile i of a length a cut into tiles of n.
int32_t LastTileSize(int32_t i, int32_t a, int32_t n);
