// A direction finds its cube face by its largest coordinate and lands on the face by the two
// others divided by it.
#include "projection/FaceInputs.h"

#include <cmath>

int16_t CubeFaceSplit(Vec3f d, float* a, float* b)
{
    float ax = std::fabs(d.x);
    float ay = std::fabs(d.y);
    float az = std::fabs(d.z);
    float sa = -1.0f;
    float sb = 1.0f;
    int16_t face = 0;
    if (d.z > 0.0f) {
        face = 3;
        sb = -1.0f;
    }
    // A tie between |x| and |y| above |z| lies on the edge of the x and y faces; it goes to
    // the x face, whose coordinates there are (z/x, +-1), the same point the y face would give.
    if (ax > az && ax >= ay) {
        sa = 1.0f;
        sb = d.x > 0.0f ? -1.0f : 1.0f;
        face = d.x > 0.0f ? 4 : 1;
        *a = sa * d.z / d.x;
        *b = sb * d.y / d.x;
        return face;
    }
    if (ay > ax && ay > az) {
        sa = d.y > 0.0f ? -1.0f : 1.0f;
        sb = 1.0f;
        face = d.y > 0.0f ? 5 : 2;
        *a = sa * d.x / d.y;
        *b = sb * d.z / d.y;
        return face;
    }
    *a = sa * d.x / d.z;
    *b = sb * d.y / d.z;
    return face;
}

void MapOneCubeFaceInput(const InputSample& s, InputPoint* p)
{
    const Vec3f dir = s.d;
    if (double(dir.z) < 0.3) {
        p->missed = 1;
        p->u = 0.0f;
        p->v = 0.0f;
        return;
    }
    p->u = -(dir.x / dir.z) * 0.5f + 0.5f;
    p->v = -(dir.y / dir.z) * 0.5f + 0.5f;
    if (InputOutsideUnit(p->u, p->v)) {
        InputPointMiss(p);
        p->region = -1;
    }
}

void MapTilingCubeFaceInput(const InputSample& s, InputPoint* p)
{
    float a = 0.0f;
    float b = 0.0f;
    int16_t face = CubeFaceSplit(s.d, &a, &b);
    p->u = a * 0.5f + 0.5f;
    p->v = b * 0.5f + 0.5f;
    p->region = face + 1;
    if (InputOutsideUnit(p->u, p->v))
        InputPointMiss(p);
}

void MapZenithAndNadirInput(const InputSample& s, InputPoint* p)
{
    float a = 0.0f;
    float b = 0.0f;
    int16_t face = CubeFaceSplit(s.d, &a, &b);
    if (face == 2) {
        p->region = 2;
        p->u = float(double(a) * 0.25 + 0.75);
    } else {
        p->region = 3;
        p->u = float(double(a) * 0.25 + 0.25);
    }
    p->v = b * 0.5f + 0.5f;
    float w = 1.0f;
    w = float(std::fmin(double(w), 15.0 * p->v));
    w = float(std::fmin(double(w), 15.0 * (1.0 - p->v)));
    w = float(std::fmin(double(w), 30.0 * p->u));
    w = float(std::fmin(double(w), 30.0 * (1.0 - p->u)));
    w = float(std::fmin(double(w), 30.0 * std::fabs(0.5 - p->u)));
    if (w < 0.0f)
        w = 0.0f;
    if (w > 1.0f)
        w = 1.0f;
    p->blendWeight = w;
    p->weighted = 1;
    if (InputOutsideUnit(p->u, p->v) || (face != 2 && face != 5)) {
        InputPointMiss(p);
        p->region = -1;
    }
}

void MapCubeCrossInput(bool vertical, const InputSample& s, InputPoint* p)
{
    float a = 0.0f;
    float b = 0.0f;
    int16_t face = CubeFaceSplit(s.d, &a, &b);
    if (vertical && face == 0) {
        a = -a;
        b = -b;
    }
    p->u = a * 0.5f + 0.5f;
    p->v = b * 0.5f + 0.5f;
    p->cubeFace = face;
    p->region = face + 1;
}
