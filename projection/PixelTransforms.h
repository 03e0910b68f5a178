// Conversions between pixel indices and the unit coordinates of the mappers, and the output
// and source sizes that a projection context records.
#pragma once

#include <cstdint>

struct TiledImage;
struct WorkState;

// The size fields of a projection context, in the context's order. Aspect is height / width.
struct ContextOutputSize {
    float outputWidth;
    float outputHeight;
    float aspect;
    float filterWidth;
    float filterHeight;
    float filterAspect;
    float inverseWidth;
    float inverseHeight;
};

// The context's two position offsets, subtracted from the unit coordinates of a pixel.
struct PositionOffset {
    float x;
    float y;
};

// The centre of pixel (i, j) of an n-by-m image as fractions of the image.
void PixelToUnitCentre(int32_t i, int32_t j, float* x, float* y, float n, float m);
void FilterRectAspect(const WorkState& state, float* width, float* height, float* aspect);
// The filter rectangle, or the export image in run mode 2.
void GetOutputSize(const WorkState& state, int32_t runMode, float* width, float* height,
                   float* aspect);
void SetContextOutputSize(const WorkState& state, int32_t runMode, ContextOutputSize* size);
// x and y are a pixel's column and row, step the zoom divisor and the offsets the view's
// scroll position; offset may be null.
void PixelToViewCoords(float x, float y, float step, float offsetX, float offsetY,
                       const TiledImage& image, float* unitX, float* unitY, float* viewX,
                       float* viewY, const PositionOffset* offset);
void PixelCentreToViewCoords(float x, float y, float step, float offsetX, float offsetY,
                             const TiledImage& image, float* unitX, float* unitY, float* viewX,
                             float* viewY, const PositionOffset* offset);
