// Requests, compositing and stores of the output pixels.
#include "render/HostPixelOutput.h"

#include <algorithm>

#include "base/TexelAccess.h"
#include "host/HostAccess.h"
#include "host/RectColor.h"
#include "host/RenderRects.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "projection/PixelCell.h"
#include "render/BlendModes.h"
#include "render/HostPixelInput.h"

// Renderers leave alpha a little short of 1 where a pixel is fully covered; this boost makes
// alpha from about 0.993 upward opaque.
constexpr double kAlphaBoost = 1.007;
constexpr float kFloatOutputLimit = 65535.0f;
// The share of the opaque threshold kept below it: well above the float roundings of the boost
// and the store (some 2^-22 of it together).
constexpr double kOpaqueMargin = 1.0 / (1 << 20);

static TiledImage* ExportImage()
{
    WorkBuffer* buffer = gWorkState ? gWorkState->workBuffer : nullptr;
    TiledImage* image = buffer ? buffer->outputImage : nullptr;
    return image && image->tiles ? image : nullptr;
}

bool IsFloatOutput()
{
    switch (gSettings->runMode) {
    case 0:
        return HostIs32BitImage();
    case 2: {
        const WorkBuffer* buffer = gWorkState ? gWorkState->workBuffer : nullptr;
        const TiledImage* image = buffer ? buffer->outputImage : nullptr;
        return image && (image->pixelFormat == kPixelGrayFloat || image->pixelFormat == kPixelRgbaFloat);
    }
    default:
        return false;
    }
}

float ExportOpaqueAlpha(const TiledImage* image)
{
    if (!image || !(image->valueRange > 1.0f))
        return 1.0f;
    // Stored at the nearest level, alpha is full from half a level below full on.
    const double range = image->valueRange;
    return float((range - 0.5) / range / kAlphaBoost * (1.0 - kOpaqueMargin));
}

float CheckerboardValue(int32_t x, int32_t y)
{
    return ((x ^ y) & 8) ? 0.8f : 1.0f;
}

static void SpreadOverRangeFor(float pixel[4], bool floatOutput)
{
    if (floatOutput)
        return;
    int32_t over = 0;
    float excess = 0.0f;
    for (int32_t k = 0; k < 3; ++k) {
        if (pixel[k] > 1.0f) {
            over |= 1 << k;
            excess = float(double(excess) + (double(pixel[k]) - 1.0));
        }
    }
    const float share = float(double(excess) * 60.0 * 0.00390625);
    float& r = pixel[0];
    float& g = pixel[1];
    float& b = pixel[2];
    switch (over) {
    case 1:
        g += share / 2;
        b += share / 2;
        if (g > 1.0f)
            b += g - 1.0f;
        if (b > 1.0f)
            g += b - 1.0f;
        break;
    case 2:
        r += share / 2;
        b += share / 2;
        if (r > 1.0f)
            b += r - 1.0f;
        if (b > 1.0f)
            r += b - 1.0f;
        break;
    case 4:
        r += share / 2;
        g += share / 2;
        if (r > 1.0f)
            g += r - 1.0f;
        if (g > 1.0f)
            r += g - 1.0f;
        break;
    case 3:
        b += share;
        break;
    case 5:
        g += share;
        break;
    case 6:
        r += share;
        break;
    default:
        break;
    }
}

void SpreadOverRange(float pixel[4])
{
    SpreadOverRangeFor(pixel, IsFloatOutput());
}

static void OutputStoreViewCapture(OutputStoreView* view)
{
    view->runMode = gSettings->runMode;
    view->out = HostBufferView{HostGetOutData(), HostGetOutRect(), 0, 0};
    HostRequestOffset(&view->out.dx, &view->out.dy);
    view->depth = HostIs8BitImage() ? 1 : HostIs16BitImage() ? 2 : HostIs32BitImage() ? 3 : 0;
    view->planes = HostGetPlanes();
    view->alphaIndex = HostIsEditableTransparency() ? HostGetInLayerPlanes() : -1;
    view->rowBytes = HostGetOutRowBytes();
    const WorkState* state = gWorkState;
    view->planarBuffer = state ? state->planarBuffer : nullptr;
    view->planarWidth = state ? state->planarWidth : 0;
    view->planarHeight = state ? state->planarHeight : 0;
    view->planarPlanes = state ? state->planarPlanes : 0;
    view->planarPlaneSize = state ? state->planarPlaneSize : 0;
    view->planarBytes = state ? state->planarBytes : 0;
    view->exportImage = ExportImage();
}

void CompositeTargetCapture(CompositeTarget* target)
{
    CompositeFrontCapture(&target->front);
    HostSourceViewCapture(&target->source);
    HostMaskViewCapture(&target->mask);
    OutputStoreViewCapture(&target->store);
}

// The pixel under the output: the host's source in run modes 0 and 1, what earlier passes left
// in the export image in run mode 2; transparent black where there is none.
static void ReadUnderneath(const CompositeTarget& target, int32_t x, int32_t y, const VRect& rect,
                           float under[4])
{
    if (target.front.runMode != 2) {
        HostSourceViewRead(target.source, x, y, under, rect);
        return;
    }
    under[0] = under[1] = under[2] = under[3] = 0.0f;
    const TiledImage* image = target.store.exportImage;
    if (image && x >= 0 && y >= 0 && x < image->levelWidth[0] && y < image->levelHeight[0])
        TiledImageGetPixelFloat(x, y, image, 0, under);
}

[[gnu::always_inline]] static inline void StoreTargetPixel(const OutputStoreView& view, int32_t x, int32_t y, const float pixel[4],
                                    const VRect& rect);
static bool StoreHostRow(const OutputStoreView& view, int32_t y, const float* rgba, const VRect& rect);

// The composite of one rendered pixel up to the selection mask, into o: finished, blended over
// `under` (which only blend modes other than normal read) and, in the dialog's preview, laid on
// the checkerboard.
[[gnu::always_inline]] static inline void CompositeBeforeMask(const CompositeFront& front, int32_t x, int32_t y,
                                                              const float pixel[4], const float under[4], float o[4])
{
    float p[4] = {pixel[0], pixel[1], pixel[2], pixel[3]};
    const bool floatOutput = front.floatOutput;
    if (!floatOutput)
        p[3] = float(double(p[3]) * kAlphaBoost);
    p[3] = std::clamp(p[3], 0.0f, 1.0f);
    for (int32_t k = 0; k < 3; ++k)
        p[k] = std::max(p[k], 0.0f);
    SpreadOverRangeFor(p, floatOutput);
    if (front.grey) {
        const float grey = p[1] * 0.59f + p[0] * 0.3f + p[2] * 0.11f;
        p[0] = p[1] = p[2] = grey;
    }

    if (floatOutput) {
        for (int32_t k = 0; k < 3; ++k)
            o[k] = std::min(p[k], kFloatOutputLimit);
    } else {
        BlendPixel(p, under, o, front.glueMode);
        // Modes that push a channel past full scale can pull another below zero.
        for (int32_t k = 0; k < 3; ++k)
            o[k] = std::clamp(o[k], 0.0f, 1.0f);
    }
    o[3] = p[3];

    if (front.runMode == 1) {
        const float c = CheckerboardValue(x, y);
        float checker[4] = {c, c, c, 1.0f};
        RgbaOver(o, checker);
        for (int32_t k = 0; k < 4; ++k)
            o[k] = checker[k];
    }
}

// The rest: o mixed towards the backdrop where the selection covers the pixel partly, and stored.
// The backdrop is the pixel under the output, or the checkerboard in the dialog's preview; it is
// read only where the mask needs it.
[[gnu::always_inline]] static inline void MaskAndStore(const CompositeTarget& target, int32_t x, int32_t y,
                                                       const float o[4], const float* under, const VRect& rect)
{
    // An export pass makes no request of its own, so the host's mask belongs to another area.
    const float m = target.front.runMode == 2 ? 1.0f : HostMaskViewRead(target.mask, x, y, rect);
    if (!(m < 1.0f)) {
        StoreTargetPixel(target.store, x, y, o, rect);
        return;
    }
    float backdrop[4];
    if (target.front.runMode == 1) {
        const float c = CheckerboardValue(x, y);
        backdrop[0] = backdrop[1] = backdrop[2] = c;
        backdrop[3] = 1.0f;
    } else if (under) {
        for (int32_t k = 0; k < 4; ++k)
            backdrop[k] = under[k];
    } else {
        ReadUnderneath(target, x, y, rect, backdrop);
    }
    float f[4];
    for (int32_t k = 0; k < 4; ++k)
        f[k] = (o[k] - backdrop[k]) * m + backdrop[k];
    StoreTargetPixel(target.store, x, y, f, rect);
}

// CompositeTargetPixel's work, inline in the loop over a piece's row.
[[gnu::always_inline]] static inline void CompositeOnePixel(const CompositeTarget& target, int32_t x, int32_t y, const float pixel[4],
                                     const VRect& rect)
{
    float under[4];
    ReadUnderneath(target, x, y, rect, under);
    float o[4];
    CompositeBeforeMask(target.front, x, y, pixel, under, o);
    MaskAndStore(target, x, y, o, under, rect);
}

void CompositeTargetPixel(const CompositeTarget& target, int32_t x, int32_t y, const float pixel[4],
                          const VRect& rect)
{
    CompositeOnePixel(target, x, y, pixel, rect);
}

void CompositeTargetRow(const CompositeTarget& target, int32_t y, const float* rgba, const VRect& rect)
{
    for (int32_t x = rect.left; x < rect.right; ++x, rgba += 4)
        CompositeOnePixel(target, x, y, rgba, rect);
}

void CompositeFrontCapture(CompositeFront* front)
{
    front->runMode = gSettings->runMode;
    front->floatOutput = IsFloatOutput();
    front->grey = HostIsGrayscale();
    front->glueMode = gSettings->glueMode;
}

bool CompositeFrontIgnoresUnder(const CompositeFront& front)
{
    return front.floatOutput || front.glueMode == kGlueNormal;
}

void CompositeFrontRow(const CompositeFront& front, int32_t y, float* rgba, const VRect& rect)
{
    static constexpr float kNothingUnder[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int32_t x = rect.left; x < rect.right; ++x, rgba += 4) {
        float* colour = rgba;
        float o[4];
        CompositeBeforeMask(front, x, y, colour, kNothingUnder, o);
        for (int32_t k = 0; k < 4; ++k)
            colour[k] = o[k];
    }
}

void CompositeBackRow(const CompositeTarget& target, int32_t y, const float* rgba, const VRect& rect)
{
    // Without a mask every pixel of the host's document (run mode 0) is stored as it is.
    if (target.store.runMode == 0 && !target.mask.buffer.data && StoreHostRow(target.store, y, rgba, rect))
        return;
    for (int32_t x = rect.left; x < rect.right; ++x, rgba += 4)
        MaskAndStore(target, x, y, rgba, nullptr, rect);
}

void CompositeOutputPixel(int32_t x, int32_t y, const float pixel[4], const VRect& rect)
{
    CompositeTarget target;
    CompositeTargetCapture(&target);
    CompositeTargetPixel(target, x, y, pixel, rect);
}

// Stores round to the nearest level: truncating would take a level off a pixel that a render
// left a hair below its value, and a filter that changes nothing would darken the image by a
// level on every application.
static uint8_t ToByte(float v)
{
    return uint8_t(int32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f));
}

static uint16_t ToUint16(float v)
{
    return uint16_t(int32_t(std::clamp(v, 0.0f, 1.0f) * 32768.0f + 0.5f));
}

static void StoreOwnBuffer(const OutputStoreView& view, int32_t x, int32_t y, const float f[4],
                           const VRect& rect)
{
    if (!view.planarBuffer || !HostPositionInsidePiece(x, y, rect))
        return;
    if (x < 0 || y < 0 || x >= view.planarWidth || y >= view.planarHeight)
        return;
    if (view.planarPlanes < 1)
        return;
    const int64_t offset = int64_t(y) * view.planarWidth + x;
    const int32_t count = view.planarPlanes >= 3 ? 3 : 1;
    for (int32_t p = 0; p < count; ++p) {
        const int64_t at = p * int64_t(view.planarPlaneSize) + offset;
        if (at >= view.planarBytes)
            return;
        view.planarBuffer[at] = ToByte(count == 3 ? f[p] : f[1]);
    }
}

// One pixel's samples into the host's out buffer at `first`, the pixel's first sample, in the
// buffer's depth (Sample: uint8_t, uint16_t or float): R, G and B, or the grey from G, and alpha
// where the layer keeps transparency.
template <typename Sample>
[[gnu::always_inline]] static inline void StoreHostSamples(const OutputStoreView& view, Sample* first, const float f[4])
{
    auto sample = [](float v) {
        if constexpr (sizeof(Sample) == 1)
            return ToByte(v);
        else if constexpr (sizeof(Sample) == 2)
            return ToUint16(v);
        else
            return v;
    };
    if (view.planes >= 3) {
        first[0] = sample(f[0]);
        first[1] = sample(f[1]);
        first[2] = sample(f[2]);
    } else {
        first[0] = sample(f[1]);
    }
    if (view.alphaIndex >= 0 && view.alphaIndex < view.planes)
        first[view.alphaIndex] = sample(f[3]);
}

// The first sample of the host's out buffer at (col, row) of the rectangle it delivered.
template <typename Sample>
static Sample* HostOutSample(const OutputStoreView& view, int32_t col, int32_t row)
{
    Sample* data = static_cast<Sample*>(const_cast<void*>(view.out.data));
    return data + row * (view.rowBytes / int64_t(sizeof(Sample))) + int64_t(col) * view.planes;
}

static void StoreHostOutput(const OutputStoreView& view, int32_t x, int32_t y, const float f[4],
                            const VRect& rect)
{
    if (!HostPositionInsidePiece(x, y, rect))
        return;
    int32_t col = 0;
    int32_t row = 0;
    if (!HostBufferViewPosition(view.out, x, y, &col, &row) || view.planes < 1)
        return;
    switch (view.depth) {
    case 1:
        StoreHostSamples(view, HostOutSample<uint8_t>(view, col, row), f);
        break;
    case 2:
        StoreHostSamples(view, HostOutSample<uint16_t>(view, col, row), f);
        break;
    case 3:
        StoreHostSamples(view, HostOutSample<float>(view, col, row), f);
        break;
    default:
        break;
    }
}

// StoreHostOutput for the pixels of row y of the piece rectangle (rgba: four floats a pixel), when
// the host delivered the whole row: its pixels lie side by side in the buffer. False, with
// nothing stored, otherwise.
template <typename Sample>
static bool StoreHostRowAs(const OutputStoreView& view, int32_t y, const float* rgba, const VRect& rect)
{
    int32_t col = 0;
    int32_t row = 0;
    int32_t lastCol = 0;
    int32_t lastRow = 0;
    if (rect.right <= rect.left || !HostPositionInsidePiece(rect.left, y, rect) ||
        !HostBufferViewPosition(view.out, rect.left, y, &col, &row) ||
        !HostBufferViewPosition(view.out, rect.right - 1, y, &lastCol, &lastRow))
        return false;
    Sample* first = HostOutSample<Sample>(view, col, row);
    for (int32_t x = rect.left; x < rect.right; ++x, rgba += 4, first += view.planes)
        StoreHostSamples(view, first, rgba);
    return true;
}

static bool StoreHostRow(const OutputStoreView& view, int32_t y, const float* rgba, const VRect& rect)
{
    if (view.planes < 1)
        return false;
    switch (view.depth) {
    case 1:
        return StoreHostRowAs<uint8_t>(view, y, rgba, rect);
    case 2:
        return StoreHostRowAs<uint16_t>(view, y, rgba, rect);
    case 3:
        return StoreHostRowAs<float>(view, y, rgba, rect);
    default:
        return false;
    }
}

[[gnu::always_inline]] static inline void StoreTargetPixel(const OutputStoreView& view, int32_t x, int32_t y, const float pixel[4],
                                    const VRect& rect)
{
    switch (view.runMode) {
    case 2:
        // At the nearest level, as the host's document is stored: an unchanged document
        // exported gives every level back.
        if (view.exportImage)
            TiledImagePutPixelNearest(x, y, view.exportImage, 0, pixel);
        break;
    case 1:
        StoreOwnBuffer(view, x, y, pixel, rect);
        break;
    default:
        StoreHostOutput(view, x, y, pixel, rect);
        break;
    }
}

void StoreOutputPixel(int32_t x, int32_t y, const float pixel[4], const VRect& rect)
{
    OutputStoreView view;
    OutputStoreViewCapture(&view);
    StoreTargetPixel(view, x, y, pixel, rect);
}

void RgbaOver(const float src[4], float dst[4])
{
    if (src[3] <= 0.0f)
        return;
    const float w = src[3] / (dst[3] + src[3] - dst[3] * src[3]);
    for (int32_t k = 0; k < 3; ++k)
        dst[k] = dst[k] + (src[k] - dst[k]) * w;
    dst[3] = (1.0f - dst[3]) * src[3] + dst[3];
}

void RgbaOverOpaque(const float src[4], float dst[4])
{
    const float alpha = dst[3];
    dst[3] = 1.0f;
    RgbaOver(src, dst);
    dst[3] = alpha;
}

void RgbaLerpAlpha(float out[4], const float c1[4], const float c2[4], float t)
{
    const float w = float((1.0 - double(t)) * double(c1[3])) + t * c2[3];
    if (w <= 0.0f) {
        out[0] = out[1] = out[2] = out[3] = 0.0f;
        return;
    }
    const float k = t * c2[3] / w;
    for (int32_t i = 0; i < 3; ++i)
        out[i] = c1[i] + (c2[i] - c1[i]) * k;
    out[3] = c1[3] + (c2[3] - c1[3]) * t;
}
