// The source image: created at the filter rectangle's size and filled from the host one 512 x 512
// tile at a time, each tile a request of its own with the output and mask cut to one pixel.
#include "render/SourceLoader.h"

#include <algorithm>
#include <cstring>

#include "base/TiledImage.h"
#include "host/HostAccess.h"
#include "host/RectColor.h"
#include "host/RenderRects.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "render/HostPixelOutput.h"
#include "render/ImageCopy.h"
#include "render/RenderPreparation.h"

int32_t WorkingPixelFormat()
{
    if (HostIs32BitImage())
        return kPixelRgbaFloat;
    if (HostIs16BitImage())
        return kPixelRgba16;
    return kPixelRgba8;
}

void PrepareSourceImage(WorkState* workState)
{
    if (gSettings->sourceLoaded)
        return;
    const VRect filter = workState->filterRect;
    if (!CreateSourceImageSlot(VRectWidth(filter), VRectHeight(filter), workState)) {
        HostSetResult(kImageNotCreated);
        return;
    }
    workState->loadRowCount = workState->renderHeight;
    workState->loadFirstRow = 0;
    workState->loadStep = 1;
    workState->requestBase = 0;
    workState->wantMask = 1;
    workState->loadFlag1 = 1;
    workState->loadFlag2 = 0;
    LoadSourceImage(workState);
}

bool CreateSourceImageSlot(int32_t width, int32_t height, WorkState* workState)
{
    return TiledImageCreate(&workState->imageSlots[0], width, height, WorkingPixelFormat(), kAddressClamp);
}

void LoadSourceImage(WorkState* workState)
{
    TiledImage* source = &workState->imageSlots[0];
    int16_t error = LoadSourceTiles(source);
    if (error == 0) {
        source->addressingMode = InputAddressingMode(gSettings->inputProjection);
        source->edgeFoldMode = InputEdgeFoldMode(gSettings->inputProjection);
        error = TiledImageRebuildLevels(source);
    }
    if (error != 0) {
        // A partly loaded source must not be sampled; the next render loads it again.
        TiledImageRelease(source);
        if (HostGetResult() == 0)
            HostSetResult(error);
        return;
    }
    gSettings->sourceLoaded = 1;
    ComputePassRect(workState, gSettings->zoomDivisor);
}

int16_t LoadSourceTiles(TiledImage* image)
{
    WorkState* workState = gWorkState;
    HostRequestState saved{};
    SaveHostRequestState(&saved, workState);
    gSettings->scrollX = 0;
    gSettings->scrollY = 0;
    SetImageSize(workState, workState->filterRect, 1);

    int16_t error = 0;
    for (int32_t tile = image->firstTile[0]; tile <= image->lastTile[0] && image->tiles; ++tile) {
        RequestHostRects(TiledImageTileRect(image, tile));
        HostRequestMinimalOut();
        HostRequestMinimalMask();
        HostAdvanceState();
        error = HostGetResult();
        if (error != 0)
            break;
        PackSourceTile(image, tile);
    }
    RestoreHostRequestState(&saved, workState);
    if (error == 0)
        ComputePassRect(workState, gSettings->zoomDivisor);
    return error;
}

// One tile's packing from the host's interleaved samples; Pack writes one pixel of the tile.
template <typename Sample, typename Pack>
static void PackRows(const uint8_t* firstRow, int32_t rowBytes, int32_t stride, int32_t rows, int32_t columns,
                     Pack pack)
{
    for (int32_t y = 0; y < rows; ++y) {
        const Sample* samples = reinterpret_cast<const Sample*>(firstRow + int64_t(y) * rowBytes);
        for (int32_t x = 0; x < columns; ++x)
            pack(y, x, samples + int64_t(x) * stride);
    }
}

void PackSourceTile(TiledImage* image, int32_t tileIndex)
{
    if (!image->tiles || tileIndex < 0 || tileIndex >= image->tileCount)
        return;
    const TileEntry& tile = image->tiles[tileIndex];
    const uint8_t* data = static_cast<const uint8_t*>(HostGetInData());
    if (!tile.data || !data || image->pixelFormat != WorkingPixelFormat())
        return;

    // Only what the host delivered is read: the tile's area in the host's coordinates, cut to
    // the rectangle the host holds.
    int32_t dx = 0;
    int32_t dy = 0;
    HostRequestOffset(&dx, &dy);
    const VRect delivered = HostGetInRect();
    const int64_t top = std::max<int64_t>(int64_t(tile.top) + dy, delivered.top);
    const int64_t left = std::max<int64_t>(int64_t(tile.left) + dx, delivered.left);
    const int64_t bottom = std::min<int64_t>(int64_t(tile.top) + tile.height + dy, delivered.bottom);
    const int64_t right = std::min<int64_t>(int64_t(tile.left) + tile.width + dx, delivered.right);
    if (bottom <= top || right <= left)
        return;
    const int32_t stride = int16_t(HostGetInHiPlane() - HostGetInLoPlane() + 1);
    if (stride < 1)
        return;
    const int32_t rowBytes = HostGetInRowBytes();
    const bool colour = HostGetPlanes() >= 3 && stride >= 3;
    const int32_t alphaPlane = HostGetInLayerPlanes();
    const bool alpha = HostIsEditableTransparency() && alphaPlane >= 0 && alphaPlane < stride;
    const int32_t g = colour ? 1 : 0;
    const int32_t b = colour ? 2 : 0;

    const int32_t rows = int32_t(bottom - top);
    const int32_t columns = int32_t(right - left);
    const int32_t tileX0 = int32_t(left - dx - tile.left);
    const int32_t tileY0 = int32_t(top - dy - tile.top);
    const int64_t sampleOffset = (left - delivered.left) * stride;
    const int32_t bytesPerPixel = image->bytesPerPixel;
    auto target = [&](int32_t y, int32_t x) {
        return tile.data + (int64_t(tileY0 + y) * tile.width + tileX0 + x) * bytesPerPixel;
    };

    switch (image->pixelFormat) {
    case kPixelRgba8: {
        const uint8_t* first = data + (top - delivered.top) * rowBytes + sampleOffset;
        PackRows<uint8_t>(first, rowBytes, stride, rows, columns, [&](int32_t y, int32_t x, const uint8_t* s) {
            const uint32_t a = alpha ? s[alphaPlane] : 255u;
            const uint32_t word = uint32_t(s[0]) << 24 | uint32_t(s[g]) << 16 | uint32_t(s[b]) << 8 | a;
            std::memcpy(target(y, x), &word, 4);
        });
        break;
    }
    case kPixelRgba16: {
        const uint8_t* first = data + (top - delivered.top) * rowBytes + sampleOffset * 2;
        PackRows<uint16_t>(first, rowBytes, stride, rows, columns, [&](int32_t y, int32_t x, const uint16_t* s) {
            const uint16_t texel[4] = {s[0], s[g], s[b], alpha ? s[alphaPlane] : uint16_t(32768)};
            std::memcpy(target(y, x), texel, 8);
        });
        break;
    }
    case kPixelRgbaFloat: {
        const uint8_t* first = data + (top - delivered.top) * rowBytes + sampleOffset * 4;
        PackRows<float>(first, rowBytes, stride, rows, columns, [&](int32_t y, int32_t x, const float* s) {
            const float texel[4] = {s[0], s[g], s[b], alpha ? s[alphaPlane] : 1.0f};
            std::memcpy(target(y, x), texel, 16);
        });
        break;
    }
    default:
        break;
    }
}

TiledImage* GetWorkingImage()
{
    if (!gWorkState)
        return nullptr;
    if (gSettings->runMode == 2)
        return gWorkState->workBuffer ? gWorkState->workBuffer->outputImage : nullptr;
    return &gWorkState->imageSlots[0];
}
