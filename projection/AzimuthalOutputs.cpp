// Azimuthal and panoramic views. "Swap" turns the pole of the equirectangular direction onto
// the view axis: (y, z) := (-z, y).
#include "projection/AzimuthalOutputs.h"

#include <cmath>

#include "projection/GeometryTests.h"
#include "projection/Matrix4.h"
#include "projection/MeshOutputTail.h"
#include "projection/PixelCell.h"
#include "projection/ProjectionCodes.h"
#include "projection/ProjectionContext.h"
#include "projection/SphereCoords.h"
#include "projection/SphereMaps.h"
#include "projection/ViewRotation.h"

namespace {

Vec3f Equirect(float u, float v)
{
    Vec3f d{0.0f, 0.0f, 0.0f};
    EquirectToDirectionF(u, v, &d);
    return d;
}

Vec3f SwapPoleToView(Vec3f d)
{
    return Vec3f{d.x, -d.z, d.y};
}

// z = 1 − 2(a² + b²), so the centre looks along (0,0,1), the unit circle reaches the opposite pole
// where k = 0, and anything beyond it misses.
void MapMirrorBall(OutputSample* s)
{
    float a = float(2.0 * s->centredX);
    float b = float(2.0 * s->centredY);
    float z = (1.0f - a * a - b * b) * 2.0f - 1.0f;
    if (z < -1.0f) {
        s->miss = 1;
        return;
    }
    float k = std::sqrt((z + 1.0f) * 2.0f);
    s->d = Vec3f{-k * a, -k * b, z};
}

void MapPolarDisc(int32_t code, const ProjectionContext* ctx, OutputSample* s)
{
    float a = float(2.0 * s->centredX);
    float b = float(2.0 * s->centredY);
    float q = a * a + b * b;
    // The annulus leaves an inner hole: q is remapped so a squared radius of h becomes 0 and 1
    // stays 1; fov 90 gives h = 0.5 and a hole of radius about 0.707, while fov 0 makes h = 1,
    // which would divide by zero, so it misses.
    if (code == kOutputAnnulus) {
        float h = float(1.0 - double(ctx->fov) / 180.0);
        if (h == 1.0f) {
            s->miss = 1;
            return;
        }
        q = (q - h) / (1.0f - h);
    }
    if (q > 1.0f || q < 0.0f) {
        s->miss = 1;
        return;
    }
    float theta = -PolarAngleF(float(s->centredX), float(s->centredY));
    float r = std::sqrt(q);
    // This curve keeps 0 at 0 and 1 at 1, since 1/1.2 equals the subtracted constant and (5 −
    // 0.8333) · 6/25 = 1, while growing faster toward the rim.
    if (code == kOutputMagnipolar)
        r = float((1.0 / (1.2 - double(r)) - 0.8333333333333334) * 6.0 / 25.0);
    Vec3f d = Equirect(theta / kTwoPiF, r);
    s->d = code == kOutputAnnulus ? d : SwapPoleToView(d);
}

void MapHalfPolar(OutputSample* s)
{
    float a = float(2.0 * s->centredX);
    float b = float(2.0 * s->centredY) + 0.5f;
    float r = std::sqrt(a * a + b * b);
    float theta = PolarAngleF(a, b);
    // theta is wrapped into 0..2π; lambda = −2(θ − π) stays within ±π only for θ between π/2 and
    // 3π/2, so only that half round the centre shifted by b + 0.5 is kept.
    if (theta < 0.0f)
        theta += kTwoPiF;
    if (theta > kTwoPiF)
        theta -= kTwoPiF;
    float lambda = (theta - kPiF) * -2.0f;
    if (!(lambda >= -kPiF && lambda <= kPiF && r >= 0.0f && r <= 1.0f)) {
        s->miss = 1;
        return;
    }
    s->d = Equirect((lambda + kPiF) / kTwoPiF, r);
}

void MapRectilinear(const ProjectionContext* ctx, OutputSample* s)
{
    float f = ctx->fovFactor;
    float a = ctx->aspect;
    float shift = ctx->lensShift;
    // The aspect scales the x offset when it is at most 1 and the y offset otherwise; lensShift
    // moves the vertical centre before the scale, and the point on the z = 1 plane is normalised.
    if (a <= 1.0f)
        s->d = Vec3f{-((s->x - 0.5f) / a) * f, -((s->y - 0.5f) - shift) * f, 1.0f};
    else
        s->d = Vec3f{-(s->x - 0.5f) * f, -((s->y - 0.5f) - shift) * a * f, 1.0f};
    Vec3fNormalizeSafeInline(&s->d);
}

void MapHyperbolic(const ProjectionContext* ctx, OutputSample* s)
{
    float a = float(2.0 * s->centredX);
    float b = float(2.0 * s->centredY);
    float theta = -PolarAngleF(float(s->centredX), float(s->centredY));
    float r = std::sqrt(a * a + b * b);
    // v = 1 − 1/(r·f + 1) runs from 0 at the centre toward 1 without reaching it, so every pixel
    // hits; r·f = 1 gives v = 0.5.
    s->d = SwapPoleToView(Equirect(theta / kTwoPiF, 1.0f - 1.0f / (r * ctx->fovFactor + 1.0f)));
}

// y is passed apart from the sample so MapTwoDiscs can use its own disc-local height; both
// coordinates are scaled by half of fovFactor squared.
Complex StereoPlanePoint(const ProjectionContext* ctx, double y, const OutputSample* s)
{
    double ff = double(ctx->fovFactor) * ctx->fovFactor;
    return Complex{s->centredX * 0.5 * ff, y * 0.5 * ff};
}

void MapStereographic(const ProjectionContext* ctx, OutputSample* s)
{
    Vec3 d{0.0, 0.0, 0.0};
    StereoToSphere(StereoPlanePoint(ctx, s->centredY, s), &d);
    s->d = Vec3fFromVec3(d);
}

void MapStereoRepeated(int32_t code, const ProjectionContext* ctx, OutputSample* s)
{
    Vec3 d{0.0, 0.0, 0.0};
    StereoToSphere(StereoPlanePoint(ctx, s->centredY, s), &d);
    // (x, y, z) → (x, z, −y) is undone by (x, −z, y) afterwards, so the power map acts about a
    // turned axis; whatever it wrote into miss is then cleared, so every pixel counts as a hit.
    d = Vec3{d.x, d.z, -d.y};
    SpherePowerMap(&d, code == kOutputStereoTwice ? 0.5 : 0.3333333333333333, &s->miss, 0.0);
    s->miss = 0;
    s->d = Vec3fFromVec3(Vec3{d.x, -d.z, d.y});
}

void MapOmnimax(OutputSample* s)
{
    float a = float(2.0 * s->centredX);
    // The disc is centred at centredY = 0.135; points past the unit circle miss, and for b > 0 the
    // ellipse with half-height 0.46 cuts that side lower.
    float b = float(2.0 * (s->centredY - 0.135));
    if (a * a + b * b > 1.0f) {
        s->miss = 1;
        return;
    }
    if (b > 0.0f && (double(b) / 0.46) * (double(b) / 0.46) + double(a) * a > 1.0) {
        s->miss = 1;
        return;
    }
    float theta = -PolarAngleF(float(s->centredX), float(s->centredY - 0.135));
    float r = std::sqrt(a * a + b * b);
    // An odd polynomial in r, so the disc centre maps to v = 0, the pole turned onto the view
    // axis.
    double v = (1.411268949508667 * r - 0.094389 * double(std::pow(r, 3.0f)) +
                0.256740003824234 * double(std::pow(r, 5.0f))) *
               0.6366197723675814;
    s->d = SwapPoleToView(Equirect(theta / kTwoPiF, float(v)));
}

void MapOculus(const ProjectionContext* ctx, OutputSample* s)
{
    float f = ctx->fovFactor;
    float aspect = ctx->aspect;
    float xr = s->x - 0.5f;
    float yr = s->y - 0.5f;
    float a = float(2.0 * s->centredX);
    float b = float(2.0 * s->centredY);
    float theta = -PolarAngleF(float(s->centredX), float(s->centredY));
    float r = std::sqrt(a * a + b * b);
    // h is the hyperbolic v and g comes from the rectilinear ray's angle; m, the distance from the
    // frame centre, blends them, giving g at the centre and h at distance 1.
    float h = 1.0f - 1.0f / (r * f + 1.0f);
    Vec3f w = aspect <= 1.0f ? Vec3f{-(xr / aspect) * f, 1.0f, yr * f}
                             : Vec3f{-xr * f, 1.0f, aspect * yr * f};
    Vec3fNormalize(&w);
    float g = FastAcosF(w.y) * 0.31830987f;
    float m = std::sqrt(xr * xr + yr * yr);
    s->d = SwapPoleToView(Equirect(theta / kTwoPiF, m * (h - g) + g));
}

void MapZenithNadir(OutputSample* s)
{
    // Starts as a miss; only the band |y| ≤ 0.25 is kept, split into two squares centred at x =
    // ∓0.25 whose offsets times 4 span ±1 on the z = 1 plane, a 90 degree face each.
    s->miss = 1;
    double x = s->centredX;
    double y = s->centredY;
    if (y < -0.25 || y > 0.25)
        return;
    if (x >= -0.5 && x <= 0.0) {
        Vec3f w{float(-(x + 0.25) * 4.0), float(-y * 4.0), 1.0f};
        Vec3fNormalize(&w);
        s->miss = 0;
        s->forcedStatus = 1;
        // The left face turns its axis to +y with status 1; the right face turns it to −y with
        // status 2.
        s->d = Vec3f{w.x, w.z, -w.y};
    } else if (x > 0.0 && x <= 0.5) {
        Vec3f w{float(-(x - 0.25) * 4.0), float(-y * 4.0), 1.0f};
        Vec3fNormalize(&w);
        s->miss = 0;
        s->forcedStatus = 2;
        s->d = Vec3f{w.x, -w.z, w.y};
    }
}

void MapPanini(const ProjectionContext* ctx, OutputSample* s)
{
    double f = ctx->fovFactor;
    Line ray;
    // The ray starts at (0, −1, 0) and passes through the scaled pixel on the y = 1 plane; the far
    // hit with the unit cylinder, normalised, is the direction.
    LineMake(&ray, Vec3{0.0, -1.0, 0.0}, Vec3{-0.5 * f * s->centredX, 1.0, 0.5 * f * s->centredY});
    RayHit nearHit;
    RayHit farHit;
    if (!IntersectRayQuadric(ray, Vec3{0.0, 0.0, 0.0}, 1.0, &nearHit, &farHit, kQuadricCylinder)) {
        s->miss = 1;
        return;
    }
    Vec3 h = farHit.point;
    Vec3NormalizeSafe(&h);
    s->d = Vec3fFromVec3(Vec3{h.x, -h.z, h.y});
}

#if TARVOLA_OUTPUTS_296_TO_300
// Two stereographic discs, one above the other, each turned about x.
void MapTwoDiscs(int32_t code, const ProjectionContext* ctx, OutputSample* s, PixelCell* cell)
{
    const double k = ctx->viewport.inverseScale;
    double discY;
    double angle;
    // At y = 0.5 exactly, AboveAndBelow puts the pixel in the upper disc and UpAndDown in the
    // lower; the first centres a disc in each half and tilts it by half the fov, the second shares
    // centre 0.5 and tilts by a quarter turn.
    bool upper = code == kOutputAboveAndBelow ? s->y <= 0.5f : s->y < 0.5f;
    if (code == kOutputAboveAndBelow) {
        double half = double(ctx->fov) / 180.0 * 3.141592653589793 * 0.5;
        discY = (double(s->y) - (upper ? 0.25 : 0.75)) * k * ctx->aspect;
        angle = upper ? -half : half;
        cell->status = upper ? kCellBackSide : kCellSphere;
    } else {
        discY = (double(s->y) - 0.5) * k * ctx->aspect;
        angle = upper ? -1.5707963267948966 : 1.5707963267948966;
        cell->status = upper ? kCellSphere : kCellBackSide;
    }
    Vec3 d{0.0, 0.0, 0.0};
    StereoToSphere(StereoPlanePoint(ctx, discY, s), &d);
    Vec3RotateX(&d, angle);
    s->d = Vec3fFromVec3(d);
}
#endif

}  // namespace

void MapOrthographicFamily(const ProjectionContext* ctx, float x, float y, uint8_t* miss,
                           Complex* point, Vec3f* d, PixelCell* cell)
{
    ViewportToPlane(x, y, point, ctx->viewport);
    float a = float(-2.0 * point->re);
    float b = float(-2.0 * point->im);
    // Outside the unit circle s is negative and the pixel misses; inside, d is a unit vector on
    // the front hemisphere and also serves as the cell's surface normal.
    float s = 1.0f - a * a - b * b;
    if (s < 0.0f) {
        *miss = 1;
        return;
    }
    *d = Vec3f{a, b, std::sqrt(s)};
    cell->normal = *d;
}

void MapViewGridPoint(const ProjectionContext* ctx, float x, float y, uint8_t* miss,
                      Complex* point, Vec3f* d, int32_t* forcedStatus, PixelCell* cell)
{
    *miss = 1;
    *forcedStatus = -1;
    ViewportToPlane(x, y, point, ctx->viewport);
    const float columns = float(ctx->gridColumns);
    const float rows = float(ctx->gridRows);
    float gx = float(columns * 0.5 + point->re);
    float gy = float(rows * 0.5 + point->im);
    if (!(gx > 0.0f && gx < columns && gy > 0.0f && gy < rows))
        return;
    int32_t ix = int32_t(gx);
    int32_t iy = int32_t(gy);
    // Cells are numbered column by column: with 4 columns and 3 rows, gx = 2.7 and gy = 0.4 give
    // ix = 2, iy = 0 and n = 6.
    int32_t n = ix * ctx->gridRows + iy;
    *forcedStatus = n;
    Vec3f axis{0.0f, 0.0f, 1.0f};
    // A cell for which the solid gives no face axis falls back to status −1 and stays a miss.
    if (n < 0 || !SolidFaceViewAxis(ctx->solid, n, &axis)) {
        *forcedStatus = -1;
        return;
    }
    *miss = 0;
    Matrix4f turn;
    Matrix4fRotateOnto(Vec3f{0.0f, 0.0f, 1.0f}, axis, &turn);
    float f = ctx->fovFactor;
    // The offset from the cell's centre, scaled by fovFactor, lies on the z = 1 plane and is
    // turned by the rotation carrying +z onto the face axis.
    Vec3f w{-(gx - float(ix) - 0.5f) * f, -(gy - float(iy) - 0.5f) * f, 1.0f};
    Vec3fNormalize(&w);
    Vec3fTransform(w, turn, d);
    cell->viewGridCell = n;
}

void MapAzimuthalOutput(int32_t outputCode, const ProjectionContext* ctx, OutputSample* sample,
                        PixelCell* cell)
{
    Complex point{0.0, 0.0};
    // point is scratch for the plane-based cases and is dropped afterwards; any code without a
    // case misses.
    switch (outputCode) {
    case kOutputMirrorBall:
        MapMirrorBall(sample);
        break;
    case kOutputPolar:
    case kOutputMagnipolar:
    case kOutputAnnulus:
        MapPolarDisc(outputCode, ctx, sample);
        break;
    case kOutputHalfPolar:
        MapHalfPolar(sample);
        break;
    case kOutputOrthographic:
    case kOutputGilbert:
    case kOutputQuickGlobe:
    case kOutputGilbertGlobe:
        MapOrthographicFamily(ctx, sample->x, sample->y, &sample->miss, &point, &sample->d, cell);
        break;
    case kOutputRectilinear:
    case kOutputShiftLens:
        MapRectilinear(ctx, sample);
        break;
    case kOutputHyperbolic:
        MapHyperbolic(ctx, sample);
        break;
    case kOutputStereographic:
        MapStereographic(ctx, sample);
        break;
    case kOutputStereoTwice:
    case kOutputStereoThrice:
        MapStereoRepeated(outputCode, ctx, sample);
        break;
    case kOutputSemistereo: {
        float ff = ctx->fovFactor * ctx->fovFactor;
        PlaneToSpherePoleF(float(sample->centredX * ff), float(sample->centredY * ff), &sample->d,
                           -0.5f);
        break;
    }
    case kOutputSquoculus: {
        float ff = ctx->fovFactor * ctx->fovFactor;
        // The scale grows with y: y = 0 uses fovFactor squared and y = 1 twice that.
        float g = sample->y + 1.0f;
        PlaneToSphereF(float(sample->centredX * ff * g), float(sample->centredY * ff * g),
                       &sample->d);
        break;
    }
    case kOutputOmnimax:
        MapOmnimax(sample);
        break;
    case kOutputOculus:
        MapOculus(ctx, sample);
        break;
    case kOutputZenithAndNadir:
        MapZenithNadir(sample);
        break;
    case kOutputPanini:
        MapPanini(ctx, sample);
        break;
#if TARVOLA_OUTPUTS_296_TO_300
    case kOutputAboveAndBelow:
    case kOutputUpAndDown:
        MapTwoDiscs(outputCode, ctx, sample, cell);
        break;
#endif
    case kOutput4Views:
    case kOutput12Views:
    case kOutput24Views:
    case kOutput60Views:
    case kOutput72Views:
        MapViewGridPoint(ctx, sample->x, sample->y, &sample->miss, &point, &sample->d,
                         &sample->forcedStatus, cell);
        break;
    default:
        sample->miss = 1;
        break;
    }
}
