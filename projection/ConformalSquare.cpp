// Conformal square maps, the equal-area square and the inverse Winkel Tripel.
#include "projection/ConformalSquare.h"

#include <cmath>

#include "projection/LookupGrids.h"
#include "projection/SphereCoords.h"
#include "projection/SphereMaps.h"

namespace {

// 1/sqrt 2, so (k, k) is the unit number at 45 degrees and multiplying by it turns a point by +45
// degrees.
constexpr double kEighthTurn = 0.707106781186548;

bool InUnitSquare(double u, double v)
{
    return u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0;
}

// The disc point is raised to power, turned by turn radians and doubled before it becomes a
// direction.
void ConformalSquareHemisphere(double u, double v, Vec3f* direction, TiledImage* image,
                               double power, double turn)
{
    Complex w = ConformalSquareToDisc(ComplexMake(u, v), image);
    w = ComplexPowReal(w, power);
    w = ComplexMul(w, ComplexMake(std::cos(turn), std::sin(turn)));
    PlaneToSphereF(float(2.0 * w.re), float(2.0 * w.im), direction);
}

}  // namespace

Complex ConformalSquareToDisc(Complex p, TiledImage* image)
{
    // The unit square becomes [-1, 1]^2 about 0; (1, 0.5) becomes (1, 0).
    Complex z = ComplexScale(2.0, ComplexSub(p, ComplexMake(0.5, 0.5)));
    int32_t flags = 0;
    // The folding lets grid 1 cover only the eighth re >= im >= 0; the unfold puts the signs and
    // the swap back on the disc point.
    ComplexFoldOctant(&z, &flags);
    Complex w = SampleFaceLookupGrid1(z, image);
    ComplexUnfoldOctant(&w, flags);
    return ComplexMul(w, ComplexMake(kEighthTurn, kEighthTurn));
}

void MapConformalSquare(double x, double y, uint8_t* missed, Vec3f* direction, TiledImage* image,
                        double power, double turn)
{
    // A miss also resets direction to +z, so callers never read a stale value.
    if (x < -1.0 || x > 1.0 || y < -1.0 || y > 1.0) {
        *missed = 1;
        *direction = Vec3fMake(0.0f, 0.0f, 1.0f);
        return;
    }
    *missed = 0;
    // The diamond turned into the unit square; with exact halves the diamond's corners land
    // on the square's corners.
    double u = 0.5 + 0.5 * (x + y);
    double v = 0.5 + 0.5 * (y - x);
    if (InUnitSquare(u, v)) {
        ConformalSquareHemisphere(u, v, direction, image, power, turn);
        return;
    }
    // The four corner triangles outside the diamond are mirrored back into the square across the
    // edge they crossed; x = y = 0.9 gives u = 1.4, v = 0.5, and the first branch takes u to 0.6.
    if (u >= 1.0 && u + v < 2.0 && u - v < 1.0) {
        u = 2.0 - u;
    } else if (u < 0.0 && u + v > 0.0 && u - v > -1.0) {
        u = -u;
    } else if (v >= 1.0 && u + v < 2.0 && u - v > -1.0) {
        v = 2.0 - v;
    } else if (v < 0.0 && u - v < 1.0 && u + v > 0.0) {
        v = -v;
    } else {
        *missed = 1;
        *direction = Vec3fMake(0.0f, 0.0f, 1.0f);
        return;
    }
    ConformalSquareHemisphere(u, v, direction, image, power, turn);
    // Mirrored points show the other hemisphere, so z is negated.
    direction->z = -direction->z;
}

void MapQuincuncialStar(double x, double y, uint8_t* missed, Vec3f* direction, TiledImage* image,
                        const QuincuncialStar& star)
{
    const double power = star.power;
    const int32_t count = star.count;
    Complex z = ComplexScale(1.0 / star.scale, ComplexAdd(ComplexMake(x, y), star.offset));
    z = ComplexMul(z, ComplexMake(std::cos(star.alpha), std::sin(star.alpha)));
    // The angle is measured from +im toward +re, because the atan2 arguments are swapped. For five
    // and six points, the two sectors on either side of a = -pi/2 get an extra turn. For power
    // 1.25 that turn is 2pi/0.3125 = 20.1 rad, which comes to 72 degrees mod 2pi; for six points
    // it is 120 degrees.
    double a = std::atan2(z.re, z.im);
    double turn = 0.0;
    if (count == 5) {
        if (a > -2.1991148574948967 && a <= -1.5707963267948966)
            turn = 6.283185307 / (0.25 * power);
        else if (a > -1.5707963267948966 && a < -0.9424777960948966)
            turn = -6.283185307 / (0.25 * power);
    } else if (count == 6) {
        if (a > -2.6179938777948966 && a < -1.5707963267948966)
            turn = 2.094395102;
        else if (a > -1.5707963267948966 && a < -0.5235987757948966)
            turn = -2.094395102;
    }
    // z is raised to power here, and the quincunx's power 1/power undoes it on the disc.
    Complex w = ComplexPowReal(z, power);
    MapConformalSquare(w.re, w.im, missed, direction, image, 1.0 / power, turn);
}

void MapChevron(double x, double y, uint8_t* missed, Vec3f* direction, TiledImage* image,
                Complex offset)
{
    // Offset, then turned by pi/4.
    Complex z = ComplexMul(ComplexAdd(ComplexMake(x, y), offset),
                           ComplexMake(std::cos(0.78539816325), std::sin(0.78539816325)));
    double a = std::atan2(z.re, z.im);
    // Power 4/3 and a turn of -30 degrees.
    MapConformalSquare(z.re, z.im, missed, direction, image, 1.3333333333333333, -0.5235987755);
    // Points with re < 0 and im > 0 after the turn miss, whatever the square map gave.
    if (a > -1.5707963265 && a < 0.0)
        *missed = 1;
}

void MapAdamsSquare(double x, double y, uint8_t* missed, Vec3* direction, TiledImage* image,
                    int32_t variant, Complex* discPoint)
{
    Complex p = ComplexMake(x + 0.5, y + 0.5);
    if (!InUnitSquare(p.re, p.im)) {
        *missed = 1;
        // On a miss the disc point is zeroed, so callers always read a defined value.
        if (discPoint)
            *discPoint = ComplexMake(0.0, 0.0);
        return;
    }
    *missed = 0;
    Complex w = ConformalSquareToDisc(p, image);
    // Undoes the +45 degree turn of ConformalSquareToDisc, so the square's corners fall on the
    // diagonals.
    if (variant == 2 || variant == 3)
        w = ComplexMul(w, ComplexMake(kEighthTurn, -kEighthTurn));
    PlaneToSpherePowerMap(w, 2.0, missed, direction, 1);
    if (discPoint)
        *discPoint = w;
}

void MapGuyouRectangle(double x, double y, uint8_t* missed, Vec3f* direction, TiledImage* image,
                       Complex* discPoint)
{
    // Shifts [-1, 1] x [-0.5, 0.5] to [0, 2] x [0, 1]; a real part below 1 means the left square.
    Complex p = ComplexMake(x + 1.0, y + 0.5);
    if (p.re < 0.0 || p.re > 2.0 || p.im < 0.0 || p.im > 1.0) {
        *missed = 1;
        if (discPoint)
            *discPoint = ComplexMake(0.0, 0.0);
        return;
    }
    *missed = 0;
    Complex w;
    Vec3f s;
    // The axes are permuted so that s = (0, 0, 1) lands on (1, 0, 0) for the left square and on
    // (-1, 0, 0) for the right.
    if (p.re < 1.0) {
        w = ComplexMul(ConformalSquareToDisc(p, image), ComplexMake(kEighthTurn, -kEighthTurn));
        PlaneToSphereF(float(2.0 * w.re), float(2.0 * w.im), &s);
        *direction = Vec3fMake(s.z, s.y, -s.x);
    } else {
        p.re -= 1.0;
        w = ComplexMul(ComplexMake(kEighthTurn, -kEighthTurn), ConformalSquareToDisc(p, image));
        PlaneToSphereF(float(2.0 * w.re), float(2.0 * w.im), &s);
        *direction = Vec3fMake(-s.z, s.y, s.x);
    }
    if (discPoint)
        *discPoint = w;
}

void MapWideRect(double x, double y, uint8_t* missed, Vec3* direction, TiledImage* image)
{
    Vec3 d = Vec3Make(0.0, 0.0, 1.0);
    // Takes the square on swapped axes, with y shifted by 0.25, then permutes the direction's axes
    // before the power and shift steps.
    MapAdamsSquare(y + 0.25, -x, missed, &d, image, 2, nullptr);
    d = Vec3Make(-d.y, d.z, -d.x);
    SpherePowerMap(&d, 0.5, missed, 0.0);
    SphereMoebiusShift(&d, 0.17162937594758676);
    *direction = d;
}

void MapEllipseBase(double x, double y, uint8_t* missed, Vec3* direction, TiledImage* image)
{
    Vec3 d = Vec3Make(0.0, 0.0, 1.0);
    MapAdamsSquare(y, -x, missed, &d, image, 3, nullptr);
    d = Vec3Make(-d.y, d.z, -d.x);
    SphereMoebiusShift(&d, 0.08645612373948097);
    SpherePowerMapAboutZ(&d, 0.5, missed);
    *direction = Vec3Make(d.x, -d.z, d.y);
}

void MapEllipse(double x, double y, uint8_t* missed, Vec3* direction, TiledImage* image)
{
    // 0.3183 is 1/pi, so z = asin(2x + 2iy)/pi; x = 0.5, y = 0 gives asin 1 = pi/2 and z = (0.5,
    // 0).
    Complex z = ComplexScale(0.3183098861837907, ComplexAsin(ComplexMake(2.0 * x, 2.0 * y)));
    MapEllipseBase(z.re, z.im, missed, direction, image);
}

void EqualSquareaMap(double x, double y, uint8_t* missed, Vec3f* direction, TiledImage* image)
{
    if (x < -1.0 || x > 1.0 || y < -1.0 || y > 1.0) {
        *missed = 1;
        *direction = Vec3fMake(0.0f, 0.0f, 1.0f);
        return;
    }
    *missed = 0;
    // Grid 12 is sampled only at (|x|, |y|); the signs are put back on the direction's x and y,
    // and z keeps its value.
    float sx = x < 0.0 ? -1.0f : 1.0f;
    float sy = y < 0.0 ? -1.0f : 1.0f;
    Vec3f v = Vec3fFromVec3(SampleFaceLookupGrid12(ComplexMake(std::fabs(x), std::fabs(y)), image));
    Vec3fNormalizeSafe(&v);
    *direction = Vec3fMake(v.x * sx, v.y * sy, v.z);
}

void WinkelTripelInverse(Complex* point, TiledImage* image, Vec3f* direction, uint8_t* missed)
{
    // Divides x by 1 + pi/2 and y by pi/2, changing the caller's point too.
    point->re /= 2.570796326312263;
    point->im /= 1.5707963267948966;
    double x = point->re;
    double y = point->im;
    if (x < -1.0 || x > 1.0 || y < -1.0 || y > 1.0) {
        *missed = 1;
        return;
    }
    double sx = 1.0;
    double sy = 1.0;
    // Grid 10 covers one quarter; the signs are set aside, and the longitude sign is flipped by
    // -sx.
    if (x < 0.0) {
        sx = -1.0;
        x = -x;
    }
    if (y < 0.0) {
        sy = -1.0;
        y = -y;
    }
    Complex lambdaPhi = SampleFaceLookupGrid10(ComplexMake(x, y), image);
    float lambda = float(-sx * lambdaPhi.re);
    // A grid longitude beyond plus or minus pi counts as a miss.
    if (lambda < -3.141592653f || lambda > 3.141592653f) {
        *missed = 1;
        return;
    }
    double phi = lambdaPhi.im * sy;
    // Longitude/(2pi) + 0.5 and latitude/pi + 0.5 bring both to 0..1; lambda = phi = 0 gives (0.5,
    // 0.5).
    EquirectToDirectionF(float(double(lambda) * 0.15915494309189535 + 0.5),
                         float(phi * 0.3183098861837907 + 0.5), direction);
    *missed = 0;
}
