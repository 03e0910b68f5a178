// The swatch: the work state's 128 x 128 picture that carries thumbnails, and its copies to and
// from other pictures. It exists while its pixels do. Making it from the dialog's preview and
// drawing pictures through the host are the dialog's part, in ui/Swatch.h.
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
