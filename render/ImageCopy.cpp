// Copies, resampling, hole filling and the test pattern of tiled images. Every pixel moves as
// RGBA floats, so the copies convert between formats where the target allows it.
#include "render/ImageCopy.h"

#include <cmath>
#include <cstring>

#include "base/TexelAccess.h"
#include "base/TiledImage.h"
#include "render/LevelReduction.h"
#include "render/Samplers.h"

// Taps of the default push whose alpha is below this weigh 0 in TiledImageReduceAlphaWeighted.
static constexpr float kPushAlphaFloor = 0.0158730159f;  // 1/63: fainter taps do not count
// The default pull treats a pixel as a hole when its alpha is not above this value, so NaN alpha
// also counts as a hole.
static constexpr float kHoleAlpha = 0.02f;

// True only for a non-null image that has tiles and whose level lies in 0 to topLevel.
static bool HasLevel(const TiledImage* image, int32_t level)
{
    return image && image->tileCount > 0 && level >= 0 && level <= image->topLevel;
}

// Limits value to [0, upper]. A NaN fails both tests and is returned unchanged.
static float Clamped(float value, float upper)
{
    return value < 0.0f ? 0.0f : (value > upper ? upper : value);
}

// Rebuilds levels 1 to top from level 0 through the level jobs, each level built from the one just
// written below it.
int16_t TiledImageRebuildLevels(TiledImage* image)
{
    return QueueLevelJobs(image, 0);
}

// Copies the half-open sourceRect at one level, pixel by pixel through RGBA floats. Source (left,
// top) lands on (xOffset, yOffset): with left 10 and xOffset 3, source x 12 goes to target x 5.
void TiledImageCopyRect(const TiledImage* source, const VRect& sourceRect, TiledImage* target,
                        int32_t xOffset, int32_t yOffset, int32_t level)
{
    if (!HasLevel(source, level) || !HasLevel(target, level))
        return;
    for (int32_t y = sourceRect.top; y < sourceRect.bottom; ++y) {
        for (int32_t x = sourceRect.left; x < sourceRect.right; ++x) {
            float rgba[4];
            TiledImageGetPixelFloat(x, y, source, level, rgba);
            TiledImagePutPixelFloat(x - sourceRect.left + xOffset, y - sourceRect.top + yOffset,
                                    target, level, rgba);
        }
    }
}

// Copies only when the formats match. The overlap of the two levels' rectangles is copied from the
// origin: a 100 x 80 source level and a 60 x 120 target level copy 60 x 80.
void TiledImageCopyLevelRect(const TiledImage* source, TiledImage* target, int32_t sourceLevel,
                             int32_t targetLevel)
{
    if (!HasLevel(source, sourceLevel) || !HasLevel(target, targetLevel) ||
        source->pixelFormat != target->pixelFormat)
        return;
    VRect a = TiledImageLevelRect(source, sourceLevel);
    VRect b = TiledImageLevelRect(target, targetLevel);
    int32_t bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
    int32_t right = a.right < b.right ? a.right : b.right;
    for (int32_t y = 0; y < bottom; ++y) {
        for (int32_t x = 0; x < right; ++x) {
            float rgba[4];
            TiledImageGetPixelFloat(x, y, source, sourceLevel, rgba);
            TiledImagePutPixelFloat(x, y, target, targetLevel, rgba);
        }
    }
}

// Picks the source level from the width ratio alone. A 1024-wide source, a 256-wide target and
// bias 0.5 give log2(4) - 0.5 = 1.5, so level 1 with fraction 0.5, blended by the sampler. Only
// level 0 of the target is written, and the rest is rebuilt afterwards.
void TiledImageResample(const TiledImage* source, TiledImage* target, const VRect& sourceRect,
                        const VRect& targetRect, float levelBias)
{
    if (!HasLevel(source, 0) || !HasLevel(target, 0))
        return;
    int32_t targetWidth = targetRect.right - targetRect.left;
    int32_t targetHeight = targetRect.bottom - targetRect.top;
    float ratio = float(sourceRect.right - sourceRect.left) / float(targetWidth);
    float level = std::log2(ratio) - levelBias;
    float top = float(source->topLevel);
    // The level is kept within 0 to topLevel before it is split into a whole part and a fraction.
    level = level > 0.0f ? (level < top ? level : top) : 0.0f;
    int32_t levelIndex = int32_t(level);
    float fraction = level - float(levelIndex);
    bool floatTarget = target->pixelFormat == kPixelGrayFloat || target->pixelFormat == kPixelRgbaFloat;
    // Float targets keep colours up to 65535; other targets are limited to 1. Alpha is always
    // limited to 1.
    float colourUpper = floatTarget ? 65535.0f : 1.0f;
    for (int32_t y = 0; y < targetHeight; ++y) {
        // Samples at pixel centres in normalised coordinates: with a height of 4, row 0 samples v
        // = 0.125 and row 3 samples v = 0.875.
        float v = float(2 * y + 1) / float(2 * targetHeight);
        for (int32_t x = 0; x < targetWidth; ++x) {
            float u = float(2 * x + 1) / float(2 * targetWidth);
            float rgba[4];
            TiledImageSampleNormalised(source, levelIndex, fraction, u, v, rgba);
            for (int32_t c = 0; c < 3; ++c)
                rgba[c] = Clamped(rgba[c], colourUpper);
            rgba[3] = Clamped(rgba[3], 1.0f);
            TiledImagePutPixelFloat(x + targetRect.left, y + targetRect.top, target, 0, rgba);
        }
    }
    TiledImageRebuildLevels(target);
}

// When the sizes differ, the whole of level 0 is resampled, and the resample rebuilds the levels.
void TiledImageCopyOrResample(const TiledImage* source, TiledImage* target)
{
    if (!source || !target)
        return;
    if (!TiledImageSameSize(source, target)) {
        VRect sourceRect = {0, 0, source->levelHeight[0], source->levelWidth[0]};
        VRect targetRect = {0, 0, target->levelHeight[0], target->levelWidth[0]};
        TiledImageResample(source, target, sourceRect, targetRect, 0.5f);
        return;
    }
    // When the sizes match, level 0 is copied only if both images have tiles and the formats
    // match. The levels are rebuilt even when nothing was copied.
    if (source->tileCount > 0 && target->tileCount > 0)
        TiledImageCopyLevelRect(source, target, 0, 0);
    TiledImageRebuildLevels(target);
}

// Raw byte copy with no format conversion. It needs the same layout and byte total, and runs from
// the first tile of level 0 to the last tile of the top level. Each tile's byte count comes from
// the source's channels, tile size and bytes per channel.
void TiledImageCopyTiles(const TiledImage* source, TiledImage* target)
{
    if (!source || !target || source->tileCount == 0 || target->tileCount == 0 ||
        !TiledImageSameLayout(source, target) || source->totalBytes != target->totalBytes)
        return;
    int32_t last = source->lastTile[source->topLevel];
    for (int32_t i = source->firstTile[0]; i <= last; ++i) {
        const TileEntry& from = source->tiles[i];
        size_t bytes = size_t(source->channels) * size_t(from.width) * size_t(from.height) *
                       size_t(source->bytesPerChannel);
        std::memcpy(target->tiles[i].data, from.data, bytes);
    }
}

// Reinterprets the float's bits so a float channel can pass through TiledImagePutPixel's integer
// arguments.
static uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void TiledImageFillTestPattern(TiledImage* image)
{
    if (!HasLevel(image, 0))
        return;
    int32_t format = image->pixelFormat;
    bool floatFormat = format == kPixelGrayFloat || format == kPixelRgbaFloat;
    // Whole-number formats other than the 8-bit ones get the 0 to 255 pattern scaled by 128, so
    // full alpha becomes 32640.
    uint32_t scale = (format == kPixelGray8 || format == kPixelRgba8) ? 1u : 128u;
    for (int32_t y = 0; y < image->levelHeight[0]; ++y) {
        for (int32_t x = 0; x < image->levelWidth[0]; ++x) {
            // Each channel is the XOR of x and y, shifted and wrapped to 0 to 255. At x = 3, y =
            // 5: t = 6, so r = 6, g = 91 and b = (6 - 86) & 255 = 176.
            uint32_t t = uint32_t(x ^ y);
            uint32_t r = t & 255u;
            uint32_t g = (t + 85u) & 255u;
            uint32_t b = (t - 86u) & 255u;
            if (floatFormat)
                TiledImagePutPixel(x, y, image, 0, FloatBits(float(r) / 255.0f),
                                   FloatBits(float(g) / 255.0f), FloatBits(float(b) / 255.0f),
                                   FloatBits(1.0f));
            else
                TiledImagePutPixel(x, y, image, 0, r * scale, g * scale, b * scale, 255u * scale);
        }
    }
}

namespace {

// How a module fills the holes of an image: the taps of the push (offsets from (2x', 2y')), the
// alpha below which a tap does not count, and which pixels the pull recolours.
struct HoleFillRule {
    // Tap k reads (2x' + tapX[k], 2y' + tapY[k]) of the lower level.
    int32_t tapX[5];
    int32_t tapY[5];
    float alphaFloor;  // taps below it count with alpha 0
    bool onlyClearHoles;  // the pull recolours only alpha exactly 0 (else alpha up to 0.02)
};

// A plus about (2x', 2y'), fainter taps left out; the pull recolours every faint pixel with the
// clamped two-level sample of the level above.
constexpr HoleFillRule kHoleFill = {{0, -1, 0, 1, 0}, {-1, 0, 0, 0, 1}, kPushAlphaFloor, false};
// The 32-bit module's float images: a plus about (2x' + 1, 2y' + 1), every tap by its own alpha;
// the pull recolours only clear pixels, with the float sampler of the level above, unclamped.
constexpr HoleFillRule kHoleFillFloat32 = {{1, 0, 1, 2, 1}, {0, 1, 1, 1, 2}, -HUGE_VALF, true};

// Process-wide switch set only by UseFloatHoleTaps32; it is false until set.
bool gFloatHoleTaps32 = false;

// The float rule applies only to four-channel float images while the switch is on; every other
// image uses kHoleFill.
const HoleFillRule& HoleFillRuleFor(const TiledImage* image)
{
    return gFloatHoleTaps32 && image->pixelFormat == kPixelRgbaFloat ? kHoleFillFloat32 : kHoleFill;
}

}  // namespace

void UseFloatHoleTaps32(bool on)
{
    gFloatHoleTaps32 = on;
}

// Each pixel of level + 1 is the alpha-weighted mean of five level taps. Tap alphas 1 and 0.5 with
// red 1 and 0 give red 1 / 1.5 ≈ 0.67. A pixel with any weight becomes opaque; one with none
// becomes transparent black.
void TiledImageReduceAlphaWeighted(TiledImage* image, int32_t level)
{
    // HasLevel alone would accept level -1, because level + 1 is then 0.
    if (!HasLevel(image, level + 1) || level < 0)
        return;
    const HoleFillRule& rule = HoleFillRuleFor(image);
    int32_t next = level + 1;
    for (int32_t y = 0; y < image->levelHeight[next]; ++y) {
        for (int32_t x = 0; x < image->levelWidth[next]; ++x) {
            float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int32_t k = 0; k < 5; ++k) {
                float tap[4];
                TiledImageGetPixelFloat(2 * x + rule.tapX[k], 2 * y + rule.tapY[k], image, level, tap);
                float alpha = tap[3] < rule.alphaFloor ? 0.0f : tap[3];
                for (int32_t c = 0; c < 3; ++c)
                    sum[c] += alpha * tap[c];
                sum[3] += alpha;
            }
            float rgba[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            // Without a floor the weights may not all be positive: any sum but 0 divides.
            if (rule.onlyClearHoles ? sum[3] != 0.0f : sum[3] > 0.0f) {
                for (int32_t c = 0; c < 3; ++c)
                    rgba[c] = sum[c] / sum[3];
                rgba[3] = 1.0f;
            }
            TiledImagePutPixelNearest(x, y, image, next, rgba);
        }
    }
}

void TiledImagePullHoles(TiledImage* image, int32_t level)
{
    if (!HasLevel(image, level + 1) || level < 0)
        return;
    const HoleFillRule& rule = HoleFillRuleFor(image);
    int32_t format = image->pixelFormat;
    // The listed format codes limit pulled colours to 1; all others limit them to 65535.
    float upper = (format == 0 || format == 1 || format == 3 || format == 4) ? 1.0f : 65535.0f;
    for (int32_t y = 0; y < image->levelHeight[level]; ++y) {
        for (int32_t x = 0; x < image->levelWidth[level]; ++x) {
            float rgba[4];
            TiledImageGetPixelFloat(x, y, image, level, rgba);
            // The hole takes the colour of the covering pixel one level up.
            if (rule.onlyClearHoles && rgba[3] == 0.0f) {
                float alpha = 0.0f;
                // x / 2 is halved as an integer before conversion, so x = 5 reads parent column 2.
                // The parent's alpha is read into a local and discarded.
                TiledImageSampleRgbaF32(image, level + 1, float(x / 2), float(y / 2), &rgba[0], &rgba[1], &rgba[2],
                                        &alpha);
            } else if (!rule.onlyClearHoles && !(rgba[3] > kHoleAlpha)) {
                float parent[4];
                TiledImageSamplePixelCentre(image, level + 1, 0.0f, float(x / 2), float(y / 2),
                                            parent);
                for (int32_t c = 0; c < 3; ++c)
                    rgba[c] = Clamped(parent[c], upper);
            }
            // Every pixel, whether it was a hole or not, leaves opaque.
            rgba[3] = 1.0f;
            TiledImagePutPixelNearest(x, y, image, level, rgba);
        }
    }
}

// Pushes upward first, each reduction reading the level it just wrote, then pulls downward from
// topLevel - 1 so each pull reads an already pulled parent. The top level is never pulled, and an
// image with only level 0 is left as it is.
void TiledImageFillHoles(TiledImage* image)
{
    if (!HasLevel(image, 0) || image->topLevel == 0)
        return;
    for (int32_t level = 0; level < image->topLevel; ++level)
        TiledImageReduceAlphaWeighted(image, level);
    for (int32_t level = image->topLevel - 1; level >= 0; --level)
        TiledImagePullHoles(image, level);
}
