// The bit-trick square root, and the square root of the overlay segment lengths and the
// footprint sampler's axes: the 32-bit module takes the bit trick there, the 64-bit one the
// exact root.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

// Approximate square root: 0 for 0 (and for a NaN), else within about 1e-6 relative.
inline float FastSqrtF(float x)
{
    if (x == 0.0f || x != x)
        return 0.0f;
    int32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    bits = 0x5F375A86 - (bits >> 1);
    float y = 0.0f;
    std::memcpy(&y, &bits, sizeof y);
    y = y * (1.5f - 0.5f * x * y * y);
    y = y * (1.5f - 0.5f * x * y * y);
    return x * y;
}

#if defined(TARVOLA_MODULE_BITS) && TARVOLA_MODULE_BITS == 32
inline float RenderSqrtF(float x)
{
    return x < FLT_MAX ? FastSqrtF(x) : std::sqrt(x);
}

// Beyond the float range the trick has no answer: the exact root serves there.
inline double RenderSqrt(double x)
{
    return x < double(FLT_MAX) ? double(FastSqrtF(float(x))) : std::sqrt(x);
}
#else
inline float RenderSqrtF(float x)
{
    return std::sqrt(x);
}

inline double RenderSqrt(double x)
{
    return std::sqrt(x);
}
#endif
