// Pixel and size transforms, all in single precision in the order the mappers expect:
// (2p + 1) / (2n) is taken as (p + 1 + p) times the stored 0.5 / n.
#include "projection/PixelTransforms.h"

#include "host/WorkState.h"

void PixelToUnitCentre(int32_t i, int32_t j, float* x, float* y, float n, float m)
{
    *x = float(int64_t(i) + 1 + i) / (n + n);
    *y = float(int64_t(j) + 1 + j) / (m + m);
}

void FilterRectAspect(const WorkState& state, float* width, float* height, float* aspect)
{
    float w = float(state.filterRect.right - state.filterRect.left);
    float h = float(state.filterRect.bottom - state.filterRect.top);
    *width = w;
    *height = h;
    *aspect = h / w;
}

void GetOutputSize(const WorkState& state, int32_t runMode, float* width, float* height,
                   float* aspect)
{
    FilterRectAspect(state, width, height, aspect);
    const TiledImage* exportImage = state.workBuffer ? state.workBuffer->outputImage : nullptr;
    if (runMode == 2 && exportImage) {
        *width = float(exportImage->levelWidth[0]);
        *height = float(exportImage->levelHeight[0]);
        *aspect = *height / *width;
    }
}

void SetContextOutputSize(const WorkState& state, int32_t runMode, ContextOutputSize* size)
{
    GetOutputSize(state, runMode, &size->outputWidth, &size->outputHeight, &size->aspect);
    size->inverseHeight = 1.0f / size->outputHeight;
    size->inverseWidth = 1.0f / size->outputWidth;
    FilterRectAspect(state, &size->filterWidth, &size->filterHeight, &size->filterAspect);
}

ViewPoint PixelToViewCoords(float x, float y, const PixelStep& step, const TiledImage& image,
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
                                  const PositionOffset* offset)
{
    return PixelToViewCoords(float(double(x) + 0.5), float(double(y) + 0.5), step, image, offset);
}
