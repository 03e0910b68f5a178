// The brick sphere: a voxel grid whose solid cells form a hollow spherical shell of 1 x 1 plates
// or bricks, each visible cell coloured with one of twelve brick colours matched to the source.
// The plan, the statistics page, the LDraw model and the brick preview all build it from here.
#pragma once

#include <cstdint>

#include "projection/FaceLookupState.h"
#include "projection/InputMapper.h"
#include "projection/Vec3.h"
#include "projection/ViewRotation.h"

struct FileHandle;
struct TiledImage;
struct WorkState;

// Palette indexes: 0 is an empty cell, 1..12 the brick colours.
enum BrickColour : int32_t {
    kBrickEmpty = 0,
    kBrickBlack = 1,
    kBrickBlue = 2,
    kBrickGreen = 3,
    kBrickRed = 4,
    kBrickWhite = 5,
    kBrickYellow = 6,
    kBrickLightGrey = 7,
    kBrickDarkGrey = 8,
    kBrickBrown = 9,
    kBrickSandRed = 10,
    kBrickTan = 11,
    kBrickGreenGray = 12,
};
constexpr int32_t kBrickColourCount = 13;  // with the empty index
constexpr int32_t kBrickDefaultColourMask = 63;

// While the grid is built, colour 1 marks a solid cell and 2 an interior one.
constexpr int32_t kBrickBuildSolid = 1;
constexpr int32_t kBrickBuildInterior = 2;

// Flags as BrickCellFlags returns them (bits 5-7 of a cell's first byte, shifted down).
constexpr int32_t kBrickFlagDone = 1;
constexpr int32_t kBrickFlagNear = 2;
constexpr int32_t kBrickFlagVisible = 4;
// What a flag or colour read gives when the grid has no cells.
constexpr int32_t kBrickNoCellsRead = 7;

struct BrickCell {
    uint8_t bits;       // colour in bits 0-4, done bit 5, near bit 6, visible bit 7
    uint8_t openFaces;  // empty face neighbours, 0..6; filled only with diffusion
    int16_t error[3];   // accumulated diffusion error, R, G, B
};
static_assert(sizeof(BrickCell) == 8);

// A view of the preview: the ray direction D (not normalised) and the screen axes U and V.
struct BrickViewFrame {
    Vec3f d;
    Vec3f u;
    Vec3f v;
};

struct BrickGrid {
    BrickCell* cells;  // nx x ny x nz cells; null when they could not be allocated
    int64_t cellsToken;
    int32_t layers;
    int32_t nx;
    int32_t ny;
    int32_t nz;
    float centre[3];
    BrickViewFrame frames[4];
    uint8_t diffusion;
    uint8_t plates;
    int32_t sample[4];  // R, G, B, A of the last source sample, then a cell's average
    int32_t colourMask;  // bit i - 1 enables palette colour i
    int32_t layerHeight;  // LDraw units per layer: 8 for plates, 24 for bricks
    // Working values of the LDraw writer.
    int32_t currentLayer;
    int32_t xOrigin;
    int32_t zOrigin;
    int32_t yOrigin;
    FileHandle* file;
};

// The colours of every cell of a grid: totals and visible cells by palette index (index 0
// counts empty cells). counted is set by a count and cleared when an export starts, so that a
// statistics page is never written from the counts of an earlier model.
struct BrickColourCounts {
    uint32_t totals[kBrickColourCount];
    uint32_t visible[kBrickColourCount];
    uint8_t counted;
};

// What the source sampling of one build reads: the source image, the input mapping as the
// renderer sets it up, a face search of its own and the view turn.
struct BrickSourceSampler {
    const TiledImage* source;  // null when no source is loaded: every sample misses
    int32_t inputCode;
    InputView view;
    FaceLookupState search;
    int32_t anamorphosis;
    ViewRotation rotation;
};

// Cells across one layer: trunc(layers x 0.4) for plates, trunc(layers x 1.2) for bricks.
int32_t BrickLayerWidth(int32_t layers, uint8_t plates);

// Fills the fields, allocates the cleared cells and sets the four view frames.
void BrickGridInit(BrickGrid* grid, WorkState* state, int32_t layers, uint8_t plates, uint8_t diffusion,
                   int32_t colourMask);
// Builds the shell and colours it from the state's source turned by the rotation. Nothing
// happens without cells.
void BuildBrickGrid(BrickGrid* grid, WorkState* state, const ViewRotation& rotation);
void BrickGridFree(BrickGrid* grid);

// Palettes by index; an index below 0 reads row 0 and one above 12 row 12.
void BrickPaletteColour(int32_t index, int32_t* r, int32_t* g, int32_t* b);
void BrickPlanPaletteColour(int32_t index, int32_t* r, int32_t* g, int32_t* b);
int32_t BrickLDrawColour(int32_t index);
// The name of a colour as the statistics page shows it.
const char* BrickColourName(int32_t index);
// The nearest enabled colour; the lower index on equal distance; light grey with none enabled.
int32_t QuantizeBrickColour(int32_t r, int32_t g, int32_t b, int32_t mask);
// The colour that stands in where the source gives none: the enabled colour nearest light grey.
int32_t BrickFallbackColour(int32_t mask);

// Single cells. A coordinate outside the grid reads as an empty cell and takes no writes;
// without cells a colour or flag read gives 7.
bool BrickCellInside(const BrickGrid* grid, int32_t x, int32_t y, int32_t z);
int32_t BrickCellColour(const BrickGrid* grid, int32_t x, int32_t y, int32_t z);
int32_t BrickCellFlags(const BrickGrid* grid, int32_t x, int32_t y, int32_t z);
void BrickCellSetColour(BrickGrid* grid, int32_t x, int32_t y, int32_t z, int32_t index);
BrickCell* BrickCellAt(BrickGrid* grid, int32_t x, int32_t y, int32_t z);

// Source sampling. Point coordinates are grid coordinates scaled to 0..1 and moved to the
// centre (-0.5..0.5). A point returns its colour index and whether it saw an opaque texel.
void BrickSamplerInit(BrickSourceSampler* sampler, WorkState* state, const ViewRotation& rotation);
int32_t SampleBrickPointColour(BrickGrid* grid, BrickSourceSampler* sampler, float x, float y, float z,
                               bool* opaque);
int32_t SampleBrickCell(BrickGrid* grid, BrickSourceSampler* sampler, int32_t x, int32_t y, int32_t z);

// The steps of the build.
bool BrickCellFullyEnclosed(const BrickGrid* grid, int32_t x, int32_t y, int32_t z);
bool BrickCellFaceEnclosed(const BrickGrid* grid, int32_t x, int32_t y, int32_t z);
void BrickMarkNearCells(BrickGrid* grid, int32_t x, int32_t y, int32_t z);
int32_t BrickCountOpenFaces(const BrickGrid* grid, int32_t x, int32_t y, int32_t z);
int32_t BrickNeighbourWeightSum(const BrickGrid* grid, int32_t x, int32_t y, int32_t z);
void BrickSpreadError(BrickGrid* grid, int32_t x, int32_t y, int32_t z, const int32_t weightedError[3],
                      int32_t total);
void DiffuseBrickCell(BrickGrid* grid, BrickSourceSampler* sampler, int32_t x, int32_t y, int32_t z);
int32_t InferHiddenBrickColour(const BrickGrid* grid, int32_t x, int32_t y, int32_t z);
