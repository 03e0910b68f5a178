// Builders of the shared 5-tap, 128-phase interpolation weights: Lanczos-2 averaged over
// sub-positions, or a Gaussian without negative lobes for de-haloing.
#include "base/KernelTable.h"

#include <cmath>

// The kernel's own value of pi; the weights depend on it.
static constexpr double kKernelPi = 3.141592653;

static double Sinc(double s)
{
    return std::sin(kKernelPi * s) / (kKernelPi * s);
}

static double Lanczos2(double t)
{
    if (t == 0.0)
        return 1.0;
    if (t <= -2.0 || t >= 2.0)
        return 0.0;
    return Sinc(t) * Sinc(t / 2.0);
}

// Normalises one phase's raw weights and writes it into all four groups.
static void StorePhase(KernelTable* table, int32_t phase, const float raw[kKernelTaps])
{
    float sum = raw[0] + raw[1] + raw[2] + raw[3] + raw[4];
    float inverse = float(1.0 / double(sum));
    float w[kKernelTaps];
    for (int32_t k = 0; k < 4; ++k)
        w[k] = inverse * raw[k];
    w[4] = 1.0f - (w[1] + w[0] + w[2] + w[3]);

    int32_t sum2048 = 0;
    int32_t sum32768 = 0;
    for (int32_t k = 0; k < kKernelTaps; ++k) {
        int32_t index = kKernelPhases * k + phase;
        table->weights[index] = w[k];
        table->weightsCopy[index] = w[k];
        if (k < 4) {
            table->weights2048[index] = int32_t(w[k] * 2048.0f);
            table->weights32768[index] = int32_t(w[k] * 32768.0f);
            sum2048 += table->weights2048[index];
            sum32768 += table->weights32768[index];
        }
    }
    // The last tap takes the remainder so that every phase sums exactly to the integer unit.
    table->weights2048[kKernelPhases * 4 + phase] = 2048 - sum2048;
    table->weights32768[kKernelPhases * 4 + phase] = 32768 - sum32768;
}

void BuildLanczosKernelTable(KernelTable* table)
{
    for (int32_t p = 0; p < kKernelPhases; ++p) {
        float base = float(p) / 128.0f - 2.0f;
        float raw[kKernelTaps] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        // Twenty sub-positions 1/21 apart average the kernel over most of a pixel.
        for (int32_t i = 0; i < 20; ++i) {
            float t0 = float(double(base) - double(i) / 21.0);
            for (int32_t k = 0; k < kKernelTaps; ++k)
                raw[k] = float(double(raw[k]) + Lanczos2(double(t0 + float(k))));
        }
        StorePhase(table, p, raw);
    }
}

void BuildGaussianKernelTable(KernelTable* table)
{
    for (int32_t p = 0; p < kKernelPhases; ++p) {
        float t0 = float(p) / 128.0f - 2.0f - 0.5f;
        float raw[kKernelTaps];
        for (int32_t k = 0; k < kKernelTaps; ++k) {
            float t = t0 + float(k);
            t = t < -2.0f ? -2.0f : (t > 2.0f ? 2.0f : t);
            // Lowered by 2^-16 so that the weight reaches exactly 0 at two pixels.
            raw[k] = float(std::pow(2.0, -4.0 * double(t) * double(t))) - 1.0f / 65536.0f;
        }
        StorePhase(table, p, raw);
    }
}

void BuildDefaultKernelTable(KernelTable* table)
{
    BuildLanczosKernelTable(table);
}

void SelectKernelTable(KernelTable* table, int32_t kind)
{
    switch (kind) {
    case 0:
        BuildLanczosKernelTable(table);
        break;
    case 1:
        BuildGaussianKernelTable(table);
        break;
    default:
        break;
    }
}
