// Pixel and size transforms, all in single precision in the order the mappers expect:
// (2p + 1) / (2n) is taken as (p + 1 + p) times the stored 0.5 / n.
#include "projection/PixelTransforms.h"

#include "base/TiledImage.h"

void PixelToUnitCentre(int32_t i, int32_t j, float* x, float* y, float n, float m)
{
    *x = float(int64_t(i) + 1 + i) / (n + n);
    *y = float(int64_t(j) + 1 + j) / (m + m);
}

ViewPoint PixelCentreToViewCoords(float x, float y, const PixelStep& step, const TiledImage& image,
                                  const PositionOffset* offset)
{
    return PixelToViewCoords(float(double(x) + 0.5), float(double(y) + 0.5), step, image, offset);
}
