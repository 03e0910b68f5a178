// The indicatrix mark of a cell: how close its direction comes to the nearest of the context's
// indicatrix points, for the small circles the renderer draws around them.
#pragma once

#include <cstdint>

#include "projection/Vec3.h"

struct PixelCell;
struct ProjectionContext;

// The squared radius of the marks: cells within 0.15 of a point are marked.
constexpr float kIndicatrixReach = 0.0225f;

// d is the turned direction. The cell's indicatrixDistance becomes the squared distance to the
// first point found within reach, else kIndicatrixReach. searchStart is the piece's index of
// the point found last, where the search begins, since neighbouring cells share their point.
void MarkIndicatrixPoint(const ProjectionContext* ctx, Vec3f d, PixelCell* cell,
                         int32_t* searchStart);
