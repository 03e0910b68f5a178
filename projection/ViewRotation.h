// The turn of the sphere by latitude, longitude and spin, the window of the projection plane
// that the output shows, and the turns about the coordinate axes.
#pragma once

#include <cmath>
#include <cstdint>

#include "projection/Complex.h"
#include "projection/Matrix4.h"
#include "projection/ProjectionCodes.h"

struct ViewRotation {
    Matrix4f latitudeMatrix;   // about the x axis
    Matrix4f longitudeMatrix;  // about the y axis
    Matrix4f spinMatrix;       // about the turned view axis
    Vec3f xAxis;
    Vec3f yAxis;
    Vec3f zAxis;
    Vec3f viewAxis;  // (0, 0, 1) turned by latitude and longitude
    float latitude;  // radians
    float longitude;
    float spin;
};
static_assert(sizeof(ViewRotation) == 3 * 64 + 4 * 12 + 3 * 4);

// The pixel box runs from 0 to 1 across and from 0 to the aspect down; the plane's window is
// fitted into it, centred.
struct Viewport {
    double boxXMin;
    double boxXMax;
    double boxYMin;
    double aspect;  // output height / width
    double xmin;
    double xmax;
    double ymin;
    double ymax;
    double cx;
    double cy;
    double scale;  // box units per plane unit
    double inverseScale;
};
static_assert(sizeof(Viewport) == 12 * sizeof(double));

// The output code for ApplyViewRotation when no output-specific pre-step applies; outputs
// 134, 142 and 143 first take each direction through the half-angle power map.
constexpr int32_t kNoOutputPreStep = -1;

void BuildViewRotation(ViewRotation* rotation, float latitude, float longitude, float spin);
// Angles in degrees; latitude is turned first.
void BuildViewRotationDegrees(float longitude, float latitude, float spin, ViewRotation* rotation);
// Whether ApplyViewRotation takes the output's pre-step named above.
inline bool ViewRotationHasPreStep(int32_t outputCode)
{
    return outputCode == kOutputGilbert || outputCode == kOutputSquareFish2 || outputCode == kOutputGilbertGlobe;
}
void ApplyViewRotation(const ViewRotation& rotation, int32_t outputCode, Vec3f* d);
// True when the three matrices are the identity to the bit: ones on the diagonal, +0 elsewhere.
bool ViewRotationIsIdentity(const ViewRotation& rotation);
// ApplyViewRotation where the caller has asked ViewRotationIsIdentity once: the identity's
// products give a finite direction without a zero component back unchanged, and are left out
// for it; they still run for the others, where they can change a zero's sign (x * 1 + y * 0 +
// z * 0 is +0 for x = -0 and y > 0), which the angles read from the direction tell apart. A sum
// of infinities or NaNs is not finite; one past the float range only takes the products.
inline void ApplyViewRotationKnown(const ViewRotation& rotation, bool identity, int32_t outputCode, Vec3f* d)
{
    if (identity && d->x != 0.0f && d->y != 0.0f && d->z != 0.0f && std::isfinite(d->x + d->y + d->z) &&
        !ViewRotationHasPreStep(outputCode))
        return;
    ApplyViewRotation(rotation, outputCode, d);
}

void ViewportInit(Viewport* viewport, double aspect, double xmin, double ymin, double xmax,
                  double ymax);
// px and py are fractions of the output's width and height.
void ViewportToPlane(float px, float py, Complex* point, const Viewport& viewport);

void Vec3RotateZ(Vec3* v, double t);
void Vec3RotateX(Vec3* v, double t);
void Vec3RotateY(Vec3* v, double t);
