// The level-reduction jobs: each pixel of level L + 1 is the 6 x 6 weighted sum of the level-L
// block centred on the corner shared by pixels (2x, 2y) and (2x + 1, 2y + 1).
#include "render/LevelReduction.h"

#include <cstring>

#include "base/TexelAccess.h"
#include "base/TiledImage.h"
#include "host/HostAccess.h"
#include "render/JobScheduler.h"
#include "render/Samplers.h"

// Row j, column i; the four corners are 0, so the kernel is not separable.
static const int32_t kReduceKernel[6][6] = {
    {0, 1, 4, 4, 1, 0},     {1, 16, 64, 64, 16, 1}, {4, 64, 256, 256, 64, 4},
    {4, 64, 256, 256, 64, 4}, {1, 16, 64, 64, 16, 1}, {0, 1, 4, 4, 1, 0},
};
static constexpr int32_t kReduceKernelSum = 1640;
static constexpr float kReduceFloatScale = 0.0006097561f;  // 1 / 1640
static const float kFloatOffsets[6] = {-0.75f, -0.25f, 0.25f, 0.75f, 1.25f, 1.75f};

// One texel of the 6 x 6 block, all channels.
struct BlockTexel {
    int32_t i[4];
    float f[4];
};

static float BitsToFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Reads one texel with the format's accessor; the accessor decides what happens at the edges.
// The whole-number four-channel formats never come here: ReduceRectSeparable takes them.
static void ReadTexel(const TiledImage* image, int32_t level, int32_t x, int32_t y, BlockTexel* t)
{
    switch (image->pixelFormat) {
    case 0:
        t->i[0] = TiledImageGetTexel8(x, y, image, level);
        break;
    case 1:
        t->i[0] = TiledImageGetTexel16(x, y, image, level);
        break;
    case 9:
        TiledImageGetRgbaF32(x, y, image, level, &t->f[0], &t->f[1], &t->f[2], &t->f[3]);
        break;
    case 5:
        t->f[0] = BitsToFloat(TiledImageGetTexel32Clamped(x, y, image, level));
        break;
    default:
        break;
    }
}

// Reads a texel straight from its tile; only for blocks that lie inside one tile.
static void ReadTexelDirect(const TiledImage* image, const uint8_t* p, BlockTexel* t)
{
    switch (image->pixelFormat) {
    case 0:
        t->i[0] = p[0];
        break;
    case 1: {
        uint16_t v;
        std::memcpy(&v, p, sizeof v);
        t->i[0] = v;
        break;
    }
    case 9:
        std::memcpy(t->f, p, 4 * sizeof(float));
        break;
    case 5:
        std::memcpy(t->f, p, sizeof(float));
        break;
    default:
        break;
    }
}

// The row stride of the tile that holds the whole 6 x 6 block at (x0, y0) of the level, in
// bytes; 0 when the block reaches past the level or across tiles.
static size_t BlockStrideInOneTile(const TiledImage* image, int32_t level, int32_t x0, int32_t y0)
{
    if (!(x0 >= 0 && y0 >= 0 && x0 + 5 <= image->levelMaxX[level] && y0 + 5 <= image->levelMaxY[level] &&
          (x0 & 511) <= 506 && (y0 & 511) <= 506))
        return 0;
    const TileEntry& tile =
        image->tiles[image->firstTile[level] + image->tilesPerRow[level] * (y0 >> 9) + (x0 >> 9)];
    return size_t(tile.width) * size_t(image->bytesPerPixel);
}

static void ReadBlock(const TiledImage* image, int32_t level, int32_t x0, int32_t y0,
                      BlockTexel block[36])
{
    if (const size_t stride = BlockStrideInOneTile(image, level, x0, y0)) {
        const uint8_t* origin = TiledImageTexelAddress(image, level, x0, y0);
        for (int32_t j = 0; j < 6; ++j)
            for (int32_t i = 0; i < 6; ++i)
                ReadTexelDirect(image, origin + stride * size_t(j) +
                                           size_t(i) * size_t(image->bytesPerPixel),
                                &block[6 * j + i]);
        return;
    }
    for (int32_t j = 0; j < 6; ++j)
        for (int32_t i = 0; i < 6; ++i)
            ReadTexel(image, level, x0 + i, y0 + j, &block[6 * j + i]);
}

// Whole-number channels: the exact weighted sum over the kernel's true total, rounded to
// nearest, so a uniform area keeps its value at every level.
static int32_t ReduceChannelInt(const BlockTexel block[36], int32_t channel, int32_t maximum)
{
    int32_t sum = 0;
    for (int32_t j = 0; j < 6; ++j)
        for (int32_t i = 0; i < 6; ++i)
            sum += kReduceKernel[j][i] * block[6 * j + i].i[channel];
    int32_t value = (sum + kReduceKernelSum / 2) / kReduceKernelSum;
    return value > maximum ? maximum : value;
}

static float ReduceChannelFloat(const BlockTexel block[36], int32_t channel)
{
    float sum = 0.0f;
    for (int32_t j = 0; j < 6; ++j)
        for (int32_t i = 0; i < 6; ++i)
            if (kReduceKernel[j][i] != 0)
                sum += float(kReduceKernel[j][i]) * block[6 * j + i].f[channel];
    float value = sum * kReduceFloatScale;
    return value < 0.0f ? 0.0f : (value > 65535.0f ? 65535.0f : value);
}

// Clips the rectangle to level L + 1; false when nothing is left to reduce.
static bool ClipToNextLevel(const TiledImage* image, int32_t level, VRect* rect)
{
    if (level < 0 || level + 1 > image->topLevel || level + 1 >= kMaxLevels)
        return false;
    if (rect->left < 0)
        rect->left = 0;
    if (rect->top < 0)
        rect->top = 0;
    if (rect->right > image->levelWidth[level + 1])
        rect->right = image->levelWidth[level + 1];
    if (rect->bottom > image->levelHeight[level + 1])
        rect->bottom = image->levelHeight[level + 1];
    return rect->left < rect->right && rect->top < rect->bottom;
}

// Four channels side by side, which the compiler runs as one vector.
typedef int32_t Ints4 __attribute__((vector_size(16)));
typedef float Floats4 __attribute__((vector_size(16)));
typedef uint8_t Bytes4 __attribute__((vector_size(4)));
typedef uint16_t Shorts4 __attribute__((vector_size(8)));

// ReduceChannelInt's rounding and limit, lane by lane.
static Ints4 RoundKernelSum(Ints4 sum, int32_t maximum)
{
    Ints4 value = (sum + kReduceKernelSum / 2) / kReduceKernelSum;
    for (int32_t c = 0; c < 4; ++c)
        value[c] = value[c] > maximum ? maximum : value[c];
    return value;
}

// ReduceChannelFloat for the four channels side by side, each in the same order of operations.
static Floats4 KernelSumFloat(const uint8_t* origin, size_t stride)
{
    Floats4 sum = {};
    for (int32_t j = 0; j < 6; ++j) {
        for (int32_t i = 0; i < 6; ++i) {
            if (kReduceKernel[j][i] == 0)
                continue;
            Floats4 texel;
            std::memcpy(&texel, origin + stride * size_t(j) + size_t(i) * sizeof texel, sizeof texel);
            sum += float(kReduceKernel[j][i]) * texel;
        }
    }
    Floats4 value = sum * kReduceFloatScale;
    for (int32_t c = 0; c < 4; ++c)
        value[c] = value[c] < 0.0f ? 0.0f : (value[c] > 65535.0f ? 65535.0f : value[c]);
    return value;
}

// The 6 x 6 block of float texels at (x0, y0), inside the level, copied row by row into `block`.
static void GatherBlock(const TiledImage* image, int32_t level, int32_t x0, int32_t y0, Floats4 block[36])
{
    for (int32_t j = 0; j < 6; ++j)
        for (int32_t i = 0; i < 6; ++i)
            std::memcpy(&block[6 * j + i], TiledImageTexelAddress(image, level, x0 + i, y0 + j), sizeof(Floats4));
}

// Pixel (x, y) of level L + 1 of a four-channel float image straight from level L when its block
// lies inside the level (from the tile in place, or gathered when it spans tiles); false, with
// nothing written, otherwise. The whole-number four-channel formats take ReduceRectSeparable.
static bool ReduceBlockInTile(TiledImage* image, int32_t level, int32_t x, int32_t y)
{
    const int32_t x0 = 2 * x - 2;
    const int32_t y0 = 2 * y - 2;
    if (image->pixelFormat != kPixelRgbaFloat)
        return false;
    size_t stride = BlockStrideInOneTile(image, level, x0, y0);
    const uint8_t* origin;
    Floats4 gathered[36];
    if (stride != 0) {
        origin = TiledImageTexelAddress(image, level, x0, y0);
    } else if (x0 >= 0 && y0 >= 0 && x0 + 5 <= image->levelMaxX[level] && y0 + 5 <= image->levelMaxY[level]) {
        // A block across tiles but inside the level: its texels side by side, as in one tile.
        GatherBlock(image, level, x0, y0, gathered);
        origin = reinterpret_cast<const uint8_t*>(gathered);
        stride = 6 * sizeof(Floats4);
    } else {
        return false;
    }
    const Floats4 value = KernelSumFloat(origin, stride);
    std::memcpy(TiledImageTexelAddress(image, level + 1, x, y), &value, sizeof value);
    return true;
}

// Texels x0 .. x0 + count - 1 of row y of the level, each channel widened to an int lane in the
// texel's order in memory: in place where they lie inside the level, else through the format's
// edge-checking accessor (the edges as the image's addressing makes them).
template <typename Channels>
static void LoadRowInts(const TiledImage* image, int32_t level, int32_t x0, int32_t y, int32_t count, Ints4* row)
{
    const int32_t maxX = image->levelMaxX[level];
    const bool rowInside = y >= 0 && y <= image->levelMaxY[level];
    int32_t x = x0;
    const int32_t end = x0 + count;
    while (x < end) {
        if (rowInside && x >= 0 && x <= maxX) {
            // The run of texels up to the tile's or the level's right edge, or the row's end.
            const int32_t tileEnd = (x | (kTileSide - 1)) + 1;
            int32_t stop = tileEnd < end ? tileEnd : end;
            stop = stop < maxX + 1 ? stop : maxX + 1;
            const uint8_t* p = TiledImageTexelAddress(image, level, x, y);
            for (; x < stop; ++x, p += sizeof(Channels)) {
                Channels channels;
                std::memcpy(&channels, p, sizeof channels);
                row[x - x0] = __builtin_convertvector(channels, Ints4);
            }
            continue;
        }
        Channels channels;
        if constexpr (sizeof(Channels) == 4) {
            const uint32_t word = TiledImageGetTexel32(x, y, image, level);
            std::memcpy(&channels, &word, sizeof channels);
        } else {
            int32_t c[4];
            TiledImageGetRgba16Raw(x, y, image, level, &c[0], &c[1], &c[2], &c[3]);
            for (int32_t k = 0; k < 4; ++k)
                channels[k] = uint16_t(c[k]);
        }
        row[x - x0] = __builtin_convertvector(channels, Ints4);
        ++x;
    }
}

// The whole-number four-channel reduction of rows [top, bottom) and columns [left, left + width)
// of level L + 1, width at most kSeparableColumns. The whole-number kernel is (a x a - its four
// corners) / 16 with a = {1, 16, 64, 64, 16, 1}, all powers of two, and its sum is taken in two
// passes: each source row's weighted sums across (v0 + v5 + 16 (v1 + v4) + 64 (v2 + v3)) and its
// outer pairs (v0 + v5) once, for the three output rows that read it, then each output pixel's
// weighted sum of its six rows' sums, less the outer pairs of the first and the last row (the
// kernel's four corners), over 16. Sums of whole numbers are exact in any order: every pixel has
// ReduceChannelInt's value to the bit.
constexpr int32_t kSeparableColumns = 128;

template <typename Channels>
static void ReduceRowsSeparable(TiledImage* image, int32_t level, int32_t top, int32_t bottom, int32_t left,
                                int32_t width, int32_t maximum)
{
    static const int32_t kRowShift[6] = {0, 4, 6, 6, 4, 0};
    Ints4 texels[2 * kSeparableColumns + 4];
    Ints4 across[6][kSeparableColumns];
    Ints4 outer[6][kSeparableColumns];
    const int32_t x0 = 2 * left - 2;
    int32_t nextRow = 2 * top - 2;  // the first source row whose sums are not yet taken
    for (int32_t y = top; y < bottom; ++y) {
        for (; nextRow <= 2 * y + 3; ++nextRow) {
            LoadRowInts<Channels>(image, level, x0, nextRow, 2 * width + 4, texels);
            const int32_t slot = (nextRow + 6) % 6;
            for (int32_t x = 0; x < width; ++x) {
                const Ints4* v = texels + 2 * x;
                outer[slot][x] = v[0] + v[5];
                across[slot][x] = outer[slot][x] + ((v[1] + v[4]) << 4) + ((v[2] + v[3]) << 6);
            }
        }
        uint8_t* target = TiledImageTexelAddress(image, level + 1, left, y);
        const int32_t first = (2 * y - 2 + 6) % 6;
        const Ints4* rows[6];
        for (int32_t j = 0; j < 6; ++j)
            rows[j] = across[(first + j) % 6];
        const Ints4* firstOuter = outer[first];
        const Ints4* lastOuter = outer[(first + 5) % 6];
        for (int32_t x = 0; x < width; ++x) {
            Ints4 sum = {};
            for (int32_t j = 0; j < 6; ++j)
                sum += rows[j][x] << kRowShift[j];
            sum -= firstOuter[x] + lastOuter[x];
            const Channels value = __builtin_convertvector(RoundKernelSum(sum >> 4, maximum), Channels);
            std::memcpy(target + size_t(x) * sizeof(Channels), &value, sizeof value);
        }
    }
}

// Whole-number four-channel formats through ReduceRowsSeparable, in runs of columns that stay
// inside one tile of level L + 1; false for the other formats, with nothing written.
static bool ReduceRectSeparable(TiledImage* image, int32_t level, const VRect& rect)
{
    const int32_t format = image->pixelFormat;
    if (format != kPixelRgba8 && format != kPixelRgba16)
        return false;
    for (int32_t left = rect.left; left < rect.right;) {
        int32_t right = left + kSeparableColumns;
        const int32_t tileEnd = (left | (kTileSide - 1)) + 1;
        right = right < tileEnd ? right : tileEnd;
        right = right < rect.right ? right : rect.right;
        if (format == kPixelRgba8)
            ReduceRowsSeparable<Bytes4>(image, level, rect.top, rect.bottom, left, right - left, 255);
        else
            ReduceRowsSeparable<Shorts4>(image, level, rect.top, rect.bottom, left, right - left, 32768);
        left = right;
    }
    return true;
}

void ReduceLevelInt(TiledImage* image, int32_t level, VRect* rect)
{
    if (!ClipToNextLevel(image, level, rect))
        return;
    int32_t next = level + 1;
    if (ReduceRectSeparable(image, level, *rect))
        return;
    for (int32_t y = rect->top; y < rect->bottom; ++y) {
        for (int32_t x = rect->left; x < rect->right; ++x) {
            if (ReduceBlockInTile(image, level, x, y))
                continue;
            BlockTexel block[36];
            ReadBlock(image, level, 2 * x - 2, 2 * y - 2, block);
            switch (image->pixelFormat) {
            case 0:
                TiledImagePutGrey8(x, y, image, next, uint8_t(ReduceChannelInt(block, 0, 255)));
                break;
            case 1:
                TiledImagePutGrey16(x, y, image, next, uint16_t(ReduceChannelInt(block, 0, 32768)));
                break;
            case 9:
                TiledImagePutRgbaF32(x, y, image, next, ReduceChannelFloat(block, 0),
                                     ReduceChannelFloat(block, 1), ReduceChannelFloat(block, 2),
                                     ReduceChannelFloat(block, 3));
                break;
            case 5: {
                float value = ReduceChannelFloat(block, 0);
                uint32_t bits;
                std::memcpy(&bits, &value, sizeof bits);
                TiledImagePutTexel32(x, y, image, next, bits);
                break;
            }
            default:
                return;
            }
        }
    }
}

void ReduceLevelFloat(TiledImage* image, int32_t level, VRect* rect)
{
    if (!ClipToNextLevel(image, level, rect))
        return;
    int32_t next = level + 1;
    float inverseWidth = image->inverseWidth[next];
    float inverseHeight = image->inverseHeight[next];
    // The store truncates whole-number formats; half a unit makes it round to nearest, so a
    // uniform area does not darken by a unit per level.
    bool wholeNumbers = image->pixelFormat == kPixelRgba8 || image->pixelFormat == kPixelRgba16;
    float storeRounding = wholeNumbers ? 0.5f * image->inverseRange : 0.0f;
    for (int32_t y = rect->top; y < rect->bottom; ++y) {
        for (int32_t x = rect->left; x < rect->right; ++x) {
            float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int32_t j = 0; j < 6; ++j) {
                float v = (float(y) + kFloatOffsets[j]) * inverseHeight;
                for (int32_t i = 0; i < 6; ++i) {
                    if (kReduceKernel[j][i] == 0)
                        continue;
                    float u = (float(x) + kFloatOffsets[i]) * inverseWidth;
                    float sample[4];
                    TiledImageSampleBilinear(u, v, image, level, sample);
                    for (int32_t c = 0; c < 4; ++c)
                        sum[c] += float(kReduceKernel[j][i]) * sample[c];
                }
            }
            float rgba[4];
            for (int32_t c = 0; c < 4; ++c) {
                float value = sum[c] * kReduceFloatScale;
                float upper = c == 3 ? 1.0f : 65535.0f;
                rgba[c] = (value < 0.0f ? 0.0f : (value > upper ? upper : value)) + storeRounding;
            }
            TiledImagePutPixelFloat(x, y, image, next, rgba);
        }
    }
}

bool RunLevelJob(PieceRecord* piece, int32_t jobCode)
{
    if (jobCode != JobReduceLevel && jobCode != JobReduceLevelFloat)
        return false;
    const VRect& planned = piece->plan.plannedRect;
    const VRect& relative = piece->plan.pieceRect;
    VRect rect = {relative.top + planned.top, relative.left + planned.left,
                  relative.bottom + planned.top, relative.right + planned.left};
    if (jobCode == JobReduceLevel)
        ReduceLevelInt(piece->jobParams.image, piece->jobParams.level, &rect);
    else
        ReduceLevelFloat(piece->jobParams.image, piece->jobParams.level, &rect);
    return true;
}

static void LevelPieceWork(PieceRecord* piece)
{
    RunLevelJob(piece, piece->jobCode);
}

const JobBody kLevelJobBody = {nullptr, LevelPieceWork, nullptr, nullptr, nullptr, HostSetResult, nullptr};

int16_t QueueLevelJobs(TiledImage* image, int32_t firstLevel)
{
    if (!image || image->tileCount == 0)
        return 0;
    JobCrewScope crew;
    for (int32_t level = firstLevel < 0 ? 0 : firstLevel; level < image->topLevel; ++level) {
        JobParams params;
        JobParamsInitEmpty(&params);
        params.image = image;
        params.level = level;
        params.rect = TiledImageLevelRect(image, level + 1);
        int32_t code = image->floatReduction != 0 ? JobReduceLevelFloat : JobReduceLevel;
        int16_t result = RunJob(code, params).result;
        if (result != 0)
            return result;
    }
    return 0;
}
