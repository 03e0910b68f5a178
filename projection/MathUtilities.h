// Size fitting for export and thumbnail dimensions, and a quicksort of float keys that
// carries a 64-bit payload with each key.
#pragma once

#include <cstdint>

// Scales both sides so that the longer one becomes limit (truncating), each at least 1;
// nothing when limit <= 0.
void FitSizeToLongestSide(int32_t* width, int32_t* height, int32_t limit);
// Derives one side from the other with the reference's aspect (truncating); nothing when the
// divisor is 0.
void KeepAspectSize(int32_t referenceWidth, int32_t referenceHeight, int32_t* width,
                    int32_t* height, bool byWidth);
// Sorts keys[first..last] (inclusive) ascending, moving each payload with its key; not stable.
void SortFloatKeysWithPayload(float* keys, int64_t* payloads, int32_t first, int32_t last);
