// The 32-bit module's compositing on the document's own integer scale.
#include "build32/DocumentCompositing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/TexelAccess.h"
#include "base/TiledImage.h"
#include "host/HostAccess.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "projection/ProjectionCodes.h"
#include "render/BlendColourSpaces.h"
#include "render/BlendFixed.h"
#include "render/BlendModes.h"
#include "render/HostPixelInput.h"
#include "render/HostPixelOutput.h"
#include "render/RenderEntry.h"

namespace {

// F is the full 8-bit channel value and H the half value; the 8-bit helpers below clamp to F and
// split their curves at H.
constexpr int32_t F = 255;
constexpr int32_t H = 128;
// About 1 / 255 squared: the product of two 8-bit channels as a fraction of full.
constexpr double kInverseSquare8 = 1.53787e-5;
// Alpha is stretched slightly before clamping so that a rendered alpha just under full lands on
// full: 0.995 x 255 x 1.007 + 0.5 gives 256, clamped to 255, where without the factor it would
// truncate to 254.
constexpr double kAlphaBoost = 1.007;
// Rendered light beyond this many times full is spread no further; it keeps the integers small.
constexpr float kTopLimit = 16.0f;

// Fixes the pin-light helper to the 8-bit scale by passing F and H.
int32_t Pin8(int32_t y, int32_t x)
{
    return GluePin(y, x, F, H);
}

// Fixes the hard-light helper to the 8-bit scale by passing F and H.
int32_t Hard8(int32_t y, int32_t x)
{
    return GlueHard(y, x, F, H, 7);
}

// Both bounds are inclusive.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The weights sum to 255, not 256, so white (255, 255, 255) gives 65025 >> 8 = 254; only
// comparisons use it here.
int32_t Luma(const int32_t c[3])
{
    return (77 * c[0] + 150 * c[1] + 28 * c[2]) >> 8;
}

// Neither divisor can reach zero for a in 0 to 255: 511 - 2a is at least 1 and 2a + 1 at least 1.
// For a = 128, b = 100 the upper branch gives 25600 / 255 = 100, so mid-grey leaves b unchanged.
int32_t VividA8(int32_t a, int32_t b)
{
    const int32_t v = a >= 128 ? (b * 256) / (511 - 2 * a) : ((b - 255) * 256) / (2 * a + 1) + 255;
    return Clamp(v, 0, F);
}

// Below half, a = 0 gives roughly b squared / 255 (a darkening); a = 64, b = 200 gives (12800 +
// 156 x 64) >> 7 = 178. The upper branch mirrors this on the inverted under value n.
int32_t SoftLight8(int32_t a, int32_t b)
{
    if (a < H)
        return (b * a + ((b * b) / F) * (H - a)) >> 7;
    const int32_t n = 255 - b;
    const int32_t q = (n * n) / 256;
    const int32_t t = (q * (a - 130) + (258 - a) * n) >> 7;
    return 255 - t;
}

// Each step uses shifts by 8, so every intermediate stays within 0 to 255; the final branch picks
// between two forms by whether p falls below half.
int32_t Superlay8(int32_t a, int32_t b)
{
    const int32_t m = (b * a) >> 8;
    const int32_t q = ((F - m) * (F - m)) >> 8;
    const int32_t p = F - q;
    const int32_t s = F - (((F - a) * b) >> 8) - a;
    const int32_t t = (s * s) >> 8;
    return p < H ? ((F - t) * p) >> 7 : F - ((t * q) >> 7);
}

// The product is rounded through float, then (2 - t) t lifts it: t = 0.25 becomes 0.4375, i.e. 111
// after truncation.
int32_t Multibright8(int32_t a, int32_t b)
{
    const double t = static_cast<float>(static_cast<double>(a * b) * kInverseSquare8);
    return static_cast<int32_t>((2.0 - t) * t * 255.0);
}

// A screen of the two values, then squared, which pulls the result back down; the cast truncates
// toward zero.
int32_t Screendim8(int32_t a, int32_t b)
{
    const float t = static_cast<float>(1.0 - static_cast<double>((F - a) * (F - b)) * kInverseSquare8);
    return static_cast<int32_t>(t * t * 255.0f);
}

// The helper takes the under value first and the top value second, both as fractions of 255.
int32_t Dextrous8(int32_t a, int32_t b)
{
    const float scale = 1.0f / 255.0f;
    const float d = GlueDextrousChannel(static_cast<float>(b) * scale, static_cast<float>(a) * scale);
    return static_cast<int32_t>(d * 255.0f);
}

// Channel w of one pixel moves the top's channel toward the under's by w / 256.
int32_t Cross8(int32_t w, int32_t a, int32_t b)
{
    // For w = 128, a = 200, b = 100 this gives (25600 + 12800) >> 8 = 150, halfway; w = 0 keeps a
    // exactly.
    return ((256 - w) * a + w * b) >> 8;
}

}  // namespace

// The host's 8-bit test wins over its 16-bit test; anything else is treated as a float document.
int32_t DocumentScale()
{
    if (HostIs8BitImage())
        return kScale8Bit;
    if (HostIs16BitImage())
        return kScale16Bit;
    return kScaleFloat;
}

// a is the top channel and b the one under it, both expected in 0 to 255; a mode not listed
// returns the top channel unchanged.
int32_t Glue8Channel(int32_t mode, int32_t a, int32_t b, const int32_t ramp[256])
{
    switch (mode) {
    case kGlueProceduralPlus: {
        // The ramp is indexed by the under value, clamped so any input stays inside the 256
        // entries; w = 0 gives (255 b) >> 8, one level under b for most b.
        const int32_t w = ramp[Clamp(b, 0, 255)];
        return ((255 - w) * b + w * a) >> 8;
    }
    case kGlueProceduralMinus:
        // The top brightened by itself in proportion to the under value, capped at full.
        return std::min(a + ((a * b) >> 8), F);
    case kGlueDifference:
        // Both terms use 255 - x, so a = 255, b = 0 gives 65025 >> 8 = 254 rather than 255.
        return ((F - b) * a + (F - a) * b) >> 8;
    case kGlueExclusion:
        return ((256 - a) * b + (255 - b) * a) >> 8;
    case kGlueLighten:
        return std::max(a, b);
    case kGlueDarken:
        return std::min(a, b);
    case kGlueAdd:
        return std::min(a + b, F);
    case kGlueSubtract:
        return std::max(a - b, 0);
    case kGlueMultiply:
        return (a * b) >> 8;
    case kGlueScreen:
        return a + (((F - a) * b) >> 8);
    case kGlueHardLight:
        return Hard8(a, b);
    case kGlueOverlay:
        return Hard8(b, a);
    case kGlueSuperlay:
        return Superlay8(a, b);
    case kGlueLinearLight:
        // The threshold at 127 splits the top into darkening and brightening halves of the under
        // value.
        return a <= 127 ? std::max(b + 2 * a - 256, 0) : std::min(b + 2 * a - 255, F);
    case kGluePinLight:
        return Pin8(a, b);
    case kGlueSpinLight:
        return Pin8(b, a);
    case kGlueVividA:
        return VividA8(a, b);
    case kGlueVividB:
        return Clamp(2 * a - b, 0, F);
    case kGlueSimilarity:
        // Full where a + b is 255 and falling by one level for each level either side.
        return F - std::abs(a + b - F);
    case kGlueCross:
        // Squared distances from 128 are scaled down by 64 before subtraction; equal distances
        // give full, and the clamp catches large differences.
        return Clamp(F - std::abs((a - H) * (a - H) / 64 - (b - H) * (b - H) / 64), 0, F);
    case kGlueHardDiff:
        return std::abs(a - b);
    case kGlueSoftLight:
        return SoftLight8(a, b);
    case kGlueDodge:
        // The divisor 256 - a is at least 1, so a = 255 yields b x 256, clamped to full.
        return Clamp((b * 256) / (256 - a), 0, F);
    case kGlueBurn:
        return Clamp(((b - 255) * 256) / (a + 1) + 255, 0, F);
    case kGlueAce:
        return ((256 - a) * b + a * a) >> 8;
    case kGlueKing:
        return ((b + 1) * a + (255 - b) * b) >> 8;
    case kGlueQueen:
        return ((a + 1) * b + (255 - a) * a) >> 8;
    case kGlueJack:
        return ((b + 1) * b + (255 - b) * a) >> 8;
    case kGlueAnd:
        return a & b;
    case kGlueOr:
        return a | b;
    case kGlueXor:
        return a ^ b;
    case kGlueMultibright:
        return Multibright8(a, b);
    case kGlueHot:
        return Pin8(Pin8(b, a), Pin8(b, F - a));
    case kGlueCold:
        return Pin8(Pin8(a, b), Pin8(a, F - b));
    case kGlueWet:
        return Pin8(Hard8(b, a), F - Hard8(a, F - b));
    case kGlueDry:
        return Pin8(Hard8(b, F - a), F - Hard8(F - a, F - b));
    case kGlueUp:
        return Pin8(Hard8(a, b), Hard8(b, a));
    case kGlueDown:
        return Pin8(Hard8(b, a), Hard8(a, b));
    case kGlueHardMix:
        // Two values summing to 256 or more give full, anything less gives 0.
        return a + b >= 256 ? F : 0;
    case kGlueDextrous:
        return Dextrous8(a, b);
    case kGlueScreendim:
        return Screendim8(a, b);
    default:
        return a;
    }
}

// Each top channel moves toward the under one by a weight taken from the next top channel: green
// weights red, blue weights green, red weights blue.
void GlueNorth8(int32_t* r, int32_t* g, int32_t* b, int32_t underR, int32_t underG, int32_t underB)
{
    // The originals are copied first so the later channels are weighted by the unchanged top
    // values, not by ones already blended.
    const int32_t aR = *r, aG = *g, aB = *b;
    *r = Cross8(aG, aR, underR);
    *g = Cross8(aB, aG, underG);
    *b = Cross8(aR, aB, underB);
}

// As north, but each channel is weighted by the previous top channel.
void GlueSouth8(int32_t* r, int32_t* g, int32_t* b, int32_t underR, int32_t underG, int32_t underB)
{
    const int32_t aR = *r, aG = *g, aB = *b;
    *r = Cross8(aB, aR, underR);
    *g = Cross8(aR, aG, underG);
    *b = Cross8(aG, aB, underB);
}

// The weights come from the under pixel's channels instead of the top's.
void GlueEast8(int32_t* r, int32_t* g, int32_t* b, int32_t underR, int32_t underG, int32_t underB)
{
    const int32_t aR = *r, aG = *g, aB = *b;
    *r = Cross8(underG, aR, underR);
    *g = Cross8(underB, aG, underG);
    *b = Cross8(underR, aB, underB);
}

// As east, with each channel weighted by the previous under channel.
void GlueWest8(int32_t* r, int32_t* g, int32_t* b, int32_t underR, int32_t underG, int32_t underB)
{
    const int32_t aR = *r, aG = *g, aB = *b;
    *r = Cross8(underB, aR, underR);
    *g = Cross8(underR, aG, underG);
    *b = Cross8(underG, aB, underB);
}

// Every scale other than 8-bit is handed to the fixed-point blender in one call.
void BlendOnScale(const int32_t a[3], const int32_t b[3], int32_t r[3], int32_t mode, int32_t scale,
                  const int32_t ramp[256])
{
    if (scale != kScale8Bit) {
        BlendFixedChannels(a, b, r, mode);
        return;
    }
    // The result starts as the top pixel, so modes that write nothing in some cases, and modes
    // outside every listed range, leave the top as it was.
    r[0] = a[0];
    r[1] = a[1];
    r[2] = a[2];
    switch (mode) {
    case kGlueColor:
        GlueColor(a, b, r, F);
        break;
    case kGlueLuminance:
        GlueLuminance(a, b, r, F);
        break;
    case kGlueSaturation:
        GlueSaturation(a, b, r, F);
        break;
    case kGlueHue:
        GlueHue(a, b, r, F);
        break;
    case kGlueBright:
        // The under pixel replaces the top whole only when strictly brighter; a tie keeps the top.
        if (Luma(a) < Luma(b))
            std::memcpy(r, b, 3 * sizeof(int32_t));
        break;
    case kGlueDim:
        if (Luma(a) > Luma(b))
            std::memcpy(r, b, 3 * sizeof(int32_t));
        break;
    case kGlueWax:
        GlueWax(a, b, r, F);
        break;
    case kGlueWane:
        GlueWane(a, b, r, F);
        break;
    case kGlueNorth:
        GlueNorth8(&r[0], &r[1], &r[2], b[0], b[1], b[2]);
        break;
    case kGlueSouth:
        GlueSouth8(&r[0], &r[1], &r[2], b[0], b[1], b[2]);
        break;
    case kGlueEast:
        GlueEast8(&r[0], &r[1], &r[2], b[0], b[1], b[2]);
        break;
    case kGlueWest:
        GlueWest8(&r[0], &r[1], &r[2], b[0], b[1], b[2]);
        break;
    case kGlueFrontal:
        GlueFrontal(a, b, r, F);
        break;
    case kGlueParietal:
        GlueParietal(a, b, r, true);
        break;
    case kGlueTemporal:
        GlueTemporal(a, b, r, true);
        break;
    case kGlueOccipital:
        GlueOccipital(a, b, r, true);
        break;
    case kGlueLimbic:
        GlueLimbic(a, b, r, true);
        break;
    case kGlueSinister:
        GlueSinister(a, b, r, F);
        break;
    case kGlueAnterior:
        GlueAnteriorPosterior(a, b, r, true, F);
        break;
    case kGluePosterior:
        GlueAnteriorPosterior(a, b, r, false, F);
        break;
    default:
        // Only modes in this range are blended channel by channel; any other value leaves the
        // copied top.
        if (mode >= kGlueProceduralPlus && mode <= kGlueModeLast) {
            for (int32_t c = 0; c < 3; ++c)
                r[c] = Glue8Channel(mode, a[c], b[c], ramp);
        }
        break;
    }
}

// Example at a scale of 255 with rendered (1.2, 0.5, 0.5): red becomes 306 and green and blue 128;
// excess 51 gives share (51 x 60) >> 8 = 11, so green and blue each gain 5 and red is capped at
// 255.
void FinishTopOnScale(const float rendered[4], int32_t scale, bool grey, int32_t top[4])
{
    // The nearest level, as the 64-bit module stores: a filter that changes nothing keeps every
    // level of the document.
    for (int32_t k = 0; k < 3; ++k) {
        // Zero, negative and NaN values all become 0, since the comparison is false for each.
        const float v = rendered[k] > 0.0f ? std::min(rendered[k], kTopLimit) : 0.0f;
        top[k] = static_cast<int32_t>(v * static_cast<float>(scale) + 0.5f);
    }
    const double alpha = rendered[3] > 0.0f ? double(std::min(rendered[3], kTopLimit)) : 0.0;
    top[3] = Clamp(static_cast<int32_t>(alpha * scale * kAlphaBoost + 0.5), 0, scale);

    // The light beyond full of the channels that pass it, 60/256 of it, goes to the others.
    int32_t over = 0;
    int32_t excess = 0;
    for (int32_t k = 0; k < 3; ++k) {
        if (top[k] > scale) {
            over |= 1 << k;
            excess += top[k] - scale;
        }
    }
    const int32_t share = (excess * 3 * 20) >> 8;
    int32_t& r = top[0];
    int32_t& g = top[1];
    int32_t& b = top[2];
    switch (over) {
    // One channel over: the other two split the share; if the first overflows, the excess goes to
    // the second, then the second's excess back to the first, and the final cap trims what
    // remains.
    case 1:
        g += share / 2;
        b += share / 2;
        if (g > scale)
            b += g - scale;
        if (b > scale)
            g += b - scale;
        break;
    case 2:
        r += share / 2;
        b += share / 2;
        if (r > scale)
            b += r - scale;
        if (b > scale)
            r += b - scale;
        break;
    case 4:
        r += share / 2;
        g += share / 2;
        if (r > scale)
            g += r - scale;
        if (g > scale)
            r += g - scale;
        break;
    // Two channels over: the whole share goes to the one that is not.
    case 3:
        b += share;
        break;
    case 5:
        g += share;
        break;
    case 6:
        r += share;
        break;
    // No channel over, or all three, spreads nothing.
    default:
        break;
    }
    // Grey writes the luma of the spread values into the first channel; the cap below applies to
    // it too.
    if (grey)
        top[0] = (77 * r + 150 * g + 28 * b) >> 8;
    for (int32_t k = 0; k < 3; ++k)
        top[k] = std::min(top[k], scale);
}

namespace {

// The samples of the host's input buffer under (x, y) on their own scale; transparent black
// where the host delivered nothing.
template <typename Sample>
void ReadUnderSamples(const uint8_t* data, int32_t row, int32_t col, int32_t stride, int32_t under[4])
{
    // Rows advance by the host's input row bytes and columns by stride samples of the chosen
    // width.
    const Sample* first = reinterpret_cast<const Sample*>(data + int64_t(row) * HostGetInRowBytes()) +
                          int64_t(col) * stride;
    // Colour needs three planes from the host and three samples per pixel; otherwise the first
    // sample fills all three.
    const bool colour = HostGetPlanes() >= 3 && stride >= 3;
    under[0] = first[0];
    under[1] = colour ? first[1] : first[0];
    under[2] = colour ? first[2] : first[0];
    const int32_t alphaIndex = HostGetInLayerPlanes();
    // -1 marks that no usable alpha sample exists; the caller turns it into full opacity.
    under[3] = HostIsEditableTransparency() && alphaIndex >= 0 && alphaIndex < stride ? first[alphaIndex] : -1;
}

// The pixel starts as black at full alpha, and stays so when the plane span is empty or the host
// buffer holds no such position.
bool ReadUnder(int32_t x, int32_t y, int32_t scale, int32_t under[4])
{
    under[0] = under[1] = under[2] = 0;
    under[3] = scale;
    const uint8_t* data = static_cast<const uint8_t*>(HostGetInData());
    int32_t col = 0;
    int32_t row = 0;
    // The input's samples per pixel are its plane span, narrowed to 16 bits.
    const int32_t stride = int16_t(HostGetInHiPlane() - HostGetInLoPlane() + 1);
    if (stride < 1 || !HostBufferPosition(HostGetInRect(), data, x, y, &col, &row))
        return false;
    // Only the 8-bit scale reads bytes; every other scale reads 16-bit samples.
    if (scale == kScale8Bit)
        ReadUnderSamples<uint8_t>(data, row, col, stride, under);
    else
        ReadUnderSamples<uint16_t>(data, row, col, stride, under);
    if (under[3] < 0)
        under[3] = scale;
    return true;
}

// The output uses the host's plane count as its stride, which may differ from the input's span;
// with fewer than three planes only the first channel is written.
template <typename Sample>
void StoreSamples(uint8_t* data, int32_t row, int32_t col, const int32_t f[4])
{
    const int32_t planes = HostGetPlanes();
    Sample* first = reinterpret_cast<Sample*>(data + int64_t(row) * HostGetOutRowBytes()) + int64_t(col) * planes;
    first[0] = Sample(f[0]);
    if (planes >= 3) {
        first[1] = Sample(f[1]);
        first[2] = Sample(f[2]);
    }
    const int32_t alphaIndex = HostGetInLayerPlanes();
    if (HostIsEditableTransparency() && alphaIndex >= 0 && alphaIndex < planes)
        first[alphaIndex] = Sample(f[3]);
}

// Left and top are inside, right and bottom outside.
bool InsideRect(int32_t x, int32_t y, const VRect& rect)
{
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

// Stores into the host's output row at (x, y); nothing where the host delivered no such pixel.
template <typename Sample>
void StoreIntoHostOutput(int32_t x, int32_t y, const int32_t f[4])
{
    uint8_t* data = static_cast<uint8_t*>(HostGetOutData());
    int32_t col = 0;
    int32_t row = 0;
    if (HostBufferPosition(HostGetOutRect(), data, x, y, &col, &row))
        StoreSamples<Sample>(data, row, col, f);
}

// The top pixel over the one under it by the settings' blend mode, on the scale, each colour
// channel held to it.
void BlendByGlueMode(const int32_t top[4], const int32_t under[4], int32_t scale, int32_t o[4])
{
    // The ramp comes from the work buffer; only the colour channels are clamped, and alpha stays
    // what the caller put in o.
    BlendOnScale(top, under, o, gSettings->glueMode, scale, gWorkState->workBuffer->rampTable);
    for (int32_t k = 0; k < 3; ++k)
        o[k] = Clamp(o[k], 0, scale);
}

// An export pass composites on the document's whole-number scale, as the document's own rows
// are: the export of a view holds the values OK gives that view. An export image of another
// scale (a JPEG's 8-bit picture of a 16-bit document) takes the nearest level of each composite,
// the nearest 8-bit level of what OK stores, where compositing on the picture's own scale rounded
// the render to 8 bits at once and came a level off that in some values (one in 200 of a noise
// document's). The pass makes no request of its own, so no selection applies; grey fills all
// three channels.
void BlendExportPixelOnScale(int32_t x, int32_t y, const float rendered[4])
{
    // Nothing is written without a work buffer, an output image with a tile table, or a position
    // inside level 0.
    TiledImage* image = gWorkState && gWorkState->workBuffer ? gWorkState->workBuffer->outputImage : nullptr;
    if (!image || !image->tiles || x < 0 || y < 0 || x >= image->levelWidth[0] || y >= image->levelHeight[0])
        return;
    const int32_t scale = DocumentScale();
    // The image's value range is truncated to a whole scale for comparison with the document's.
    const int32_t imageScale = int32_t(image->valueRange);
    int32_t top[4];
    FinishTopOnScale(rendered, scale, HostIsGrayscale(), top);
    // Grey leaves the luma only in the first channel, so it is copied to the other two here.
    if (HostIsGrayscale())
        top[1] = top[2] = top[0];
    int32_t o[4] = {top[0], top[1], top[2], top[3]};
    // Normal mode never reads the image, so the top is stored as it is.
    if (gSettings->glueMode != kGlueNormal) {
        int32_t under[4];
        TiledImageGetChannels(x, y, image, 0, &under[0], &under[1], &under[2], &under[3]);
        // Stored values on the image's scale are brought to the document's, rounded to the nearest
        // level, before blending.
        if (imageScale != scale) {
            for (int32_t k = 0; k < 4; ++k)
                under[k] = int32_t(double(under[k]) * scale / imageScale + 0.5);
        }
        BlendByGlueMode(top, under, scale, o);
    }
    // On a matching scale the whole numbers go into the image unconverted.
    if (imageScale == scale) {
        TiledImagePutPixel(x, y, image, 0, uint32_t(o[0]), uint32_t(o[1]), uint32_t(o[2]), uint32_t(o[3]));
        return;
    }
    // Otherwise the composite goes as fractions of full, and the image takes its own nearest
    // level.
    const float inverse = 1.0f / float(scale);
    const float f[4] = {float(o[0]) * inverse, float(o[1]) * inverse, float(o[2]) * inverse, float(o[3]) * inverse};
    TiledImagePutPixelNearest(x, y, image, 0, f);
}

}  // namespace

// Float documents and export passes are routed away first; the rest is composited in whole numbers
// into the host's output rows.
void BlendPixelOnDocumentScale(int32_t x, int32_t y, const float rendered[4], const VRect& rect)
{
    const int32_t scale = DocumentScale();
    if (scale == kScaleFloat && gSettings->runMode == kRunOwnBuffer) {
        // The dialog preview of a float document: composited as the 64-bit preview is, and
        // stored as floats into the host's output row like every other row of this module.
        CompositeTarget target;
        CompositeTargetCapture(&target);
        // Only the local captured target's run mode changes, so the pixel is composited as into
        // the host document.
        target.store.runMode = kRunHostDocument;
        CompositeTargetPixel(target, x, y, rendered, rect);
        return;
    }
    if (scale == kScaleFloat) {
        CompositeOutputPixel(x, y, rendered, rect);
        return;
    }
    if (gSettings->runMode == kRunExportImage) {
        const TiledImage* image = gWorkState->workBuffer ? gWorkState->workBuffer->outputImage : nullptr;
        // A float export image goes through the float compositor with no rectangle test here.
        if (image && image->pixelFormat == kPixelRgbaFloat)
            CompositeOutputPixel(x, y, rendered, rect);
        else if (InsideRect(x, y, rect))
            BlendExportPixelOnScale(x, y, rendered);
        return;
    }
    // Nothing is written outside the rectangle or when the host reports no planes.
    if (!InsideRect(x, y, rect) || HostGetPlanes() < 1)
        return;
    int32_t top[4];
    FinishTopOnScale(rendered, scale, HostIsGrayscale(), top);

    int32_t under[4];
    // If the read fails, the default opaque black serves as the under pixel.
    ReadUnder(x, y, scale, under);
    int32_t o[4] = {top[0], top[1], top[2], top[3]};
    if (gSettings->glueMode != kGlueNormal)
        BlendByGlueMode(top, under, scale, o);

    int32_t backdrop[4] = {under[0], under[1], under[2], under[3]};
    if (gSettings->runMode == kRunOwnBuffer) {
        // The preview lays the pixel over its checkerboard of 8 x 8 squares.
        const int32_t c = int32_t(CheckerboardValue(x, y) * float(scale));
        for (int32_t k = 0; k < 3; ++k)
            o[k] = c + (o[k] - c) * o[3] / scale;
        o[3] = scale;
        backdrop[0] = backdrop[1] = backdrop[2] = c;
        backdrop[3] = scale;
    }
    // Below 1 the mask pulls every channel back toward the backdrop: o = 200, backdrop 100, m =
    // 0.25 gives 125; m = 0 restores the backdrop exactly.
    const float m = ReadMaskValue(x, y, rect);
    if (m < 1.0f) {
        for (int32_t k = 0; k < 4; ++k)
            o[k] = static_cast<int32_t>(std::lround(float(o[k] - backdrop[k]) * m)) + backdrop[k];
    }

    // Only the 8-bit scale writes bytes; every other scale here writes 16-bit samples.
    if (scale == kScale8Bit)
        StoreIntoHostOutput<uint8_t>(x, y, o);
    else
        StoreIntoHostOutput<uint16_t>(x, y, o);
}
