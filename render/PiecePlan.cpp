// Cutting a job's rectangle into pieces, and the tile arithmetic behind it.
#include "render/PiecePlan.h"

void PlanPieces(PiecePlan* plan, const VRect& rect)
{
    plan->plannedRect = rect;
    plan->width = rect.right - rect.left;
    plan->height = rect.bottom - rect.top;
    plan->piecesPerRow = DivCeil(plan->width, kPieceSide);
    plan->pieceCount = plan->piecesPerRow * DivCeil(plan->height, kPieceSide);
    plan->pieceIndex = 0;
    plan->cellGridWidth = 0;
    plan->cellGridHeight = 0;
    plan->pieceRect = VRect{-1, -1, -1, -1};
}

void PlanPieceRect(PiecePlan* plan)
{
    int32_t row = plan->pieceIndex / plan->piecesPerRow;
    int32_t column = plan->pieceIndex - row * plan->piecesPerRow;
    int32_t top = row * kPieceSide;
    int32_t left = column * kPieceSide;
    plan->pieceRect.top = top;
    plan->pieceRect.left = left;
    plan->pieceRect.bottom = top + LastTileSize(row, plan->height, kPieceSide);
    plan->pieceRect.right = left + LastTileSize(column, plan->width, kPieceSide);
}

int32_t DivCeil(int32_t a, int32_t n)
{
    return int32_t((int64_t(a) + n - 1) / n);
}

int32_t CountTiles2D(int32_t w, int32_t h, int32_t n)
{
    return DivCeil(w, n) * DivCeil(h, n);
}

int32_t LastTileSize(int32_t i, int32_t a, int32_t n)
{
    int32_t count = DivCeil(a, n);
    if (i >= count - 1)
        return a - (count - 1) * n;
    return n;
}
