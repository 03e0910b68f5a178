// Sampling the source over the footprint of one output pixel: the pixel's image in the source
// as an ellipse, a pyramid level from its minor radius, and taps along its major axis.
#pragma once

#include <cstdint>

#include "render/Samplers.h"

struct ProjectionContext;

// Which of a cell's two neighbours had no source coordinate.
enum MissingNeighbour : int32_t {
    kNeighboursPresent = 0,
    kFirstNeighbourMissing = 1,
    kSecondNeighbourMissing = 2,
    kBothNeighboursMissing = 3,
};

// The footprint as an ellipse in level-0 pixels: the coefficients of Ea u^2 + Eb u v + Ec v^2 = 1,
// the radii after sharpening (minor at least half a pixel) and the level of detail, log2 of the
// minor radius.
struct FootprintEllipse {
    double ea;
    double eb;
    double ec;
    double major;
    double minor;
    float level;
    uint8_t discontinuity;
};

// The footprint state a context carries from one sample to the next: whether the pixel being
// shaded straddles a seam, and the level of the last footprint measured.
uint8_t ProjectionContextGetSeamPixel(const ProjectionContext* context);
void ProjectionContextSetSeamPixel(ProjectionContext* context, uint8_t seamPixel);
float ProjectionContextGetFootprintLevel(const ProjectionContext* context);
void ProjectionContextSetFootprintLevel(ProjectionContext* context, float level);

// Folds the u derivatives across a horizontally wrapping source, flags jumps across an edge that
// does not wrap, and scales the derivatives into level-0 pixels.
void WrapFootprintDerivatives(FootprintRecord* record);
// The ellipse of the derivatives (normalised units) over the image's level 0.
void FootprintMeasureEllipse(float duDx, float dvDx, float duDy, float dvDy,
                             const TiledImage* image, float sharpening, FootprintEllipse* ellipse);

// Derivatives from two neighbouring cells (a, then b; a first coordinate of -1 marks one as
// missing) and this cell c, then the sample at (u, v).
void SampleFootprint(float ua, float va, float ub, float vb, float uc, float vc, float u, float v,
                     const TiledImage* image, float rgba[4], float sharpening,
                     ProjectionContext* context);
void SampleFootprintPoint(float ua, float va, float ub, float vb, float uc, float vc, float u,
                          float v, const TiledImage* image, float rgba[4], float sharpening,
                          ProjectionContext* context);
// Trilinear when the footprint is close to a circle, else up to 20 trilinear taps along the
// major axis. Writes the context's footprint level.
void SampleAnisotropic(float duDx, float dvDx, float duDy, float dvDy, float u, float v,
                       int32_t missing, const TiledImage* image, float rgba[4], float sharpening,
                       ProjectionContext* context);
// The nearest texel of the level the footprint picks; sharpening is not read.
void SamplePointLevel(float duDx, float dvDx, float duDy, float dvDy, float u, float v,
                      int32_t missing, const TiledImage* image, float rgba[4], float sharpening,
                      ProjectionContext* context);
// The folded 5 x 5 sample of levels L and L + 1 blended by the fraction; 0..1 for integer formats.
void SampleTrilinear(const TiledImage* image, int32_t level, float fraction, float u, float v,
                     float rgba[4]);
