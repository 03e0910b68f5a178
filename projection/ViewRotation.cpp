// The view rotation is three float matrices so that turning a direction per pixel costs three
// small products and no trigonometry.
#include "projection/ViewRotation.h"

#include <algorithm>
#include <bit>

#include "projection/SphereCoords.h"
#include "projection/SphereMaps.h"

// Latitude turns about x and longitude about y. Spin turns about +z as the other two carry it, so
// it rolls the image about the viewing direction. The angles are in radians.
void BuildViewRotation(ViewRotation* rotation, float latitude, float longitude, float spin)
{
    rotation->latitude = latitude;
    rotation->longitude = longitude;
    rotation->spin = spin;
    rotation->xAxis = Vec3f{1.0f, 0.0f, 0.0f};
    rotation->yAxis = Vec3f{0.0f, 1.0f, 0.0f};
    rotation->zAxis = Vec3f{0.0f, 0.0f, 1.0f};
    Matrix4fFromAxisAngle(rotation->xAxis, latitude, &rotation->latitudeMatrix);
    Matrix4fFromAxisAngle(rotation->yAxis, longitude, &rotation->longitudeMatrix);
    Vec3f view{0.0f, 0.0f, 1.0f};
    Vec3fTransform(view, rotation->latitudeMatrix, &view);
    Vec3fNormalize(&view);
    Vec3fTransform(view, rotation->longitudeMatrix, &view);
    Vec3fNormalize(&view);
    rotation->viewAxis = view;
    Matrix4fFromAxisAngle(rotation->viewAxis, spin, &rotation->spinMatrix);
}

// Takes longitude before latitude, unlike BuildViewRotation. The degrees are multiplied by pi in
// float, then divided by 180 in double; for example, 90 gives 1.5707964.
void BuildViewRotationDegrees(float longitude, float latitude, float spin, ViewRotation* rotation)
{
    float lat = float(double(kPiF * latitude) / 180.0);
    float lon = float(double(kPiF * longitude) / 180.0);
    float turn = float(double(kPiF * spin) / 180.0);
    BuildViewRotation(rotation, lat, lon, turn);
}

// Compares only the upper 3x3 entries, bit for bit, with 1 and 0. An entry of -0.0 therefore
// counts as not the identity.
bool ViewRotationIsIdentity(const ViewRotation& rotation)
{
    for (const Matrix4f* m : {&rotation.latitudeMatrix, &rotation.longitudeMatrix, &rotation.spinMatrix})
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++)
                if (std::bit_cast<uint32_t>(m->m[r][c]) != std::bit_cast<uint32_t>(r == c ? 1.0f : 0.0f))
                    return false;
    return true;
}

// The order is latitude, then longitude, then spin. For outputs that ViewRotationHasPreStep
// accepts, the power map with q 0.5 runs first and its wedge flag is dropped.
void ApplyViewRotation(const ViewRotation& rotation, int32_t outputCode, Vec3f* d)
{
    if (ViewRotationHasPreStep(outputCode)) {
        uint8_t outsideWedge = 0;
        SpherePowerMapF(d, 0.5, &outsideWedge);
    }
    Vec3fTransform(*d, rotation.latitudeMatrix, d);
    Vec3fTransform(*d, rotation.longitudeMatrix, d);
    Vec3fTransform(*d, rotation.spinMatrix, d);
}

void ViewportInit(Viewport* viewport, double aspect, double xmin, double ymin, double xmax,
                  double ymax)
{
    viewport->boxXMin = 0.0;
    viewport->boxXMax = 1.0;
    viewport->boxYMin = 0.0;
    viewport->aspect = aspect;
    viewport->xmin = xmin;
    viewport->xmax = xmax;
    viewport->ymin = ymin;
    viewport->ymax = ymax;
    viewport->cx = (xmin + xmax) / 2.0;
    viewport->cy = (ymin + ymax) / 2.0;
    // The smaller scale makes the whole window fit. For example, x in [-2, 2], y in [-1, 1] and
    // aspect 1 give min(0.5, 0.25) = 0.25 and an inverse scale of 4.
    viewport->scale = std::min(aspect / (ymax - ymin), 1.0 / (xmax - xmin));
    viewport->inverseScale = 1.0 / viewport->scale;
}

// px = 0.5 maps to cx. With an inverse scale of 4, px = 1 maps to cx + 2. y is also scaled by the
// aspect.
void ViewportToPlane(float px, float py, Complex* point, const Viewport& viewport)
{
    point->re = (double(px) - 0.5) * viewport.inverseScale + viewport.cx;
    point->im = (double(py) - 0.5) * viewport.aspect * viewport.inverseScale + viewport.cy;
}

// Turns the (x, y) pair as a complex number multiplied by ComplexFromAngle(t); z is kept.
void Vec3RotateZ(Vec3* v, double t)
{
    Complex turned = ComplexMul(Complex{v->x, v->y}, ComplexFromAngle(t));
    v->x = turned.re;
    v->y = turned.im;
}

// Turns the pair (z, y) with z as the real part; x is kept.
void Vec3RotateX(Vec3* v, double t)
{
    Complex turned = ComplexMul(Complex{v->z, v->y}, ComplexFromAngle(t));
    v->z = turned.re;
    v->y = turned.im;
}

// Turns the pair (z, x) with z as the real part; y is kept.
void Vec3RotateY(Vec3* v, double t)
{
    Complex turned = ComplexMul(Complex{v->z, v->x}, ComplexFromAngle(t));
    v->z = turned.re;
    v->x = turned.im;
}
