// The image store of the rendering pipeline: a picture as a pyramid of up to 20 levels, each
// cut into tiles of at most 512 x 512 pixels, all in one pixel format.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

struct KernelTable;

constexpr int32_t kMaxLevels = 20;
constexpr int32_t kTileSide = 512;

enum PixelFormat : int32_t {
    kPixelGray8 = 0,
    kPixelGray16 = 2,
    kPixelRgba8 = 3,
    kPixelRgba16 = 4,
    kPixelGrayFloat = 5,
    kPixelRgbaFloat = 9,
};

enum AddressingMode : int32_t {
    kAddressClamp = 0,
    kAddressWrapXY = 1,
    kAddressWrapX = 2,
};

enum EdgeFoldMode : int32_t {
    kFoldClamp = 3,
    kFoldWrapU = 4,
    kFoldSphere = 7,
};

struct TileEntry {
    int64_t token;  // -1 once allocated, 0 in an empty entry
    uint8_t* data;  // rows of width x bytes per pixel; null in an empty entry
    int32_t top;
    int32_t left;
    int32_t width;
    int32_t height;
};

struct TiledImage {
    int32_t levelWidth[kMaxLevels];
    int32_t levelHeight[kMaxLevels];
    int32_t levelMaxX[kMaxLevels];
    int32_t levelMaxY[kMaxLevels];
    int32_t topLevel;
    uint64_t totalBytes;  // 64-bit: level 0 alone may exceed 2^31 pixels
    int32_t bytesPerPixel;
    int32_t channels;
    int32_t bytesPerChannel;
    int32_t pixelFormat;
    int32_t tileCount;  // 0 while there is no tile table
    TileEntry* tiles;
    int64_t tilesToken;
    int32_t firstTile[kMaxLevels];
    int32_t lastTile[kMaxLevels];
    int32_t tilesPerRow[kMaxLevels];
    KernelTable* kernelTable;
    float inverseWidth[kMaxLevels];
    float inverseHeight[kMaxLevels];
    float halfInverseWidth;
    float halfInverseHeight;
    int32_t addressingMode;
    int32_t edgeFoldMode;
    float aspectX;
    float aspectY;
    float inverseRange;
    float valueRange;
    int32_t contentTag;
    int32_t floatReduction;
    uint8_t selfOwned;
};

// The image is bound to its owner (the work state) and the shared kernel table; binding never
// frees anything.
void TiledImageBind(TiledImage* image, KernelTable* kernelTable);
void TiledImageSetKernelTable(TiledImage* image, KernelTable* kernelTable);
KernelTable* TiledImageGetKernelTable(const TiledImage* image);
bool TiledImageCreate(TiledImage* image, int32_t width, int32_t height, int32_t pixelFormat,
                      int32_t addressingMode);
// The same with tiles that hold whatever the heap left there, for a maker that writes every
// pixel before any is read: clearing hundreds of megabytes on one thread costs more than the
// writes themselves.
bool TiledImageCreateUncleared(TiledImage* image, int32_t width, int32_t height, int32_t pixelFormat,
                               int32_t addressingMode);
bool TiledImageCreateNoBorder(TiledImage* image, int32_t width, int32_t height, int32_t pixelFormat,
                              int32_t addressingMode);
bool TiledImageCreateByDepth(TiledImage* image, int32_t width, int32_t height, int32_t depthCode,
                             int32_t addressingMode);
// Allocates a record bound to the kernel table and creates it; null on failure.
TiledImage* TiledImageNew(KernelTable* kernelTable, int32_t width, int32_t height, int32_t pixelFormat,
                          int32_t addressingMode);
void TiledImageRelease(TiledImage* image);
void TiledImageDelete(TiledImage** slot);

// The number of tiles of size n that cover a length a.
int32_t DivCeil(int32_t a, int32_t n);
int32_t CountTiles2D(int32_t w, int32_t h, int32_t n);
// The size of tile i of a length a cut into tiles of n.
int32_t LastTileSize(int32_t i, int32_t a, int32_t n);

// Level sizes and tile layout. Counting works in 64 bits: level 0 may exceed 2^31 pixels.
void TiledImageLevelSize(int32_t width, int32_t height, int32_t level, int32_t* levelWidth,
                         int32_t* levelHeight);
int32_t TiledImageCountLevels(int32_t width, int32_t height);
int64_t TiledImagePixelCount(const VRect& levelZero);
int32_t TiledImageTileCount(int32_t width, int32_t height);
void TiledImageComputeLevels(const VRect& levelZero, TiledImage* image, int32_t bytesPerPixel);
bool TiledImageAllocTileTable(TiledImage* image, int32_t entryCount);
bool TiledImageAllocTiles(TiledImage* image, int32_t pixelFormat, int32_t width, int32_t height);
void TiledImageFreeTiles(TiledImage* image);

VRect TiledImageTileRect(const TiledImage* image, int32_t tileIndex);
VRect TiledImageLevelRect(const TiledImage* image, int32_t level);
bool TiledImageSameSize(const TiledImage* a, const TiledImage* b);
bool TiledImageSameLayout(const TiledImage* a, const TiledImage* b);
