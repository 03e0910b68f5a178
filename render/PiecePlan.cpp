// Cutting a job's rectangle into pieces with the tile arithmetic of the tiled images.
#include "render/PiecePlan.h"

#include "base/TiledImage.h"

// Counts the pieces with the tile arithmetic and resets the index and the grid size, so
// PlanPieceRect must run for an index before its cell grid is sized.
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

// Pieces are numbered row by row. Index 5 with 3 pieces a row is row 1, column 2, so top is 256
// and left is 512. LastTileSize bounds the bottom and right edges.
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
