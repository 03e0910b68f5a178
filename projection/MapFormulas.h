// Forward formulas that both mappers use: the Mollweide auxiliary angle and the Robinson
// interpolation with their lazily built tables, and the Winkel Tripel projection.
#pragma once

#include <cstdint>

#include "projection/Complex.h"

// A first entry of this value marks a lazily built table as not built.
constexpr float kTableNotBuilt = 999.0f;
constexpr int32_t kMapTableEntries = 400;

// theta of 2 theta + sin 2 theta = pi sin phi for phi in radians; builds the 400-entry table
// on first use (the caller's thread must be the only one touching it then).
float MollweideAuxAngle(float phi, float* table);

// t is the latitude as a fraction of 90 degrees (clamped to [-1, 1]); returns the signed
// height fraction and writes the relative length of the parallel.
float RobinsonForward(float t, float* lengthOut);
// The latitude fraction t >= 0 whose height is h >= 0, by bisection.
float RobinsonLatitudeSearch(float h);
// The signed latitude fraction of the signed height h, through the 400-entry table.
float RobinsonInverseLatitude(float h, float* table);
// Turns the plane point in place into (-x / length, latitude fraction), or sets miss to 1.
void RobinsonInverse(float* x, float* y, uint8_t* miss, float* table);

// Longitude (re) and latitude (im) in radians to the plane point.
Complex WinkelTripelForward(Complex lambdaPhi);

bool IsSoccerInput(int32_t inputCode);
