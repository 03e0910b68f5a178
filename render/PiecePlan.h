// The piece plan of a threaded job: a rectangle cut into 256 x 256 tiles numbered row by row.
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

