// The brick preview (output "brick preview"): the output split into four quadrants, each
// showing the voxel sphere along one of the grid's view frames, found by marching a ray per
// output point; and the colours of the bricks' faces, shaded by the side they face.
#pragma once

#include <cstdint>

struct BrickGrid;
struct PixelCell;
struct ProjectionContext;
struct WorkState;

// Builds the work buffer's preview grid from the settings when it has no cells yet; the
// renderer calls it on its own thread before any worker reads the grid.
void PrimeBrickPreviewGrid(WorkState* workState, const ProjectionContext* ctx);

// x and y are the output point as the output mapper receives it; the cell's status becomes
// colour x 6 + face of the brick hit, or -5 with the miss flag set.
void MapBrickSpherePixel(uint8_t* miss, const BrickGrid* grid, float x, float y, const ProjectionContext* ctx,
                         PixelCell* cell);
// The march along view frame k from the point (s, t) of its quadrant; true on a miss.
bool RayMarchBrickGrid(const BrickGrid* grid, int32_t k, float s, float t, int32_t* status);
// The face of the cell hit, seen from the cell the ray came from, and its shade.
float BrickHitFace(int32_t x, int32_t y, int32_t z, int32_t previousX, int32_t previousY, int32_t previousZ,
                   int32_t* face);
// The colour of a brick face status (0 or more); a negative status leaves the colour alone.
void BrickFaceColour(int32_t status, float colour[4]);
