// The disc inputs place a direction by its angle round the view axis and a radius that grows
// with its angle from the axis.
#include "projection/AzimuthalInputs.h"

#include <cmath>

#include "projection/SphereCoords.h"

namespace {

// The radius r along the polar angle of (d.x, d.y), with sin = -x/rho and cos = -y/rho.
void PolarDisc(Vec3f d, float r, float verticalScale, InputPoint* p)
{
    float theta = PolarAngleF(d.x, d.y);
    // r = 0 lands on the centre (0.5, 0.5) and r = 1 on the disc's rim, half a unit away; the v
    // offset is divided by verticalScale, so a scale of 2 halves the vertical spread.
    p->u = std::sin(theta) * 0.5f * r + 0.5f;
    p->v = std::cos(theta) * 0.5f * r / verticalScale + 0.5f;
}

}  // namespace

void MapMirrorBallInput(const InputSample& s, InputPoint* p)
{
    const Vec3f dir = s.d;
    // k is 1/sqrt(2(z+1)): the axis direction (0,0,1) gives k = 0.5 and lands at the centre, while
    // (1,0,0) gives k ≈ 0.707 and u ≈ 0.146; the 1 − flips both axes.
    float k = RsqrtF((dir.z + 1.0f) * 2.0f);
    p->u = 1.0f - (k * dir.x * 0.5f + 0.5f);
    p->v = 1.0f - (k * dir.y * 0.5f + 0.5f);
}

void MapPolarInput(const InputSample& s, InputPoint* p)
{
    PolarDisc(s.d, FastAcosF(s.d.z) * kInvPiF, 1.0f, p);
}

void MapOrthographicInput(const InputSample& s, InputPoint* p)
{
    const Vec3f dir = s.d;
    if (dir.z < 0.0f || 1.0f - dir.y * dir.y < 0.0f) {
        InputPointMiss(p);
        return;
    }
    p->u = 1.0f - (dir.x + 1.0f) * 0.5f;
    p->v = 1.0f - (dir.y + 1.0f) * 0.5f;
}

void MapCircular180Input(const InputSample& s, InputPoint* p)
{
    // Twice the angle over pi reaches 1 at 90 degrees from the axis, so only the front hemisphere
    // fills the disc.
    float r = FastAcosF(s.d.z) * kInvPiF * 2.0f;
    if (r > 1.0f) {
        InputPointMiss(p);
        return;
    }
    PolarDisc(s.d, r, 1.0f, p);
}

void MapFullFrame180Input(const InputSample& s, float aspect, InputPoint* p)
{
    // With aspect 1 the factor is about 2.83, so 90 degrees gives r ≈ 1.41 and reaches the frame's
    // corners; points beyond the unit square miss.
    float r = FastAcosF(s.d.z) * kInvPiF * (std::sqrt(aspect * aspect + 1.0f) * 2.0f);
    PolarDisc(s.d, r, aspect, p);
    if (InputOutsideUnit(p->u, p->v))
        InputPointMiss(p);
}

void MapStereographicInput(const InputSample& s, InputPoint* p)
{
    const Vec3f dir = s.d;
    if (dir.z < 0.0f) {
        InputPointMiss(p);
        return;
    }
    float t = std::tan(FastAcosF(dir.z) * 0.5f) * 0.5f;
    Vec2f n{dir.x, dir.y};
    Vec2fNormalize(&n);
    p->u = 0.5f - n.x * t;
    p->v = 0.5f - n.y * t;
}

void MapEllipsoidInput(const InputSample& s, float f, InputPoint* p)
{
    const Vec3f d = s.d;
    // root is cos(α/2) and d.x·k is sin(α/2) times the x share, so with f = 1 w is the mirror
    // ball's half-angle vector; f stretches x and y before renormalising.
    float root = std::sqrt((d.z + 1.0f) * 0.5f);
    float k = RsqrtF((d.z + 1.0f) * 2.0f);
    Vec3f w{f * d.x * k, f * d.y * k, root};
    Vec3fNormalizeSafe(&w);
    p->u = 1.0f - (w.x * 0.5f + 0.5f);
    p->v = 1.0f - (w.y * 0.5f + 0.5f);
}
