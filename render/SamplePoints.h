// One point of a pixel, or a small grid of points around it, turned into a colour: from the
// pixel's mapped corners, or with every point mapped anew and filtered with its own footprint.
#pragma once

#include <cstdint>

#include "projection/Complex.h"

struct PieceLookupStates;
struct PieceRecord;
struct PixelCell;
struct PixelCornerRecord;
struct ProjectionContext;
struct TiledImage;

// Sampling modes of SampleSourceAtPoint.
enum SampleMode : int32_t {
    kSampleSubPixels = 0,        // the grid of the seam flags, each point mapped anew
    kSampleRemappedPoint = -1,   // one point mapped anew
    kSampleCornerFootprint = 1,  // one point from the four corner cells, filtered
    kSampleCornerPoint = 2,      // one point from the four corner cells, nearest texel
};

constexpr int32_t kFootprintCacheSize = 4;
constexpr int32_t kFootprintCacheEmpty = -9999;

// Footprints measured during one call, shared by the later points of the same region kind.
struct FootprintCache {
    int32_t kinds[kFootprintCacheSize];
    float footprints[kFootprintCacheSize][4];
};

// The mapping of one output point in piece coordinates into a cell, as the projection engine's
// MapOutputPoint does it. The shading maps every point through this; tests put a stand-in here.
using PiecePointMapper = void (*)(float px, float py, const TiledImage* image,
                                  const ProjectionContext* context, PixelCell* cell,
                                  PieceLookupStates* lookups);
extern PiecePointMapper gPiecePointMapper;

// Maps (x, y) of the piece with the context's zoom and scroll and the piece's face searches.
void PieceMapPoint(float x, float y, const TiledImage* workingImage,
                   const ProjectionContext* context, PixelCell* cell, PieceRecord* piece);
// The same for a caller that reads only the cell's status and source region.
void PieceMapPointKind(float x, float y, const TiledImage* workingImage,
                       const ProjectionContext* context, PixelCell* cell, PieceRecord* piece);

// point is pixel-local ((0, 0) the top left corner of pixel (x, y), (1, 1) its bottom right).
// Also writes the record's crossings and sample count; modes other than 0 clear its seam flags.
void SampleSourceAtPoint(int32_t x, int32_t y, Complex point, float sharpening, float colour[4],
                         ProjectionContext* context, const TiledImage* workingImage, int32_t mode,
                         PixelCornerRecord* record, PieceRecord* piece);
// Maps one point into the scratch cell and gives its footprint (zero when the cell's colour
// comes from its status).
void MapSubPixelSamples(float sx, float sy, const TiledImage* workingImage,
                        ProjectionContext* context, const TiledImage* sourceImage,
                        PixelCell* scratch, float footprint[4], PieceRecord* piece,
                        FootprintCache* cache);
// du/dx, dv/dx, du/dy, dv/dy of a mapped sample; 0 when no footprint corner is usable.
void ComputeFootprintAxes(float sx, float sy, const TiledImage* workingImage,
                          ProjectionContext* context, const TiledImage* sourceImage,
                          const PixelCell* sample, PieceRecord* piece, float footprint[4]);
// Q(+,+), Q(+,-), Q(-,+) as (u, v) pairs: three corners of the one-pixel square around the
// sample in source coordinates, missing ones reflected through the sample; all -1 when fewer
// than two neighbouring corners lie in the sample's region (then false).
bool EstimateFootprintCorners(float sx, float sy, const TiledImage* workingImage,
                              ProjectionContext* context, const TiledImage* sourceImage,
                              const PixelCell* sample, PieceRecord* piece, float corners[6]);
// d folded to -0.5..0.5 when wrap is 1.
float WrapCoordHalf(float d, int32_t wrap);
// The mean of two coordinates, across the seam of a wrapping source when they lie more than
// half a turn apart; -1 means none.
float CircularMeanCoord(float a, float b, int32_t wrap);
