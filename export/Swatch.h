// The swatch: the work state's 128 x 128 picture that carries thumbnails. It is filled from the
// preview when settings are saved, from a settings file when its thumbnail is read back, and
// painted wherever a preset's picture is shown. It exists while its pixels do.
#pragma once

#include <cstdint>

struct TiledImage;
struct WorkState;

constexpr int32_t kSwatchSide = 128;

bool SwatchExists(const WorkState* workState);
// Rows 0 to 127 become grey 255 down to 128, alpha 255; nothing without a swatch.
void SwatchFillRamp(WorkState* workState);
// Resamples the swatch into the image, when the swatch exists.
void SwatchCopyTo(WorkState* workState, TiledImage* image);
// Resamples the image into the swatch, when both have pixels.
void SwatchCopyFrom(WorkState* workState, const TiledImage* image);
