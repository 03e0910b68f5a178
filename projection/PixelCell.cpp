// Preparing a pixel cell for the mappers and marking it when its source point leaves the image.
#include "projection/PixelCell.h"

void PixelCellReset(PixelCell* cell, float mappedX, float mappedY)
{
    cell->status = kCellSphere;
    cell->sourceRegion = 0;
    cell->outside = 0;
    cell->fill = 0;
    cell->mappedX = mappedX;
    cell->mappedY = mappedY;
}

void PixelCellMarkOutside(PixelCell* cell)
{
    bool outside = cell->u < 0.0f || cell->u > 1.0f || cell->v < 0.0f || cell->v > 1.0f;
    cell->outside = outside ? 1 : 0;
}
