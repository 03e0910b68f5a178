// One-pixel reads and writes of a tiled image, per pixel format and generic.
#include "base/TexelAccess.h"

#include <cstring>

// Bytes per pixel for each format code the tiled images accept; any other code gives 0, which
// CreateImage treats as unknown and refuses. Format 7 holds three 2-byte channels in 6 bytes, and
// format 9 holds four 4-byte channels in 16.
int32_t PixelFormatBytes(int32_t pixelFormat)
{
    switch (pixelFormat) {
    case 0:
        return 1;
    case 1:
    case 2:
        return 2;
    case 3:
    case 5:
        return 4;
    case 4:
        return 8;
    case 7:
        return 6;
    case 9:
        return 16;
    default:
        return 0;
    }
}

// Channel count per format, or 0 for an unknown code; format 5 is one 4-byte channel, which
// TiledImageGetPixelFloat reads back as a float.
int32_t PixelFormatChannels(int32_t pixelFormat)
{
    switch (pixelFormat) {
    case 0:
    case 1:
    case 2:
    case 5:
        return 1;
    case 7:
        return 3;
    case 3:
    case 4:
    case 9:
        return 4;
    default:
        return 0;
    }
}

// Bytes per channel are the pixel's bytes over its channels, so format 4 gives 8 / 4 = 2. An
// unknown format has 0 channels and returns 0 before any division by zero.
int32_t PixelFormatChannelBytes(int32_t pixelFormat)
{
    int32_t channels = PixelFormatChannels(pixelFormat);
    return channels ? PixelFormatBytes(pixelFormat) / channels : 0;
}

// levelMaxX and levelMaxY are width - 1 and height - 1 from TiledImageComputeLevels. Levels above
// topLevel hold -1 there, so every coordinate on them fails this test.
static bool InsideLevel(int32_t x, int32_t y, const TiledImage* image, int32_t level)
{
    return x >= 0 && y >= 0 && x <= image->levelMaxX[level] && y <= image->levelMaxY[level];
}

// The addressing mode's treatment of a coordinate pair outside the level.
static void AddressCoords(const TiledImage* image, int32_t level, int32_t* x, int32_t* y)
{
    int32_t width = image->levelWidth[level];
    int32_t height = image->levelHeight[level];
    // Wrap modes shift a coordinate by one period and clamp what is still outside. With a width of
    // 100, x = 105 becomes 5, x = -3 becomes 97, and x = 250 ends at 99. kAddressWrapX wraps only
    // x, and every other mode clamps both axes to the edge.
    switch (image->addressingMode) {
    case kAddressWrapXY:
        *x = ClampCoord(WrapCoordOnce(*x, width), width - 1);
        *y = ClampCoord(WrapCoordOnce(*y, height), height - 1);
        break;
    case kAddressWrapX:
        *x = ClampCoord(WrapCoordOnce(*x, width), width - 1);
        *y = ClampCoord(*y, height - 1);
        break;
    default:
        *x = ClampCoord(*x, width - 1);
        *y = ClampCoord(*y, height - 1);
        break;
    }
}

static uint16_t* Texel16(const TiledImage* image, int32_t level, int32_t x, int32_t y)
{
    return reinterpret_cast<uint16_t*>(TiledImageTexelAddress(image, level, x, y));
}

static uint32_t* Texel32(const TiledImage* image, int32_t level, int32_t x, int32_t y)
{
    return reinterpret_cast<uint32_t*>(TiledImageTexelAddress(image, level, x, y));
}

static float* TexelF32(const TiledImage* image, int32_t level, int32_t x, int32_t y)
{
    return reinterpret_cast<float*>(TiledImageTexelAddress(image, level, x, y));
}

// A tileCount of 0 means the image holds no tiles, as after TiledImageFreeTiles or a failed
// allocation. The write is then dropped instead of following an empty table, and writes outside
// the level are dropped too.
void TiledImagePutGrey8(int32_t x, int32_t y, TiledImage* image, int32_t level, uint8_t value)
{
    if (image->tileCount == 0 || !InsideLevel(x, y, image, level))
        return;
    *TiledImageTexelAddress(image, level, x, y) = value;
}

// Reads clamp rather than reject: x = -5 reads column 0, and a coordinate past the edge reads the
// last column. An image without tiles reads 0.
uint8_t TiledImageGetTexel8(int32_t x, int32_t y, const TiledImage* image, int32_t level)
{
    if (image->tileCount == 0)
        return 0;
    x = ClampCoord(x, image->levelMaxX[level]);
    y = ClampCoord(y, image->levelMaxY[level]);
    return *TiledImageTexelAddress(image, level, x, y);
}

void TiledImagePutGrey16(int32_t x, int32_t y, TiledImage* image, int32_t level, uint16_t value)
{
    if (image->tileCount == 0 || !InsideLevel(x, y, image, level))
        return;
    *Texel16(image, level, x, y) = value;
}

uint16_t TiledImageGetTexel16Clamped(int32_t x, int32_t y, const TiledImage* image, int32_t level)
{
    if (image->tileCount == 0)
        return 0;
    x = ClampCoord(x, image->levelMaxX[level]);
    y = ClampCoord(y, image->levelMaxY[level]);
    return *Texel16(image, level, x, y);
}

void TiledImagePutTexel32(int32_t x, int32_t y, TiledImage* image, int32_t level, uint32_t value)
{
    if (image->tileCount == 0 || !InsideLevel(x, y, image, level))
        return;
    *Texel32(image, level, x, y) = value;
}

uint32_t TiledImageGetTexel32Clamped(int32_t x, int32_t y, const TiledImage* image, int32_t level)
{
    if (image->tileCount == 0)
        return 0;
    x = ClampCoord(x, image->levelMaxX[level]);
    y = ClampCoord(y, image->levelMaxY[level]);
    return *Texel32(image, level, x, y);
}

// Unlike the clamped read above, this read follows the image's addressing mode, so wrap modes read
// across to the opposite edge. It makes no tileCount check.
uint32_t TiledImageGetTexel32(int32_t x, int32_t y, const TiledImage* image, int32_t level)
{
    AddressCoords(image, level, &x, &y);
    return *Texel32(image, level, x, y);
}

// Red goes in the top byte and alpha in the lowest, each masked to 8 bits, so a channel of 256
// stores as 0. No range or tile check is made, so callers must pass a pixel inside an allocated
// level.
void TiledImagePutRgba8Unchecked(int32_t x, int32_t y, TiledImage* image, int32_t level, uint32_t r,
                                 uint32_t g, uint32_t b, uint32_t a)
{
    *Texel32(image, level, x, y) =
        ((r & 255u) << 24) | ((g & 255u) << 16) | ((b & 255u) << 8) | (a & 255u);
}

void TiledImagePutRgba8(int32_t x, int32_t y, TiledImage* image, int32_t level, uint32_t r,
                        uint32_t g, uint32_t b, uint32_t a)
{
    if (!InsideLevel(x, y, image, level))
        return;
    TiledImagePutRgba8Unchecked(x, y, image, level, r, g, b, a);
}

// Unpacks in the byte order TiledImagePutRgba8Unchecked packs, red from the top byte. The read
// goes through TiledImageGetTexel32, so the addressing mode applies, while the 16-bit and float
// reads below only clamp.
void TiledImageGetRgba8Raw(int32_t x, int32_t y, const TiledImage* image, int32_t level, int32_t* r,
                           int32_t* g, int32_t* b, int32_t* a)
{
    uint32_t word = TiledImageGetTexel32(x, y, image, level);
    *r = int32_t(word >> 24);
    *g = int32_t((word >> 16) & 255u);
    *b = int32_t((word >> 8) & 255u);
    *a = int32_t(word & 255u);
}

// Four consecutive 16-bit channels fill the 8 bytes PixelFormatBytes gives format 4; the pixel
// must lie inside the level.
void TiledImagePutRgba16Unchecked(int32_t x, int32_t y, TiledImage* image, int32_t level,
                                  uint16_t r, uint16_t g, uint16_t b, uint16_t a)
{
    uint16_t* p = Texel16(image, level, x, y);
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

void TiledImagePutRgba16(int32_t x, int32_t y, TiledImage* image, int32_t level, uint16_t r,
                         uint16_t g, uint16_t b, uint16_t a)
{
    if (!InsideLevel(x, y, image, level))
        return;
    TiledImagePutRgba16Unchecked(x, y, image, level, r, g, b, a);
}

void TiledImageGetRgba16Raw(int32_t x, int32_t y, const TiledImage* image, int32_t level,
                            int32_t* r, int32_t* g, int32_t* b, int32_t* a)
{
    x = ClampCoord(x, image->levelMaxX[level]);
    y = ClampCoord(y, image->levelMaxY[level]);
    const uint16_t* p = Texel16(image, level, x, y);
    *r = p[0];
    *g = p[1];
    *b = p[2];
    *a = p[3];
}

void TiledImagePutRgbaF32(int32_t x, int32_t y, TiledImage* image, int32_t level, float r, float g,
                          float b, float a)
{
    if (!InsideLevel(x, y, image, level))
        return;
    float* p = TexelF32(image, level, x, y);
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

void TiledImageGetRgbaF32Raw(int32_t x, int32_t y, const TiledImage* image, int32_t level, float* r,
                             float* g, float* b, float* a)
{
    x = ClampCoord(x, image->levelMaxX[level]);
    y = ClampCoord(y, image->levelMaxY[level]);
    const float* p = TexelF32(image, level, x, y);
    *r = p[0];
    *g = p[1];
    *b = p[2];
    *a = p[3];
}

void TiledImagePutRgb16(int32_t x, int32_t y, TiledImage* image, int32_t level, uint16_t r,
                        uint16_t g, uint16_t b)
{
    if (!InsideLevel(x, y, image, level))
        return;
    uint16_t* p = Texel16(image, level, x, y);
    p[0] = r;
    p[1] = g;
    p[2] = b;
}

void TiledImageGetRgb16Raw(int32_t x, int32_t y, const TiledImage* image, int32_t level, int32_t* r,
                           int32_t* g, int32_t* b)
{
    x = ClampCoord(x, image->levelMaxX[level]);
    y = ClampCoord(y, image->levelMaxY[level]);
    const uint16_t* p = Texel16(image, level, x, y);
    *r = p[0];
    *g = p[1];
    *b = p[2];
}

// Copying through memcpy reinterprets the float's bits without breaking type aliasing, so float
// channels can travel through the integer channel interface; 1.0f becomes 0x3F800000.
static uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

static float BitsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Only the channels a format holds are written. Grey and single-channel formats fill c0 and leave
// c1 to c3 untouched, format 7 leaves c3, and an unknown format writes nothing, so callers should
// initialise all four.
void TiledImageGetChannelsRaw(int32_t x, int32_t y, const TiledImage* image, int32_t level,
                              int32_t* c0, int32_t* c1, int32_t* c2, int32_t* c3)
{
    switch (image->pixelFormat) {
    case 3:
        TiledImageGetRgba8Raw(x, y, image, level, c0, c1, c2, c3);
        break;
    case 4:
        TiledImageGetRgba16Raw(x, y, image, level, c0, c1, c2, c3);
        break;
    case 9: {
        float r, g, b, a;
        TiledImageGetRgbaF32Raw(x, y, image, level, &r, &g, &b, &a);
        *c0 = int32_t(FloatBits(r));
        *c1 = int32_t(FloatBits(g));
        *c2 = int32_t(FloatBits(b));
        *c3 = int32_t(FloatBits(a));
        break;
    }
    case 7:
        TiledImageGetRgb16Raw(x, y, image, level, c0, c1, c2);
        break;
    case 0:
        *c0 = TiledImageGetTexel8(x, y, image, level);
        break;
    case 1:
    case 2:
        *c0 = TiledImageGetTexel16Clamped(x, y, image, level);
        break;
    // The 4-byte single channel comes back as its raw bits, which can read as a negative int32_t.
    case 5:
        *c0 = int32_t(TiledImageGetTexel32Clamped(x, y, image, level));
        break;
    default:
        break;
    }
}

// Reverses TiledImageGetChannelsRaw: 16-bit formats keep the low 16 bits of each value, format 3
// keeps the low 8 bits, and format 9 takes each value as float bits. Every path drops pixels
// outside the level, and an unknown format stores nothing.
void TiledImagePutPixel(int32_t x, int32_t y, TiledImage* image, int32_t level, uint32_t c0,
                        uint32_t c1, uint32_t c2, uint32_t c3)
{
    switch (image->pixelFormat) {
    case 3:
        TiledImagePutRgba8(x, y, image, level, c0, c1, c2, c3);
        break;
    case 4:
        TiledImagePutRgba16(x, y, image, level, uint16_t(c0), uint16_t(c1), uint16_t(c2),
                            uint16_t(c3));
        break;
    case 9:
        TiledImagePutRgbaF32(x, y, image, level, BitsFloat(c0), BitsFloat(c1), BitsFloat(c2),
                             BitsFloat(c3));
        break;
    case 0:
        TiledImagePutGrey8(x, y, image, level, uint8_t(c0));
        break;
    case 5:
        TiledImagePutTexel32(x, y, image, level, c0);
        break;
    case 1:
    case 2:
        TiledImagePutGrey16(x, y, image, level, uint16_t(c0));
        break;
    case 7:
        TiledImagePutRgb16(x, y, image, level, uint16_t(c0), uint16_t(c1), uint16_t(c2));
        break;
    default:
        break;
    }
}

// Integer channels are multiplied by inverseRange, so with the 255 range CreateImage gives 8-bit
// formats, a stored 51 reads as 0.2. Float channels come back unscaled, and formats without alpha
// report an alpha of 1.
void TiledImageGetPixelFloat(int32_t x, int32_t y, const TiledImage* image, int32_t level,
                             float rgba[4])
{
    float scale = image->inverseRange;
    int32_t c[4] = {0, 0, 0, 0};
    switch (image->pixelFormat) {
    case 3:
        TiledImageGetRgba8Raw(x, y, image, level, &c[0], &c[1], &c[2], &c[3]);
        for (int32_t i = 0; i < 4; ++i)
            rgba[i] = float(c[i]) * scale;
        break;
    case 4:
        TiledImageGetRgba16Raw(x, y, image, level, &c[0], &c[1], &c[2], &c[3]);
        for (int32_t i = 0; i < 4; ++i)
            rgba[i] = float(c[i]) * scale;
        break;
    case 9:
        TiledImageGetRgbaF32Raw(x, y, image, level, &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
        break;
    case 0:
        // Grey is copied into red, green and blue so callers can treat every format as RGBA.
        rgba[0] = rgba[1] = rgba[2] = float(TiledImageGetTexel8(x, y, image, level)) * scale;
        rgba[3] = 1.0f;
        break;
    case 1:
    case 2:
        rgba[0] = rgba[1] = rgba[2] =
            float(TiledImageGetTexel16Clamped(x, y, image, level)) * scale;
        rgba[3] = 1.0f;
        break;
    case 5:
        rgba[0] = rgba[1] = rgba[2] = BitsFloat(TiledImageGetTexel32Clamped(x, y, image, level));
        rgba[3] = 1.0f;
        break;
    case 7:
        TiledImageGetRgb16Raw(x, y, image, level, &c[0], &c[1], &c[2]);
        for (int32_t i = 0; i < 3; ++i)
            rgba[i] = float(c[i]) * scale;
        rgba[3] = 1.0f;
        break;
    default:
        // An unknown format reads as transparent black rather than leaving the array as it was.
        rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0.0f;
        break;
    }
}

// Only formats 3, 4 and 9 are written; grey and three-channel formats are ignored here. The
// int32_t cast truncates, so 0.999 times 255 is 254.745 and stores 254. An unclamped 1.2 gives
// 306, which the 8-bit store masks to 50.
void TiledImagePutPixelFloat(int32_t x, int32_t y, TiledImage* image, int32_t level,
                             const float rgba[4])
{
    switch (image->pixelFormat) {
    case 3:
    case 4: {
        float range = image->valueRange;
        TiledImagePutPixel(x, y, image, level, uint32_t(int32_t(rgba[0] * range)),
                           uint32_t(int32_t(rgba[1] * range)), uint32_t(int32_t(rgba[2] * range)),
                           uint32_t(int32_t(rgba[3] * range)));
        break;
    }
    case 9:
        TiledImagePutRgbaF32(x, y, image, level, rgba[0], rgba[1], rgba[2], rgba[3]);
        break;
    default:
        break;
    }
}

// A channel on the range's scale at its nearest level: a value a render left a hair below a level
// keeps that level.
static uint32_t NearestLevel(float v, float range)
{
    // NaN fails both comparisons and becomes 0. Adding 0.5 before truncating rounds to the nearest
    // level: 0.9999 times 255 is 254.97, plus 0.5 is 255.47, which stores 255 where plain
    // truncation would store 254.
    const float clamped = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    return uint32_t(int32_t(clamped * range + 0.5f));
}

// Formats 3 and 4 are rounded channel by channel. Every other format goes to
// TiledImagePutPixelFloat, so format 9 is stored as given and the formats that call ignores stay
// unwritten.
void TiledImagePutPixelNearest(int32_t x, int32_t y, TiledImage* image, int32_t level,
                               const float rgba[4])
{
    switch (image->pixelFormat) {
    case 3:
    case 4: {
        const float range = image->valueRange;
        TiledImagePutPixel(x, y, image, level, NearestLevel(rgba[0], range), NearestLevel(rgba[1], range),
                           NearestLevel(rgba[2], range), NearestLevel(rgba[3], range));
        break;
    }
    default:
        TiledImagePutPixelFloat(x, y, image, level, rgba);
        break;
    }
}
