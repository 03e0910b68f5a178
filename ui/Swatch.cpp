// The swatch and the drawing of pictures through the host.
#include "ui/Swatch.h"

#include <cmath>
#include <cstring>

#include "host/HostAccess.h"
#include "host/MemoryBlocks.h"
#include "host/PresetFiles.h"
#include "host/RectColor.h"
#include "host/SettingsStream.h"
#include "host/StringUtils.h"
#include "export/Swatch.h"
#include "host/WorkState.h"
#include "render/ImageCopy.h"
#include "base/TexelAccess.h"
#include "base/TiledImage.h"
#include "ui/PreviewPane.h"

namespace {

TiledImage* Swatch(WorkState* workState)
{
    // The preview image serves as swatch only once it has tiles; otherwise nothing is drawn into
    // it.
    return workState && workState->previewImage.tiles ? &workState->previewImage : nullptr;
}

}  // namespace

void SampleSourcePixel(int32_t x, int32_t y, float colour[4])
{
    const WorkState* workState = gWorkState;
    // Opaque black is the answer when there is no planar buffer.
    colour[0] = colour[1] = colour[2] = 0.0f;
    colour[3] = 1.0f;
    if (!workState || !workState->planarBuffer || workState->planarWidth < 1 || workState->planarHeight < 1)
        return;
    // Coordinates outside the buffer are clamped to its edge pixel.
    x = x < 0 ? 0 : x >= workState->planarWidth ? workState->planarWidth - 1 : x;
    y = y < 0 ? 0 : y >= workState->planarHeight ? workState->planarHeight - 1 : y;
    const int64_t at = int64_t(y) * workState->planarWidth + x;
    const int32_t planes = workState->planarPlanes;
    for (int32_t k = 0; k < 3; ++k) {
        // Colour comes from planes 0 to 2 only when both the buffer and the host have at least
        // three planes; otherwise all three channels read plane 0 and the sample is grey.
        const int32_t plane = planes >= 3 && HostGetPlanes() >= 3 ? k : 0;
        const int64_t offset = int64_t(plane) * workState->planarPlaneSize + at;
        // A sample beyond the buffer's size reads as 0.
        colour[k] = offset < workState->planarBytes ? float(workState->planarBuffer[offset]) / 255.0f : 0.0f;
    }
}

VRect ThumbnailSquare(const VRect& passRect)
{
    const int32_t width = VRectWidth(passRect);
    const int32_t height = VRectHeight(passRect);
    // The largest square the pass rectangle holds: 300 wide and 200 high gives side 200.
    const int32_t side = width < height ? width : height;
    VRect square{0, 0, side, side};
    const VRect frame{0, 0, height, width};
    VRect out;
    VRectCenterIn(&out, &square, frame);
    return out;
}

void SwatchMakeSourceThumbnail(WorkState* workState)
{
    TiledImage* swatch = Swatch(workState);
    if (!swatch || !HostHasAdvanceState())
        return;
    // The ramp is filled first, so the swatch shows it when no thumbnail can be made below.
    SwatchFillRamp(workState);
    const VRect square = ThumbnailSquare(workState->passRect);
    const int32_t side = VRectWidth(square);
    if (side < 1 || !workState->planarBuffer)
        return;
    TiledImage* picture = TiledImageNew(WorkKernelTable(workState), side, side, kPixelRgba8, kAddressClamp);
    if (!picture)
        return;
    for (int32_t j = 0; j < side; ++j)
        for (int32_t i = 0; i < side; ++i) {
            float colour[4];
            SampleSourcePixel(square.left + i, square.top + j, colour);
            TiledImagePutPixelFloat(i, j, picture, 0, colour);
        }
    // Levels are rebuilt before the copy, which may resample the picture to the swatch's size.
    TiledImageRebuildLevels(picture);
    TiledImageCopyOrResample(picture, swatch);
    TiledImageDelete(&picture);
}

bool ReadPresetThumbnail(WorkState* workState, const char* path)
{
    if (!HasSettingsExtension(path))
        return false;
    PathRecord record;
    PathRecordFromBuffer(&record, path, StrLenBounded(path));
    uint8_t found = 0;
    // Zeroed first, so that a file read without a thumbnail gives false.
    workState->thumbWidth = 0;
    workState->thumbHeight = 0;
    if (ReadSettingsFileEx(workState, &record, kReadThumbnailOnly, &found) != 0)
        return false;
    return workState->thumbWidth > 0 && workState->thumbHeight > 0;
}

void ImageDisplayStep(int32_t x, int32_t y, int32_t scale, int32_t lastLevel, int32_t* level, int32_t* x0,
                      int32_t* y0, int32_t* step)
{
    // The power-of-two exponent of the scale, as a float's exponent gives it: 3 reads level 1.
    int32_t exponent = 1;
    if (scale > 0)
        std::frexp(float(scale), &exponent);
    // Scale 1 gives level 0, 2 and 3 give level 1, 4 gives level 2, within 0 to lastLevel;
    // positions and step are then fixed point with 8 fraction bits at that level, so scale 3 gives
    // step 384, 1.5 texels per pixel.
    int32_t l = exponent - 1;
    if (l > lastLevel)
        l = lastLevel;
    if (l < 0)
        l = 0;
    *level = l;
    *x0 = (x * 256) >> l;
    *y0 = (y * 256) >> l;
    *step = (scale * 256) >> l;
}

void RenderImageToHostDisplay(void*, const Rect& destination, const TiledImage* image, int32_t x, int32_t y,
                              int32_t scale, void* platformContext)
{
    const int32_t width = destination.right - destination.left;
    const int32_t height = destination.bottom - destination.top;
    if (!image || !image->tiles || width < 1 || height < 1)
        return;
    intptr_t token = 0;
    // Three bytes per pixel, red, green and blue interleaved; the host's token goes back with the
    // buffer when it is freed.
    uint8_t* rgb = static_cast<uint8_t*>(HostBufferAlloc(width * height * 3, &token));
    if (!rgb)
        return;
    int32_t level = 0, x0 = 0, y0 = 0, step = 0;
    ImageDisplayStep(x, y, scale, image->topLevel, &level, &x0, &y0, &step);
    for (int32_t j = 0; j < height; ++j)
        for (int32_t i = 0; i < width; ++i) {
            int32_t r, g, b, a;
            // Each pixel samples the level at its fixed-point position, and alpha is dropped.
            TiledImageGetRgba8((x0 + i * step) >> 8, (y0 + j * step) >> 8, image, level, &r, &g, &b, &a);
            uint8_t* p = rgb + (int64_t(j) * width + i) * 3;
            p[0] = uint8_t(r);
            p[1] = uint8_t(g);
            p[2] = uint8_t(b);
        }
    PSPixelMap map{};
    map.version = 1;
    map.bounds = VRect{0, 0, height, width};
    map.imageMode = kModeRGBColor;
    // Interleaved layout: three bytes per column and planes one byte apart.
    map.rowBytes = 3 * width;
    map.colBytes = 3;
    map.planeBytes = 1;
    map.baseAddr = rgb;
    const VRect source{0, 0, height, width};
    // The picture's top-left corner lands on the destination's.
    DisplayPixelsThroughHost(&map, &source, destination.top, destination.left, platformContext);
    void* buffer = rgb;
    HostBufferFree(&buffer, &token);
}
