// Evaluation of the petal construction for one plane point: find the petal, turn it onto the
// positive real axis, open it, shape it by the base map, then squeeze the base's picture of the
// sphere into the petal's lune and turn that lune into place.
#include "projection/PetalMaps.h"

#include <cmath>

#include "projection/ConformalSquare.h"
#include "projection/FaceLookup.h"
#include "projection/FaceLookupState.h"
#include "projection/OutputFormulas.h"
#include "projection/SphereMaps.h"
#include "projection/ViewRotation.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
// The thorn's cube corner onto the axis: an eighth turn about z (the literal as the table
// was made), then atan(1 / sqrt 2) about x.
constexpr double kThornTurnZ = 0.78539816325;
constexpr double kThornTurnX = -0.6154797086703873;
constexpr double kEllipseHalfHeight = 0.4343354807430048;
// The thorn's pattern of four by four cells, right-handed and not shifted.
constexpr ThornOptions kPetalThorn{4, 4, 0, 0};
// The sunburst opens its petal a little less before laying it on the net; the phenyl cross and
// the quatretat turn it onto their nets' lobes (the literal as the table was made, near 7 pi/6).
constexpr double kSunburstPower = 0.8333333333333334;
constexpr double kLobeTurn = 3.6651914285982987;

// The base maps; each leaves the miss flag set (1 on entry) when w lies off its figure. The
// kinds from kPetalBaseFirstMesh up find w on the net of the base solid.
// The petal's point w looked up on the base solid's net: the direction of the net point under it,
// in the solid's own axes.
bool MeshPoint(const SolidRecord* solid, TiledImage* image, Complex w, uint8_t* miss, Vec3f* f,
               FaceLookupState* lookup)
{
    if (!solid)
        return false;
    MapPlanePointThroughMesh(f, solid, image, float(w.re), float(w.im), miss, lookup);
    return true;
}

// The mesh bases: each turns the petal point onto its solid's net, finds it there and turns the
// solid's axes into those of the petal's lune. False when the base is not a mesh base.
bool MapPetalMeshBase(const PetalParams& params, Complex w, uint8_t* miss, Vec3* d,
                      const SolidRecord* solid, TiledImage* image, FaceLookupState* lookup,
                      int32_t petal)
{
    switch (params.baseKind) {
    case kPetalBaseRind2:
    case kPetalBaseRind3:
    case kPetalBaseShurikenStar:
    case kPetalBaseAstercurve:
    case kPetalBaseTrident:
    case kPetalBaseTrizag:
    case kPetalBaseShark:
    case kPetalBaseSunburst:
    case kPetalBaseShard:
    case kPetalBasePhenylCross:
    case kPetalBaseQuatretat:
        break;
    default:
        return false;
    }
    if (params.baseKind == kPetalBaseTrident)
        w = ComplexMul(w, ComplexFromAngle(-kPi / 4.0));
    else if (params.baseKind == kPetalBaseSunburst)
        w = ComplexAdd(ComplexPowReal(w, kSunburstPower), FirstNetPoint(solid));
    else if (params.baseKind == kPetalBasePhenylCross || params.baseKind == kPetalBaseQuatretat)
        w = ComplexMul(w, ComplexFromAngle(kLobeTurn));
    Vec3f f{0.0f, 0.0f, 1.0f};
    if (!MeshPoint(solid, image, w, miss, &f, lookup))
        return true;
    lookup->petalIndex = petal;
    const Vec3 v = Vec3FromVec3f(f);
    switch (params.baseKind) {
    case kPetalBaseTrident:
        *d = Vec3{-v.z, v.y, v.x};
        break;
    case kPetalBaseTrizag:
        *d = Vec3{-v.y, v.z, -v.x};
        break;
    case kPetalBaseShark:
        *d = v;
        Vec3RotateY(d, kPi / 10.0);
        *d = Vec3{d->x, d->z, -d->y};
        break;
    case kPetalBaseSunburst:
        *d = v;
        break;
    case kPetalBaseShard:
        *d = v;
        Vec3RotateZ(d, kPi / 4.0);
        break;
    case kPetalBaseQuatretat:
        *d = Vec3{v.y, v.z, v.x};
        break;
    default:  // the rinds, shuriken star, astercurve, phenyl cross
        *d = Vec3{v.x, v.z, -v.y};
        break;
    }
    return true;
}

void MapPetalBase(const PetalParams& params, Complex w, uint8_t* miss, Vec3* d,
                  TiledImage* image)
{
    switch (params.baseKind) {
    case kPetalBaseDisc:
        *miss = 0;
        MapPetalBaseDisc(w, miss, d);
        break;
    case kPetalBaseLune:
        *miss = 0;
        MapPetalBaseLune(w, miss, d);
        break;
    case kPetalBaseEllipse:
        *miss = 0;
        MapPetalBaseEllipse(w, miss, d, image);
        break;
    case kPetalBaseGuyou: {
        *miss = 0;
        Vec3f f{0.0f, 0.0f, 1.0f};
        MapGuyouRectangle(w.re, w.im, miss, &f, image, nullptr);
        *d = Vec3{double(f.x), double(f.z), -double(f.y)};
        break;
    }
    case kPetalBaseThorn: {
        Vec3f f{0.0f, 0.0f, 1.0f};
        ThornMap(float(w.re), float(w.im), kPetalThorn, &f, miss, image);
        if (*miss)
            break;
        *d = Vec3FromVec3f(f);
        Vec3RotateZ(d, kThornTurnZ);
        Vec3RotateX(d, kThornTurnX);
        break;
    }
    default:
        break;
    }
}

}  // namespace

int32_t PetalSectorIndex(Complex point, const PetalParams& params)
{
    const int32_t n = params.petalCount;
    if (n < 1)
        return -1;
    const Complex w = ComplexMul(point, params.rotation);
    const double count = double(n);
    const double phi = std::atan2(w.re, w.im);
    const double s = (phi - kPi / 2.0) * count / kTwoPi + (count + 0.5);
    if (!std::isfinite(s))
        return -1;
    int32_t k = s < 0.0 ? int32_t(s - 1.0) : int32_t(s);
    if (k >= n)
        k -= n;
    return k;
}

void MapPetalPoint(Complex point, uint8_t* miss, Vec3* direction, TiledImage* image,
                   const PetalParams& params, const SolidRecord* solid, FaceLookupState* lookup)
{
    lookup->petalIndex = -1;
    *miss = 1;
    const int32_t k = PetalSectorIndex(point, params);
    if (k < 0)
        return;
    const int32_t n = params.petalCount;
    Complex w = ComplexMul(point, params.rotation);
    w = ComplexMul(w, ComplexFromAngle(kTwoPi * double(k) / double(n)));
    lookup->petalIndex = 0;

    const double opening = double(n) / 2.0 / params.luneFactor;
    w = ComplexScale(params.petalScale, ComplexPowReal(w, opening));
    Vec3 d = *direction;
    if (!MapPetalMeshBase(params, w, miss, &d, solid, image, lookup, k))
        MapPetalBase(params, w, miss, &d, image);
    *direction = d;
    if (*miss)
        return;

    // The ellipse shows the whole sphere, not a hemisphere: its lune is squeezed twice as far.
    const double squeeze = params.baseKind == kPetalBaseEllipse ? 2.0 * opening : opening;
    uint8_t outsideWedge = 0;
    SpherePowerMap(&d, squeeze, &outsideWedge, params.moebiusShift);
    Vec3RotateY(&d, params.petalTurn * -kTwoPi * double(k) / double(n));
    d = Vec3{d.x, -d.z, d.y};
    if (params.turnZ != 0.0)
        Vec3RotateZ(&d, params.turnZ);
    if (params.turnY != 0.0)
        Vec3RotateY(&d, params.turnY);
    *direction = d;
}

void MapPetalPointF(Complex point, uint8_t* miss, Vec3f* direction, TiledImage* image,
                    const PetalParams& params, const SolidRecord* solid, FaceLookupState* lookup)
{
    Vec3 d = Vec3FromVec3f(*direction);
    MapPetalPoint(point, miss, &d, image, params, solid, lookup);
    *direction = Vec3fFromVec3(d);
}

void MapPetalBaseDisc(Complex w, uint8_t* miss, Vec3* direction)
{
    Vec3 d;
    StereoToSphere(Complex{2.0 * w.re - 1.0, 2.0 * w.im}, &d);
    if (d.z < 0.0) {
        *miss = 1;
        *direction = d;
        return;
    }
    *direction = Vec3{-d.y, d.x, d.z};
}

void MapPetalBaseLune(Complex w, uint8_t* miss, Vec3* direction)
{
    Vec3 d;
    PlaneToSpherePowerMap(ComplexScale(2.0 / 1.2070313, w), 1.3333333333333333, miss, &d, 1);
    *direction = Vec3{d.x, d.z, -d.y};
}

void MapPetalBaseEllipse(Complex w, uint8_t* miss, Vec3* direction, TiledImage* image)
{
    MapEllipse(-w.im, w.re - kEllipseHalfHeight, miss, direction, image);
}
