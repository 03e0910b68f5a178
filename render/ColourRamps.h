// The ramps of the sky shading: the sky's colour from zenith to ground, and the globes' light
// falloff per channel by the angle to the light, with their interpolating lookups.
#pragma once

#include <cstdint>

constexpr int32_t kSkyRampRows = 21;
constexpr int32_t kFalloffEntries = 201;

// Sky colours 0..255 from the zenith (row 0) through the horizon (row 10) to the ground (row 20).
extern const int32_t SkyRamp21[kSkyRampRows][3];

// Entry i stands for the angle i x 0.9 degrees between a surface direction and a light.
struct GlobeFalloffTables {
    float red[kFalloffEntries];
    float green[kFalloffEntries];
    float blue[kFalloffEntries];
};
extern const GlobeFalloffTables GlobeFalloff;

// The table colour at v (1 the first row, -1 the last), interpolated and scaled to 0..1; v is
// clamped to -1..1 and a NaN counts as -1.
void RampColour21(float v, const int32_t table[kSkyRampRows][3], float rgb[3]);
// RampColour21 on SkyRamp21.
void RampColour21Wrap(float v, float rgb[3]);
// The table value at t (1 the first entry, -1 the last), interpolated; t is clamped to -1..1 and
// a NaN counts as -1.
float RampValue201(float t, const float table[kFalloffEntries]);
