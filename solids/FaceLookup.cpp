// The plane and direction searches over a solid's net triangles.
#include "projection/FaceLookup.h"

#include <cmath>
#include <cstdlib>

#include "projection/KeySort.h"
#include "projection/NetPointMapper.h"
#include "projection/ProjectionCodes.h"
#include "projection/SphereMaps.h"
#include "solids/NetTriangles.h"
#include "solids/SolidRecord.h"

namespace {

// Key of the two guard events that bracket every band list. Any key within plus or minus this
// value sorts between them, so the seek can stop at index 0 and the sweeps do not run off either
// end.
constexpr float kGuardKey = 99999.0f;
// A determinant whose magnitude is at or below this counts as a ray parallel to the triangle's
// plane, and gives no hit.
constexpr double kParallelLimit = 1e-6;
constexpr float kShear = float(1.1547005384);  // 2 / sqrt(3)

bool ValidTriangle(int32_t t, const SolidRecord* solid)
{
    // Rejects -1 as well as indices past the net. The guard events carry -1, and so do the last
    // and previous hits after a restart.
    return t >= 0 && t < solid->netTriangleCount;
}

Vec3 CornerXYZ(const NetTriangle& triangle, int32_t k)
{
    return Vec3{triangle.cornersXYZ[k][0], triangle.cornersXYZ[k][1], triangle.cornersXYZ[k][2]};
}

// Room for count events; the list keeps its array from band to band and grows it only for a
// band with more triangles than any before.
bool ReserveEvents(FaceLookupState* state, int32_t count)
{
    if (count <= state->eventCapacity)
        return true;
    void* grown = std::realloc(state->events, sizeof(BandEvent) * size_t(count));
    if (!grown)
        return false;
    state->events = static_cast<BandEvent*>(grown);
    state->eventCapacity = count;
    return true;
}

void AddEvent(FaceLookupState* state, float key, float low, float high, int32_t triangle,
              int32_t step)
{
    // The depth and reach fields start at zero here. The sweep in BuildBandFaceList fills them in
    // after sorting.
    state->events[state->eventCount++] = BandEvent{key, low, high, 0.0f, triangle, step, 0};
}

// The events ascending by key. They are laid out newest first before the sort, as the list was
// always built, so that equal keys keep the order the searches have always met them in.
void SortEvents(FaceLookupState* state)
{
    BandEvent* events = state->events;
    const int32_t n = state->eventCount;
    for (int32_t i = 0, j = n - 1; i < j; ++i, --j) {
        const BandEvent swap = events[i];
        events[i] = events[j];
        events[j] = swap;
    }
    QuickSortByKey(events, 0, n - 1, [](const BandEvent& event) { return event.key; });
}

int32_t ListCount(const FaceLookupState* state)
{
    return state->eventCount;
}

float Frac(float t)
{
    // The fraction is taken toward negative infinity, so a negative input still lands in [0, 1).
    // For example, Frac(-0.25) is 0.75.
    return t - std::floor(t);
}

}  // namespace

float TripleProductF(Vec3 a, Vec3 b, Vec3 c)
{
    // This is the scalar triple product with its sign reversed (c . (b x a) = -a . (b x c)),
    // narrowed to float. The argument order in DirectionInTriangleCone matches this sign.
    return float(Vec3Dot(c, Vec3Cross(b, a)));
}

// A direction on an edge plane counts as inside, so a direction along a shared edge lies in both
// cones. The zero vector passes all three tests.
bool DirectionInTriangleCone(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 d)
{
    // d . (p0 x p1) and its kin: each edge's plane through the centre, with the triangle on
    // the side its corners turn about.
    return TripleProductF(p1, p0, d) >= 0.0f && TripleProductF(p2, p1, d) >= 0.0f &&
           TripleProductF(p0, p2, d) >= 0.0f;
}

bool RayTriangleIntersect(Vec3 origin, Vec3 d, Vec3 p0, Vec3 p1, Vec3 p2, double* t, double* u,
                          double* v)
{
    // This is the Möller–Trumbore test. u and v stay scaled by det and are compared against it, so
    // the division happens only once a hit is certain.
    const Vec3 e1 = Vec3Sub(p1, p0);
    const Vec3 e2 = Vec3Sub(p2, p0);
    const Vec3 p = Vec3Cross(d, e2);
    const double det = Vec3Dot(e1, p);
    const Vec3 s = Vec3Sub(origin, p0);
    const Vec3 q = Vec3Cross(s, e1);
    double uu = 0.0;
    double vv = 0.0;
    // With det positive, both scaled weights must lie in [0, det] and their sum must be at most
    // det. The negative branch mirrors every comparison, so triangles of either winding are
    // accepted. Example: det 2, uu 0.5, vv 1 give u 0.25 and v 0.5.
    if (det > kParallelLimit) {
        uu = Vec3Dot(s, p);
        if (uu < 0.0 || uu > det)
            return false;
        vv = Vec3Dot(d, q);
        if (vv < 0.0 || uu + vv > det)
            return false;
    } else if (det < -kParallelLimit) {
        uu = Vec3Dot(s, p);
        if (uu > 0.0 || uu < det)
            return false;
        vv = Vec3Dot(d, q);
        if (vv > 0.0 || uu + vv < det)
            return false;
    } else {
        return false;
    }
    *t = Vec3Dot(e2, q) / det;
    *u = uu / det;
    *v = vv / det;
    return true;
}

bool FaceBoundsContain(float x, float y, int32_t t, const SolidRecord* solid)
{
    if (!ValidTriangle(t, solid))
        return false;
    const float* b = solid->netTriangles[t].bounds;
    // bounds holds xmin, xmax, ymin, ymax, and the test includes the edges.
    return b[0] <= x && x <= b[1] && b[2] <= y && y <= b[3];
}

void FaceLookupSetLastHit(FaceLookupState* state, int32_t t)
{
    // Repeating the current hit leaves the previous one untouched, so once two triangles have been
    // hit the pair holds two different triangles.
    if (t == state->lastHit)
        return;
    state->previousHit = state->lastHit;
    state->lastHit = t;
}

void BuildBandFaceList(const SolidRecord* solid, const BandWindow& window, int32_t selectedFace,
                       FaceLookupState* state)
{
    const float margin = window.margin;
    // These start values are inverted on purpose. If no triangle enters the band, bandXMin stays
    // above bandXMax, and the band test in MapPlanePointThroughMesh fails for every x.
    state->bandXMin = 100.0f;
    state->bandXMax = -100.0f;
    state->eventCount = 0;
    const int32_t count = solid ? solid->netTriangleCount : 0;
    // Room is reserved for two events per triangle plus the two guards. If the array cannot grow,
    // eventCount stays zero and the list is empty.
    if (ReserveEvents(state, 2 * count + 2)) {
        for (int32_t t = 0; t < count; ++t) {
            const float* b = solid->netTriangles[t].bounds;
            // A triangle is outside when its bounds, widened by margin on each side, miss the
            // band's y range or the window's x range. Merely touching counts as outside.
            const bool outside = window.bandY0 >= b[3] + margin || b[2] - margin >= window.bandY1 ||
                                 window.windowX0 >= b[1] + margin || b[0] - margin >= window.windowX1;
            if (window.useWindow && outside)
                continue;
            if (NetTriangleGroupDiffers(solid, t, selectedFace))
                continue;
            state->bandXMin = b[0] < state->bandXMin ? b[0] : state->bandXMin;
            state->bandXMax = b[1] > state->bandXMax ? b[1] : state->bandXMax;
            // Each kept triangle opens a span at its left edge (step +1) and closes it at its
            // right edge (step -1). Both events carry the full span.
            AddEvent(state, b[0], b[0], b[1], t, 1);
            AddEvent(state, b[1], b[0], b[1], t, -1);
        }
        AddEvent(state, -kGuardKey, -kGuardKey, -kGuardKey, -1, 0);
        AddEvent(state, kGuardKey, kGuardKey, kGuardKey, -1, 0);
        SortEvents(state);
    }
    // After sorting, depth is the number of spans open just after each event. reach is the
    // furthest right edge of any span opened at or before that event. Example, guards aside: spans
    // [0,2] and [1,3] give depths 1, 2, 1, 0 and reach 2, 3, 3, 3 at keys 0, 1, 2, 3.
    int32_t depth = 0;
    float reach = -kGuardKey;
    for (int32_t i = 0; i < state->eventCount; ++i) {
        BandEvent& event = state->events[i];
        depth += event.step;
        event.depth = depth;
        if (event.step == 1 && event.spanHigh > reach)
            reach = event.spanHigh;
        event.reach = reach;
    }
    RestartBandFaceList(state);
}

void RestartBandFaceList(FaceLookupState* state)
{
    // A cursor of -1 marks an empty list for FaceSweepSeek and its caller.
    state->cursor = state->eventCount > 0 ? 0 : -1;
    state->lastHit = -1;
    state->previousHit = -1;
    state->cellIndex = 0;
}

int32_t FaceSweepSeek(const FaceLookupState* state, int32_t cursor, float x)
{
    const BandEvent* events = state->events;
    const int32_t last = state->eventCount - 1;
    if (last < 0)
        return -1;
    // The result is the last event whose key is at or below x. The walk moves forward from cursor
    // when x has passed the next key, and backward otherwise, so nearby successive x values cost
    // few steps. A cursor out of range restarts at 0.
    int32_t i = cursor >= 0 && cursor <= last ? cursor : 0;
    if (i < last && x >= events[i + 1].key) {
        while (i < last && x >= events[i + 1].key)
            ++i;
        return i;
    }
    // For ordinary x the leading guard key stops the backward walk. For x below every key the
    // result is 0.
    while (events[i].key > x && i > 0)
        --i;
    return i;
}

void SolidFindHitFace(Vec3 d, const SolidRecord* solid, uint8_t* missed, FaceLookupState* state,
                      double* w0, double* w1, double* w2)
{
    state->hit = 0;
    state->markerFace = -1;
    state->markerHit = 0;
    *missed = 1;
    state->lastDirection = Vec3{1.0, 0.0, 0.0};
    state->markerTriangle = -1;
    state->markerTriangleFace = -1;
    // Fewer than three events means only the two guards are present, so there is no triangle to
    // test.
    if (!solid || ListCount(state) < 3)
        return;
    const int32_t last = state->lastHit;
    const int32_t previous = state->previousHit;
    // The two most recent hits are tried first, since neighbouring directions usually fall in the
    // same triangle. The full scan skips those two, and ValidTriangle turns away the guard events.
    bool found = SolidTryHitFace(last, solid, state, missed, d) ||
                 SolidTryHitFace(previous, solid, state, missed, d);
    for (int32_t i = 0; !found && i < state->eventCount; ++i) {
        const int32_t t = state->events[i].triangle;
        if (t == last || t == previous)
            continue;
        found = SolidTryHitFace(t, solid, state, missed, d);
    }
    // The face is still recorded when any weight pointer is null; only the weights are skipped.
    if (!found || !w0 || !w1 || !w2)
        return;
    const NetTriangle& triangle = solid->netTriangles[state->lastHit];
    double t = 0.0;
    double u = 0.0;
    double v = 0.0;
    // A ray runs from the centre along d. Its u and v on the hit triangle become the corner
    // weights, and w0 takes what is left. Example: u 0.2 and v 0.5 give weights 0.3, 0.2, 0.5.
    RayTriangleIntersect(Vec3{0.0, 0.0, 0.0}, d, CornerXYZ(triangle, 0), CornerXYZ(triangle, 1),
                         CornerXYZ(triangle, 2), &t, &u, &v);
    *w0 = 1.0 - u - v;
    *w1 = u;
    *w2 = v;
}

void SolidFindHitFaceOnly(Vec3 d, const SolidRecord* solid, uint8_t* missed,
                          FaceLookupState* state)
{
    SolidFindHitFace(d, solid, missed, state, nullptr, nullptr, nullptr);
}

void SolidFindHitFaceWeighted(Vec3 d, const SolidRecord* solid, uint8_t* missed,
                              FaceLookupState* state, double* w0, double* w1, double* w2)
{
    SolidFindHitFace(d, solid, missed, state, w0, w1, w2);
}

bool SolidTryHitFace(int32_t t, const SolidRecord* solid, FaceLookupState* state,
                     uint8_t* missed, Vec3 d)
{
    if (!ValidTriangle(t, solid))
        return false;
    const NetTriangle& triangle = solid->netTriangles[t];
    state->hit = DirectionInTriangleCone(CornerXYZ(triangle, 0), CornerXYZ(triangle, 1),
                                         CornerXYZ(triangle, 2), d)
                     ? 1
                     : 0;
    // A marker triangle never counts as a direction hit, even when d falls in its cone.
    if (triangle.marker) {
        state->hit = 0;
        return false;
    }
    if (!state->hit)
        return false;
    *missed = 0;
    FaceLookupSetLastHit(state, t);
    return true;
}

Complex FirstNetPoint(const SolidRecord* solid)
{
    // A null solid or an empty point list gives the origin.
    if (!solid || solid->netPointCount <= 0)
        return ComplexMake(0.0, 0.0);
    return ComplexMake(solid->netPoints[0].x, solid->netPoints[0].y);
}

void MapPlanePointThroughMesh(Vec3f* direction, const SolidRecord* solid, TiledImage* warpGrid,
                              float x, float y, uint8_t* missed, FaceLookupState* state)
{
    // The tetra tiling wraps the plane point into the band first, so the rest of the search sees
    // only wrapped coordinates.
    if (state->outputCode == kOutputTetraTile)
        TetraTileWrap(state->tileScale, solid, x, y, &x, &y, state);
    state->hit = 0;
    state->markerFace = -1;
    state->markerHit = 0;
    *missed = 1;
    state->lastDirection = Vec3{1.0, 0.0, 0.0};
    const float* fitted = solid->fittedBounds;
    // A point outside the band's x span or the solid's fitted box skips the triangle search and
    // stays missed.
    const bool inBand = !(x < state->bandXMin || x < fitted[0] || x > state->bandXMax ||
                          x > fitted[1] || y > fitted[3] || y < fitted[2]);
    if (inBand) {
        state->markerTriangle = -1;
        state->markerTriangleFace = -1;
        bool searched = false;
        if (ListCount(state) > 2) {
            state->cursor = FaceSweepSeek(state, state->cursor, x);
            // The depth at the seek position is the number of spans open at x. Zero means no
            // triangle's x span covers the point.
            int32_t open = state->cursor < 0 ? 0 : state->events[state->cursor].depth;
            searched = open != 0;
            if (searched) {
                const int32_t last = state->lastHit;
                const int32_t previous = state->previousHit;
                bool found =
                    (FaceBoundsContain(x, y, last, solid) &&
                     TestFaceHitCached(last, solid, x, y, missed, state, direction, warpGrid)) ||
                    (FaceBoundsContain(x, y, previous, solid) &&
                     TestFaceHitCached(previous, solid, x, y, missed, state, direction, warpGrid));
                // Only a triangle opened before the point and reaching it can hold it.
                const BandEvent* events = state->events;
                for (int32_t i = state->cursor; !found && i >= 0 && events[i].reach >= x; --i) {
                    const BandEvent& event = events[i];
                    const int32_t t = event.triangle;
                    if (event.step == 1 && event.spanHigh >= x && t != last && t != previous)
                        found = TestFaceHitCached(t, solid, x, y, missed, state, direction,
                                                  warpGrid);
                    // Stepping back, an open event lowers the count and a close event raises it.
                    // The walk ends once the count drops below zero.
                    open -= event.step;
                    if (open < 0)
                        break;
                }
            }
        }
        // Nothing proper was hit, but a marker triangle lay under the point. That triangle is
        // reported as a marker hit with its face, still flagged missed, with a fixed direction.
        if (searched && !state->hit && state->markerTriangle != -1) {
            state->hit = 1;
            state->markerHit = 1;
            state->markerFace = state->markerTriangleFace;
            *missed = 1;
            *direction = Vec3f{1.0f, 0.0f, 0.0f};
            FaceLookupSetLastHit(state, state->markerTriangle);
        }
    }
    // A missed point of a solid with a blend band has its direction reshaped by the sphere power
    // map with the band width. This also runs for points that failed the band test.
    if (*missed == 1 && solid->blendBand)
        SpherePowerMapF(direction, solid->blendBandWidth, missed);
    // A triangle flagged noDraw is found as usual but then reported as a miss, and the marker
    // state is cleared.
    if (state->hit == 1 && ValidTriangle(state->lastHit, solid) &&
        solid->netTriangles[state->lastHit].noDraw) {
        *missed = 1;
        state->hit = 0;
        state->markerFace = -1;
        state->markerHit = 0;
    }
}

bool TestFaceHitCached(int32_t t, const SolidRecord* solid, float x, float y, uint8_t* missed,
                       FaceLookupState* state, Vec3f* direction, TiledImage* warpGrid)
{
    if (!ValidTriangle(t, solid))
        return false;
    float w0 = 0.0f;
    float w1 = 0.0f;
    float w2 = 0.0f;
    // NetTriangleContains also yields the point's three weights, which are passed on to
    // MapNetPointToDirection.
    state->hit = NetTriangleContains(t, x, y, &w0, &w1, &w2, solid) ? 1 : 0;
    const NetTriangle& triangle = solid->netTriangles[t];
    // A free triangle under the point (tab, corner mark, marker) is remembered, not hit.
    if (triangle.marker) {
        if (state->hit) {
            state->markerTriangle = t;
            state->markerTriangleFace = triangle.face;
        }
        state->hit = 0;
        return false;
    }
    if (!state->hit)
        return false;
    *missed = 0;
    MapNetPointToDirection(solid, NetTrianglePoint{t, w0, w1, w2, x, y}, warpGrid, direction, missed, state);
    // The mapping itself may report a miss. In that case the triangle is not recorded as a hit,
    // and the caller's search goes on.
    if (*missed != 1)
        FaceLookupSetLastHit(state, t);
    else
        state->hit = 0;
    return state->hit != 0;
}

void TetraTileWrap(float periods, const SolidRecord* solid, float x, float y, float* outX,
                   float* outY, const FaceLookupState* state)
{
    // sy stretches y by the shear factor and sx shifts x by half of sy. Each is then wrapped
    // periods times across the fitted y range and the band's x range. Example: periods 1, a y
    // range of 0 to 2 and sy 2.5 give Frac(1.25) = 0.25, so outY is 0.5.
    const float sy = float(double(y) * double(kShear));
    const float sx = float(double(sy) * 0.5 + double(x));
    const float y0 = solid->fittedBounds[2];
    const float y1 = solid->fittedBounds[3];
    const float x0 = state->bandXMin;
    const float x1 = state->bandXMax;
    *outY = y0 + (y1 - y0) * Frac(periods * (sy - y0) / (y1 - y0));
    *outX = x0 + (x1 - x0) * Frac(periods * (sx - x0) / (x1 - x0));
}
