// The in-place sort by float keys that the ring lists and the face lookup's band lists share,
// so that both put equal keys in the same order.
#pragma once

#include <cstdint>
#include <utility>

// Sorts items[lo..hi] ascending by key(item); the middle element of the range is the pivot. Not
// stable: equal keys come out in the order this partitioning gives.
template <typename Item, typename Key>
void QuickSortByKey(Item* items, int32_t lo, int32_t hi, Key key)
{
    while (lo < hi) {
        const float pivot = key(items[lo + (hi - lo) / 2]);
        int32_t i = lo;
        int32_t j = hi;
        while (i <= j) {
            while (key(items[i]) < pivot)
                ++i;
            while (key(items[j]) > pivot)
                --j;
            if (i <= j) {
                std::swap(items[i], items[j]);
                ++i;
                --j;
            }
        }
        // Recurse into the smaller side so that the depth stays logarithmic.
        if (j - lo < hi - i) {
            QuickSortByKey(items, lo, j, key);
            lo = i;
        } else {
            QuickSortByKey(items, i, hi, key);
            hi = j;
        }
    }
}
