// The brick sphere's model: the palettes, the grid record and its cells, and the build of the
// shell with its colours by majority vote or by error diffusion.
#include "host/BrickGrid.h"

#include <cstring>

#include "base/TexelAccess.h"
#include "host/MemoryBlocks.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "projection/MapFormulas.h"
#include "projection/OutputFormulas.h"
#include "projection/PixelTransforms.h"
#include "projection/ProjectionCodes.h"
#include "render/ContextBuild.h"

namespace {

// One row per colour index. QuantizeBrickColour starts its search at index 1, so row 0 is never
// chosen. PaletteAt clamps any other index onto a row, so lookups never read past the table.
struct PaletteRow {
    uint8_t match[3];  // what source colours are matched against
    uint8_t draw[3];   // what the plan and the preview draw
    int32_t ldraw;     // the colour number of the LDraw colour table
    const char* name;
};

// Sand red matches on the colour it is drawn with; the LDraw numbers are those the LDraw
// colour table gives the named colours.
constexpr PaletteRow kPalette[kBrickColourCount] = {
    {{0, 0, 0}, {255, 255, 255}, 16, ""},
    {{0, 0, 0}, {50, 50, 50}, 0, "black"},
    {{52, 77, 153}, {0, 0, 255}, 1, "blue"},
    {{0, 143, 81}, {0, 150, 80}, 2, "green"},
    {{242, 0, 42}, {255, 0, 0}, 4, "red"},
    {{255, 255, 255}, {250, 250, 250}, 15, "white"},
    {{251, 225, 11}, {255, 223, 0}, 14, "yellow"},
    {{193, 193, 193}, {210, 210, 210}, 7, "light grey"},
    {{85, 85, 85}, {128, 128, 128}, 8, "dark grey"},
    {{81, 43, 32}, {102, 51, 0}, 6, "brown"},
    {{203, 149, 137}, {203, 149, 137}, 335, "sand red"},
    {{240, 194, 129}, {204, 170, 102}, 19, "tan"},
    {{139, 172, 150}, {139, 172, 150}, 378, "green-gray"},
};

// The low five bits of a cell's byte hold its colour index or a build marker. The top three bits
// are flags, which BrickCellFlags returns shifted down by five.
constexpr uint8_t kColourBits = 0x1F;
// Done marks a cell whose colour error diffusion has already chosen, so no more error flows into
// it.
constexpr uint8_t kDoneBit = 0x20;
// Near marks every cell within one face, edge or corner step of a shell cell; the preview's march
// takes quarter steps through these.
constexpr uint8_t kNearBit = 0x40;
// Visible marks a filled cell with at least one of its six faces next to an empty cell or the
// outside of the box.
constexpr uint8_t kVisibleBit = 0x80;
// The grey level of the fallback colour, and the average left in the sample when no sub-sample hit
// the image.
constexpr int32_t kLightGreyLevel = 193;
// The six face neighbours, used for open-face counts and for face enclosure.
constexpr int32_t kFaces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

// Clamps an out-of-range index onto the first or last row, so name, colour and LDraw lookups never
// read past the table.
const PaletteRow& PaletteAt(int32_t index)
{
    if (index < 0)
        index = 0;
    if (index > kBrickColourCount - 1)
        index = kBrickColourCount - 1;
    return kPalette[index];
}

// Cells are stored with x varying fastest, then y, then z; for nx = ny = 4, cell (1, 2, 3) is at
// (4 x 3 + 2) x 4 + 1 = 57.
int32_t CellIndex(const BrickGrid* grid, int32_t x, int32_t y, int32_t z)
{
    return (grid->ny * z + y) * grid->nx + x;
}

// Builds view frame k (clamped to 0..3) for the preview. d is the view direction as given, and u =
// (b, -a, 0) is perpendicular to it. After normalising, v = d x u, also normalised, so u and v
// span the picture plane before the zoom scales them.
void SetBrickViewFrame(BrickGrid* grid, int32_t k, float a, float b, float c)
{
    k = k < 0 ? 0 : (k > 3 ? 3 : k);
    BrickViewFrame& frame = grid->frames[k];
    frame.d = Vec3fMake(a, b, c);
    frame.u = Vec3fMake(b, -a, 0.0f);
    Vec3fNormalize(&frame.u);
    const Vec3f& d = frame.d;
    const Vec3f& u = frame.u;
    frame.v = Vec3fMake(d.y * u.z - d.z * u.y, d.z * u.x - d.x * u.z, d.x * u.y - d.y * u.x);
    Vec3fNormalize(&frame.v);
    // Small spheres fill less of their quadrant unless drawn larger.
    const float zoom = grid->layers < 5 ? 1.6f : (grid->layers < 8 ? 1.25f : 1.1f);
    frame.u = Vec3fMake(frame.u.x * zoom, frame.u.y * zoom, frame.u.z * zoom);
    frame.v = Vec3fMake(frame.v.x * zoom, frame.v.y * zoom, frame.v.z * zoom);
}

// A cell is solid when its centre lies strictly inside the sphere inscribed in the grid's box.
// The centre's offset (x + 0.5) / n - 0.5 is written as (2x + 1 - n) / 2n, which mirrors exactly.
bool CellCentreInside(const BrickGrid* grid, int32_t x, int32_t y, int32_t z)
{
    // In a 4-wide grid, x = 0 gives (1 - 4) / 8 = -0.375 and x = 3 gives +0.375. The test below
    // keeps cells whose centre lies within radius 0.5 of the box centre.
    const double dx = double(2 * x + 1 - grid->nx) / double(2 * grid->nx);
    const double dy = double(2 * y + 1 - grid->ny) / double(2 * grid->ny);
    const double dz = double(2 * z + 1 - grid->nz) / double(2 * grid->nz);
    return dx * dx + dy * dy + dz * dz < 0.25;
}

// Does nothing for positions outside the box or when no cells exist, so callers may pass the
// neighbours of edge cells.
void SetCellFlag(BrickGrid* grid, int32_t x, int32_t y, int32_t z, uint8_t bit, bool on)
{
    BrickCell* cell = BrickCellAt(grid, x, y, z);
    if (!cell)
        return;
    cell->bits = uint8_t(on ? (cell->bits | bit) : (cell->bits & ~bit));
}

int32_t ClampChannel(int32_t v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Clamps to the int16 range of the cells' error fields.
int16_t SaturateError(int32_t v)
{
    return int16_t(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

// The index with the most votes; the lowest on equal counts; the fallback without votes.
int32_t MajorityVote(const int32_t votes[kBrickColourCount], int32_t fallback)
{
    // Only a strictly larger count replaces the best, so the first index to reach the top count
    // wins. For example, 5 votes for index 2 and 5 for index 4 give 2.
    int32_t best = -1;
    int32_t bestVotes = 0;
    for (int32_t i = 0; i < kBrickColourCount; ++i) {
        if (votes[i] > bestVotes) {
            best = i;
            bestVotes = votes[i];
        }
    }
    return best < 0 ? fallback : best;
}

// One source channel as 0..255, from the integer channels of the image's format.
int32_t SourceChannel8(int32_t raw, int32_t pixelFormat)
{
    switch (pixelFormat) {
    case kPixelRgba16: {
        // (raw + 1) >> 7 maps 0..32767 onto 0..256, and the cap folds 256 into 255. For example,
        // 16384 gives 128 and 32767 gives 255.
        const int32_t v = ((raw + 1) >> 7) & 511;
        return v < 255 ? v : 255;
    }
    case kPixelRgbaFloat: {
        float f;
        // The float channel arrives as its bit pattern in an int32; memcpy reinterprets those
        // bits. A value of 0.5 gives 127.
        const uint32_t bits = uint32_t(raw);
        std::memcpy(&f, &bits, sizeof f);
        // A NaN sample counts as black rather than reaching the conversion.
        if (!(f > 0.0f))
            return 0;
        if (f > 1.0f)
            f = 1.0f;
        return int32_t(f * 255.0f);
    }
    default:
        return raw & 255;
    }
}

// Visits cells with z outermost and x innermost, the same order as the cell array.
void EachCell(const BrickGrid* grid, auto&& visit)
{
    for (int32_t z = 0; z < grid->nz; ++z)
        for (int32_t y = 0; y < grid->ny; ++y)
            for (int32_t x = 0; x < grid->nx; ++x)
                visit(x, y, z);
}

}  // namespace

// Cells across one side of the grid. For example, 20 layers give 8 cells with plates and 24 with
// bricks, and 3 plate layers give 1.
int32_t BrickLayerWidth(int32_t layers, uint8_t plates)
{
    // Integer forms of trunc(layers x 0.4) and trunc(layers x 1.2): no rounding to argue about.
    return plates ? layers * 2 / 5 : layers * 6 / 5;
}

void BrickGridInit(BrickGrid* grid, WorkState*, int32_t layers, uint8_t plates, uint8_t diffusion,
                   int32_t colourMask)
{
    // The record is zeroed first, so on any early return cells stays null and every cell read
    // answers as if no grid existed. Layers, sizes and view frames are still set.
    std::memset(static_cast<void*>(grid), 0, sizeof(BrickGrid));
    grid->layers = layers;
    grid->plates = plates ? 1 : 0;
    grid->diffusion = diffusion ? 1 : 0;
    grid->colourMask = colourMask;
    grid->layerHeight = plates ? 8 : 24;
    grid->nx = BrickLayerWidth(layers, grid->plates);
    grid->ny = grid->nx;
    grid->nz = layers;
    grid->centre[0] = grid->centre[1] = grid->centre[2] = 0.5f;
    // Frame k serves the picture quadrant whose index MapBrickSpherePixel computes as k.
    SetBrickViewFrame(grid, 0, 1.0f, 1.0f, 1.0f);
    SetBrickViewFrame(grid, 1, -1.0f, -1.0f, 1.0f);
    SetBrickViewFrame(grid, 2, 1.0f, -1.0f, -1.0f);
    SetBrickViewFrame(grid, 3, -1.0f, 1.0f, -1.0f);

    // The settings keep layers within 3..150; anything else gets no cells rather than a
    // product that overflows.
    if (grid->nx < 1 || grid->nz < 1 || grid->nz > 10000 || grid->nx > 10000)
        return;
    // The product is taken in 64 bits because up to 10000 cubed bytes would overflow int32;
    // anything over INT32_MAX leaves cells null.
    const int64_t bytes = int64_t(grid->nx) * grid->ny * grid->nz * int64_t(sizeof(BrickCell));
    if (bytes > INT32_MAX)
        return;
    intptr_t token = 0;
    // The token returned with the block is kept in the grid, and BrickGridFree hands it back when
    // releasing the block.
    grid->cells = static_cast<BrickCell*>(BlockAlloc(int32_t(bytes), &token, nullptr));
    grid->cellsToken = token;
    if (grid->cells)
        std::memset(static_cast<void*>(grid->cells), 0, size_t(bytes));
}

void BrickGridFree(BrickGrid* grid)
{
    // BlockFreeTyped receives the cells pointer and the token kept by BrickGridInit; whatever it
    // leaves in the token is stored back.
    intptr_t token = intptr_t(grid->cellsToken);
    BlockFreeTyped(&grid->cells, &token);
    grid->cellsToken = token;
}

// Gives the match colours, used for quantising and for the diffusion error; BrickPlanPaletteColour
// gives the drawn ones.
void BrickPaletteColour(int32_t index, int32_t* r, int32_t* g, int32_t* b)
{
    const PaletteRow& row = PaletteAt(index);
    *r = row.match[0];
    *g = row.match[1];
    *b = row.match[2];
}

void BrickPlanPaletteColour(int32_t index, int32_t* r, int32_t* g, int32_t* b)
{
    const PaletteRow& row = PaletteAt(index);
    *r = row.draw[0];
    *g = row.draw[1];
    *b = row.draw[2];
}

int32_t BrickLDrawColour(int32_t index)
{
    return PaletteAt(index).ldraw;
}

const char* BrickColourName(int32_t index)
{
    return PaletteAt(index).name;
}

// Finds the nearest allowed colour by squared RGB distance over indices 1 onwards; bit i - 1 of
// the mask enables index i. The first of equally near colours wins, and a mask that enables none
// returns light grey. For example, (200, 200, 200) is 147 from light grey and 9075 from white, so
// light grey wins.
int32_t QuantizeBrickColour(int32_t r, int32_t g, int32_t b, int32_t mask)
{
    int32_t best = kBrickLightGrey;
    int64_t bestDistance = -1;
    for (int32_t i = 1; i < kBrickColourCount; ++i) {
        if (!(mask & (1 << (i - 1))))
            continue;
        const PaletteRow& row = kPalette[i];
        const int64_t dr = r - row.match[0];
        const int64_t dg = g - row.match[1];
        const int64_t db = b - row.match[2];
        const int64_t distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// The allowed colour nearest to (193, 193, 193), which is light grey itself whenever light grey is
// enabled.
int32_t BrickFallbackColour(int32_t mask)
{
    return QuantizeBrickColour(kLightGreyLevel, kLightGreyLevel, kLightGreyLevel, mask);
}

bool BrickCellInside(const BrickGrid* grid, int32_t x, int32_t y, int32_t z)
{
    return x >= 0 && y >= 0 && z >= 0 && x < grid->nx && y < grid->ny && z < grid->nz;
}

BrickCell* BrickCellAt(BrickGrid* grid, int32_t x, int32_t y, int32_t z)
{
    if (!grid->cells || !BrickCellInside(grid, x, y, z))
        return nullptr;
    return &grid->cells[CellIndex(grid, x, y, z)];
}

// Without cells every read returns kBrickNoCellsRead. A position outside the box reads as empty,
// so the enclosure and open-face tests treat the outside of the box as empty space.
int32_t BrickCellColour(const BrickGrid* grid, int32_t x, int32_t y, int32_t z)
{
    if (!grid->cells)
        return kBrickNoCellsRead;
    if (!BrickCellInside(grid, x, y, z))
        return kBrickEmpty;
    return grid->cells[CellIndex(grid, x, y, z)].bits & kColourBits;
}

int32_t BrickCellFlags(const BrickGrid* grid, int32_t x, int32_t y, int32_t z)
{
    if (!grid->cells)
        return kBrickNoCellsRead;
    if (!BrickCellInside(grid, x, y, z))
        return 0;
    // The three flag bits moved to the bottom; 0 for positions outside the box.
    return grid->cells[CellIndex(grid, x, y, z)].bits >> 5;
}

void BrickCellSetColour(BrickGrid* grid, int32_t x, int32_t y, int32_t z, int32_t index)
{
    BrickCell* cell = BrickCellAt(grid, x, y, z);
    // Replaces only the colour bits and keeps the flags; the index is masked to five bits.
    if (cell)
        cell->bits = uint8_t((cell->bits & ~kColourBits) | (index & kColourBits));
}

void BrickSamplerInit(BrickSourceSampler* sampler, WorkState* state, const ViewRotation& rotation)
{
    std::memset(static_cast<void*>(sampler), 0, sizeof(BrickSourceSampler));
    const TiledImage* source = &state->imageSlots[0];
    // An image that was never loaded has no tiles to read.
    sampler->source = source->tiles && source->levelWidth[0] > 0 && source->levelHeight[0] > 0 ? source : nullptr;
    sampler->inputCode = gSettings->inputProjection;
    float width, height;
    FilterRectAspect(*state, &width, &height, &sampler->view.aspect);
    sampler->view.flip = gSettings->flip;
    sampler->view.mollweideTable = state->workBuffer ? state->workBuffer->mollweideAngleTable : nullptr;
    sampler->view.solid = static_cast<const SolidRecord*>(state->meshCopy);
    FaceLookupStateInit(&sampler->search);
    sampler->anamorphosis = gSettings->anamorphosis;
    sampler->rotation = rotation;
    if (sampler->inputCode == kInputMollweide && sampler->view.mollweideTable)
        MollweideAuxAngle(0.0f, sampler->view.mollweideTable);
}

// Takes a point in grid coordinates (-0.5..0.5 on each axis). On a miss, with no source, on a NaN
// mapping or on a fully transparent texel, it returns the fallback with opaque false. Otherwise it
// stores the texel's 0..255 channels in grid->sample and returns their nearest allowed colour with
// opaque true.
int32_t SampleBrickPointColour(BrickGrid* grid, BrickSourceSampler* sampler, float x, float y, float z,
                               bool* opaque)
{
    *opaque = false;
    const int32_t fallback = BrickFallbackColour(grid->colourMask);
    // The grid's layer axis becomes the direction's second axis, the up of the source.
    Vec3f d = Vec3fMake(y, z, x);
    Vec3fNormalizeSafe(&d);
    if (sampler->anamorphosis == 1)
        ApplyAnamorphicShift(&d);
    ApplyViewRotation(sampler->rotation, kNoOutputPreStep, &d);
    if (!sampler->source)
        return fallback;
    const InputPoint point = MapDirectionToInput(sampler->inputCode, sampler->view, d, &sampler->search);
    if (point.missed || IsNanFloat(point.u) || IsNanFloat(point.v))
        return fallback;

    const TiledImage* source = sampler->source;
    // u and v are clamped to 0..1 and truncated to a texel; for example, u = 0.5 in a 101-wide
    // image gives column 50.
    const float u = point.u < 0.0f ? 0.0f : (point.u > 1.0f ? 1.0f : point.u);
    const float v = point.v < 0.0f ? 0.0f : (point.v > 1.0f ? 1.0f : point.v);
    const int32_t column = int32_t(u * float(source->levelWidth[0] - 1));
    const int32_t row = int32_t(v * float(source->levelHeight[0] - 1));
    int32_t c[4] = {0, 0, 0, 0};
    TiledImageGetChannels(column, row, source, 0, &c[0], &c[1], &c[2], &c[3]);
    for (int32_t i = 0; i < 4; ++i)
        grid->sample[i] = SourceChannel8(c[i], source->pixelFormat);
    if (grid->sample[3] == 0)
        return fallback;
    *opaque = true;
    return QuantizeBrickColour(grid->sample[0], grid->sample[1], grid->sample[2], grid->colourMask);
}

// Takes 27 sub-samples, 3 per axis. Every sub-sample votes, with misses voting for the fallback,
// but only opaque ones enter the average left in grid->sample for diffusion. For example, 20
// misses and 7 red hits let the fallback win the vote while the sample holds the red average.
int32_t SampleBrickCell(BrickGrid* grid, BrickSourceSampler* sampler, int32_t x, int32_t y, int32_t z)
{
    // Sub-samples at 1/6, 3/6 and 5/6 of the cell on each axis cover it evenly.
    static constexpr float kOffsets[3] = {1.0f / 6.0f, 3.0f / 6.0f, 5.0f / 6.0f};
    int32_t votes[kBrickColourCount] = {};
    int32_t sums[3] = {0, 0, 0};
    int32_t count = 0;
    for (float a : kOffsets) {
        for (float b : kOffsets) {
            for (float c : kOffsets) {
                bool opaque = false;
                const int32_t index = SampleBrickPointColour(
                    grid, sampler, (float(x) + a) / float(grid->nx) - 0.5f, (float(y) + b) / float(grid->ny) - 0.5f,
                    (float(z) + c) / float(grid->nz) - 0.5f, &opaque);
                votes[index] += 1;
                // A miss or a transparent texel has no colour to add to the average.
                if (!opaque)
                    continue;
                for (int32_t i = 0; i < 3; ++i)
                    sums[i] += grid->sample[i];
                count += 1;
            }
        }
    }
    // With no opaque sub-sample, the average is set to light grey so that diffusion still has a
    // value to start from.
    if (count == 0) {
        grid->sample[0] = grid->sample[1] = grid->sample[2] = kLightGreyLevel;
        return BrickFallbackColour(grid->colourMask);
    }
    for (int32_t i = 0; i < 3; ++i)
        grid->sample[i] = sums[i] / count;
    return MajorityVote(votes, BrickFallbackColour(grid->colourMask));
}

// True only when all 26 neighbours are filled; a cell on a face of the box sees empty outside
// cells and is never enclosed.
bool BrickCellFullyEnclosed(const BrickGrid* grid, int32_t x, int32_t y, int32_t z)
{
    for (int32_t dz = -1; dz <= 1; ++dz)
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
                if ((dx || dy || dz) && BrickCellColour(grid, x + dx, y + dy, z + dz) == kBrickEmpty)
                    return false;
    return true;
}

// Only the six face neighbours count, so a cell can be face-enclosed while one of its edge or
// corner neighbours is empty.
bool BrickCellFaceEnclosed(const BrickGrid* grid, int32_t x, int32_t y, int32_t z)
{
    for (const auto& f : kFaces)
        if (BrickCellColour(grid, x + f[0], y + f[1], z + f[2]) == kBrickEmpty)
            return false;
    return true;
}

void BrickMarkNearCells(BrickGrid* grid, int32_t x, int32_t y, int32_t z)
{
    // Marks the cell itself and its 26 neighbours; SetCellFlag skips any outside the box.
    for (int32_t dz = -1; dz <= 1; ++dz)
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
                SetCellFlag(grid, x + dx, y + dy, z + dz, kNearBit, true);
}

// Returns 0 for an empty cell, else a count from 0 to 6.
int32_t BrickCountOpenFaces(const BrickGrid* grid, int32_t x, int32_t y, int32_t z)
{
    if (BrickCellColour(grid, x, y, z) == kBrickEmpty)
        return 0;
    int32_t open = 0;
    for (const auto& f : kFaces)
        if (BrickCellColour(grid, x + f[0], y + f[1], z + f[2]) == kBrickEmpty)
            open += 1;
    return open;
}

// The sum of openFaces over the in-box neighbours not yet done. It is the divisor in
// BrickSpreadError, so each neighbour's share is its openFaces over this total.
int32_t BrickNeighbourWeightSum(const BrickGrid* grid, int32_t x, int32_t y, int32_t z)
{
    int32_t total = 0;
    for (int32_t dz = -1; dz <= 1; ++dz) {
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                if (!(dx || dy || dz) || !BrickCellInside(grid, x + dx, y + dy, z + dz))
                    continue;
                const BrickCell& n = grid->cells[CellIndex(grid, x + dx, y + dy, z + dz)];
                if (!(n.bits & kDoneBit))
                    total += n.openFaces;
            }
        }
    }
    return total;
}

// Each receiving neighbour gets openFaces x weightedError / total, truncated toward zero. For
// example, 60 spread over neighbours with 1 and 3 open faces (total 4) gives 15 and 45. Done
// neighbours and those with no open face get nothing, matching their absence from the total.
void BrickSpreadError(BrickGrid* grid, int32_t x, int32_t y, int32_t z, const int32_t weightedError[3],
                      int32_t total)
{
    if (total == 0)
        return;
    for (int32_t dz = -1; dz <= 1; ++dz) {
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                if (!(dx || dy || dz) || !BrickCellInside(grid, x + dx, y + dy, z + dz))
                    continue;
                BrickCell& n = grid->cells[CellIndex(grid, x + dx, y + dy, z + dz)];
                if ((n.bits & kDoneBit) || n.openFaces == 0)
                    continue;
                // Many neighbours may push one cell the same way: the sum stops at the int16
                // limits instead of wrapping to the opposite sign.
                for (int32_t i = 0; i < 3; ++i)
                    n.error[i] = SaturateError(n.error[i] + n.openFaces * weightedError[i] / total);
            }
        }
    }
}

// Colours one visible shell cell: its averaged sample plus the error pushed into it, clamped to
// 0..255 and quantised. It then marks the cell done and spreads its own error to the neighbours
// not yet done. Empty and face-enclosed cells are skipped.
void DiffuseBrickCell(BrickGrid* grid, BrickSourceSampler* sampler, int32_t x, int32_t y, int32_t z)
{
    if (BrickCellColour(grid, x, y, z) == kBrickEmpty || BrickCellFaceEnclosed(grid, x, y, z))
        return;
    SampleBrickCell(grid, sampler, x, y, z);
    BrickCell* cell = BrickCellAt(grid, x, y, z);
    int32_t colour[3];
    for (int32_t i = 0; i < 3; ++i)
        colour[i] = ClampChannel(grid->sample[i] + cell->error[i]);
    const int32_t index = QuantizeBrickColour(colour[0], colour[1], colour[2], grid->colourMask);
    BrickCellSetColour(grid, x, y, z, index);
    cell->bits |= kDoneBit;
    int32_t palette[3];
    BrickPaletteColour(index, &palette[0], &palette[1], &palette[2]);
    int32_t error[3];
    // The error is the clamped input minus the chosen colour's match value, weighted by the cell's
    // open faces. For example, 200 against 193 with 2 open faces gives 14.
    for (int32_t i = 0; i < 3; ++i)
        error[i] = (colour[i] - palette[i]) * cell->openFaces;
    BrickSpreadError(grid, x, y, z, error, BrickNeighbourWeightSum(grid, x, y, z));
}

// Picks a colour for a hidden shell cell from visible neighbours in its own layer. It looks
// straight along x and y at distance 1, then 2, then 3, stopping at the first distance with any
// vote. If none vote, the cells directly above and below are added, and with no votes at all the
// fallback colour is used.
int32_t InferHiddenBrickColour(const BrickGrid* grid, int32_t x, int32_t y, int32_t z)
{
    const int32_t fallback = BrickFallbackColour(grid->colourMask);
    int32_t votes[kBrickColourCount] = {};
    auto vote = [&](int32_t vx, int32_t vy, int32_t vz) {
        const int32_t colour = BrickCellColour(grid, vx, vy, vz);
        // Only indices below kBrickColourCount vote, which keeps every write inside the votes
        // array.
        if (colour != kBrickEmpty && colour < kBrickColourCount && (BrickCellFlags(grid, vx, vy, vz) & kBrickFlagVisible))
            votes[colour] += 1;
    };
    auto any = [&] {
        for (int32_t v : votes)
            if (v)
                return true;
        return false;
    };
    for (int32_t d = 1; d <= 3; ++d) {
        vote(x + d, y, z);
        vote(x - d, y, z);
        vote(x, y + d, z);
        vote(x, y - d, z);
        if (any())
            return MajorityVote(votes, fallback);
    }
    vote(x, y, z + 1);
    vote(x, y, z - 1);
    return MajorityVote(votes, fallback);
}

void BuildBrickGrid(BrickGrid* grid, WorkState* state, const ViewRotation& rotation)
{
    if (!grid->cells)
        return;
    BrickSourceSampler sampler;
    BrickSamplerInit(&sampler, state, rotation);

    // Pass one: a cell becomes solid when its centre lies inside the ball, and empty otherwise.
    EachCell(grid, [&](int32_t x, int32_t y, int32_t z) {
        BrickCellSetColour(grid, x, y, z, CellCentreInside(grid, x, y, z) ? kBrickBuildSolid : kBrickEmpty);
    });
    // With diffusion, open faces are counted now, while the interior is still solid, so they count
    // only faces on the ball's outer surface; errors and done bits are reset.
    if (grid->diffusion) {
        EachCell(grid, [&](int32_t x, int32_t y, int32_t z) {
            BrickCell* cell = BrickCellAt(grid, x, y, z);
            cell->openFaces = uint8_t(BrickCountOpenFaces(grid, x, y, z));
            cell->error[0] = cell->error[1] = cell->error[2] = 0;
            cell->bits &= uint8_t(~kDoneBit);
        });
    }
    // Interior cells (all 26 neighbours solid) are only marked here. The visibility pass must
    // still see them as filled, or shell cells facing the hollow would count as visible.
    EachCell(grid, [&](int32_t x, int32_t y, int32_t z) {
        if (BrickCellFullyEnclosed(grid, x, y, z))
            BrickCellSetColour(grid, x, y, z, kBrickBuildInterior);
    });
    EachCell(grid, [&](int32_t x, int32_t y, int32_t z) {
        const bool visible = BrickCellColour(grid, x, y, z) != kBrickEmpty && !BrickCellFaceEnclosed(grid, x, y, z);
        SetCellFlag(grid, x, y, z, kVisibleBit, visible);
    });
    // Emptying the interior leaves a shell of cells, each with at least one empty cell among its
    // 26 neighbours.
    EachCell(grid, [&](int32_t x, int32_t y, int32_t z) {
        if (BrickCellColour(grid, x, y, z) == kBrickBuildInterior)
            BrickCellSetColour(grid, x, y, z, kBrickEmpty);
    });
    // Sets the near flags that the preview's ray march uses.
    EachCell(grid, [&](int32_t x, int32_t y, int32_t z) {
        if (BrickCellColour(grid, x, y, z) != kBrickEmpty)
            BrickMarkNearCells(grid, x, y, z);
    });

    // Without diffusion, each visible cell takes the majority colour of its sub-samples; hidden
    // cells are coloured afterwards.
    if (!grid->diffusion) {
        EachCell(grid, [&](int32_t x, int32_t y, int32_t z) {
            if (BrickCellFlags(grid, x, y, z) & kBrickFlagVisible)
                BrickCellSetColour(grid, x, y, z, SampleBrickCell(grid, &sampler, x, y, z));
        });
    } else {
        // Serpentine rows whose direction turns a quarter with every layer, so that the error
        // of one layer does not all run the same way.
        const int32_t nx = grid->nx;
        const int32_t ny = grid->ny;
        for (int32_t z = 0; z < grid->nz; ++z) {
            for (int32_t r = 0; r < ny; ++r) {
                for (int32_t i = 0; i < nx; ++i) {
                    // s runs forward on even rows and backward on odd ones. Cases 1 and 3 use r as
                    // x, which relies on ny equalling nx, as BrickGridInit sets. For example, with
                    // nx = 4, layer 2 row 0 visits (3,3), (2,3), (1,3), (0,3).
                    const int32_t s = (r % 2 == 0) ? i : nx - 1 - i;
                    switch (z % 4) {
                    case 0:
                        DiffuseBrickCell(grid, &sampler, s, r, z);
                        break;
                    case 1:
                        DiffuseBrickCell(grid, &sampler, r, s, z);
                        break;
                    case 2:
                        DiffuseBrickCell(grid, &sampler, nx - 1 - s, ny - 1 - r, z);
                        break;
                    default:
                        DiffuseBrickCell(grid, &sampler, nx - 1 - r, ny - 1 - s, z);
                        break;
                    }
                }
            }
        }
    }

    // Last, hidden shell cells take colours voted from visible neighbours. They keep no visible
    // flag, so recoloured hidden cells never vote for one another.
    EachCell(grid, [&](int32_t x, int32_t y, int32_t z) {
        if (BrickCellColour(grid, x, y, z) != kBrickEmpty && !(BrickCellFlags(grid, x, y, z) & kBrickFlagVisible))
            BrickCellSetColour(grid, x, y, z, InferHiddenBrickColour(grid, x, y, z));
    });
}
