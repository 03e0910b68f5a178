// The turn of the sphere by latitude, longitude and spin, the window of the projection plane
// that the output shows, and the turns about the coordinate axes.
#pragma once

#include <cstdint>

#include "projection/Complex.h"
#include "projection/Matrix4.h"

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
void ApplyViewRotation(const ViewRotation& rotation, int32_t outputCode, Vec3f* d);

void ViewportInit(Viewport* viewport, double aspect, double xmin, double ymin, double xmax,
                  double ymax);
// px and py are fractions of the output's width and height.
void ViewportToPlane(float px, float py, Complex* point, const Viewport& viewport);

void Vec3RotateZ(Vec3* v, double t);
void Vec3RotateX(Vec3* v, double t);
void Vec3RotateY(Vec3* v, double t);
