// The source image: created at the filter rectangle's size and filled from the host one 512 x 512
// tile at a time, each tile a request of its own with the output and mask cut to one pixel.
#include "render/SourceLoader.h"

#include <algorithm>
#include <cstring>

#include "base/TexelAccess.h"
#include "base/TiledImage.h"
#include "host/HostAccess.h"
#include "host/RectColor.h"
#include "host/RenderRects.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "render/HostPixelOutput.h"
#include "render/ImageCopy.h"
#include "render/JobScheduler.h"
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
    // The clearing and the level jobs share one set of workers.
    JobCrewScope crew;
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

// The clearing of level 0 on the workers: the first write to fresh memory costs a page fault, and
// hundreds of megabytes of them on the calling thread took longer than all the packing.
static void ClearPieceWork(PieceRecord* piece)
{
    const TiledImage* image = piece->jobParams.image;
    const VRect& rect = piece->plan.pieceRect;
    const size_t bytes = size_t(rect.right - rect.left) * size_t(image->bytesPerPixel);
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        std::memset(TiledImageTexelAddress(image, 0, rect.left, y), 0, bytes);
}

static const JobBody kClearJobBody = {nullptr, ClearPieceWork, nullptr, nullptr, nullptr, nullptr, nullptr};

// The lower levels are left as allocated: the level jobs write every pixel of them.
bool CreateSourceImageSlot(int32_t width, int32_t height, WorkState* workState)
{
    TiledImage* image = &workState->imageSlots[0];
    if (!TiledImageCreateUncleared(image, width, height, WorkingPixelFormat(), kAddressClamp))
        return false;
    JobParams params;
    JobParamsInitEmpty(&params);
    params.image = image;
    params.level = 0;
    params.rect = TiledImageLevelRect(image, 0);
    if (RunPieceJob(&kClearJobBody, JobClearSourceLevel, params, params.rect).result == 0)
        return true;
    TiledImageRelease(image);
    return false;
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

// One tile's packing from the host's interleaved samples; Pack writes one pixel of the tile from
// the samples of one host pixel. The common shape (three colour planes, no transparency) has a
// loop of its own, with the planes known to the compiler.
template <typename Sample, typename Pack>
static void PackRows(const uint8_t* firstRow, int32_t rowBytes, int32_t stride, int32_t rows, int32_t columns,
                     uint8_t* firstTarget, int64_t targetRowBytes, int32_t bytesPerPixel, Pack pack)
{
    for (int32_t y = 0; y < rows; ++y) {
        const Sample* samples = reinterpret_cast<const Sample*>(firstRow + int64_t(y) * rowBytes);
        uint8_t* target = firstTarget + y * targetRowBytes;
        for (int32_t x = 0; x < columns; ++x, samples += stride, target += bytesPerPixel)
            pack(samples, target);
    }
}

// The planes of a host pixel: green and blue (both 0 for grey) and transparency when it has some.
struct PackPlanes {
    int32_t g;
    int32_t b;
    bool alpha;
    int32_t alphaPlane;
};

// MakeTexel(samples, planes) gives the tile's texel of one host pixel.
template <typename Sample, typename Texel, typename MakeTexel>
static void PackShapes(const uint8_t* firstRow, int32_t rowBytes, int32_t stride, int32_t rows, int32_t columns,
                       uint8_t* firstTarget, int64_t targetRowBytes, const PackPlanes& planes, MakeTexel make)
{
    constexpr int32_t kTexelBytes = int32_t(sizeof(Texel));
    if (planes.g == 1 && planes.b == 2 && !planes.alpha && stride == 3) {
        PackRows<Sample>(firstRow, rowBytes, 3, rows, columns, firstTarget, targetRowBytes, kTexelBytes,
                         [&](const Sample* s, uint8_t* target) {
                             const Texel texel = make(s, PackPlanes{1, 2, false, 0});
                             std::memcpy(target, &texel, sizeof texel);
                         });
        return;
    }
    PackRows<Sample>(firstRow, rowBytes, stride, rows, columns, firstTarget, targetRowBytes, kTexelBytes,
                     [&](const Sample* s, uint8_t* target) {
                         const Texel texel = make(s, planes);
                         std::memcpy(target, &texel, sizeof texel);
                     });
}

struct Texel16 {
    uint16_t v[4];
};

struct TexelFloat {
    float v[4];
};

// One tile's packing from the host's answer, on the calling thread between two of its requests:
// the delivered samples of the tile's area and where in the tile they go.
struct TilePack {
    const uint8_t* firstRow;  // the host pixel of the area's first row and column
    int32_t rowBytes;
    int32_t stride;  // samples per host pixel
    int32_t rows;
    int32_t columns;
    uint8_t* firstTarget;  // the tile's texel of that pixel
    int64_t targetRowBytes;
    PackPlanes planes;
    int32_t pixelFormat;
};

// Packs rows [top, bottom) and columns [left, right) of the area.
static void PackPart(const TilePack& pack, const VRect& part)
{
    const int32_t rows = part.bottom - part.top;
    const int32_t columns = part.right - part.left;
    const int32_t stride = pack.stride;
    const int32_t rowBytes = pack.rowBytes;
    const PackPlanes& planes = pack.planes;
    const uint8_t* firstRow = pack.firstRow + int64_t(part.top) * rowBytes;
    uint8_t* firstTarget = pack.firstTarget + part.top * pack.targetRowBytes;
    const int64_t sampleOffset = int64_t(part.left) * stride;
    const int64_t targetRowBytes = pack.targetRowBytes;
    switch (pack.pixelFormat) {
    case kPixelRgba8:
        PackShapes<uint8_t, uint32_t>(firstRow + sampleOffset, rowBytes, stride, rows, columns,
                                      firstTarget + int64_t(part.left) * 4, targetRowBytes, planes,
                                      [](const uint8_t* s, const PackPlanes& p) {
                                          const uint32_t a = p.alpha ? s[p.alphaPlane] : 255u;
                                          return uint32_t(s[0]) << 24 | uint32_t(s[p.g]) << 16 |
                                                 uint32_t(s[p.b]) << 8 | a;
                                      });
        break;
    case kPixelRgba16:
        PackShapes<uint16_t, Texel16>(firstRow + sampleOffset * 2, rowBytes, stride, rows, columns,
                                      firstTarget + int64_t(part.left) * 8, targetRowBytes, planes,
                                      [](const uint16_t* s, const PackPlanes& p) {
                                          return Texel16{
                                              {s[0], s[p.g], s[p.b], p.alpha ? s[p.alphaPlane] : uint16_t(32768)}};
                                      });
        break;
    case kPixelRgbaFloat:
        PackShapes<float, TexelFloat>(firstRow + sampleOffset * 4, rowBytes, stride, rows, columns,
                                      firstTarget + int64_t(part.left) * 16, targetRowBytes, planes,
                                      [](const float* s, const PackPlanes& p) {
                                          return TexelFloat{{s[0], s[p.g], s[p.b], p.alpha ? s[p.alphaPlane] : 1.0f}};
                                      });
        break;
    default:
        break;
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

    TilePack pack;
    pack.rows = int32_t(bottom - top);
    pack.columns = int32_t(right - left);
    pack.stride = stride;
    pack.rowBytes = rowBytes;
    pack.planes = PackPlanes{colour ? 1 : 0, colour ? 2 : 0, alpha, alphaPlane};
    pack.pixelFormat = image->pixelFormat;
    const int32_t tileX0 = int32_t(left - dx - tile.left);
    const int32_t tileY0 = int32_t(top - dy - tile.top);
    const int32_t bytesPerPixel = image->bytesPerPixel;
    pack.firstTarget = tile.data + (int64_t(tileY0) * tile.width + tileX0) * bytesPerPixel;
    pack.targetRowBytes = int64_t(tile.width) * bytesPerPixel;
    const int64_t sampleBytes = image->pixelFormat == kPixelRgbaFloat ? 4 : (image->pixelFormat == kPixelRgba16 ? 2 : 1);
    pack.firstRow = data + (top - delivered.top) * rowBytes + (left - delivered.left) * stride * sampleBytes;
    PackPart(pack, VRect{0, 0, pack.rows, pack.columns});
}

TiledImage* GetWorkingImage()
{
    if (!gWorkState)
        return nullptr;
    if (gSettings->runMode == 2)
        return gWorkState->workBuffer ? gWorkState->workBuffer->outputImage : nullptr;
    return &gWorkState->imageSlots[0];
}
