// The tangent-plane cell builder: a cell's outline is traced by cutting its tangent plane with
// the bisector planes between its seed and every other seed, keeping the corners that lie
// inside all planes met so far.
#include "solids/TracedOutlines.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "projection/GeometryTests.h"
#include "projection/Matrix4.h"
#include "projection/Plane.h"
#include "solids/CellSeedSamplers.h"
#include "solids/EdgeFlags.h"
#include "solids/FaceGeometry.h"
#include "solids/FaceInsertion.h"

namespace {

constexpr int32_t kCornerId = -2;
constexpr int32_t kMaxTraces = 8;
constexpr double kToleranceGrowth = 5.0;
// A corner of more than 160 degrees counts as straight.
constexpr double kStraightCosine = -0.939692620785908;
// A straight corner is cut off only where its two edges are of like length.
constexpr double kSliverEdgeRatio = 15.0;

// Written out rather than through Vec3Dot: the traces test millions of corners.
inline double SignedDistance(const Plane& plane, const Vec3& point)
{
    return plane.normal.x * point.x + plane.normal.y * point.y + plane.normal.z * point.z +
           plane.offset;
}

// Takes a corner away from its two planes; a plane that keeps no corner is marked for deletion.
void ReleaseCorner(RingNode* corner)
{
    for (RingNode* plane : {corner->linkA, corner->linkB}) {
        if (plane && --plane->useCount == 0)
            plane->marked = 1;
    }
    RingDelete(corner);
}

void SetAside(RingNode* seed, RingNode* setAside)
{
    RingMoveToList(seed, setAside, false);
}

// A corner made by the newest plane, held only while that plane is cut in: the planes it lies
// on and the seeds of those planes.
struct NewCorner {
    Vec3 point;
    RingNode* planeA;
    RingNode* planeB;
    RingNode* seeds[4];
    bool dropped;
};

void DropNewCorner(NewCorner* corner)
{
    for (RingNode* plane : {corner->planeA, corner->planeB}) {
        if (--plane->useCount == 0)
            plane->marked = 1;
    }
    corner->dropped = true;
}

// The bisector plane of the seed and t, and its corners with every older plane; corners
// outside any plane are dropped, and outline corners outside the new plane with them. The
// scratch array holds a corner for every older plane.
void CutWithSeed(RingNode* seed, RingNode* t, RingNode* planes, RingNode* outline,
                 RingNode* setAside, double tolerance, double mergeDistance, NewCorner* corners)
{
    RingNode* q = RingNewAfter(planes);
    if (!q)
        return;
    PlaneFromPointNormal(Vec3Scale(0.5, Vec3Add(seed->point, t->point)),
                         Vec3Sub(t->point, seed->point), &q->plane);
    q->linkA = seed;
    q->linkB = t;

    int32_t count = 0;
    for (RingNode* r = q->next; r != planes; r = r->next) {
        NewCorner& corner = corners[count];
        if (PlanesIntersect3(q->plane, r->plane, seed->plane, &corner.point) != 1)
            continue;
        corner.planeA = q;
        corner.planeB = r;
        corner.seeds[0] = q->linkA;
        corner.seeds[1] = q->linkB;
        corner.seeds[2] = r->linkA;
        corner.seeds[3] = r->linkB;
        corner.dropped = false;
        q->useCount++;
        r->useCount++;
        ++count;
    }

    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        for (RingNode* p = planes->next; p != planes; p = p->next) {
            if (SignedDistance(p->plane, corners[i].point) > tolerance) {
                // The plane that cut this corner is likely to cut the next: try it first.
                RingMoveToFront(p);
                DropNewCorner(&corners[i]);
                break;
            }
        }
        kept += corners[i].dropped ? 0 : 1;
    }
    if (kept > 0) {
        for (RingNode* o = outline->next; o != outline;) {
            RingNode* following = o->next;
            if (SignedDistance(q->plane, o->point) > tolerance) {
                RingMoveToFront(q);
                ReleaseCorner(o);
            }
            o = following;
        }
    }
    if (kept == 0)
        SetAside(t, setAside);
    const double limit = mergeDistance * mergeDistance;
    for (int32_t i = 0; i < count; ++i) {
        const NewCorner& c = corners[i];
        if (c.dropped)
            continue;
        bool near = false;
        for (RingNode* o = outline->next; o != outline && !near; o = o->next)
            near = Vec3LengthSquared(Vec3Sub(o->point, c.point)) < limit;
        if (near)
            continue;
        RingNode* copy = RingNewPoint(c.point, outline, kCornerId);
        if (!copy)
            continue;
        copy->linkA = c.planeA;
        copy->linkB = c.planeB;
        for (int32_t j = 0; j < 4; ++j)
            copy->seedLinks[j] = c.seeds[j];
    }
    for (RingNode* p = planes->next; p != planes;) {
        RingNode* following = p->next;
        if (p->marked)
            RingDelete(p);
        p = following;
    }
}

void RecordNeighbour(RingNode* of, RingNode* seed)
{
    for (RingNode* n : of->neighbours) {
        if (n == seed)
            return;
    }
    for (RingNode*& n : of->neighbours) {
        if (!n) {
            n = seed;
            return;
        }
    }
}

// Adds a triangle of the outline, its corners in outline order, turned so that they run
// counter-clockwise seen from outside. The turn is the whole outline's: a triangle of nearly
// collinear corners (a fan across a straight corner, or corners moved onto the sphere) has no
// reliable turn of its own and would otherwise come out reversed, leaving the solid open.
void AddOrientedTriangle(const RingNode* a, const RingNode* b, const RingNode* c,
                         bool outlineOutward, SolidRecord* record, const RingNode* seed,
                         uint8_t sliver, double mergeDistance)
{
    if (outlineOutward)
        AddTriangleFace(a->point, b->point, c->point, record, seed, sliver, mergeDistance);
    else
        AddTriangleFace(c->point, b->point, a->point, record, seed, sliver, mergeDistance);
}

// Whether the sorted outline runs counter-clockwise seen from outside: its area vector
// (Newell's sum) against the direction of its centre.
bool OutlineRunsOutward(const RingNode* outline)
{
    Vec3 area{0.0, 0.0, 0.0};
    Vec3 centre{0.0, 0.0, 0.0};
    for (const RingNode* c = outline->next; c != outline; c = c->next) {
        area = Vec3Add(area, Vec3Cross(c->point, RingNext(c)->point));
        centre = Vec3Add(centre, c->point);
    }
    return Vec3Dot(area, centre) >= 0.0;
}

bool IsStraightCorner(const RingNode* c)
{
    return CornerCosine(RingPrev(c)->point, c->point, RingNext(c)->point) < kStraightCosine;
}

// Sorts the corners by their angle round the normalised centroid.
void SortAroundCentre(RingNode* outline)
{
    Vec3 centre{0.0, 0.0, 0.0};
    for (RingNode* c = outline->next; c != outline; c = c->next)
        centre = Vec3Add(centre, c->point);
    Vec3NormalizeSafe(&centre);
    Vec3 reference{0.0, 0.0, -1.0};
    const bool alternative = std::fabs(Vec3Dot(centre, reference)) > 0.99;
    if (alternative)
        reference = Vec3{0.0, 1.0, 0.0};
    Matrix4 turn;
    Matrix4Identity(&turn);
    Matrix4RotateOntoAxisAngle(reference, centre, &turn);
    int32_t position = 0;
    for (RingNode* c = outline->next; c != outline; c = c->next) {
        Vec3 q{};
        Vec3Transform(c->point, turn, &q);
        c->key = float(alternative ? -std::atan2(q.z, q.x) : -std::atan2(q.y, q.x));
        c->id = position++;
    }
    RingSortByKey(outline);
}

void ClipStraightCorners(RingNode* outline, bool outward, SolidRecord* record,
                         const RingNode* seed, double mergeDistance)
{
    const int32_t count = RingCount(outline);
    RingNode* c = RingFirst(outline);
    for (int32_t i = 0; i < count; ++i) {
        RingNode* following = RingNext(c);
        // A triangle is left whole: cutting its corner off would leave no face behind.
        if (RingCount(outline) >= 4 && IsStraightCorner(c) && !IsStraightCorner(RingPrev(c)) &&
            !IsStraightCorner(following)) {
            const RingNode* before = RingPrev(c);
            const double a = Vec3Distance(before->point, c->point);
            const double b = Vec3Distance(c->point, following->point);
            if (a <= kSliverEdgeRatio * b && b <= kSliverEdgeRatio * a) {
                AddOrientedTriangle(before, c, following, outward, record, seed, 1, mergeDistance);
                RingDelete(c);
            }
        }
        c = following;
    }
}

double ApexValue(const RingNode* c, uint32_t apexMode)
{
    switch (apexMode) {
    case 0:
        return Vec3Distance(c->point, RingNext(c)->point);
    case 1:
        return std::fabs(c->point.y);
    default:
        return -(c->point.x * c->point.x + c->point.z * c->point.z);
    }
}

}  // namespace

void OutlineParamsInit(OutlineParams* params)
{
    *params = OutlineParams{0, 1, 0, 0, 0, 0.0, 0.002, 1e-5, nullptr};
}

void ApplyOutlineParamsToSolid(SolidRecord* record, const OutlineParams& params)
{
    record->cutFoldMode = int32_t(params.cutMode);
    record->overlapFree = params.skipOverlap;
}

void TraceCellOutline(RingNode* seed, RingNode* seeds, RingNode* outline, double tolerance,
                      double mergeDistance)
{
    RingNode* head = seeds->head;
    for (RingNode* n = head->next; n != head; n = n->next)
        n->key = float(Vec3Dot(n->point, seed->point));
    RingSortByKey(head);
    // Known neighbours first: their planes are the likeliest to bound the cell.
    for (RingNode* n : seed->neighbours) {
        if (n)
            RingMoveToFront(n);
    }
    // Each seed adds at most one plane, so a corner for every plane is room enough.
    NewCorner* corners = static_cast<NewCorner*>(std::malloc(sizeof(NewCorner) * size_t(RingCount(head))));
    if (!corners)
        return;
    RingNode planes;
    RingNode setAside;
    RingInitHead(&planes);
    RingInitHead(&setAside);
    for (RingNode* t = head->next; t != head;) {
        RingNode* following = t->next;
        if (t != seed)
            CutWithSeed(seed, t, &planes, outline->head, &setAside, tolerance, mergeDistance, corners);
        t = following;
    }
    std::free(corners);
    RingSpliceInto(&setAside, head, false);
    RingFreeAll(&planes);
}

void AddTriangleFace(Vec3 a, Vec3 b, Vec3 c, SolidRecord* record, const RingNode* seed,
                     uint8_t sliver, double mergeDistance)
{
    int32_t ids[3];
    const Vec3 corners[3] = {a, b, c};
    for (int32_t k = 0; k < 3; ++k) {
        ids[k] = FindOrAddVertex(record, corners[k], mergeDistance, nullptr);
        if (ids[k] < 0)
            return;
    }
    FaceSpec spec;
    FaceSpecInit(&spec);
    spec.ids = ids;
    spec.count = 3;
    spec.deferAdjacency = 1;
    spec.extraId = seed->id;
    spec.extra[0] = seed->point.x;
    spec.extra[1] = seed->point.y;
    spec.extra[2] = seed->point.z;
    spec.descFlagA = sliver;
    spec.descFlagC = sliver;
    AddFace(record, &spec);
}

void AddOutlineAsFace(RingNode* outline, RingNode* seed, SolidRecord* record,
                      const OutlineParams& params)
{
    RingNode* head = outline->head;
    if (RingCount(head) < 3)
        return;
    for (RingNode* c = head->next; c != head; c = c->next) {
        for (RingNode* other : c->seedLinks) {
            if (other && other != seed)
                RecordNeighbour(other, seed);
        }
    }
    SortAroundCentre(head);
    const bool outward = OutlineRunsOutward(head);
    if (params.clipStraightCorners && RingCount(head) >= 4)
        ClipStraightCorners(head, outward, record, seed, params.mergeDistance);

    RingNode* apex = RingFirst(head);
    double best = ApexValue(apex, params.apexMode);
    for (RingNode* c = apex->next; c != head; c = c->next) {
        const double value = ApexValue(c, params.apexMode);
        if (value > best) {
            best = value;
            apex = c;
        }
    }
    RingNode* b = RingNext(apex);
    RingNode* c = RingNext(b);
    const int32_t n = RingCount(head);
    for (int32_t i = 0; i < n - 2; ++i) {
        AddOrientedTriangle(apex, b, c, outward, record, seed, 0, params.mergeDistance);
        b = c;
        c = RingNext(c);
    }
}

void AssignRingPointVertexIds(RingNode* list, const SolidRecord* record)
{
    RingNode* head = list->head;
    for (RingNode* n = head->next; n != head; n = n->next)
        n->id = FindVertexNear(record, n->point, kVertexTolerance);
}

void BuildSolidFromTracedOutlines(SolidRecord* record, BufferProcs* hostProcs, int32_t kind)
{
    OutlineParams params;
    OutlineParamsInit(&params);
    if (!SolidAllocArrays(record, hostProcs, kMaxPoints, kMaxFaces))
        return;
    RingNode seeds;
    RingInitHead(&seeds);
    SampleTracedOutlineCells(&seeds, &params, kind);
    BuildCellSolidFromSeeds(record, &seeds, params);
    RingFreeAll(&seeds);
}

void BuildCellSolidFromSeeds(SolidRecord* record, RingNode* seeds, const OutlineParams& params)
{
    RingNode* head = seeds->head;
    for (RingNode* s = head->next; s != head; s = s->next) {
        for (RingNode*& n : s->neighbours)
            n = nullptr;
        s->visited = 0;
        PlaneFromPointNormal(s->point, s->point, &s->plane);
    }
    for (int32_t ordinal = 1;; ++ordinal) {
        // The cell beside the most traced ones next, so that its neighbours are tried first.
        RingNode* seed = nullptr;
        int32_t most = -1;
        for (RingNode* s = head->next; s != head; s = s->next) {
            if (s->visited)
                continue;
            const int32_t filled = s->neighbours[2] ? 3 : s->neighbours[1] ? 2 : s->neighbours[0] ? 1 : 0;
            if (filled > most) {
                most = filled;
                seed = s;
            }
        }
        if (!seed)
            break;
        if (params.cutMode == 2)
            seed->id = ordinal;
        RingNode outline;
        RingInitHead(&outline);
        double tolerance = params.planeTolerance;
        for (int32_t trace = 0; trace < kMaxTraces; ++trace) {
            TraceCellOutline(seed, head, &outline, tolerance, params.mergeDistance);
            if (RingCount(&outline) >= 3)
                break;
            RingFreeAll(&outline);
            tolerance *= kToleranceGrowth;
        }
        if (params.smoothing > 0.0) {
            for (RingNode* c = outline.next; c != &outline; c = c->next)
                c->point = Vec3Lerp(params.smoothing, c->point, Vec3Normalized(c->point));
        }
        AddOutlineAsFace(&outline, seed, record, params);
        RingFreeAll(&outline);
        seed->visited = 1;
    }
    ApplyOutlineParamsToSolid(record, params);
    ComputeFaceNormals(record);
    BuildEdgeAdjacency(record);
}
