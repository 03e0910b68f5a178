// The last step of every render, on the calling thread: the request of a piece's rectangles from
// the host, the compositing of each rendered pixel with what lies under it, and the store into
// the target of the run mode. Also the RGBA compositing primitives the shading uses.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

// Whether the render's target holds float samples: a 32-bit document in run mode 0, a float
// export image in run mode 2.
bool IsFloatOutput();
// Finishes, blends, masks and stores one rendered pixel (R, G, B, A; the caller's copy is kept).
void CompositeOutputPixel(int32_t x, int32_t y, const float pixel[4], const VRect& rect);
void StoreOutputPixel(int32_t x, int32_t y, const float pixel[4], const VRect& rect);
// Hands the light of channels above 1.0 to the others (nothing for float output).
void SpreadOverRange(float pixel[4]);
// The grey of the dialog preview's checkerboard under (x, y): 8 x 8 squares of 1.0 and 0.8.
float CheckerboardValue(int32_t x, int32_t y);

void RgbaOver(const float src[4], float dst[4]);
void RgbaOverOpaque(const float src[4], float dst[4]);
void RgbaLerpAlpha(float out[4], const float c1[4], const float c2[4], float t);
