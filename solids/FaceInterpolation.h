// From the barycentric weights of a point in a net triangle to the matching point on the
// solid, in the net plane, or on an equirectangular texture; and two weighted sums.
#pragma once

#include <cstdint>

#include "solids/SolidRecord.h"

void BarycentricWeights2D(Complex p, Complex a, Complex b, Complex c, double* w0, double* w1,
                          double* w2);
void Vec3Blend3(double w0, double w1, double w2, Vec3 a, Vec3 b, Vec3 c, Vec3* out);
void Vec3BlendByTwoWeights(double w0, float w1, Vec3 a, Vec3 b, Vec3 c, Vec3* out);
void InterpolateNetPoint2D(int32_t t, double w0, double w1, double w2, Vec3* out,
                           const SolidRecord* record);
void InterpolateNetDirection(int32_t t, float w0, float w1, float w2, Vec3* out,
                             const SolidRecord* record);
void InterpolateNetDirectionF(int32_t t, float w0, float w1, float w2, Vec3f* out,
                              const SolidRecord* record);
// p becomes its equirectangular (u, v, 0); 1 when v lies between 0.001 and 0.999.
float DirectionToUvInBand(Vec3* p);
