// Mollweide, Robinson and Winkel Tripel. The tables are built at first use after the renderer
// has marked them not built, so each render rebuilds them once, before its workers start.
#include "projection/MapFormulas.h"

#include <cmath>

#include "projection/ProjectionCodes.h"
#include "projection/SphereCoords.h"

namespace {

constexpr int32_t kLastEntry = kMapTableEntries - 1;

// Robinson's table at 5-degree steps from 0 to 90 degrees: relative length of the parallel
// and relative distance from the equator, each with its last value repeated so that the
// interpolation at 90 degrees stays inside.
constexpr float kRobinsonLength[20] = {
    1.0000f, 0.9986f, 0.9954f, 0.9900f, 0.9822f, 0.9730f, 0.9600f, 0.9427f, 0.9216f, 0.8962f,
    0.8679f, 0.8350f, 0.7986f, 0.7597f, 0.7186f, 0.6732f, 0.6213f, 0.5722f, 0.5322f, 0.5322f};
constexpr float kRobinsonHeight[20] = {
    0.0000f, 0.0620f, 0.1240f, 0.1860f, 0.2480f, 0.3100f, 0.3720f, 0.4340f, 0.4958f, 0.5571f,
    0.6176f, 0.6769f, 0.7346f, 0.7903f, 0.8435f, 0.8936f, 0.9394f, 0.9761f, 1.0000f, 1.0000f};

// The whole part of t clamped to [0, last]; a value that is not a number gives 0.
int32_t ClampedIndex(float t, int32_t last)
{
    float whole = std::floor(t);
    if (!(whole >= 0.0f))
        return 0;
    if (whole > float(last))
        return last;
    return int32_t(whole);
}

float InterpolateTable(const float* table, float t, int32_t last)
{
    int32_t i = ClampedIndex(t, last);
    int32_t j = i + 1 > last ? last : i + 1;
    return table[i] + (table[j] - table[i]) * (t - float(i));
}

// A latitude beyond the poles would index past the 20-entry tables: it counts as the pole.
float RobinsonSteps(float t)
{
    return std::fmin(std::fabs(t), 1.0f) * 18.0f;
}

void BuildMollweideTable(float* table)
{
    for (int32_t i = 0; i <= kLastEntry; i++) {
        double phi = double(i) * double(kPiF) / double(kLastEntry);
        double target = std::sin(phi) * double(kPiF);
        double x = phi / 2.0;
        double delta;
        do {
            delta = -((std::sin(x) + x) - target) / (std::cos(x) + 1.0);
            x += delta;
        } while (std::fabs(delta) > 0.0001);
        table[i] = float(x / 2.0);
    }
}

}  // namespace

float MollweideAuxAngle(float phi, float* table)
{
    if (table[0] == kTableNotBuilt)
        BuildMollweideTable(table);
    float t = std::fabs(phi) * 0.31830987f * float(kLastEntry);
    float theta = InterpolateTable(table, t, kLastEntry);
    return phi < 0.0f ? -theta : theta;
}

float RobinsonForward(float t, float* lengthOut)
{
    float s = RobinsonSteps(t);
    int32_t i = int32_t(std::floor(s));
    float r = s - float(i);
    float height = kRobinsonHeight[i] + (kRobinsonHeight[i + 1] - kRobinsonHeight[i]) * r;
    *lengthOut = kRobinsonLength[i] + (kRobinsonLength[i + 1] - kRobinsonLength[i]) * r;
    return t < 0.0f ? float(-double(height)) : height;
}

float RobinsonLatitudeSearch(float h)
{
    float lo = std::fmax(0.0f, h - 0.2f);
    float hi = std::fmin(1.0f, h + 0.2f);
    float t = h;
    for (int32_t step = 0; step < 20; step++) {
        float length;
        if (RobinsonForward(t, &length) > h)
            hi = t;
        else
            lo = t;
        t = float((double(lo) + double(hi)) * 0.5);
    }
    return t;
}

float RobinsonInverseLatitude(float h, float* table)
{
    if (table[0] == kTableNotBuilt) {
        for (int32_t i = 0; i <= kLastEntry; i++)
            table[i] = RobinsonLatitudeSearch(float(i) / float(kLastEntry));
    }
    float t = InterpolateTable(table, std::fabs(h) * float(kLastEntry), kLastEntry);
    return h < 0.0f ? -t : t;
}

void RobinsonInverse(float* x, float* y, uint8_t* miss, float* table)
{
    *y = 2.0f * *y;
    if (std::fabs(*y) > 1.0f || std::fabs(*x) > 1.0f) {
        *miss = 1;
        return;
    }
    float t = RobinsonInverseLatitude(*y, table);
    float length;
    RobinsonForward(t, &length);
    if (std::fabs(*x) > length) {
        *miss = 1;
        return;
    }
    *x = *x / -length;
    *y = t;
    *miss = 0;
}

Complex WinkelTripelForward(Complex lambdaPhi)
{
    double lambda = lambdaPhi.re;
    double phi = lambdaPhi.im;
    double alpha = std::acos(std::cos(phi) * std::cos(lambda / 2.0));
    double c = alpha == 0.0 ? 1.0 : alpha / std::sin(alpha);
    double x = (std::sin(lambda / 2.0) * (c * 2.0 * std::cos(phi)) + lambda * 0.6366197723675814) * 0.5;
    double y = (std::sin(phi) * c + phi) * 0.5;
    return Complex{x, y};
}

bool IsSoccerInput(int32_t inputCode)
{
    return inputCode == kInputSoccer;
}
