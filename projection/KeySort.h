// The in-place sort by float keys that the ring lists and the face lookup's band lists share,
// so that both put equal keys in the same order.
#pragma once

#include <cstdint>
#include <utility>

// Sorts keys[lo..hi] ascending and moves items[lo..hi] with them; the middle element of the
// range is the pivot. Not stable: equal keys come out in the order this partitioning gives.
template <typename Item>
void QuickSortByKey(float* keys, Item* items, int32_t lo, int32_t hi)
{
    while (lo < hi) {
        const float pivot = keys[lo + (hi - lo) / 2];
        int32_t i = lo;
        int32_t j = hi;
        while (i <= j) {
            while (keys[i] < pivot)
                ++i;
            while (keys[j] > pivot)
                --j;
            if (i <= j) {
                std::swap(keys[i], keys[j]);
                std::swap(items[i], items[j]);
                ++i;
                --j;
            }
        }
        // Recurse into the smaller side so that the depth stays logarithmic.
        if (j - lo < hi - i) {
            QuickSortByKey(keys, items, lo, j);
            lo = i;
        } else {
            QuickSortByKey(keys, items, i, hi);
            hi = j;
        }
    }
}
