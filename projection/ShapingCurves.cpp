// Bias and gain, with the single-precision steps and constants the solid generators were tuned
// with.
#include "projection/ShapingCurves.h"

#include <cmath>

namespace {

constexpr float kMinusInverseLn2F = -1.4426950216293335f;  // -1 / ln 2 in single precision
constexpr double kMinusInverseLn2 = -1.442695040888963;

}  // namespace

float BiasCurve(float t, float b)
{
    if (t == 0.0f)
        return 0.0f;
    return std::pow(t, std::log(b) * kMinusInverseLn2F);
}

float GainCurve(float t, float g)
{
    const float e = float(double(std::log(1.0f - g)) * kMinusInverseLn2);
    if (t < 0.001f)
        return 0.0f;
    if (t > 0.999f)
        return 1.0f;
    if (t < 0.5f)
        return 0.5f * std::pow(2.0f * t, e);
    return 1.0f - 0.5f * std::pow(2.0f * (1.0f - t), e);
}
