// What the dialog does with the swatch (the picture itself is export/Swatch.h): makes it the
// thumbnail of the preview when settings are stored, reads it back from settings files, and
// draws pictures through the host's display procedure.
#pragma once

#include <cstdint>

#include "export/Swatch.h"
#include "protocol/FilterProtocol.h"

struct TiledImage;
struct WorkState;

// One pixel of the preview buffer as RGBA floats, the position clamped into the buffer.
void SampleSourcePixel(int32_t x, int32_t y, float colour[4]);
// The square of the preview picture that the thumbnail takes: the smaller side, centred.
VRect ThumbnailSquare(const VRect& passRect);
// The swatch becomes the square thumbnail of the preview picture.
void SwatchMakeSourceThumbnail(WorkState* workState);
// Reads a settings file's thumbnail into the swatch; false for a path without a settings
// extension or a file without a picture.
bool ReadPresetThumbnail(WorkState* workState, const char* path);
// The part of a level-L picture that a destination pixel shows: level and 8.8 fixed-point start
// and step for a region at (x, y) seen at `scale`.
void ImageDisplayStep(int32_t x, int32_t y, int32_t scale, int32_t lastLevel, int32_t* level, int32_t* x0,
                      int32_t* y0, int32_t* step);
// Draws a region of a picture into a destination rectangle through the host, nearest neighbour.
void RenderImageToHostDisplay(void* deviceContext, const Rect& destination, const TiledImage* image, int32_t x,
                              int32_t y, int32_t scale, void* platformContext);
