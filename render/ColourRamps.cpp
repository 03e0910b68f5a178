// The sky colour ramp and the interpolating lookups of the sky shading's ramps.
#include "render/ColourRamps.h"

#include <algorithm>
#include <cmath>

const int32_t SkyRamp21[kSkyRampRows][3] = {
    {49, 107, 156},  {51, 113, 162},  {70, 133, 176},  {86, 144, 185},  {109, 159, 196}, {135, 178, 211},
    {162, 196, 225}, {189, 214, 238}, {208, 226, 243}, {220, 232, 245}, {218, 226, 240}, {200, 200, 202},
    {168, 166, 158}, {137, 132, 119}, {113, 107, 92},  {94, 88, 72},    {72, 67, 54},    {50, 46, 37},
    {30, 27, 22},    {13, 11, 10},    {13, 11, 10},
};

constexpr float kByteToUnit = 0.003921568627451f;

// Clamps to -1..1; a NaN (which would pass a plain clamp and become a wild table index) counts
// as -1.
static float RampClamp(float v)
{
    if (!(v >= -1.0f))
        return -1.0f;
    return std::min(v, 1.0f);
}

void RampColour21(float v, const int32_t table[kSkyRampRows][3], float rgb[3])
{
    const float p = (1.0f - RampClamp(v)) * 10.0f;
    const int32_t i = int32_t(std::floor(p));
    const float f = p - float(i);
    const int32_t j = std::min(i + 1, kSkyRampRows - 1);
    for (int32_t k = 0; k < 3; ++k) {
        const float ti = float(table[i][k]);
        const float tj = float(table[j][k]);
        rgb[k] = (ti + (tj - ti) * f) * kByteToUnit;
    }
}

void RampColour21Wrap(float v, float rgb[3])
{
    RampColour21(v, SkyRamp21, rgb);
}

float RampValue201(float t, const float table[kFalloffEntries])
{
    const float p = (1.0f - RampClamp(t)) * 100.0f;
    const int32_t i = int32_t(std::floor(p));
    const float f = p - float(i);
    const int32_t j = std::min(i + 1, kFalloffEntries - 1);
    return table[i] + (table[j] - table[i]) * f;
}
