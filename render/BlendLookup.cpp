// Tetrahedral interpolation in the glue modes' colour tables.
#include "render/BlendTables.h"

void LutTetrahedralLookup(const int32_t in[3], int32_t out[3], const uint8_t* table, float scale)
{
    static constexpr int32_t kStride[3] = {3, 48, 768};
    // Inputs past the last cell (a channel above full scale, or below zero) would walk off the
    // table, so they are held to its range first.
    const int32_t maxIn = static_cast<int32_t>(15.0f * scale);
    int32_t index[3];
    int32_t frac[3];
    for (int k = 0; k < 3; ++k) {
        int32_t c = in[k] < 0 ? 0 : (in[k] > maxIn ? maxIn : in[k]);
        const float v = static_cast<float>(c);
        int32_t i = static_cast<int32_t>(v / scale);
        if (i > 15) {
            i = 15;
        }
        int32_t f = static_cast<int32_t>(v - static_cast<float>(i) * scale);
        index[k] = i;
        frac[k] = f < 0 ? 0 : f;
    }

    // Channels by ascending fraction; equal fractions keep their order.
    int32_t lo = 0, mid = 1, hi = 2;
    if (frac[mid] < frac[lo]) {
        const int32_t t = lo; lo = mid; mid = t;
    }
    if (frac[hi] < frac[mid]) {
        const int32_t t = mid; mid = hi; hi = t;
        if (frac[mid] < frac[lo]) {
            const int32_t u = lo; lo = mid; mid = u;
        }
    }

    // The walk goes base -> +hi -> +mid -> +lo. A step from the last cell keeps the index
    // (its weight is then 0), so no cell outside the table is ever read.
    int32_t cell = kStride[0] * index[0] + kStride[1] * index[1] + kStride[2] * index[2];
    const int32_t weights[4] = {
        static_cast<int32_t>(scale - static_cast<float>(frac[hi])),
        frac[hi] - frac[mid],
        frac[mid] - frac[lo],
        frac[lo],
    };
    const int32_t order[3] = {hi, mid, lo};
    int32_t sum[3] = {0, 0, 0};
    for (int step = 0; step < 4; ++step) {
        if (step > 0) {
            const int32_t k = order[step - 1];
            if (index[k] < 15) {
                cell += kStride[k];
            }
        }
        const int32_t w = weights[step];
        if (w != 0) {
            sum[0] += table[cell] * w;
            sum[1] += table[cell + 1] * w;
            sum[2] += table[cell + 2] * w;
        }
    }
    for (int c = 0; c < 3; ++c) {
        out[c] = sum[c] / 17;
    }
}

void LutLookupFirstTable(int32_t c0, int32_t c1, int32_t c2, int32_t out[3], bool eightBit)
{
    const int32_t in[3] = {c0, c1, c2};
    LutTetrahedralLookup(in, out, GlueForwardTable, eightBit ? kGlueLutScale8 : kGlueLutScale15);
}

void LutLookupSecondTable(int32_t c0, int32_t c1, int32_t c2, int32_t out[3], bool eightBit)
{
    const int32_t in[3] = {c0, c1, c2};
    LutTetrahedralLookup(in, out, GlueInverseTable, eightBit ? kGlueLutScale8 : kGlueLutScale15);
}
