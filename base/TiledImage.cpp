// Creation, level layout, tile allocation and release of tiled multi-resolution images.
#include "base/TiledImage.h"

#include <cstring>

#include "base/HeapBlocks.h"
#include "base/TexelAccess.h"

// Halves the side, rounding up, then bumps an odd result of 3 or more to even. So 10 gives 5 and
// then 6, 5 gives 3 and then 4, 3 gives 2, and 1 stays 1; a side never drops below 1.
static int32_t NextLevelSide(int32_t side)
{
    int32_t next = side / 2 + side % 2;
    if (next >= 3 && (next & 1))
        next += 1;
    return next;
}

// The tile table's own block is released with its token. BlockFreeTyped nulls image->tiles, and
// the token is written back.
static void FreeTileTableBlock(TiledImage* image)
{
    intptr_t token = intptr_t(image->tilesToken);
    BlockFreeTyped(&image->tiles, &token);
    image->tilesToken = token;
}

// Must precede the first create on a record. CreateImage begins by freeing whatever tiles and
// tileCount name, so an unzeroed record would hand arbitrary pointers to the allocator.
void TiledImageBind(TiledImage* image, KernelTable* kernelTable)
{
    if (!image)
        return;
    // The record may hold whatever its storage held; nothing in it is owned yet.
    std::memset(image, 0, sizeof(TiledImage));
    image->kernelTable = kernelTable;
    image->edgeFoldMode = kFoldClamp;
}

void TiledImageSetKernelTable(TiledImage* image, KernelTable* kernelTable)
{
    if (image)
        image->kernelTable = kernelTable;
}

KernelTable* TiledImageGetKernelTable(const TiledImage* image)
{
    return image ? image->kernelTable : nullptr;
}

// Level n applies NextLevelSide n times. For example, 10 x 7 gives 6 x 4 at level 1, 4 x 2 at
// level 2, 2 x 1 at level 3 and 1 x 1 at level 4.
void TiledImageLevelSize(int32_t width, int32_t height, int32_t level, int32_t* levelWidth,
                         int32_t* levelHeight)
{
    int32_t w = width;
    int32_t h = height;
    for (int32_t n = 0; n < level; ++n) {
        w = NextLevelSide(w);
        h = NextLevelSide(h);
    }
    *levelWidth = w;
    *levelHeight = h;
}

// Returns the index of the top level, not the number of levels. A 10 x 7 image reaches 1 x 1 after
// four steps, so the result is 4 and levels 0 to 4 exist. kMaxLevels - 1 caps the index, and an
// empty size returns 0.
int32_t TiledImageCountLevels(int32_t width, int32_t height)
{
    if (width < 1 || height < 1)
        return 0;
    int32_t w = width;
    int32_t h = height;
    int32_t top = 0;
    while (top < kMaxLevels - 1 && !(w == 1 && h == 1)) {
        w = NextLevelSide(w);
        h = NextLevelSide(h);
        ++top;
    }
    // Even a 1 x 1 picture gets a second level: the two-level blend reads level top - 1 and top.
    return top < 1 ? 1 : top;
}

// Sums the pixels of levels 0 through top inclusive, so 10 x 7 gives 70 + 24 + 8 + 2 + 1 = 105.
// The sides are right minus left and bottom minus top.
int64_t TiledImagePixelCount(const VRect& levelZero)
{
    int32_t width = levelZero.right - levelZero.left;
    int32_t height = levelZero.bottom - levelZero.top;
    int32_t top = TiledImageCountLevels(width, height);
    int64_t total = 0;
    if (width < 1 || height < 1)
        return 0;
    for (int32_t level = 0; level <= top; ++level) {
        int32_t w, h;
        TiledImageLevelSize(width, height, level, &w, &h);
        total += int64_t(w) * int64_t(h);
    }
    return total;
}

// Each level needs at least one tile, counted from that level's own size, which matches the layout
// AllocTiles builds.
int32_t TiledImageTileCount(int32_t width, int32_t height)
{
    if (width < 1 || height < 1)
        return 0;
    int32_t top = TiledImageCountLevels(width, height);
    int32_t count = 0;
    for (int32_t level = 0; level <= top; ++level) {
        int32_t w, h;
        TiledImageLevelSize(width, height, level, &w, &h);
        count += CountTiles2D(w, h, kTileSide);
    }
    return count;
}

// Every slot up to kMaxLevels is written. Levels above topLevel get zero sizes and -1 maximum
// indices, so range tests reject them. Level 0 must be at least 1 x 1 for the half-pixel values
// below.
void TiledImageComputeLevels(const VRect& levelZero, TiledImage* image, int32_t bytesPerPixel)
{
    int32_t width = levelZero.right - levelZero.left;
    int32_t height = levelZero.bottom - levelZero.top;
    image->topLevel = TiledImageCountLevels(width, height);
    image->bytesPerPixel = bytesPerPixel;
    for (int32_t level = 0; level < kMaxLevels; ++level) {
        int32_t w = 0;
        int32_t h = 0;
        if (level <= image->topLevel)
            TiledImageLevelSize(width, height, level, &w, &h);
        image->levelWidth[level] = w;
        image->levelHeight[level] = h;
        image->levelMaxX[level] = w - 1;
        image->levelMaxY[level] = h - 1;
        image->inverseWidth[level] = w > 0 ? 1.0f / float(w) : 0.0f;
        image->inverseHeight[level] = h > 0 ? 1.0f / float(h) : 0.0f;
    }
    // The longer side over the shorter side gives the aspect on that axis, and the other axis
    // keeps 1; 10 x 7 gives an aspectX of about 1.43.
    image->aspectX = 1.0f;
    image->aspectY = 1.0f;
    if (width > height)
        image->aspectX = float(width) / float(height);
    if (height > width)
        image->aspectY = float(height) / float(width);
    image->halfInverseWidth = 0.5f / float(width);
    image->halfInverseHeight = 0.5f / float(height);
}

// tileCount is zeroed first, so a failure leaves an image the accessors treat as empty. The size
// is computed in 64 bits because BlockAlloc takes an int32_t, so a table above INT32_MAX bytes is
// refused instead of wrapping.
bool TiledImageAllocTileTable(TiledImage* image, int32_t entryCount)
{
    image->tileCount = 0;
    int64_t bytes = int64_t(entryCount) * int64_t(sizeof(TileEntry));
    if (entryCount < 1 || bytes > INT32_MAX)
        return false;
    intptr_t token = 0;
    image->tiles = static_cast<TileEntry*>(BlockAlloc(int32_t(bytes), &token, nullptr));
    image->tilesToken = token;
    if (!image->tiles)
        return false;
    // Each entry starts with null data, so freeing a partly filled table skips the tiles never
    // allocated.
    for (int32_t i = 0; i < entryCount; ++i) {
        TileEntry& entry = image->tiles[i];
        entry.token = 0;
        entry.data = nullptr;
        entry.top = -1;
        entry.left = -1;
        entry.width = 0;
        entry.height = 0;
    }
    image->tileCount = entryCount;
    return true;
}

// Tiles are laid out level by level and row by row within a level. TiledImageTexelAddress relies
// on this order: tile (x >> 9, y >> 9) of a level sits at firstTile plus tilesPerRow times the row
// plus the column.
static bool AllocTiles(TiledImage* image, int32_t pixelFormat, int32_t width, int32_t height, bool cleared)
{
    int32_t bytesPerPixel = PixelFormatBytes(pixelFormat);
    if (!TiledImageAllocTileTable(image, TiledImageTileCount(width, height)))
        return false;
    int32_t top = TiledImageCountLevels(width, height);
    int32_t index = 0;
    for (int32_t level = 0; level <= top; ++level) {
        int32_t w, h;
        TiledImageLevelSize(width, height, level, &w, &h);
        int32_t columns = DivCeil(w, kTileSide);
        int32_t rows = DivCeil(h, kTileSide);
        image->firstTile[level] = index;
        image->tilesPerRow[level] = columns;
        for (int32_t r = 0; r < rows; ++r) {
            for (int32_t c = 0; c < columns; ++c) {
                TileEntry& entry = image->tiles[index];
                entry.top = kTileSide * r;
                entry.left = kTileSide * c;
                entry.width = LastTileSize(c, w, kTileSide);
                entry.height = LastTileSize(r, h, kTileSide);
                // Edge tiles are smaller, so each block is sized from its own tile's width and
                // height.
                int32_t bytes = entry.width * entry.height * bytesPerPixel;
                intptr_t token = 0;
                // A fresh block holds whatever the heap left there; no stale pixels may be
                // sampled before the image is filled, unless its maker writes every pixel first.
                entry.data = static_cast<uint8_t*>(cleared ? BlockAllocZeroed(bytes, &token)
                                                           : BlockAlloc(bytes, &token, nullptr));
                entry.token = token;
                // When any block fails, every tile allocated so far is freed along with the table,
                // leaving the image without tiles.
                if (!entry.data) {
                    TiledImageFreeTiles(image);
                    image->contentTag = 0;
                    return false;
                }
                image->lastTile[level] = index;
                ++index;
            }
        }
    }
    return true;
}

bool TiledImageAllocTiles(TiledImage* image, int32_t pixelFormat, int32_t width, int32_t height)
{
    return AllocTiles(image, pixelFormat, width, height, true);
}

// Each tile is released with its own token, then the table. A null image or table is ignored, and
// zeroing tiles and tileCount makes a second call do nothing.
void TiledImageFreeTiles(TiledImage* image)
{
    if (!image)
        return;
    if (image->tiles) {
        for (int32_t i = 0; i < image->tileCount; ++i) {
            TileEntry& entry = image->tiles[i];
            intptr_t token = intptr_t(entry.token);
            BlockFreeTyped(&entry.data, &token);
            entry.token = 0;
        }
        FreeTileTableBlock(image);
    }
    image->tiles = nullptr;
    image->tileCount = 0;
}

// The previous tiles are freed before the new ones are allocated, so a failed create leaves an
// image without tiles rather than the old ones.
static bool CreateImage(TiledImage* image, int32_t width, int32_t height, int32_t pixelFormat,
                        int32_t addressingMode, bool cleared)
{
    if (!image || width < 1 || height < 1 || PixelFormatBytes(pixelFormat) == 0)
        return false;
    TiledImageFreeTiles(image);
    image->contentTag = 0;
    if (!AllocTiles(image, pixelFormat, width, height, cleared))
        return false;
    image->pixelFormat = pixelFormat;
    image->channels = PixelFormatChannels(pixelFormat);
    image->bytesPerChannel = PixelFormatChannelBytes(pixelFormat);
    // VRect fields run top, left, bottom, right, as TiledImageTileRect builds them, so this
    // rectangle spans width by height.
    VRect levelZero = {0, 0, height, width};
    TiledImageComputeLevels(levelZero, image, PixelFormatBytes(pixelFormat));
    image->addressingMode = addressingMode;
    // Counts the bytes of all levels together: a 10 x 7 image of 4-byte pixels totals 105 x 4 =
    // 420.
    image->totalBytes = uint64_t(TiledImagePixelCount(levelZero)) * uint64_t(image->bytesPerPixel);
    image->edgeFoldMode = kFoldClamp;
    image->floatReduction = 0;
    // valueRange sets the scale of the float accessors: an 8-bit channel of 255 reads as 1.0.
    // Format 1 and kPixelRgba16 use 32768, and every other format keeps 1.
    switch (pixelFormat) {
    case kPixelGray8:
    case kPixelRgba8:
        image->valueRange = 255.0f;
        break;
    case 1:
    case kPixelRgba16:
        image->valueRange = 32768.0f;
        break;
    default:
        image->valueRange = 1.0f;
        break;
    }
    image->inverseRange = 1.0f / image->valueRange;
    image->contentTag = 0;
    image->selfOwned = 0;
    return true;
}

bool TiledImageCreate(TiledImage* image, int32_t width, int32_t height, int32_t pixelFormat,
                      int32_t addressingMode)
{
    return CreateImage(image, width, height, pixelFormat, addressingMode, true);
}

// Tiles keep whatever the heap left in them, so the caller must write every pixel before any is
// read.
bool TiledImageCreateUncleared(TiledImage* image, int32_t width, int32_t height, int32_t pixelFormat,
                               int32_t addressingMode)
{
    return CreateImage(image, width, height, pixelFormat, addressingMode, false);
}

bool TiledImageCreateNoBorder(TiledImage* image, int32_t width, int32_t height, int32_t pixelFormat,
                              int32_t addressingMode)
{
    return TiledImageCreate(image, width, height, pixelFormat, addressingMode);
}

// Depth code 1 selects kPixelGray8, 2 selects kPixelGray16, and any other code selects
// kPixelRgba8.
bool TiledImageCreateByDepth(TiledImage* image, int32_t width, int32_t height, int32_t depthCode,
                             int32_t addressingMode)
{
    int32_t format = kPixelRgba8;
    if (depthCode == 1)
        format = kPixelGray8;
    else if (depthCode == 2)
        format = kPixelGray16;
    return TiledImageCreate(image, width, height, format, addressingMode);
}

// The record is zeroed and bound before it is created. selfOwned is set only after
// TiledImageCreate, which resets it to 0, and this flag is what lets TiledImageDelete free the
// record.
TiledImage* TiledImageNew(KernelTable* kernelTable, int32_t width, int32_t height, int32_t pixelFormat,
                          int32_t addressingMode)
{
    TiledImage* image = static_cast<TiledImage*>(MemAlloc(int32_t(sizeof(TiledImage))));
    if (!image)
        return nullptr;
    TiledImageBind(image, kernelTable);
    if (!TiledImageCreate(image, width, height, pixelFormat, addressingMode)) {
        void* record = image;
        // A failed create has already released the tiles, so only the record is freed here.
        MemFreeAndNull(&record);
        return nullptr;
    }
    image->selfOwned = 1;
    return image;
}

// Tiles are freed, but the record stays bound and ready for another create.
void TiledImageRelease(TiledImage* image)
{
    if (!image)
        return;
    TiledImageFreeTiles(image);
    image->contentTag = 0;
}

// Tiles are always released. The record is freed and the slot nulled only for records made by
// TiledImageNew, so a record in caller storage stays in place.
void TiledImageDelete(TiledImage** slot)
{
    if (!slot || !*slot)
        return;
    TiledImage* image = *slot;
    TiledImageRelease(image);
    if (image->selfOwned) {
        void* record = image;
        MemFreeAndNull(&record);
        *slot = nullptr;
    }
}

// Gives the tile's bounds in its level's pixel coordinates; tileIndex is not checked against
// tileCount.
VRect TiledImageTileRect(const TiledImage* image, int32_t tileIndex)
{
    const TileEntry& entry = image->tiles[tileIndex];
    return VRect{entry.top, entry.left, entry.top + entry.height, entry.left + entry.width};
}

// Levels outside 0 to topLevel give an empty rectangle.
VRect TiledImageLevelRect(const TiledImage* image, int32_t level)
{
    if (!image || level < 0 || level >= kMaxLevels || level > image->topLevel)
        return VRect{0, 0, 0, 0};
    return VRect{0, 0, image->levelHeight[level], image->levelWidth[level]};
}

bool TiledImageSameSize(const TiledImage* a, const TiledImage* b)
{
    return a->levelWidth[0] == b->levelWidth[0] && a->levelHeight[0] == b->levelHeight[0];
}

// Adds pixel size and top level to the level-0 size comparison.
bool TiledImageSameLayout(const TiledImage* a, const TiledImage* b)
{
    return TiledImageSameSize(a, b) && a->bytesPerPixel == b->bytesPerPixel &&
           a->topLevel == b->topLevel;
}

// The sum is done in 64 bits so that an a near INT32_MAX does not overflow. For example, 1300 over
// 512 gives 1811 / 512 = 3. n must be positive.
int32_t DivCeil(int32_t a, int32_t n)
{
    return int32_t((int64_t(a) + n - 1) / n);
}

// Multiplies tiles across by tiles down: 1300 x 700 with a side of 512 gives 3 x 2 = 6.
int32_t CountTiles2D(int32_t w, int32_t h, int32_t n)
{
    return DivCeil(w, n) * DivCeil(h, n);
}

// Every tile but the last in a row or column is n wide, and the last takes the remainder. So 1300
// with n = 512 gives tiles of 512, 512 and 276.
int32_t LastTileSize(int32_t i, int32_t a, int32_t n)
{
    int32_t count = DivCeil(a, n);
    if (i >= count - 1)
        return a - (count - 1) * n;
    return n;
}
