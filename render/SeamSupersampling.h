// The treatment of one output pixel from its four mapped corners: one filtered sample where
// they agree, and where they straddle a seam a boundary search or supersampling, by quality.
#pragma once

#include <cstdint>

#include "projection/Complex.h"

struct PieceRecord;
struct PixelCell;
struct ProjectionContext;
struct TiledImage;

// The dialog's "good", "better" and "best".
enum AntialiasQuality : int32_t {
    kQualityGood = 1,
    kQualityBetter = 2,
    kQualityBest = 3,
};

// Seam flags: the corners differ left against right, top against bottom.
constexpr int32_t kSeamLeftRight = 1;
constexpr int32_t kSeamTopBottom = 2;

// Indices of the corners in the record's arrays.
enum PixelCorner : int32_t {
    kCornerBR = 0,
    kCornerBL = 1,
    kCornerTR = 2,
    kCornerTL = 3,
};

// The scratch record of the pixel being shaded, reused from pixel to pixel of a piece. The edge
// overlay reads the corner kinds and the crossings right after a pixel is shaded.
struct PixelCornerRecord {
    int32_t seamFlags;
    int32_t sampleCount;
    int32_t cornerClass;
    float topCrossingX;  // pixel-local positions where the region boundary crosses each edge
    float bottomCrossingX;
    float leftCrossingY;
    float rightCrossingY;
    float cornerKeys[4];  // BR, BL, TR, TL
    int32_t cornerKinds[4];
    int32_t cornerRegions[4];
    float colour[4];
};

// One float that tells regions apart, from a point's region kind and source region.
float CornerKey(int32_t kind, int32_t sourceRegion);
float CellCornerKey(const PixelCell* cell);

// Fills the record's corner fields and seam flags, sets the seam pixel flag of the piece's
// contexts, and shades the pixel by the quality; the colour ends in the record.
void AnalysePixelCorners(float sharpening, const TiledImage* workingImage, int32_t x, int32_t y,
                         ProjectionContext* contexts, int32_t quality, int32_t contextCount,
                         PixelCornerRecord* record, PieceRecord* piece);
void SupersampleAdaptive(int32_t x, int32_t y, float colour[4], float sharpening,
                         ProjectionContext* context, const TiledImage* workingImage,
                         PixelCornerRecord* record, PieceRecord* piece);
void SupersampleByCornerClass(int32_t x, int32_t y, float colour[4], float sharpening,
                              ProjectionContext* context, const TiledImage* workingImage,
                              PixelCornerRecord* record, PieceRecord* piece);
// The sample of the given mode at the pixel's centre.
void SupersampleFixed(int32_t x, int32_t y, float sharpening, float colour[4],
                      ProjectionContext* context, const TiledImage* workingImage, int32_t mode,
                      PixelCornerRecord* record, PieceRecord* piece);
// 0 one region, 1 top against bottom, 2 left against right, 3 to 6 one corner alone (TL, TR,
// BL, BR), 7 anything else.
int32_t ClassifyCornerKinds(const PixelCornerRecord* record);
// Two samples either side of the located boundary, weighted by the areas they cover; false
// when a boundary search fails (then no colour is written).
bool SampleSubPixelsByMode(int32_t x, int32_t y, float sharpening, float colour[4],
                           ProjectionContext* context, const TiledImage* workingImage,
                           PixelCornerRecord* record, PieceRecord* piece);
// Bisects the segment p0..p1 (pixel-local) for the change from one key to the other: t is an
// odd multiple of 1/64 and crossing its point. Returns found.
bool FindCornerBoundary(int32_t x, int32_t y, Complex p0, Complex p1, float key1, float key2,
                        ProjectionContext* context, const TiledImage* workingImage,
                        PieceRecord* piece, double* t, Complex* crossing);
