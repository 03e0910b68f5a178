// The swatch's grey ramp and its copies to and from other images.
#include "export/Swatch.h"

#include "base/TexelAccess.h"
#include "host/WorkState.h"
#include "render/ImageCopy.h"

bool SwatchExists(const WorkState* workState)
{
    // The swatch exists only while the preview image has tiles. Every swatch function checks this
    // first, so a null work state does nothing.
    return workState && workState->previewImage.tileCount > 0;
}

void SwatchFillRamp(WorkState* workState)
{
    if (!SwatchExists(workState))
        return;
    TiledImage* swatch = &workState->previewImage;
    for (int32_t y = 0; y < swatch->levelHeight[0]; ++y) {
        // Row 0 is 255 and row 127 is 128. Any row past 127 stays at 128.
        const uint32_t grey = uint32_t(255 - (y < kSwatchSide ? y : kSwatchSide - 1));
        for (int32_t x = 0; x < swatch->levelWidth[0]; ++x)
            TiledImagePutRgba8(x, y, swatch, 0, grey, grey, grey, 255);
    }
    // The lower levels serve the resampling into other sizes.
    TiledImageRebuildLevels(swatch);
}

void SwatchCopyTo(WorkState* workState, TiledImage* image)
{
    // Both images must have pixels. Copying or resampling is left to TiledImageCopyOrResample.
    if (SwatchExists(workState) && image && image->tileCount > 0)
        TiledImageCopyOrResample(&workState->previewImage, image);
}

void SwatchCopyFrom(WorkState* workState, const TiledImage* image)
{
    if (SwatchExists(workState) && image && image->tileCount > 0)
        TiledImageCopyOrResample(image, &workState->previewImage);
}
