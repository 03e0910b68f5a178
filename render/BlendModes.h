// The glue: the 62 blend modes that combine a rendered pixel (the top) with the pixel under it,
// computed in 1.15 fixed point (32768 is 1.0).
#pragma once

#include <cstdint>

#include "projection/ProjectionCodes.h"

constexpr int32_t kGlueFull = 32768;
constexpr int32_t kGlueHalf = 16384;
constexpr int32_t kGlueModeFirst = kGlueNormal;
constexpr int32_t kGlueModeLast = kGlueScreendim;

// top, under and out are R, G, B, A floats. out's colour is a multiple of 1/32768 and may
// exceed 1.0 (the bitwise modes reach 65535/32768); the caller limits it. out.A = top.A.
// Codes outside 2..62 keep the top.
void BlendPixel(const float top[4], const float under[4], float out[4], int32_t mode);
// The same on channels already in 1.15 fixed point (0..32768); r may not alias a or b.
void BlendFixedChannels(const int32_t a[3], const int32_t b[3], int32_t r[3], int32_t mode);

// Whole-pixel modes on integer R, G, B whose full value is `full` (32768 for 1.15 fixed point,
// 255 for 8-bit channels); out may not alias the inputs.
void GlueColor(const int32_t a[3], const int32_t b[3], int32_t out[3], int32_t full = kGlueFull);
void GlueLuminance(const int32_t a[3], const int32_t b[3], int32_t out[3], int32_t full = kGlueFull);
void GlueSaturation(const int32_t a[3], const int32_t b[3], int32_t out[3], int32_t full = kGlueFull);
void GlueHue(const int32_t a[3], const int32_t b[3], int32_t out[3], int32_t full = kGlueFull);
void GlueWax(const int32_t a[3], const int32_t b[3], int32_t out[3], int32_t full = kGlueFull);
void GlueWane(const int32_t a[3], const int32_t b[3], int32_t out[3], int32_t full = kGlueFull);
void GlueFrontal(const int32_t a[3], const int32_t b[3], int32_t out[3], int32_t full = kGlueFull);
void GlueSinister(const int32_t a[3], const int32_t b[3], int32_t out[3], int32_t full = kGlueFull);
void GlueAnteriorPosterior(const int32_t a[3], const int32_t b[3], int32_t out[3], bool anterior,
                           int32_t full = kGlueFull);
void GlueNorth(const int32_t a[3], const int32_t b[3], int32_t out[3]);
void GlueSouth(const int32_t a[3], const int32_t b[3], int32_t out[3]);
void GlueEast(const int32_t a[3], const int32_t b[3], int32_t out[3]);
void GlueWest(const int32_t a[3], const int32_t b[3], int32_t out[3]);

// The opponent-colour modes through the colour tables. With eightBit the channels are 0..255
// (full 255, half 128) instead of 1.15 fixed point.
void GlueParietal(const int32_t a[3], const int32_t b[3], int32_t out[3], bool eightBit);
void GlueTemporal(const int32_t a[3], const int32_t b[3], int32_t out[3], bool eightBit);
void GlueOccipital(const int32_t a[3], const int32_t b[3], int32_t out[3], bool eightBit);
void GlueLimbic(const int32_t a[3], const int32_t b[3], int32_t out[3], bool eightBit);
