// The brick preview's ray march and the shading of the faces it hits.
#include "render/BrickPreview.h"

#include "host/BrickGrid.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "projection/MeshOutputTail.h"
#include "projection/PixelCell.h"
#include "projection/ProjectionContext.h"

namespace {

// Shades of the six faces: lit from +x, then the sides, the dark faces away from the light.
constexpr float kFaceShades[6] = {1.0f, 0.85f, 0.7f, 0.25f, 0.4f, 0.55f};

// The cell of a box coordinate (-1..1 across n cells); points far outside all land two cells
// out, so that nothing overflows.
int32_t AxisCell(float p, int32_t n)
{
    // Maps a box coordinate of -1..1 to 0..n; for example, n = 10 and p = 0.05 give 5.25, which is
    // cell 5. NaN fails the first test and lands at -2.
    float c = (p + 1.0f) / 2.0f * float(n);
    if (!(c > -2.0f))
        return -2;
    if (c > float(n) + 1.0f)
        return n + 1;
    // Truncation rounds toward zero, so negative values are shifted down first to floor them: -0.5
    // becomes -1.5 and gives cell -1, not 0.
    if (c < 0.0f)
        c -= 1.0f;
    return int32_t(c);
}

struct MarchCell {
    int32_t x;
    int32_t y;
    int32_t z;
};

MarchCell CellOfPoint(const BrickGrid* grid, const Vec3f& p)
{
    return MarchCell{AxisCell(p.x, grid->nx), AxisCell(p.y, grid->ny), AxisCell(p.z, grid->nz)};
}

// True inside the box or on the one-cell frame around it.
bool OnOrInsideRing(const BrickGrid* grid, const MarchCell& c)
{
    return c.x >= -1 && c.y >= -1 && c.z >= -1 && c.x <= grid->nx && c.y <= grid->ny && c.z <= grid->nz;
}

bool OnRing(const BrickGrid* grid, const MarchCell& c)
{
    return c.x == -1 || c.y == -1 || c.z == -1 || c.x == grid->nx || c.y == grid->ny || c.z == grid->nz;
}

}  // namespace

// Builds the preview grid from the settings only when the work buffer has no cells yet; while
// cells exist, later calls keep the existing grid.
void PrimeBrickPreviewGrid(WorkState* workState, const ProjectionContext* ctx)
{
    WorkBuffer* buffer = workState ? workState->workBuffer : nullptr;
    if (!buffer || buffer->brickGrid.cells)
        return;
    BrickGrid* grid = &buffer->brickGrid;
    BrickGridInit(grid, workState, gSettings->brickLayers, uint8_t(gSettings->brickPlates),
                  uint8_t(gSettings->brickDiffusion), gSettings->brickColorset);
    if (!grid->cells)
        return;
    ViewRotation rotation;
    BuildViewRotationDegrees(ctx->longitude, ctx->latitude, ctx->spin, &rotation);
    BuildBrickGrid(grid, workState, rotation);
}

void MapBrickSpherePixel(uint8_t* miss, const BrickGrid* grid, float x, float y, const ProjectionContext* ctx,
                         PixelCell* cell)
{
    *miss = 0;
    const double q = ctx->viewport.inverseScale;
    const float px = float(((double(x) - 0.5) - ctx->viewport.cx) * q * 2.0);
    const float py = float((double(y) - 0.5) * q * double(ctx->aspect) * 2.0);
    // Each picture quadrant shows its own view: k adds 1 when px > 0 and 2 when py > 0. s and t
    // rescale that quadrant's half-range to -1..1, so px = 0.75 and px = -0.25 both give s = 0.5.
    const int32_t k = (px > 0.0f ? 1 : 0) + (py > 0.0f ? 2 : 0);
    const float s = px > 0.0f ? 2.0f * px - 1.0f : 2.0f * px + 1.0f;
    const float t = py > 0.0f ? 2.0f * py - 1.0f : 2.0f * py + 1.0f;
    *miss = RayMarchBrickGrid(grid, k, s, t, &cell->status) ? 1 : 0;
}

// Returns true on a miss. The ray starts at 1.2 d offset by s u + t v and moves along -d in steps
// of d / m, where m is the grid's longest side. On a hit, status is colour x 6 + face.
bool RayMarchBrickGrid(const BrickGrid* grid, int32_t k, float s, float t, int32_t* status)
{
    *status = kCellNoDirection;
    if (!grid || !grid->cells)
        return true;
    k = k < 0 ? 0 : (k > 3 ? 3 : k);
    const BrickViewFrame& frame = grid->frames[k];
    Vec3f p = Vec3fMake(1.2f * frame.d.x + s * frame.u.x + t * frame.v.x,
                        1.2f * frame.d.y + s * frame.u.y + t * frame.v.y,
                        1.2f * frame.d.z + s * frame.u.z + t * frame.v.z);
    int32_t m = grid->nx;
    if (grid->ny > m)
        m = grid->ny;
    if (grid->nz > m)
        m = grid->nz;
    const Vec3f longStep = Vec3fMake(-frame.d.x / float(m), -frame.d.y / float(m), -frame.d.z / float(m));
    const Vec3f shortStep = Vec3fMake(longStep.x * 0.25f, longStep.y * 0.25f, longStep.z * 0.25f);

    bool shortNext = true;
    float distance = 0.0f;
    // The count grows by 1 per whole step and 0.25 per quarter step, so the limit bounds the
    // length marched rather than the number of steps.
    const float limit = 1.3f * float(m) + 4.0f;
    MarchCell current = CellOfPoint(grid, p);
    do {
        const MarchCell previous = current;
        const Vec3f& step = shortNext ? shortStep : longStep;
        p = Vec3fMake(p.x + step.x, p.y + step.y, p.z + step.z);
        distance += shortNext ? 0.25f : 1.0f;
        current = CellOfPoint(grid, p);
        // Quarter steps near the shell keep the march from jumping over a brick; whole steps
        // cross the empty space quickly.
        shortNext = OnOrInsideRing(grid, current) &&
                    (OnRing(grid, current) || (BrickCellFlags(grid, current.x, current.y, current.z) & kBrickFlagNear));
        // Leaving the box after being inside it means the ray crossed without hitting a brick.
        if (BrickCellInside(grid, previous.x, previous.y, previous.z) &&
            !BrickCellInside(grid, current.x, current.y, current.z))
            return true;
        const int32_t colour = BrickCellColour(grid, current.x, current.y, current.z);
        if (colour != kBrickEmpty) {
            int32_t face = 0;
            BrickHitFace(current.x, current.y, current.z, previous.x, previous.y, previous.z, &face);
            *status = colour * 6 + face;
            return false;
        }
    } while (limit > distance);
    return true;
}

float BrickHitFace(int32_t x, int32_t y, int32_t z, int32_t previousX, int32_t previousY, int32_t previousZ,
                   int32_t* face)
{
    // The face comes from the axis the step crossed, tested in this fixed order, so a step that
    // changes several axes takes the first match.
    if (x > previousX)
        *face = 0;
    else if (y < previousY)
        *face = 1;
    else if (z < previousZ)
        *face = 2;
    else if (x < previousX)
        *face = 3;
    else if (y > previousY)
        *face = 4;
    else if (z > previousZ)
        *face = 5;
    else
        *face = 0;
    return kFaceShades[*face];
}

// A negative status leaves colour untouched. The index is status / 6, capped at the last palette
// entry, and the face is the remainder; a remainder outside 0..5 after the cap shades 1.0. For
// example, status 27 is red, face 3, shade 0.25, so (255, 0, 0) becomes 63 / 255 in red.
void BrickFaceColour(int32_t status, float colour[4])
{
    if (status < 0)
        return;
    int32_t c = status / 6;
    if (c > kBrickColourCount - 1)
        c = kBrickColourCount - 1;
    const int32_t face = status - 6 * c;
    const float shade = face >= 0 && face < 6 ? kFaceShades[face] : 1.0f;
    int32_t rgb[3];
    BrickPlanPaletteColour(c, &rgb[0], &rgb[1], &rgb[2]);
    for (int32_t i = 0; i < 3; ++i)
        colour[i] = float(int32_t(float(rgb[i]) * shade)) / 255.0f;
    colour[3] = 1.0f;
}

void MapBrickSpherePoint(const ProjectionContext* ctx, PixelCell* cell)
{
    uint8_t miss = 0;
    MapBrickSpherePixel(&miss, ctx->brickGrid, cell->mappedX, cell->mappedY, ctx, cell);
}
