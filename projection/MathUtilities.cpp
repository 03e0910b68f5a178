// Size fitting and the keyed sort. Products are taken in 64 bits: large documents times a
// large limit overflow 32 bits.
#include "projection/MathUtilities.h"

#include <algorithm>

namespace {

// Saturates instead of wrapping, so a quotient that still does not fit in 32 bits becomes
// INT32_MAX or INT32_MIN.
int32_t ClampToInt32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

void SwapEntries(float* keys, int64_t* payloads, int32_t i, int32_t j)
{
    std::swap(keys[i], keys[j]);
    std::swap(payloads[i], payloads[j]);
}

}  // namespace

// Example: 3000 by 2000 with limit 600 gives 3000 * 600 / 3000 = 600 by 2000 * 600 / 3000 = 400;
// when neither side is positive the scaling is skipped and only the floor of 1 applies.
void FitSizeToLongestSide(int32_t* width, int32_t* height, int32_t limit)
{
    if (limit <= 0)
        return;
    int32_t longest = std::max(*width, *height);
    if (longest > 0) {
        int32_t w = ClampToInt32(int64_t(*width) * limit / longest);
        int32_t h = ClampToInt32(int64_t(*height) * limit / longest);
        *width = w;
        *height = h;
    }
    *width = std::max(*width, 1);
    *height = std::max(*height, 1);
}

// Example: a 1920 by 1080 reference, by width with width 640, gives height 640 * 1080 / 1920 =
// 360.
void KeepAspectSize(int32_t referenceWidth, int32_t referenceHeight, int32_t* width,
                    int32_t* height, bool byWidth)
{
    if (byWidth) {
        if (referenceWidth != 0)
            *height = ClampToInt32(int64_t(*width) * referenceHeight / referenceWidth);
    } else {
        if (referenceHeight != 0)
            *width = ClampToInt32(int64_t(*height) * referenceWidth / referenceHeight);
    }
}

void SortFloatKeysWithPayload(float* keys, int64_t* payloads, int32_t first, int32_t last)
{
    while (first < last) {
        if (last - first == 1) {
            if (keys[first] > keys[last])
                SwapEntries(keys, payloads, first, last);
            return;
        }
        // The midpoint is taken in 64 bits so first + last cannot overflow; the middle key becomes
        // the pivot by moving it to the end.
        int32_t middle = int32_t((int64_t(first) + last) / 2);
        SwapEntries(keys, payloads, middle, last);
        float pivot = keys[last];
        int32_t i = first;
        int32_t j = last - 1;
        for (;;) {
            // After these scans every key left of i is at most the pivot and every key right of j
            // is at least it, so keys equal to the pivot may end up on both sides.
            while (i <= j && !(keys[i] > pivot))
                i++;
            while (j >= i && !(keys[j] < pivot))
                j--;
            if (i >= j)
                break;
            SwapEntries(keys, payloads, i, j);
            i++;
            j--;
        }
        // This puts the pivot in its final slot at i, so neither part includes i.
        SwapEntries(keys, payloads, i, last);
        // The parts are sorted independently, so taking the smaller one first changes no
        // result and keeps the recursion shallow when many keys are equal.
        if (i - first < last - i) {
            SortFloatKeysWithPayload(keys, payloads, first, i - 1);
            first = i + 1;
        } else {
            SortFloatKeysWithPayload(keys, payloads, i + 1, last);
            last = i - 1;
        }
    }
}
