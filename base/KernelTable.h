// The shared interpolation weights of the source samplers: 5 taps for each of 128 sub-pixel
// phases, in four groups (float, integers scaled by 2048, integers scaled by 32768, float copy).
#pragma once

#include <cstdint>

constexpr int32_t kKernelTaps = 5;
constexpr int32_t kKernelPhases = 128;
constexpr int32_t kKernelGroupSize = kKernelTaps * kKernelPhases;

// Entry [k][p] of a group is element 128 x k + p.
struct KernelTable {
    float weights[kKernelGroupSize];
    int32_t weights2048[kKernelGroupSize];
    int32_t weights32768[kKernelGroupSize];
    float weightsCopy[kKernelGroupSize];
};
static_assert(sizeof(KernelTable) == 2560 * 4);

void BuildLanczosKernelTable(KernelTable* table);
void BuildGaussianKernelTable(KernelTable* table);
void BuildDefaultKernelTable(KernelTable* table);
void SelectKernelTable(KernelTable* table, int32_t kind);
