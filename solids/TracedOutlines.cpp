// The tangent-plane cell builder: a cell's outline is traced by cutting its tangent plane with
// the bisector planes between its seed and every other seed, keeping the corners that lie
// inside all planes met so far.
#include "solids/TracedOutlines.h"

#include <algorithm>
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

// Adds the triangle turned so that its corners run counter-clockwise seen from outside.
void AddOrientedTriangle(const RingNode* a, const RingNode* b, const RingNode* c,
                         SolidRecord* record, const RingNode* seed, uint8_t sliver,
                         double mergeDistance)
{
    Vec3 n{};
    CornerNormal(a->point, b->point, c->point, &n);
    if (Vec3Dot(n, b->point) <= 0.0)
        AddTriangleFace(a->point, b->point, c->point, record, seed, sliver, mergeDistance);
    else
        AddTriangleFace(c->point, b->point, a->point, record, seed, sliver, mergeDistance);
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

void ClipStraightCorners(RingNode* outline, SolidRecord* record, const RingNode* seed,
                         double mergeDistance)
{
    const int32_t count = RingCount(outline);
    RingNode* c = RingFirst(outline);
    for (int32_t i = 0; i < count; ++i) {
        RingNode* following = RingNext(c);
        if (IsStraightCorner(c) && !IsStraightCorner(RingPrev(c)) && !IsStraightCorner(following)) {
            const RingNode* before = RingPrev(c);
            const double a = Vec3Distance(before->point, c->point);
            const double b = Vec3Distance(c->point, following->point);
            if (a <= kSliverEdgeRatio * b && b <= kSliverEdgeRatio * a) {
                AddOrientedTriangle(before, c, following, record, seed, 1, mergeDistance);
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

// Where crowded seeds make neighbouring cells disagree on a corner by more than the merge
// distance, the traced faces leave a crack: an edge of one cell that its neighbour splits at a
// corner of its own (a T-junction), or a thin gap between two cells. Both are mended once all
// cells are in, so that the solid is closed.
struct HalfEdge {
    int64_t key;  // from vertex in the high word, to vertex in the low
    int32_t face;
    int32_t edge;
};

int64_t EdgeKey(int32_t a, int32_t b)
{
    return (int64_t(a) << 32) | uint32_t(b);
}

int32_t FaceCorner(const SolidRecord* record, int32_t f, int32_t k)
{
    return record->faces[f].corners[k % 3];
}

// The half-edges of all faces, sorted by key; the caller frees the array.
HalfEdge* SortedHalfEdges(const SolidRecord* record, int32_t* count)
{
    *count = 0;
    HalfEdge* edges = static_cast<HalfEdge*>(std::malloc(sizeof(HalfEdge) * size_t(3 * record->faceCount + 1)));
    if (!edges)
        return nullptr;
    for (int32_t f = 0; f < record->faceCount; ++f) {
        for (int32_t k = 0; k < 3; ++k)
            edges[(*count)++] = HalfEdge{EdgeKey(FaceCorner(record, f, k), FaceCorner(record, f, k + 1)), f, k};
    }
    std::sort(edges, edges + *count, [](const HalfEdge& x, const HalfEdge& y) { return x.key < y.key; });
    return edges;
}

int32_t CountHalfEdges(const HalfEdge* edges, int32_t count, int64_t key)
{
    const HalfEdge* lo = std::lower_bound(edges, edges + count, key,
                                          [](const HalfEdge& e, int64_t k) { return e.key < k; });
    int32_t n = 0;
    for (; lo != edges + count && lo->key == key; ++lo)
        ++n;
    return n;
}

// Unmatched: run more often this way than back.
bool Unmatched(const HalfEdge* edges, int32_t count, int32_t a, int32_t b)
{
    return CountHalfEdges(edges, count, EdgeKey(a, b)) > CountHalfEdges(edges, count, EdgeKey(b, a));
}

// A copy of face f with other corners, keeping its tag, seed point and sliver flag.
void AddFaceLike(SolidRecord* record, int32_t f, int32_t a, int32_t b, int32_t c)
{
    const SolidFace& like = record->faces[f];
    int32_t ids[3] = {a, b, c};
    FaceSpec spec;
    FaceSpecInit(&spec);
    spec.ids = ids;
    spec.count = 3;
    spec.deferAdjacency = 1;
    spec.extraId = like.extraId;
    for (int32_t i = 0; i < 3; ++i)
        spec.extra[i] = like.extra[i];
    spec.descFlagA = like.descFlagA;
    spec.descFlagC = like.descFlagB;
    AddFace(record, &spec);
}

// Splits one unmatched edge a-b at a corner v of the neighbour's side (b to v unmatched, of
// another face) that lies between a and b, close to the edge. False when there is none.
bool SplitOneTJunction(SolidRecord* record, const HalfEdge* edges, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const int32_t f = edges[i].face;
        const int32_t k = edges[i].edge;
        const int32_t a = FaceCorner(record, f, k);
        const int32_t b = FaceCorner(record, f, k + 1);
        if (!Unmatched(edges, count, a, b))
            continue;
        Vec3 pa{};
        Vec3 pb{};
        GetVertex(a, record, &pa);
        GetVertex(b, record, &pb);
        const Vec3 ab = Vec3Sub(pb, pa);
        const double length2 = Vec3LengthSquared(ab);
        for (int32_t j = 0; j < count; ++j) {
            if (edges[j].face == f || FaceCorner(record, edges[j].face, edges[j].edge) != b)
                continue;
            const int32_t v = FaceCorner(record, edges[j].face, edges[j].edge + 1);
            if (v == a || !Unmatched(edges, count, b, v))
                continue;
            Vec3 pv{};
            GetVertex(v, record, &pv);
            const double t = Vec3Dot(Vec3Sub(pv, pa), ab) / length2;
            const Vec3 off = Vec3Sub(pv, Vec3Add(pa, Vec3Scale(t, ab)));
            if (!(t > 0.0 && t < 1.0) || Vec3LengthSquared(off) > 0.0625 * length2)
                continue;
            const int32_t c = FaceCorner(record, f, k + 2);
            record->faces[f].corners[(k + 1) % 3] = v;
            AddFaceLike(record, f, v, b, c);
            return true;
        }
    }
    return false;
}

// Fills each loop of unmatched edges with a fan of faces run the other way, tagged as the face
// of the loop's first edge. False when there is no loop to fill.
bool FillOpenLoops(SolidRecord* record, const HalfEdge* edges, int32_t count)
{
    constexpr int32_t kMaxLoop = 16;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t f = edges[i].face;
        int32_t loop[kMaxLoop];
        int32_t n = 0;
        int32_t a = FaceCorner(record, f, edges[i].edge);
        int32_t b = FaceCorner(record, f, edges[i].edge + 1);
        if (!Unmatched(edges, count, a, b))
            continue;
        loop[n++] = a;
        while (b != loop[0] && n < kMaxLoop) {
            loop[n++] = b;
            int32_t next = -1;
            for (int32_t j = 0; j < count && next < 0; ++j) {
                if (FaceCorner(record, edges[j].face, edges[j].edge) != b)
                    continue;
                const int32_t c = FaceCorner(record, edges[j].face, edges[j].edge + 1);
                if (Unmatched(edges, count, b, c))
                    next = c;
            }
            if (next < 0)
                break;
            b = next;
        }
        if (b != loop[0] || n < 3)
            continue;
        for (int32_t m = 1; m + 1 < n; ++m)
            AddFaceLike(record, f, loop[0], loop[m + 1], loop[m]);
        return true;
    }
    return false;
}

void CloseCracks(SolidRecord* record)
{
    constexpr int32_t kMaxMends = 64;
    for (int32_t mend = 0; mend < kMaxMends; ++mend) {
        int32_t count = 0;
        HalfEdge* edges = SortedHalfEdges(record, &count);
        if (!edges)
            return;
        const bool mended = SplitOneTJunction(record, edges, count) || FillOpenLoops(record, edges, count);
        std::free(edges);
        if (!mended)
            return;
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
    if (params.clipStraightCorners && RingCount(head) >= 4)
        ClipStraightCorners(head, record, seed, params.mergeDistance);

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
        AddOrientedTriangle(apex, b, c, record, seed, 0, params.mergeDistance);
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
    CloseCracks(record);
    ApplyOutlineParamsToSolid(record, params);
    ComputeFaceNormals(record);
    BuildEdgeAdjacency(record);
}
