// Edge folding and the interpolating samplers of tiled images.
#include "render/Samplers.h"

#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// The sums below have a second form in 256-bit lanes for processors with AVX2, chosen when the
// module loads. Each lane does the same operations in the same order as the SSE2 form (integer
// sums, exact in any order, or the same float and double steps per channel), so both give the
// same bits.
#define TARVOLA_WIDE_SUMS 1
#define TARVOLA_WIDE [[gnu::target("avx2")]]
#define WIDE_SAMPLER(Texel, Weight, Format) (&SampleInTile<Texel, Weight, Format>)
#else
#define WIDE_SAMPLER(Texel, Weight, Format) nullptr
#endif

#include "base/KernelTable.h"
#include "base/TexelAccess.h"

static constexpr float kScale2048Squared = 2.3841858e-7f;  // 2^-22
static constexpr float kScale32768 = 3.0517578e-5f;        // 2^-15

#if defined(TARVOLA_WIDE_SUMS)
static bool ProcessorHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

static bool gWideSums = ProcessorHasAvx2();
#endif

bool SamplerUseWideSums(bool wide)
{
#if defined(TARVOLA_WIDE_SUMS)
    const bool was = gWideSums;
    gWideSums = wide && ProcessorHasAvx2();
    return was;
#else
    (void)wide;
    return false;
#endif
}

// Wraps u into 0..1: a negative whole number gives 1, a positive one 0.
static float WrapUnit(float u)
{
    float n = u >= 0.0f ? std::trunc(u) : std::trunc(u - 1.0f);
    return u - n;
}

static float ClampUnit(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// FoldSampleCoords, inline in the folded sample that every footprint tap takes.
[[gnu::always_inline]] static inline int32_t FoldCoords(float* u, float* v, int32_t foldMode)
{
    if (*u >= 0.0f && *u <= 1.0f && *v >= 0.0f && *v < 1.0f)
        return 0;
    switch (foldMode) {
    case kFoldClamp:
        *u = ClampUnit(*u);
        *v = ClampUnit(*v);
        break;
    case kFoldWrapU:
        *u = WrapUnit(*u);
        *v = ClampUnit(*v);
        break;
    case kFoldSphere: {
        float n = *v >= 0.0f ? std::trunc(*v) : std::trunc(*v - 1.0f);
        *v -= n;
        // Past a pole the sphere continues on the opposite meridian, running back.
        if (std::fmod(n, 2.0f) != 0.0f) {
            *v = 1.0f - *v;
            *u = *u + 0.5f;
        }
        *u = WrapUnit(*u);
        break;
    }
    default:
        break;
    }
    return 0;
}

int32_t FoldSampleCoords(float* u, float* v, int32_t*, int32_t foldMode, const TiledImage*)
{
    return FoldCoords(u, v, foldMode);
}

// The 25 texel positions and the weights of one 5 x 5 sample.
struct SampleTaps {
    bool fast;       // the block lies inside one tile: read it straight from the tile
    int32_t left;    // first column and row of the block on the fast path
    int32_t top;
    int32_t columns[5];
    int32_t rows[5];
    int32_t columnPhase;
    int32_t rowPhase;
};

static int32_t PhaseOf(float position, int32_t* nearest)
{
    float shifted = position + 0.5f;
    float whole = std::floor(shifted);
    *nearest = int32_t(whole);
    int32_t phase = int32_t((shifted - whole) * 128.0f);
    return phase < 0 ? 0 : (phase > kKernelPhases - 1 ? kKernelPhases - 1 : phase);
}

static void WrapTaps(int32_t centre, int32_t size, bool wrap, int32_t taps[5])
{
    if (wrap) {
        centre %= size;
        if (centre < 0)
            centre += size;
    }
    for (int32_t j = 0; j < 5; ++j) {
        int32_t c = centre - 2 + j;
        if (wrap) {
            if (c < 0)
                c += size;
            else if (c > size - 1)
                c -= size;
        }
        taps[j] = c;
    }
}

[[gnu::always_inline]] static inline void SetUpTaps(const TiledImage* image, int32_t level, float x, float y,
                                                  SampleTaps* taps)
{
    int32_t ix, iy;
    taps->columnPhase = PhaseOf(x, &ix);
    taps->rowPhase = PhaseOf(y, &iy);
    int32_t maxX = image->levelMaxX[level];
    int32_t maxY = image->levelMaxY[level];
    taps->fast = ix >= 2 && ix <= maxX - 2 && iy >= 2 && iy <= maxY - 2 &&
                 ((ix - 2) & 511) < 508 && ((iy - 2) & 511) < 508;
    taps->left = ix - 2;
    taps->top = iy - 2;
    if (taps->fast)
        return;
    int32_t mode = image->addressingMode;
    bool wrapX = mode == kAddressWrapXY || mode == kAddressWrapX;
    bool wrapY = mode == kAddressWrapXY;
    WrapTaps(ix, maxX + 1, wrapX, taps->columns);
    WrapTaps(iy, maxY + 1, wrapY, taps->rows);
}

// Weight j of the block's column j (or row j): the tap that lies 2 - j pixels left of centre.
template <typename Weight>
static void TapWeights(const Weight* group, int32_t phase, Weight weights[5])
{
    // Unrolled, the five stay in registers where the sum reads them.
#pragma GCC unroll 5
    for (int32_t j = 0; j < 5; ++j)
        weights[j] = group[(4 - j) * kKernelPhases + phase];
}

// The tile that holds the block on the fast path.
static const TileEntry& TileOf(const TiledImage* image, int32_t level, const SampleTaps& taps)
{
    return image->tiles[image->firstTile[level] + image->tilesPerRow[level] * (taps.top >> 9) + (taps.left >> 9)];
}

// The 25 texels of a block, row by row, read as `Texel` from the tile or by the slow path.
template <typename Texel, typename SlowRead>
static void GatherBlock(const TiledImage* image, int32_t level, const SampleTaps& taps,
                        SlowRead slowRead, Texel block[25])
{
    if (taps.fast) {
        const TileEntry& tile = TileOf(image, level, taps);
        const uint8_t* origin = TiledImageTexelAddress(image, level, taps.left, taps.top);
        size_t stride = size_t(tile.width) * size_t(image->bytesPerPixel);
        for (int32_t i = 0; i < 5; ++i)
            std::memcpy(&block[5 * i], origin + stride * size_t(i), 5 * sizeof(Texel));
        return;
    }
    for (int32_t i = 0; i < 5; ++i)
        for (int32_t j = 0; j < 5; ++j)
            block[5 * i + j] = slowRead(taps.columns[j], taps.rows[i]);
}

// The five rows of a sample's 5 x 5 block: read where they lie inside one tile, or gathered into
// `block` first (by the slow path) elsewhere.
template <typename Texel, typename SlowRead>
[[gnu::always_inline]] static inline void BlockRows(const TiledImage* image, int32_t level, const SampleTaps& taps,
                                                    SlowRead slowRead, Texel block[25], const Texel* rows[5])
{
    if (taps.fast) {
        const Texel* origin = reinterpret_cast<const Texel*>(TiledImageTexelAddress(image, level, taps.left, taps.top));
        const size_t stride = size_t(TileOf(image, level, taps).width);
        for (int32_t i = 0; i < 5; ++i)
            rows[i] = origin + stride * size_t(i);
        return;
    }
    GatherBlock<Texel>(image, level, taps, slowRead, block);
    for (int32_t i = 0; i < 5; ++i)
        rows[i] = block + 5 * i;
}

// 8-bit channels: integer sums with the x 2048 weights, scaled by 2^-22.
static float Sum8(const int32_t values[25], const int32_t wx[5], const int32_t wy[5])
{
    int32_t total = 0;
    for (int32_t i = 0; i < 5; ++i) {
        int32_t row = 0;
        for (int32_t j = 0; j < 5; ++j)
            row += values[5 * i + j] * wx[j];
        total += row * wy[i];
    }
    return float(total) * kScale2048Squared;
}

// 16-bit channels: each row sum is brought back to texel units before its row weight. The sums
// are wide so that values above full intensity cannot overflow them.
static float Sum16(const int32_t values[25], const int32_t wx[5], const int32_t wy[5])
{
    int64_t total = 0;
    for (int32_t i = 0; i < 5; ++i) {
        int64_t row = 0;
        for (int32_t j = 0; j < 5; ++j)
            row += int64_t(values[5 * i + j]) * wx[j];
        total += (row / 32768) * wy[i];
    }
    return float(total) * kScale32768;
}

float TiledImageSampleGrey8(const TiledImage* image, int32_t level, float x, float y)
{
    const KernelTable* table = image->kernelTable;
    if (!table)
        return 0.0f;
    SampleTaps taps;
    SetUpTaps(image, level, x, y, &taps);
    uint8_t block[25];
    GatherBlock<uint8_t>(image, level, taps,
                         [&](int32_t cx, int32_t cy) { return TiledImageGetTexel8(cx, cy, image, level); },
                         block);
    int32_t values[25];
    for (int32_t i = 0; i < 25; ++i)
        values[i] = block[i];
    int32_t wx[5], wy[5];
    TapWeights(table->weights2048, taps.columnPhase, wx);
    TapWeights(table->weights2048, taps.rowPhase, wy);
    return Sum8(values, wx, wy);
}

float TiledImageSampleGrey16(const TiledImage* image, int32_t level, float x, float y)
{
    const KernelTable* table = image->kernelTable;
    if (!table)
        return 0.0f;
    SampleTaps taps;
    SetUpTaps(image, level, x, y, &taps);
    uint16_t block[25];
    GatherBlock<uint16_t>(
        image, level, taps,
        [&](int32_t cx, int32_t cy) { return TiledImageGetTexel16(cx, cy, image, level); }, block);
    int32_t values[25];
    for (int32_t i = 0; i < 25; ++i)
        values[i] = block[i];
    int32_t wx[5], wy[5];
    TapWeights(table->weights32768, taps.columnPhase, wx);
    TapWeights(table->weights32768, taps.rowPhase, wy);
    return Sum16(values, wx, wy);
}

// Sum8 for the four channels of an 8-bit RGBA block side by side; rows[i] holds the five texels
// of the block's row i. Integer sums in any order are exact, so the order of work changes no bit.
// Where the machine has SSE2 the texels of a row are multiplied in pairs of 16-bit lanes, which
// holds every channel and every weight of the x 2048 table; elsewhere channel by channel.
static void SumRgba8(const uint8_t* const rows[5], const int32_t wx[5], const int32_t wy[5], int32_t total[4])
{
#if defined(__SSE2__)
    auto pair = [](int32_t first, int32_t second) {
        return _mm_set1_epi32(int32_t(uint32_t(uint16_t(first)) | uint32_t(second) << 16));
    };
    const __m128i zero = _mm_setzero_si128();
    const __m128i w01 = pair(wx[0], wx[1]);
    const __m128i w23 = pair(wx[2], wx[3]);
    const __m128i w4 = pair(wx[4], 0);
    __m128i sum = zero;
    for (int32_t i = 0; i < 5; ++i) {
        const __m128i texels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[i]));
        int32_t fifth;
        std::memcpy(&fifth, rows[i] + 16, sizeof fifth);
        // The bytes of texels 0 and 1, of 2 and 3, and of 4 alone, interleaved: each channel's
        // pair of texels side by side in 16-bit lanes, multiplied by the pair of weights. The
        // block shifted by one texel, interleaved with itself, puts 0 beside 1 in its low half
        // and 2 beside 3 in its high half.
        const __m128i next = _mm_srli_si128(texels, 4);
        const __m128i first = _mm_unpacklo_epi8(_mm_unpacklo_epi8(texels, next), zero);
        const __m128i second = _mm_unpacklo_epi8(_mm_unpackhi_epi8(texels, next), zero);
        const __m128i last = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(fifth), zero), zero);
        const __m128i row = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(first, w01), _mm_madd_epi16(second, w23)),
                                          _mm_madd_epi16(last, w4));
        // A 32-bit product's low half does not depend on the signs, and the product fits it.
        const __m128i weight = _mm_set1_epi32(wy[i]);
        const __m128i even = _mm_mul_epu32(row, weight);
        const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(row, 32), weight);
        sum = _mm_add_epi32(sum, _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08)));
    }
    // The lanes hold the bytes' order in memory: alpha, blue, green, red.
    int32_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), sum);
    for (int32_t c = 0; c < 4; ++c)
        total[c] = lanes[3 - c];
#else
    for (int32_t c = 0; c < 4; ++c)
        total[c] = 0;
    for (int32_t i = 0; i < 5; ++i) {
        int32_t row[4] = {0, 0, 0, 0};
        for (int32_t j = 0; j < 5; ++j) {
            uint32_t texel;
            std::memcpy(&texel, rows[i] + 4 * j, sizeof texel);
            const int32_t channels[4] = {int32_t(texel >> 24), int32_t((texel >> 16) & 255u),
                                         int32_t((texel >> 8) & 255u), int32_t(texel & 255u)};
            for (int32_t c = 0; c < 4; ++c)
                row[c] += channels[c] * wx[j];
        }
        for (int32_t c = 0; c < 4; ++c)
            total[c] += row[c] * wy[i];
    }
#endif
}

#if defined(TARVOLA_WIDE_SUMS)
// Two 16-bit weights in the halves of one 32-bit lane, the first in the low half.
static int32_t WeightPair(int32_t first, int32_t second)
{
    return int32_t(uint32_t(uint16_t(first)) | uint32_t(second) << 16);
}

// The rows of a block that lies inside one tile: its first row and the distance between rows.
template <typename Texel>
struct TileRows {
    const Texel* first;
    size_t stride;
    const Texel* operator[](int32_t i) const { return first + stride * size_t(i); }
};

// A 128-bit half of the 8-bit sum below: one row's five texels, each channel's products with the
// column weights summed in 32-bit lanes as the SSE2 form sums them.
TARVOLA_WIDE [[gnu::always_inline]] static inline __m256i RowPairSums8(__m256i texels, __m256i fifths, __m256i w01,
                                                                       __m256i w23, __m256i w4)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i next = _mm256_srli_si256(texels, 4);
    const __m256i first = _mm256_unpacklo_epi8(_mm256_unpacklo_epi8(texels, next), zero);
    const __m256i second = _mm256_unpacklo_epi8(_mm256_unpackhi_epi8(texels, next), zero);
    const __m256i last = _mm256_unpacklo_epi16(_mm256_unpacklo_epi8(fifths, zero), zero);
    return _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(first, w01), _mm256_madd_epi16(second, w23)),
                            _mm256_madd_epi16(last, w4));
}

// SumRgba8 with AVX2: two rows of the block side by side, one in each 128-bit half, each as the
// SSE2 form does a row, and each row's sum times its weight in one 32-bit product; the fifth row
// pairs with nothing (zero texels, weight 0).
template <typename Rows>
TARVOLA_WIDE [[gnu::always_inline]] static inline void SumRgba8Wide(Rows rows, const int32_t wx[5], const int32_t wy[5],
                                                                    int32_t total[4])
{
    const __m256i w01 = _mm256_set1_epi32(WeightPair(wx[0], wx[1]));
    const __m256i w23 = _mm256_set1_epi32(WeightPair(wx[2], wx[3]));
    const __m256i w4 = _mm256_set1_epi32(WeightPair(wx[4], 0));
    __m256i sum = _mm256_setzero_si256();
    for (int32_t i = 0; i < 4; i += 2) {
        const __m256i texels =
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[i]))),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[i + 1])), 1);
        int32_t fifth[2];
        std::memcpy(&fifth[0], rows[i] + 16, sizeof fifth[0]);
        std::memcpy(&fifth[1], rows[i + 1] + 16, sizeof fifth[1]);
        const __m256i fifths = _mm256_setr_epi32(fifth[0], 0, 0, 0, fifth[1], 0, 0, 0);
        const __m256i weight = _mm256_setr_epi32(wy[i], wy[i], wy[i], wy[i], wy[i + 1], wy[i + 1], wy[i + 1], wy[i + 1]);
        sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(RowPairSums8(texels, fifths, w01, w23, w4), weight));
    }
    int32_t fifth;
    std::memcpy(&fifth, rows[4] + 16, sizeof fifth);
    const __m256i last = RowPairSums8(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[4]))),
                                      _mm256_setr_epi32(fifth, 0, 0, 0, 0, 0, 0, 0), w01, w23, w4);
    const __m128i lastRow = _mm_mullo_epi32(_mm256_castsi256_si128(last), _mm_set1_epi32(wy[4]));
    const __m128i both =
        _mm_add_epi32(_mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1)), lastRow);
    int32_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), both);
    for (int32_t c = 0; c < 4; ++c)
        total[c] = lanes[3 - c];
}

TARVOLA_WIDE static void SumRgba8WideRows(const uint8_t* const rows[5], const int32_t wx[5], const int32_t wy[5],
                                      int32_t total[4])
{
    SumRgba8Wide<const uint8_t* const*>(rows, wx, wy, total);
}
#endif

// One 5 x 5 sample of an RGBA format: its block's rows, the weights of its phases from the
// format's group of the kernel table, and the format's sum of the block into four floats. The
// samplers of the three formats below are inline in the level blends that call them once or twice
// a sample; the public ones further down are the same.
// With AVX2, a block inside one tile is sampled whole by `inTile` (none without); the rest here.
template <typename Weight>
using InTileSampler = bool (*)(const TiledImage* image, int32_t level, float x, float y, const Weight* group,
                               float rgba[4]);

template <typename Texel, typename Weight, typename SlowRead, typename Sum>
[[gnu::always_inline]] static inline void SampleRgbaBlock(const TiledImage* image, int32_t level, float x, float y,
                                                          const Weight* group,
                                                          [[maybe_unused]] InTileSampler<Weight> inTile,
                                                          SlowRead slowRead, Sum sum, float* r, float* g, float* b,
                                                          float* a)
{
    if (!image->kernelTable) {
        *r = *g = *b = *a = 0.0f;
        return;
    }
    float rgba[4];
#if defined(TARVOLA_WIDE_SUMS)
    if (!gWideSums || !inTile(image, level, x, y, group, rgba))
#endif
    {
        SampleTaps taps;
        SetUpTaps(image, level, x, y, &taps);
        Texel block[25];
        const Texel* rows[5];
        BlockRows<Texel>(image, level, taps, slowRead, block, rows);
        Weight wx[5], wy[5];
        TapWeights(group, taps.columnPhase, wx);
        TapWeights(group, taps.rowPhase, wy);
        sum(rows, wx, wy, rgba);
    }
    *r = rgba[0];
    *g = rgba[1];
    *b = rgba[2];
    *a = rgba[3];
}

#if defined(TARVOLA_WIDE_SUMS)
// The taps of a sample and, where its block lies inside one tile, the block's rows there (rows
// `scale` units of Texel a texel apart); false elsewhere.
template <typename Texel>
TARVOLA_WIDE [[gnu::always_inline]] static inline bool BlockInTile(const TiledImage* image, int32_t level, float x,
                                                                   float y, size_t scale, SampleTaps* taps,
                                                                   TileRows<Texel>* rows)
{
    SetUpTaps(image, level, x, y, taps);
    if (!taps->fast)
        return false;
    *rows = TileRows<Texel>{reinterpret_cast<const Texel*>(TiledImageTexelAddress(image, level, taps->left, taps->top)),
                            size_t(TileOf(image, level, *taps).width) * scale};
    return true;
}

// The sample of a block inside one tile, read, weighed and summed in one AVX2 function by the
// format's sum; false for a block elsewhere, which the general form reads.
template <typename Texel, typename Weight, typename Format>
TARVOLA_WIDE [[gnu::always_inline]] static inline bool SampleInTileInline(const TiledImage* image, int32_t level, float x,
                                                                          float y, const Weight* group, float rgba[4])
{
    SampleTaps taps;
    TileRows<Texel> rows;
    if (!BlockInTile(image, level, x, y, Format::kRowScale, &taps, &rows))
        return false;
    Weight wx[5], wy[5];
    TapWeights(group, taps.columnPhase, wx);
    TapWeights(group, taps.rowPhase, wy);
    Format::Sum(rows, wx, wy, rgba);
    return true;
}

template <typename Texel, typename Weight, typename Format>
TARVOLA_WIDE static bool SampleInTile(const TiledImage* image, int32_t level, float x, float y, const Weight* group,
                                      float rgba[4])
{
    return SampleInTileInline<Texel, Weight, Format>(image, level, x, y, group, rgba);
}

// The 8-bit sum of a block inside one tile into four floats; its rows are rows of bytes.
struct WideRgba8 {
    static constexpr size_t kRowScale = 4;
    TARVOLA_WIDE [[gnu::always_inline]] static inline void Sum(TileRows<uint8_t> rows, const int32_t wx[5],
                                                               const int32_t wy[5], float rgba[4])
    {
        int32_t total[4];
        SumRgba8Wide(rows, wx, wy, total);
        for (int32_t c = 0; c < 4; ++c)
            rgba[c] = float(total[c]) * kScale2048Squared;
    }
};
#endif

[[gnu::always_inline]] static inline void SampleRgba8(const TiledImage* image, int32_t level, float x, float y,
                                                      float* r, float* g, float* b, float* a)
{
    SampleRgbaBlock<uint32_t>(
        image, level, x, y, image->kernelTable ? image->kernelTable->weights2048 : nullptr,
        WIDE_SAMPLER(uint8_t, int32_t, WideRgba8), [&](int32_t cx, int32_t cy) { return TiledImageGetTexel32(cx, cy, image, level); },
        [](const uint32_t* const rows[5], const int32_t wx[5], const int32_t wy[5], float rgba[4]) {
            const uint8_t* bytes[5];
            for (int32_t i = 0; i < 5; ++i)
                bytes[i] = reinterpret_cast<const uint8_t*>(rows[i]);
            int32_t total[4];
#if defined(TARVOLA_WIDE_SUMS)
            if (gWideSums)
                SumRgba8WideRows(bytes, wx, wy, total);
            else
#endif
                SumRgba8(bytes, wx, wy, total);
            for (int32_t c = 0; c < 4; ++c)
                rgba[c] = float(total[c]) * kScale2048Squared;
        },
        r, g, b, a);
}

// Two doubles, and two 64-bit integers, side by side.
typedef double Doubles2 __attribute__((vector_size(16)));
typedef int64_t Wholes2 __attribute__((vector_size(16)));

struct Rgba16Texel {
    uint16_t c[4];
};

struct RgbaF32Texel {
    float c[4];
};

// Sum16 for the four channels of a 16-bit RGBA block side by side: every product and sum is a
// whole number held exactly in a double, a row's sum over 32768 truncates as Sum16's 64-bit
// division does (it lies far inside the 32-bit range, where SSE2 truncates two at a time), and
// the total rounds to the same float.
static void SumRgba16(const Rgba16Texel* const rows[5], const int32_t wx[5], const int32_t wy[5], double total[4])
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128d scale = _mm_set1_pd(1.0 / 32768.0);
    __m128d columnWeights[5];
    for (int32_t j = 0; j < 5; ++j)
        columnWeights[j] = _mm_set1_pd(double(wx[j]));
    __m128d totalLow = _mm_setzero_pd();
    __m128d totalHigh = _mm_setzero_pd();
    for (int32_t i = 0; i < 5; ++i) {
        __m128d low = _mm_setzero_pd();
        __m128d high = _mm_setzero_pd();
        for (int32_t j = 0; j < 5; ++j) {
            const __m128i wide = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[i] + j)), zero);
            low = _mm_add_pd(low, _mm_mul_pd(_mm_cvtepi32_pd(wide), columnWeights[j]));
            high = _mm_add_pd(high, _mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(wide, 8)), columnWeights[j]));
        }
        low = _mm_cvtepi32_pd(_mm_cvttpd_epi32(_mm_mul_pd(low, scale)));
        high = _mm_cvtepi32_pd(_mm_cvttpd_epi32(_mm_mul_pd(high, scale)));
        const __m128d weight = _mm_set1_pd(double(wy[i]));
        totalLow = _mm_add_pd(totalLow, _mm_mul_pd(low, weight));
        totalHigh = _mm_add_pd(totalHigh, _mm_mul_pd(high, weight));
    }
    _mm_storeu_pd(total, totalLow);
    _mm_storeu_pd(total + 2, totalHigh);
#else
    Doubles2 sum[2] = {};
    for (int32_t i = 0; i < 5; ++i) {
        Doubles2 row[2] = {};
        for (int32_t j = 0; j < 5; ++j) {
            const Rgba16Texel& texel = rows[i][j];
            const double weight = double(wx[j]);
            row[0] += Doubles2{double(texel.c[0]), double(texel.c[1])} * weight;
            row[1] += Doubles2{double(texel.c[2]), double(texel.c[3])} * weight;
        }
        const double weight = double(wy[i]);
        for (Doubles2& part : row)
            part = __builtin_convertvector(__builtin_convertvector(part * (1.0 / 32768.0), Wholes2), Doubles2);
        sum[0] += row[0] * weight;
        sum[1] += row[1] * weight;
    }
    for (int32_t c = 0; c < 4; ++c)
        total[c] = sum[c / 2][c % 2];
#endif
}

#if defined(TARVOLA_WIDE_SUMS)
// SumRgba16 with AVX2: a texel's four channels in one 256-bit lane of doubles, with the same
// products, sums and truncations as the SSE2 form's two halves.
template <typename Rows>
TARVOLA_WIDE [[gnu::always_inline]] static inline void SumRgba16Wide(Rows rows, const int32_t wx[5], const int32_t wy[5],
                                                                     double total[4])
{
    const __m256d scale = _mm256_set1_pd(1.0 / 32768.0);
    __m256d columnWeights[5];
    for (int32_t j = 0; j < 5; ++j)
        columnWeights[j] = _mm256_set1_pd(double(wx[j]));
    __m256d sum = _mm256_setzero_pd();
    for (int32_t i = 0; i < 5; ++i) {
        __m256d row = _mm256_setzero_pd();
        for (int32_t j = 0; j < 5; ++j) {
            const __m128i wide = _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[i] + j)));
            row = _mm256_add_pd(row, _mm256_mul_pd(_mm256_cvtepi32_pd(wide), columnWeights[j]));
        }
        row = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(_mm256_mul_pd(row, scale)));
        sum = _mm256_add_pd(sum, _mm256_mul_pd(row, _mm256_set1_pd(double(wy[i]))));
    }
    _mm256_storeu_pd(total, sum);
}

TARVOLA_WIDE static void SumRgba16WideRows(const Rgba16Texel* const rows[5], const int32_t wx[5], const int32_t wy[5],
                                       double total[4])
{
    SumRgba16Wide<const Rgba16Texel* const*>(rows, wx, wy, total);
}
#endif

#if defined(TARVOLA_WIDE_SUMS)
// The 16-bit sum of a block inside one tile into four floats.
struct WideRgba16 {
    static constexpr size_t kRowScale = 1;
    TARVOLA_WIDE [[gnu::always_inline]] static inline void Sum(TileRows<Rgba16Texel> rows, const int32_t wx[5],
                                                               const int32_t wy[5], float rgba[4])
    {
        double total[4];
        SumRgba16Wide(rows, wx, wy, total);
        for (int32_t c = 0; c < 4; ++c)
            rgba[c] = float(total[c]) * kScale32768;
    }
};
#endif

[[gnu::always_inline]] static inline void SampleRgba16(const TiledImage* image, int32_t level, float x, float y,
                                                       float* r, float* g, float* b, float* a)
{
    SampleRgbaBlock<Rgba16Texel>(
        image, level, x, y, image->kernelTable ? image->kernelTable->weights32768 : nullptr,
        WIDE_SAMPLER(Rgba16Texel, int32_t, WideRgba16), [&](int32_t cx, int32_t cy) {
            int32_t v[4];
            TiledImageGetRgba16Raw(cx, cy, image, level, &v[0], &v[1], &v[2], &v[3]);
            return Rgba16Texel{{uint16_t(v[0]), uint16_t(v[1]), uint16_t(v[2]), uint16_t(v[3])}};
        },
        [](const Rgba16Texel* const rows[5], const int32_t wx[5], const int32_t wy[5], float rgba[4]) {
            double total[4];
#if defined(TARVOLA_WIDE_SUMS)
            if (gWideSums)
                SumRgba16WideRows(rows, wx, wy, total);
            else
#endif
                SumRgba16(rows, wx, wy, total);
            for (int32_t c = 0; c < 4; ++c)
                rgba[c] = float(total[c]) * kScale32768;
        },
        r, g, b, a);
}

// The four channels of a float RGBA block side by side, each summed in the same order as alone
// (a product, then its sum), so that a vector of four gives every bit.
static void SumRgbaF32(const RgbaF32Texel* const rows[5], const float wx[5], const float wy[5], float total[4])
{
#if defined(__SSE2__)
    __m128 sum = _mm_setzero_ps();
    for (int32_t i = 0; i < 5; ++i) {
        __m128 row = _mm_setzero_ps();
        for (int32_t j = 0; j < 5; ++j)
            row = _mm_add_ps(row, _mm_mul_ps(_mm_loadu_ps(rows[i][j].c), _mm_set1_ps(wx[j])));
        sum = _mm_add_ps(sum, _mm_mul_ps(row, _mm_set1_ps(wy[i])));
    }
    _mm_storeu_ps(total, sum);
#else
    for (int32_t c = 0; c < 4; ++c)
        total[c] = 0.0f;
    for (int32_t i = 0; i < 5; ++i) {
        float row[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int32_t j = 0; j < 5; ++j)
            for (int32_t c = 0; c < 4; ++c)
                row[c] += rows[i][j].c[c] * wx[j];
        for (int32_t c = 0; c < 4; ++c)
            total[c] += row[c] * wy[i];
    }
#endif
}

#if defined(TARVOLA_WIDE_SUMS)
// SumRgbaF32 with AVX2: two rows side by side, one in each 128-bit half, each summed as the SSE2
// form sums a row; the rows then join the total one after another in the same order.
template <typename Rows>
TARVOLA_WIDE [[gnu::always_inline]] static inline void SumRgbaF32Wide(Rows rows, const float wx[5], const float wy[5],
                                                                      float total[4])
{
    __m128 sum = _mm_setzero_ps();
    for (int32_t i = 0; i < 4; i += 2) {
        __m256 row = _mm256_setzero_ps();
        for (int32_t j = 0; j < 5; ++j) {
            const __m256 texels =
                _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(rows[i][j].c)), _mm_loadu_ps(rows[i + 1][j].c), 1);
            row = _mm256_add_ps(row, _mm256_mul_ps(texels, _mm256_set1_ps(wx[j])));
        }
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm256_castps256_ps128(row), _mm_set1_ps(wy[i])));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm256_extractf128_ps(row, 1), _mm_set1_ps(wy[i + 1])));
    }
    __m128 row = _mm_setzero_ps();
    for (int32_t j = 0; j < 5; ++j)
        row = _mm_add_ps(row, _mm_mul_ps(_mm_loadu_ps(rows[4][j].c), _mm_set1_ps(wx[j])));
    sum = _mm_add_ps(sum, _mm_mul_ps(row, _mm_set1_ps(wy[4])));
    _mm_storeu_ps(total, sum);
}

TARVOLA_WIDE static void SumRgbaF32WideRows(const RgbaF32Texel* const rows[5], const float wx[5], const float wy[5],
                                        float total[4])
{
    SumRgbaF32Wide<const RgbaF32Texel* const*>(rows, wx, wy, total);
}

static void SumRgbaF32Chosen(const RgbaF32Texel* const rows[5], const float wx[5], const float wy[5], float total[4])
{
    if (gWideSums)
        SumRgbaF32WideRows(rows, wx, wy, total);
    else
        SumRgbaF32(rows, wx, wy, total);
}
#else
static void SumRgbaF32Chosen(const RgbaF32Texel* const rows[5], const float wx[5], const float wy[5], float total[4])
{
    SumRgbaF32(rows, wx, wy, total);
}
#endif

#if defined(TARVOLA_WIDE_SUMS)
// The float sum of a block inside one tile.
struct WideRgbaF32 {
    static constexpr size_t kRowScale = 1;
    TARVOLA_WIDE [[gnu::always_inline]] static inline void Sum(TileRows<RgbaF32Texel> rows, const float wx[5],
                                                               const float wy[5], float rgba[4])
    {
        SumRgbaF32Wide(rows, wx, wy, rgba);
    }
};
#endif

[[gnu::always_inline]] static inline void SampleRgbaF32(const TiledImage* image, int32_t level, float x, float y,
                                                        float* r, float* g, float* b, float* a)
{
    SampleRgbaBlock<RgbaF32Texel>(
        image, level, x, y, image->kernelTable ? image->kernelTable->weightsCopy : nullptr,
        WIDE_SAMPLER(RgbaF32Texel, float, WideRgbaF32), [&](int32_t cx, int32_t cy) {
            RgbaF32Texel t;
            TiledImageGetRgbaF32Raw(cx, cy, image, level, &t.c[0], &t.c[1], &t.c[2], &t.c[3]);
            return t;
        },
        SumRgbaF32Chosen, r, g, b, a);
}

void TiledImageSampleRgba8(const TiledImage* image, int32_t level, float x, float y, float* r,
                           float* g, float* b, float* a)
{
    SampleRgba8(image, level, x, y, r, g, b, a);
}

void TiledImageSampleRgba16(const TiledImage* image, int32_t level, float x, float y, float* r,
                            float* g, float* b, float* a)
{
    SampleRgba16(image, level, x, y, r, g, b, a);
}

void TiledImageSampleRgbaF32(const TiledImage* image, int32_t level, float x, float y, float* r,
                             float* g, float* b, float* a)
{
    SampleRgbaF32(image, level, x, y, r, g, b, a);
}

// The level pair of a blend: level L and L + 1 both exist.
static int32_t BlendLevel(const TiledImage* image, int32_t level)
{
    int32_t last = image->topLevel - 1;
    if (level > last)
        level = last;
    return level < 0 ? 0 : level;
}

static float LevelX(const TiledImage* image, int32_t level, float u)
{
    return float(image->levelWidth[level]) * u - 0.5f;
}

static float LevelY(const TiledImage* image, int32_t level, float v)
{
    return float(image->levelHeight[level]) * v - 0.5f;
}

template <typename SampleOne>
[[gnu::always_inline]] static inline void BlendLevels4(const TiledImage* image, int32_t level, float fraction, float u, float v,
                         SampleOne sampleOne, float* r, float* g, float* b, float* a)
{
    int32_t l = BlendLevel(image, level);
    float s0[4];
    sampleOne(l, LevelX(image, l, u), LevelY(image, l, v), s0);
    if (fraction != 0.0f) {
        float s1[4];
        sampleOne(l + 1, LevelX(image, l + 1, u), LevelY(image, l + 1, v), s1);
        for (int32_t c = 0; c < 4; ++c)
            s0[c] = s0[c] + (s1[c] - s0[c]) * fraction;
    }
    *r = s0[0];
    *g = s0[1];
    *b = s0[2];
    *a = s0[3];
}

float TiledImageSampleLevelsGrey8(const TiledImage* image, int32_t level, float fraction, float u,
                                  float v)
{
    int32_t l = BlendLevel(image, level);
    float s0 = TiledImageSampleGrey8(image, l, LevelX(image, l, u), LevelY(image, l, v));
    if (fraction == 0.0f)
        return s0;
    float s1 = TiledImageSampleGrey8(image, l + 1, LevelX(image, l + 1, u), LevelY(image, l + 1, v));
    return s0 + (s1 - s0) * fraction;
}

float TiledImageSampleLevelsGrey16(const TiledImage* image, int32_t level, float fraction, float u,
                                   float v)
{
    int32_t l = BlendLevel(image, level);
    float s0 = TiledImageSampleGrey16(image, l, LevelX(image, l, u), LevelY(image, l, v));
    if (fraction == 0.0f)
        return s0;
    float s1 =
        TiledImageSampleGrey16(image, l + 1, LevelX(image, l + 1, u), LevelY(image, l + 1, v));
    return s0 + (s1 - s0) * fraction;
}

// A level blend of one of the RGBA samplers.
typedef void RgbaSampler(const TiledImage* image, int32_t level, float x, float y, float* r, float* g, float* b,
                         float* a);

template <RgbaSampler Sample>
[[gnu::always_inline]] static inline void BlendRgbaLevels(const TiledImage* image, int32_t level, float fraction,
                                                          float u, float v, float* r, float* g, float* b, float* a)
{
    BlendLevels4(
        image, level, fraction, u, v,
        [&](int32_t l, float x, float y, float s[4])
            [[gnu::always_inline]] { Sample(image, l, x, y, &s[0], &s[1], &s[2], &s[3]); },
        r, g, b, a);
}

void TiledImageSampleLevelsRgba8(const TiledImage* image, int32_t level, float fraction, float u,
                                 float v, float* r, float* g, float* b, float* a)
{
    BlendRgbaLevels<SampleRgba8>(image, level, fraction, u, v, r, g, b, a);
}

void TiledImageSampleLevelsRgba16(const TiledImage* image, int32_t level, float fraction, float u,
                                  float v, float* r, float* g, float* b, float* a)
{
    BlendRgbaLevels<SampleRgba16>(image, level, fraction, u, v, r, g, b, a);
}

void TiledImageSampleLevelsRgbaF32(const TiledImage* image, int32_t level, float fraction, float u,
                                   float v, float* r, float* g, float* b, float* a)
{
    BlendRgbaLevels<SampleRgbaF32>(image, level, fraction, u, v, r, g, b, a);
}

// TiledImageSampleLevels, inline in the normalised sample that every footprint tap takes.
[[gnu::always_inline]] static inline void SampleLevels(const TiledImage* image, int32_t level, float fraction,
                                                       float u, float v, float* r, float* g, float* b, float* a)
{
    switch (image->pixelFormat) {
    case 3:
        BlendRgbaLevels<SampleRgba8>(image, level, fraction, u, v, r, g, b, a);
        break;
    case 4:
        BlendRgbaLevels<SampleRgba16>(image, level, fraction, u, v, r, g, b, a);
        break;
    case 9:
        BlendRgbaLevels<SampleRgbaF32>(image, level, fraction, u, v, r, g, b, a);
        break;
    case 0:
        *r = *g = *b = TiledImageSampleLevelsGrey8(image, level, fraction, u, v);
        *a = 255.0f;
        break;
    case 1:
        *r = *g = *b = TiledImageSampleLevelsGrey16(image, level, fraction, u, v);
        *a = 32768.0f;
        break;
    default:
        *r = *g = *b = *a = 0.0f;
        break;
    }
}

void TiledImageSampleLevels(const TiledImage* image, int32_t level, float fraction, float u, float v,
                            float* r, float* g, float* b, float* a)
{
    SampleLevels(image, level, fraction, u, v, r, g, b, a);
}

[[gnu::always_inline]] static inline void SampleNormalised(const TiledImage* image, int32_t level, float fraction,
                                                           float u, float v, float rgba[4])
{
    SampleLevels(image, level, fraction, u, v, &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
    for (int32_t c = 0; c < 4; ++c)
        rgba[c] *= image->inverseRange;
}

void TiledImageSampleNormalised(const TiledImage* image, int32_t level, float fraction, float u,
                                float v, float rgba[4])
{
    SampleNormalised(image, level, fraction, u, v, rgba);
}

static void SampleFoldedGeneral(const TiledImage* image, int32_t level, float fraction, float u, float v,
                                float rgba[4])
{
    // An infinite coordinate folds to NaN, which no texel position can take.
    if (FoldCoords(&u, &v, image->edgeFoldMode) != 0 || std::isnan(u) || std::isnan(v)) {
        rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0.0f;
        return;
    }
    SampleNormalised(image, level, fraction, u, v, rgba);
}

// The taps of a footprint: `taps` samples a step (du, dv) apart, centred on (u, v), tap i at
// (U(i), V(i)), and the mean of their sum.
struct TapLine {
    double u, v, du, dv, first;
    int32_t taps;
    float sum[4];
    [[gnu::always_inline]] TapLine(float u0, float v0, double stepU, double stepV, int32_t count)
        : u(u0), v(v0), du(stepU), dv(stepV), first(double(count - 1) / 2.0), taps(count), sum{0.0f, 0.0f, 0.0f, 0.0f}
    {
    }
    [[gnu::always_inline]] float U(int32_t i) const { return float(u - first * du + double(i) * du); }
    [[gnu::always_inline]] float V(int32_t i) const { return float(v - first * dv + double(i) * dv); }
    [[gnu::always_inline]] void Add(const float tap[4])
    {
        for (int32_t k = 0; k < 4; ++k)
            sum[k] += tap[k];
    }
    [[gnu::always_inline]] void Mean(float rgba[4]) const
    {
        const float inverse = 1.0f / float(taps);
        for (int32_t k = 0; k < 4; ++k)
            rgba[k] = sum[k] * inverse;
    }
};

#if defined(TARVOLA_WIDE_SUMS)
// The folded sample of an RGBA format whose blocks inside one tile take the format's AVX2 sum
// inline: the fold, both levels, the blend and the scale in one function with its sums, where
// the general form calls the sampler of each level. Blocks elsewhere go through `General`.
template <typename Texel, typename Weight, typename Format, RgbaSampler General>
TARVOLA_WIDE [[gnu::always_inline]] static inline void WideLevelSample(const TiledImage* image, const Weight* group,
                                                                       int32_t level, float u, float v, float s[4])
{
    const float x = LevelX(image, level, u);
    const float y = LevelY(image, level, v);
    if (!SampleInTileInline<Texel, Weight, Format>(image, level, x, y, group, s))
        General(image, level, x, y, &s[0], &s[1], &s[2], &s[3]);
}

// BlendLevels4 and the scale of SampleNormalised after the fold, with the sampler above (a
// lambda handed to those would not take AVX2's code).
template <typename Texel, typename Weight, typename Format, RgbaSampler General>
TARVOLA_WIDE [[gnu::always_inline]] static inline void WideFoldedSample(const TiledImage* image, const Weight* group,
                                                                        int32_t level, float fraction, float u,
                                                                        float v, float rgba[4])
{
    if (FoldCoords(&u, &v, image->edgeFoldMode) != 0 || std::isnan(u) || std::isnan(v)) {
        rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0.0f;
        return;
    }
    const int32_t l = BlendLevel(image, level);
    float s0[4];
    WideLevelSample<Texel, Weight, Format, General>(image, group, l, u, v, s0);
    if (fraction != 0.0f) {
        float s1[4];
        WideLevelSample<Texel, Weight, Format, General>(image, group, l + 1, u, v, s1);
        for (int32_t c = 0; c < 4; ++c)
            s0[c] = s0[c] + (s1[c] - s0[c]) * fraction;
    }
    for (int32_t c = 0; c < 4; ++c)
        rgba[c] = s0[c] * image->inverseRange;
}

template <typename Texel, typename Weight, typename Format, RgbaSampler General>
TARVOLA_WIDE static void WideFolded(const TiledImage* image, const Weight* group, int32_t level, float fraction,
                                    float u, float v, float rgba[4])
{
    WideFoldedSample<Texel, Weight, Format, General>(image, group, level, fraction, u, v, rgba);
}

// The mean of a TapLine's taps, each sampled as above.
template <typename Texel, typename Weight, typename Format, RgbaSampler General>
TARVOLA_WIDE static void WideFoldedTaps(const TiledImage* image, const Weight* group, int32_t level, float fraction,
                                        float u, float v, double du, double dv, int32_t taps, float rgba[4])
{
    TapLine line(u, v, du, dv, taps);
    for (int32_t i = 0; i < taps; ++i) {
        float tap[4];
        WideFoldedSample<Texel, Weight, Format, General>(image, group, level, fraction, line.U(i), line.V(i), tap);
        line.Add(tap);
    }
    line.Mean(rgba);
}

// Whether the folded samples of the image go through the AVX2 forms above: an RGBA format with
// its kernel table, on a processor with AVX2.
static bool WideFoldedFormat(const TiledImage* image)
{
    return gWideSums && image->kernelTable &&
           (image->pixelFormat == kPixelRgba8 || image->pixelFormat == kPixelRgba16 ||
            image->pixelFormat == kPixelRgbaFloat);
}

#define TARVOLA_WIDE_FOLDED(Function, ...)                                                                     \
    switch (image->pixelFormat) {                                                                              \
    case kPixelRgba8:                                                                                          \
        Function<uint8_t, int32_t, WideRgba8, TiledImageSampleRgba8>(image, image->kernelTable->weights2048,   \
                                                                     __VA_ARGS__);                             \
        return;                                                                                                \
    case kPixelRgba16:                                                                                         \
        Function<Rgba16Texel, int32_t, WideRgba16, TiledImageSampleRgba16>(                                    \
            image, image->kernelTable->weights32768, __VA_ARGS__);                                             \
        return;                                                                                                \
    default:                                                                                                   \
        Function<RgbaF32Texel, float, WideRgbaF32, TiledImageSampleRgbaF32>(                                   \
            image, image->kernelTable->weightsCopy, __VA_ARGS__);                                              \
        return;                                                                                                \
    }
#endif

void TiledImageSampleFolded(const TiledImage* image, int32_t level, float fraction, float u, float v,
                            float rgba[4])
{
#if defined(TARVOLA_WIDE_SUMS)
    if (WideFoldedFormat(image)) {
        TARVOLA_WIDE_FOLDED(WideFolded, level, fraction, u, v, rgba)
    }
#endif
    SampleFoldedGeneral(image, level, fraction, u, v, rgba);
}

void TiledImageSampleFoldedTaps(const TiledImage* image, int32_t level, float fraction, float u, float v, double du,
                                double dv, int32_t taps, float rgba[4])
{
#if defined(TARVOLA_WIDE_SUMS)
    if (WideFoldedFormat(image)) {
        TARVOLA_WIDE_FOLDED(WideFoldedTaps, level, fraction, u, v, du, dv, taps, rgba)
    }
#endif
    TapLine line(u, v, du, dv, taps);
    for (int32_t i = 0; i < taps; ++i) {
        float tap[4];
        SampleFoldedGeneral(image, level, fraction, line.U(i), line.V(i), tap);
        line.Add(tap);
    }
    line.Mean(rgba);
}

void TiledImageSamplePixelCentre(const TiledImage* image, int32_t level, float fraction, float x,
                                 float y, float rgba[4])
{
    float u = (x + 0.5f) * image->inverseWidth[level];
    float v = (y + 0.5f) * image->inverseHeight[level];
    TiledImageSampleNormalised(image, level, fraction, u, v, rgba);
}

void TiledImageSampleBilinear(float u, float v, const TiledImage* image, int32_t level,
                              float rgba[4])
{
    float cornersU[4] = {u, u + image->inverseWidth[level], u, u + image->inverseWidth[level]};
    float cornersV[4] = {v, v, v + image->inverseHeight[level], v + image->inverseHeight[level]};
    float texels[4][4];
    float fx = 0.0f;
    float fy = 0.0f;
    for (int32_t k = 0; k < 4; ++k) {
        int32_t foldLevel = level;
        FoldSampleCoords(&cornersU[k], &cornersV[k], &foldLevel, image->edgeFoldMode, image);
        float x = LevelX(image, level, cornersU[k]);
        float y = LevelY(image, level, cornersV[k]);
        if (k == 0) {
            fx = x - std::trunc(x);
            fy = y - std::trunc(y);
        }
        TiledImageGetPixelFloat(int32_t(x), int32_t(y), image, level, texels[k]);
    }
    for (int32_t c = 0; c < 4; ++c) {
        float top = texels[0][c] + (texels[1][c] - texels[0][c]) * fx;
        float bottom = texels[2][c] + (texels[3][c] - texels[2][c]) * fx;
        rgba[c] = top + (bottom - top) * fy;
    }
}

int32_t FloatGetExponent(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return int32_t((bits >> 23) & 255u) - 127;
}

float FastLog2(float x)
{
    if (!(x > 1.0f))
        return 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    float exponent = float(int32_t((bits >> 23) & 255u));
    float mantissa = float(bits & 0x7FFFFFu) * 1.1920929e-7f;
    float centred = mantissa - 0.5f;
    // The whole part alone, the fraction's terms together: at a power of two the terms cancel
    // exactly (0.1 - 0.4 x 0.25), so the level of a footprint of 4 or 8 pixels is 2 or 3, not a
    // rounding below it.
    return (exponent - 127.0f) + (mantissa + 0.1f - 0.4f * centred * centred);
}

float FootprintLevel(const FootprintRecord* footprint, const TiledImage* image)
{
    float a = footprint->duDx > footprint->dvDx ? footprint->duDx : footprint->dvDx;
    float b = footprint->duDy > footprint->dvDy ? footprint->duDy : footprint->dvDy;
    float mean = (b - a) * 0.5f + a;
    if (mean <= 1.0f)
        return 0.0f;
    float level = FastLog2(mean);
    float top = float(image->topLevel);
    return level < top ? level : top;
}
