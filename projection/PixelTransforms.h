// Conversions between pixel indices and the unit coordinates of the mappers.
#pragma once

#include <cstdint>

#include "base/TiledImage.h"

// The context's two position offsets, subtracted from the unit coordinates of a pixel.
struct PositionOffset {
    float x;
    float y;
};

// The centre of pixel (i, j) of an n-by-m image as fractions of the image.
void PixelToUnitCentre(int32_t i, int32_t j, float* x, float* y, float n, float m);
// The zoom divisor of a pass and the view's scroll position, in pixels.
struct PixelStep {
    float step;
    float offsetX;
    float offsetY;
};

// Where a pixel lies: unit coordinates across the image, and view coordinates about its centre
// scaled by the image's aspect.
struct ViewPoint {
    float unitX;
    float unitY;
    float viewX;
    float viewY;
};

// x and y are a pixel's column and row; offset may be null. Inline: every mapped point starts here.
inline ViewPoint PixelToViewCoords(float x, float y, const PixelStep& step, const TiledImage& image,
                                   const PositionOffset* offset)
{
    float px = x * step.step + step.offsetX + 0.5f;
    float py = y * step.step + step.offsetY + 0.5f;
    float ux = (px + 1.0f + px) * image.halfInverseWidth;
    float uy = (py + 1.0f + py) * image.halfInverseHeight;
    if (offset) {
        ux -= offset->x;
        uy -= offset->y;
    }
    return ViewPoint{ux, uy, (ux - 0.5f) * image.aspectX, (uy - 0.5f) * image.aspectY};
}

ViewPoint PixelCentreToViewCoords(float x, float y, const PixelStep& step, const TiledImage& image,
                                  const PositionOffset* offset);
