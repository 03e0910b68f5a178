// Sampling a tiled image at a fractional position and level: the folding of normalised
// coordinates by edge fold mode, the 5 x 5 kernel-table samplers per format, the two-level
// blend, a bilinear sampler and the level-of-detail helpers.
#pragma once

#include <cstdint>

#include "base/TiledImage.h"

// The source-coordinate derivatives of one output pixel.
struct FootprintRecord {
    float scale;
    float width;
    float height;
    int32_t foldMode;
    float duDx;
    float dvDx;
    float duDy;
    float dvDy;
    uint8_t discontinuity;
};

// Whether the 5 x 5 samplers sum their blocks in the 256-bit lanes of AVX2 (the default where the
// processor has them) or in SSE2's: both give the same bits. Returns the choice it replaces; a
// processor without AVX2 keeps SSE2's.
bool SamplerUseWideSums(bool wide);

// Folds (u, v) outside 0..1 back into the image by the fold mode; 0: sample the result.
int32_t FoldSampleCoords(float* u, float* v, int32_t* level, int32_t foldMode,
                         const TiledImage* image);

// 5 x 5 samples of one level at pixel position (x, y), pixel centres at whole numbers, in the
// format's stored units.
float TiledImageSampleGrey8(const TiledImage* image, int32_t level, float x, float y);
float TiledImageSampleGrey16(const TiledImage* image, int32_t level, float x, float y);
void TiledImageSampleRgba8(const TiledImage* image, int32_t level, float x, float y, float* r,
                           float* g, float* b, float* a);
void TiledImageSampleRgba16(const TiledImage* image, int32_t level, float x, float y, float* r,
                            float* g, float* b, float* a);
void TiledImageSampleRgbaF32(const TiledImage* image, int32_t level, float x, float y, float* r,
                             float* g, float* b, float* a);

// The 5 x 5 sample at normalised (u, v), blended between a level and the next by the fraction.
float TiledImageSampleLevelsGrey8(const TiledImage* image, int32_t level, float fraction, float u,
                                  float v);
float TiledImageSampleLevelsGrey16(const TiledImage* image, int32_t level, float fraction, float u,
                                   float v);
void TiledImageSampleLevelsRgba8(const TiledImage* image, int32_t level, float fraction, float u,
                                 float v, float* r, float* g, float* b, float* a);
void TiledImageSampleLevelsRgba16(const TiledImage* image, int32_t level, float fraction, float u,
                                  float v, float* r, float* g, float* b, float* a);
void TiledImageSampleLevelsRgbaF32(const TiledImage* image, int32_t level, float fraction, float u,
                                   float v, float* r, float* g, float* b, float* a);
void TiledImageSampleLevels(const TiledImage* image, int32_t level, float fraction, float u, float v,
                            float* r, float* g, float* b, float* a);
// The blended sample scaled by the inverse range: 0..1 for integer formats.
void TiledImageSampleNormalised(const TiledImage* image, int32_t level, float fraction, float u,
                                float v, float rgba[4]);
// The normalised sample at (u, v) folded by the image's edge fold mode; transparent black where
// the folded coordinates are not numbers.
void TiledImageSampleFolded(const TiledImage* image, int32_t level, float fraction, float u, float v,
                            float rgba[4]);
// The mean of `taps` folded samples a step (du, dv) apart along a line centred on (u, v), tap i
// at (u - (taps - 1) / 2 du + i du, ...) in doubles, summed in floats.
void TiledImageSampleFoldedTaps(const TiledImage* image, int32_t level, float fraction, float u, float v, double du,
                                double dv, int32_t taps, float rgba[4]);
void TiledImageSamplePixelCentre(const TiledImage* image, int32_t level, float fraction, float x,
                                 float y, float rgba[4]);
// Bilinear blend of four texels of a level around normalised (u, v), 0..1 for integer formats.
void TiledImageSampleBilinear(float u, float v, const TiledImage* image, int32_t level,
                              float rgba[4]);

int32_t FloatGetExponent(float value);
float FastLog2(float x);
float FootprintLevel(const FootprintRecord* footprint, const TiledImage* image);
