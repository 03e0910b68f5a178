// Fixed-point helpers shared by the glue modes: the pin and hard operators on a scale whose
// full value is `full` (32768 for 1.15 channels, 255 for 8-bit ones).
#pragma once

#include <cstdint>

// y pins x: the smaller of x and 2y below half, else the larger of x and 2y - full.
inline int32_t GluePin(int32_t y, int32_t x, int32_t full, int32_t half)
{
    if (y < half) {
        return x < 2 * y ? x : 2 * y;
    }
    const int32_t t = 2 * y - full;
    return x > t ? x : t;
}

// Multiply below half, screen above; shift is 14 for 1.15 channels and 7 for 8-bit ones.
inline int32_t GlueHard(int32_t y, int32_t x, int32_t full, int32_t half, int32_t shift)
{
    if (y < half) {
        return (y * x) >> shift;
    }
    return full - (((full - y) * (full - x)) >> shift);
}
