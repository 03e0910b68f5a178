// Compositing of the 32-bit module: each rendered pixel is finished, blended and stored on the
// integer scale of the host's document (255 for 8-bit, 32768 for 16-bit), with the 8-bit forms
// of the glue modes; float documents composite as the 64-bit module does.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

constexpr int32_t kScale8Bit = 255;
constexpr int32_t kScale16Bit = 32768;
constexpr int32_t kScaleFloat = 1;

// The document's scale from the host's image mode and depth: 255, 32768, or 1 for float.
int32_t DocumentScale();

// One channel of a per-channel glue mode on 0..255 values (a the top, b the under); ramp is the
// 256-entry triangle ramp. Modes that cross channels or work on whole pixels keep the top here.
int32_t Glue8Channel(int32_t mode, int32_t a, int32_t b, const int32_t ramp[256]);
// The channel-crossing modes 48 to 51 on 0..255 values: the top's r, g, b are replaced.
void GlueNorth8(int32_t* r, int32_t* g, int32_t* b, int32_t underR, int32_t underG, int32_t underB);
void GlueSouth8(int32_t* r, int32_t* g, int32_t* b, int32_t underR, int32_t underG, int32_t underB);
void GlueEast8(int32_t* r, int32_t* g, int32_t* b, int32_t underR, int32_t underG, int32_t underB);
void GlueWest8(int32_t* r, int32_t* g, int32_t* b, int32_t underR, int32_t underG, int32_t underB);
// A whole pixel by the glue mode on the scale (255: the 8-bit forms; 32768: the 1.15 table on
// the values as they are). r may not alias a or b.
void BlendOnScale(const int32_t a[3], const int32_t b[3], int32_t r[3], int32_t mode, int32_t scale,
                  const int32_t ramp[256]);

// Steps before the blend: the rendered colour and alpha on the scale, the over-range light
// spread, grey for documents of fewer than three planes (into channel 0), clamped to the scale.
void FinishTopOnScale(const float rendered[4], int32_t scale, bool grey, int32_t top[4]);

// Composites one rendered pixel of the current row (x, y relative to rect) and stores it into
// the host's output row (run modes 0 and 1) or the export image (run mode 2).
void BlendPixelOnDocumentScale(int32_t x, int32_t y, const float rendered[4], const VRect& rect);
