// Pixel formats of the tiled images and the reads and writes of one pixel of one level: raw
// accessors per format, and the generic float accessors that choose by format.
#pragma once

#include <cstdint>

#include "base/TiledImage.h"

int32_t PixelFormatBytes(int32_t pixelFormat);
int32_t PixelFormatChannels(int32_t pixelFormat);
int32_t PixelFormatChannelBytes(int32_t pixelFormat);

// The first byte of pixel (x, y) of a level; (x, y) must lie inside the level.
inline uint8_t* TiledImageTexelAddress(const TiledImage* image, int32_t level, int32_t x, int32_t y)
{
    const TileEntry& tile =
        image->tiles[image->firstTile[level] + image->tilesPerRow[level] * (y >> 9) + (x >> 9)];
    return tile.data + size_t((y & 511) * tile.width + (x & 511)) * size_t(image->bytesPerPixel);
}

inline int32_t ClampCoord(int32_t c, int32_t maxIndex)
{
    return c < 0 ? 0 : (c > maxIndex ? maxIndex : c);
}

// One period of wrapping, then clamping: far-out coordinates end at the edge.
inline int32_t WrapCoordOnce(int32_t c, int32_t size)
{
    if (c >= size) {
        c -= size;
        if (c > size - 1)
            c = size - 1;
    } else if (c < 0) {
        c += size;
        if (c < 0)
            c = 0;
    }
    return c;
}

// Puts that test range store nothing outside the level; gets that clamp read the nearest edge.
void TiledImagePutGrey8(int32_t x, int32_t y, TiledImage* image, int32_t level, uint8_t value);
uint8_t TiledImageGetTexel8(int32_t x, int32_t y, const TiledImage* image, int32_t level);
void TiledImagePutGrey16(int32_t x, int32_t y, TiledImage* image, int32_t level, uint16_t value);
uint16_t TiledImageGetTexel16Clamped(int32_t x, int32_t y, const TiledImage* image, int32_t level);
inline uint16_t TiledImageGetTexel16(int32_t x, int32_t y, const TiledImage* image, int32_t level)
{
    return TiledImageGetTexel16Clamped(x, y, image, level);
}
void TiledImagePutTexel32(int32_t x, int32_t y, TiledImage* image, int32_t level, uint32_t value);
uint32_t TiledImageGetTexel32Clamped(int32_t x, int32_t y, const TiledImage* image, int32_t level);
uint32_t TiledImageGetTexel32(int32_t x, int32_t y, const TiledImage* image, int32_t level);

void TiledImagePutRgba8(int32_t x, int32_t y, TiledImage* image, int32_t level, uint32_t r,
                        uint32_t g, uint32_t b, uint32_t a);
void TiledImagePutRgba8Unchecked(int32_t x, int32_t y, TiledImage* image, int32_t level, uint32_t r,
                                 uint32_t g, uint32_t b, uint32_t a);
void TiledImageGetRgba8Raw(int32_t x, int32_t y, const TiledImage* image, int32_t level, int32_t* r,
                           int32_t* g, int32_t* b, int32_t* a);
inline void TiledImageGetRgba8(int32_t x, int32_t y, const TiledImage* image, int32_t level,
                               int32_t* r, int32_t* g, int32_t* b, int32_t* a)
{
    TiledImageGetRgba8Raw(x, y, image, level, r, g, b, a);
}

void TiledImagePutRgba16(int32_t x, int32_t y, TiledImage* image, int32_t level, uint16_t r,
                         uint16_t g, uint16_t b, uint16_t a);
void TiledImagePutRgba16Unchecked(int32_t x, int32_t y, TiledImage* image, int32_t level,
                                  uint16_t r, uint16_t g, uint16_t b, uint16_t a);
void TiledImageGetRgba16Raw(int32_t x, int32_t y, const TiledImage* image, int32_t level,
                            int32_t* r, int32_t* g, int32_t* b, int32_t* a);
inline void TiledImageGetRgba16(int32_t x, int32_t y, const TiledImage* image, int32_t level,
                                int32_t* r, int32_t* g, int32_t* b, int32_t* a)
{
    TiledImageGetRgba16Raw(x, y, image, level, r, g, b, a);
}

void TiledImagePutRgbaF32(int32_t x, int32_t y, TiledImage* image, int32_t level, float r, float g,
                          float b, float a);
void TiledImageGetRgbaF32Raw(int32_t x, int32_t y, const TiledImage* image, int32_t level, float* r,
                             float* g, float* b, float* a);
inline void TiledImageGetRgbaF32(int32_t x, int32_t y, const TiledImage* image, int32_t level,
                                 float* r, float* g, float* b, float* a)
{
    TiledImageGetRgbaF32Raw(x, y, image, level, r, g, b, a);
}

void TiledImagePutRgb16(int32_t x, int32_t y, TiledImage* image, int32_t level, uint16_t r,
                        uint16_t g, uint16_t b);
void TiledImageGetRgb16Raw(int32_t x, int32_t y, const TiledImage* image, int32_t level, int32_t* r,
                           int32_t* g, int32_t* b);
inline void TiledImageGetRgb16(int32_t x, int32_t y, const TiledImage* image, int32_t level,
                               int32_t* r, int32_t* g, int32_t* b)
{
    TiledImageGetRgb16Raw(x, y, image, level, r, g, b);
}

// The stored channels as integers (float formats as their bits); grey formats fill the first.
void TiledImageGetChannelsRaw(int32_t x, int32_t y, const TiledImage* image, int32_t level,
                              int32_t* c0, int32_t* c1, int32_t* c2, int32_t* c3);
inline void TiledImageGetChannels(int32_t x, int32_t y, const TiledImage* image, int32_t level,
                                  int32_t* c0, int32_t* c1, int32_t* c2, int32_t* c3)
{
    TiledImageGetChannelsRaw(x, y, image, level, c0, c1, c2, c3);
}
// Stores four channel values by format (float formats take bits); every path tests range.
void TiledImagePutPixel(int32_t x, int32_t y, TiledImage* image, int32_t level, uint32_t c0,
                        uint32_t c1, uint32_t c2, uint32_t c3);
// RGBA floats, 0..1 for integer formats.
void TiledImageGetPixelFloat(int32_t x, int32_t y, const TiledImage* image, int32_t level,
                             float rgba[4]);
// Scales by the value range and truncates; callers clamp first.
void TiledImagePutPixelFloat(int32_t x, int32_t y, TiledImage* image, int32_t level,
                             const float rgba[4]);
// A finished picture's pixel: whole-number formats take the nearest level of each channel,
// clamped to 0..1, where the store above truncates; floats are stored as they are.
void TiledImagePutPixelNearest(int32_t x, int32_t y, TiledImage* image, int32_t level,
                               const float rgba[4]);
