// The search for the indicatrix point near a cell's direction.
#include "projection/IndicatrixMarks.h"

#include "projection/PixelCell.h"
#include "projection/ProjectionContext.h"

void MarkIndicatrixPoint(const ProjectionContext* ctx, Vec3f d, PixelCell* cell,
                         int32_t* searchStart)
{
    cell->indicatrixDistance = kIndicatrixReach;
    // Held to the list's places: the build makes 128 points, and a larger count would read past
    // the end of the list.
    int32_t count = ctx->indicatrixCount;
    if (count > kIndicatrixCapacity)
        count = kIndicatrixCapacity;
    int32_t start = *searchStart;
    if (start < 0 || start >= count)
        start = 0;
    if (count < 1)
        return;
    for (int32_t i = 0; i < count; ++i) {
        int32_t j = start + i;
        if (j >= count)
            j -= count;
        const Vec3f p = ctx->indicatrixPoints[j];
        const float dx = d.x - p.x;
        const float dy = d.y - p.y;
        const float dz = d.z - p.z;
        const float e = dx * dx + dy * dy + dz * dz;
        if (e < kIndicatrixReach) {
            cell->indicatrixDistance = e;
            *searchStart = j;
            return;
        }
    }
}
