// Plane and sphere maps in double precision, with float twins for the per-pixel callers.
#include "projection/SphereMaps.h"

#include <cmath>

#include "projection/SphereCoords.h"

void PlaneToSpherePole(double x, double y, Vec3* out, double pole)
{
    Vec3 d{-x, -y, 1.0 - pole};
    Vec3NormalizeSafe(&d);
    double b = -pole * d.z;
    double c = pole * pole - (pole * d.z) * (pole * d.z);
    double t = std::sqrt(1.0 - c) + b;
    *out = Vec3{t * d.x, t * d.y, t * d.z + pole};
}

void PlaneToSpherePoleF(float x, float y, Vec3f* out, float pole)
{
    Vec3f d{-x, -y, 1.0f - pole};
    Vec3fNormalizeSafe(&d);
    float b = -pole * d.z;
    float c = pole * pole - (pole * d.z) * (pole * d.z);
    float t = float(std::sqrt(1.0 - double(c))) + b;
    *out = Vec3f{t * d.x, t * d.y, t * d.z + pole};
}

void PlaneToSphere(double x, double y, Vec3* out)
{
    PlaneToSpherePole(x, y, out, -1.0);
}

void PlaneToSphereF(float x, float y, Vec3f* out)
{
    PlaneToSpherePoleF(x, y, out, -1.0f);
}

void StereoToSphere(Complex z, Vec3* out)
{
    double r2 = z.re * z.re + z.im * z.im;
    // 2z / (r2 + 1) as ComplexDiv divides by a real divisor: its ratio im / re is +0 for every
    // divisor but a NaN one, which makes the result NaN either way, so only its second division
    // is left, and the sums keep their products with 0 for the signs of zero.
    const Complex a = ComplexScale(2.0, z);
    const double d = 1.0 / (r2 + 1.0);
    const Complex w{(a.re + a.im * 0.0) * d, (a.im - a.re * 0.0) * d};
    *out = Vec3{-w.re, -w.im, -(r2 - 1.0) / (r2 + 1.0)};
}

bool SphereToStereo(Vec3 v, Complex* out)
{
    double d = v.z + 1.0;
    if (d > 0.0) {
        *out = Complex{-v.x / d, -v.y / d};
        return false;
    }
    *out = Complex{0.0, 0.0};
    return true;
}

void SphereMoebiusShift(Vec3* v, double t)
{
    if (t == 0.0)
        return;
    double s = 1.0;
    if (v->z < 0.0) {
        s = -1.0;
        v->z = -v->z;
    }
    Complex z;
    SphereToStereo(*v, &z);
    Complex w = ComplexDiscMoebius(z, Complex{0.0, t});
    StereoToSphere(w, v);
    v->z = s * v->z;
}

void SphereStereoTranslate(Vec3* v, Complex c)
{
    if (!(v->z + 1.0 > 0.0))
        return;
    Complex z;
    SphereToStereo(*v, &z);
    StereoToSphere(ComplexAdd(z, c), v);
}

void SpherePowerMap(Vec3* v, double q, uint8_t* flag, double t)
{
    // Turn the frame so that the map's axis is z, and mirror the lower half onto the upper.
    Vec3 turned{v->x, v->z, -v->y};
    double s = 1.0;
    if (turned.z < 0.0) {
        s = -1.0;
        turned.z = -turned.z;
    }
    Complex p;
    SphereToStereo(turned, &p);
    double a = double(PolarAngleF(float(-p.im), float(p.re))) * 0.15915494309189535 + 0.75;
    double f = (a - std::floor(a) - 0.5) * 2.0 / q;
    if (f < -1.0 || f > 1.0)
        *flag = 1;
    Complex w = ComplexPowReal(Complex{-p.im, p.re}, 1.0 / q);
    Vec3 mapped;
    StereoToSphere(w, &mapped);
    *v = Vec3{mapped.y, -s * mapped.z, -mapped.x};
    SphereMoebiusShift(v, t);
}

void SpherePowerMapNoShift(Vec3* v, double q, uint8_t* flag)
{
    SpherePowerMap(v, q, flag, 0.0);
}

void SpherePowerMapF(Vec3f* v, double q, uint8_t* flag)
{
    Vec3 wide = Vec3FromVec3f(*v);
    SpherePowerMap(&wide, q, flag, 0.0);
    *v = Vec3fFromVec3(wide);
}

void SpherePowerMapAboutZ(Vec3* v, double q, uint8_t* flag)
{
    *v = Vec3{v->x, -v->z, v->y};
    SpherePowerMap(v, q, flag, 0.0);
    *v = Vec3{v->x, v->z, -v->y};
}

void SphereToLagrangePlane(Vec3* v, Complex* out, double k)
{
    uint8_t scratch = 0;
    SpherePowerMap(v, 1.0 / k, &scratch, 0.0);
    SphereToStereo(*v, out);
}

void PlaneToSpherePowerMap(Complex z, double k, uint8_t* flag, Vec3* out, uint8_t keepFlag)
{
    StereoToSphere(z, out);
    SpherePowerMap(out, 1.0 / k, flag, 0.0);
    if (keepFlag == 0)
        *flag = 0;
}

void PlaneToSpherePowerMapF(double x, double y, double k, uint8_t* flag, Vec3f* out,
                            uint8_t keepFlag)
{
    Vec3 wide;
    PlaneToSpherePowerMap(Complex{x, y}, k, flag, &wide, keepFlag);
    *out = Vec3fFromVec3(wide);
}
