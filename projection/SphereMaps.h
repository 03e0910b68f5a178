// Maps between the plane and the whole sphere: the perspective map from a pole, the
// stereographic projection with the disc Moebius shift and the plane translation, and the
// power map that multiplies angles about an axis (the Lagrange family).
#pragma once

#include <cstdint>

#include "projection/Complex.h"
#include "projection/Vec3.h"

// The far point of the unit sphere on the ray from (0, 0, pole) towards (-x, -y, 1).
void PlaneToSpherePole(double x, double y, Vec3* out, double pole);
void PlaneToSpherePoleF(float x, float y, Vec3f* out, float pole);
// Inverse stereographic projection from the south pole onto the plane z = 1, the plane's
// coordinates negated.
void PlaneToSphere(double x, double y, Vec3* out);
void PlaneToSphereF(float x, float y, Vec3f* out);

// Stereographic projection from (0, 0, -1) onto the plane z = 0, coordinates negated.
void StereoToSphere(Complex z, Vec3* out);
// True, with (0, 0), for the pole (0, 0, -1), which has no image.
bool SphereToStereo(Vec3 v, Complex* out);
void SphereMoebiusShift(Vec3* v, double t);
void SphereStereoTranslate(Vec3* v, Complex c);

// The power map with angle factor 1/q; flag becomes 1 when the point lies outside the wedge
// that the map fills, and is never cleared here.
void SpherePowerMap(Vec3* v, double q, uint8_t* flag, double t);
void SpherePowerMapNoShift(Vec3* v, double q, uint8_t* flag);
void SpherePowerMapF(Vec3f* v, double q, uint8_t* flag);
void SpherePowerMapAboutZ(Vec3* v, double q, uint8_t* flag);
void SphereToLagrangePlane(Vec3* v, Complex* out, double k);
// With keepFlag 0 the flag is cleared afterwards.
void PlaneToSpherePowerMap(Complex z, double k, uint8_t* flag, Vec3* out, uint8_t keepFlag);
void PlaneToSpherePowerMapF(double x, double y, double k, uint8_t* flag, Vec3f* out,
                            uint8_t keepFlag);
