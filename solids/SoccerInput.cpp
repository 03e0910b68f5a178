// The soccer-ball input: a direction finds the triangle of the ball's net that shows it, and
// the source is read where that triangle lies in the net's frame.
#include "projection/FaceInputs.h"
#include "projection/FaceLookup.h"
#include "solids/FaceInterpolation.h"
#include "solids/SolidRecord.h"

void MapSoccerInput(const InputSample& s, const SolidRecord* solid, FaceLookupState* search,
                    InputPoint* p)
{
    p->missed = 1;
    p->u = 0.0f;
    p->v = 0.0f;
    // Without its solid (the preparation could not allocate it) the source shows nothing.
    if (!solid || !search)
        return;
    // The net shows each direction where the soccer-ball output draws it, so that a net
    // rendered by that output reads back as the sphere it came from (the antipode would read
    // it back mirrored).
    const Vec3 d = Vec3FromVec3f(s.d);
    uint8_t missed = 1;
    double w0 = 0.0;
    double w1 = 0.0;
    double w2 = 0.0;
    SolidFindHitFaceWeighted(d, solid, &missed, search, &w0, &w1, &w2);
    if (missed)
        return;
    const int32_t t = search->lastHit;
    Vec3 at{0.0, 0.0, 0.0};
    InterpolateNetPoint2D(t, w0, w1, w2, &at, solid);
    // The net was fitted into its frame; the source spans the whole frame in both directions.
    const float* frame = solid->frame;
    const float width = frame[1] - frame[0];
    const float height = frame[3] - frame[2];
    p->missed = 0;
    p->u = float((at.x - frame[0]) * (1.0f / width));
    p->v = float((at.y - frame[2]) * (1.0f / height));
    p->region = t + 3;
}
