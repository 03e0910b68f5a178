// The hull of an island's points by a Graham-style scan, its least width by rotating
// calipers, and the hull vertex that sets an island's turn.
#include "solids/IslandHull.h"

#include <cmath>

#include "projection/GeometryTests.h"
#include "solids/NetTable.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;
// Key of the pivot: below every HullAngle, which lies in [0, 2pi), so it never equals another
// node's key.
constexpr float kPivotKey = -999.0f;
constexpr double kNoWidthYet = 99999999999999.0;

Complex PointOf(const RingNode* node)
{
    return Complex{node->point.x, node->point.y};
}

Complex Difference(const RingNode* a, const RingNode* b)
{
    return Complex{a->point.x - b->point.x, a->point.y - b->point.y};
}

double Distance(const RingNode* a, const RingNode* b)
{
    const Complex d = Difference(a, b);
    return std::sqrt(d.re * d.re + d.im * d.im);
}

bool SamePoint(const RingNode* a, const RingNode* b)
{
    // z is compared too, though every gathered point has z 0.
    return a->point.x == b->point.x && a->point.y == b->point.y && a->point.z == b->point.z;
}

// The island's points gathered and reduced to their hull; the caller frees the list.
void GatherHull(const SolidRecord* record, int32_t island, RingNode* head)
{
    RingInitHead(head);
    GatherIslandPoints(record, island, head);
    BuildConvexHull2D(head);
}

}  // namespace

double HullAngle(Complex v)
{
    // Angle of v counterclockwise from +y, in [0, 2pi). Examples: (0, 1) gives 0, (-1, 0) gives
    // pi/2, (1, 0) gives -pi/2 + 2pi = 3pi/2.
    double a = -std::atan2(v.re, v.im);
    if (a < 0.0)
        a += kTwoPi;
    return a;
}

void GatherIslandPoints(const SolidRecord* record, int32_t island, RingNode* head)
{
    for (int32_t i = 0; i < kMaxPoints; ++i) {
        if (!record->netPointUsed[i] || record->netTableIsland[i] != island)
            continue;
        NetTableSlot slot;
        GetNetTableSlot(i, &slot, record);
        // Each node keeps its slot index as id, which FindHullVertexMaxHeight reads back to reach
        // the solid's vertex.
        RingNewPoint(Vec3{slot.x, slot.y, 0.0}, head->prev, i);
    }
}

void BuildConvexHull2D(RingNode* head)
{
    // Three points or fewer are already their own hull and stay in gathered order.
    if (RingCount(head) < 4)
        return;
    RingNode* pivot = RingFirst(head);
    // The pivot is the highest point; of equal heights the first met stays, unless a later node
    // repeats it exactly.
    for (RingNode* node = pivot->next; node != head; node = node->next) {
        if (node->point.y > pivot->point.y ||
            (node->point.y == pivot->point.y && node->point.x == pivot->point.x))
            pivot = node;
    }
    for (RingNode* node = RingFirst(head); node != head; node = node->next)
        node->key = node == pivot ? kPivotKey : float(HullAngle(Difference(node, pivot)));
    RingSortByKey(head);
    // Repeated points and points on one ray from the pivot leave one node each: the repeat,
    // and the nearer of two on a ray. The pivot itself is never the one let go.
    RingNode* v = RingFirst(head);
    while (v != head) {
        RingNode* n = RingNext(v);
        if (n == v)
            break;
        if (SamePoint(v, n)) {
            if (v == pivot) {
                RingDelete(n);
                continue;
            }
            RingNode* after = v->next;
            RingDelete(v);
            v = after;
            continue;
        }
        if (v->key == n->key && n != pivot && v != pivot) {
            if (Distance(n, pivot) > Distance(v, pivot)) {
                RingNode* after = v->next;
                RingDelete(v);
                v = after;
            } else {
                RingDelete(n);
            }
            continue;
        }
        v = v->next;
    }
    HullPopConcave(RingNext(pivot), pivot);
}

void HullPopConcave(RingNode* start, RingNode* pivot)
{
    RingNode* v = start;
    while (v != pivot) {
        RingNode* p = RingPrev(v);
        RingNode* n = RingNext(v);
        if (p == v)
            return;
        // A positive cross is a counterclockwise turn p, v, n and keeps v; a right turn or
        // straight line drops v and steps back to p, since removing v can make p concave. Example:
        // p (0, 0), v (1, 1), n (2, 0) give 1 * 0 - 1 * 2 = -2, so v goes.
        const double cross = (v->point.x - p->point.x) * (n->point.y - p->point.y) -
                             (v->point.y - p->point.y) * (n->point.x - p->point.x);
        if (cross <= 0.0) {
            RingDelete(v);
            v = p;
        } else {
            v = n;
        }
    }
}

void RemoveCollinearHullVertices(RingNode* head)
{
    RingNode* v = RingFirst(head);
    while (v != head) {
        RingNode* next = v->next;
        RingNode* p = RingPrev(v);
        RingNode* n = RingNext(v);
        // p - v and v - n point the same way when v lies on a straight run; the test is exact
        // float equality, and next is taken first so a deletion does not break the walk.
        if (p != v && n != v && HullAngle(Difference(p, v)) == HullAngle(Difference(v, n)))
            RingDelete(v);
        v = next;
    }
}

Complex HullCentroid(const RingNode* head)
{
    // Mean of the hull vertices, not the area centroid; an empty ring gives (0, 0).
    Complex sum{0.0, 0.0};
    int32_t count = 0;
    for (const RingNode* node = head->head->next; node != head->head; node = node->next) {
        sum.re += node->point.x;
        sum.im += node->point.y;
        ++count;
    }
    if (count > 0) {
        sum.re /= count;
        sum.im /= count;
    }
    return sum;
}

void RotatingCalipersMinWidth(RingNode* head, HullWidthResult* result)
{
    // Straight-run vertices go first so every caliper step passes a real corner.
    RemoveCollinearHullVertices(head);
    RingNode* first = RingFirst(head);
    RingNode* start = first == head ? nullptr : first;
    *result = HullWidthResult{start, start, start, start, kNoWidthYet, -1.0,
                              Complex{1.0, 0.0}, Complex{1.0, 0.0}, 0, 0.0};
    if (!start)
        return;
    RingNode* top = start;
    RingNode* bottom = start;
    for (RingNode* node = start->next; node != head; node = node->next) {
        if (node->point.y > top->point.y)
            top = node;
        if (node->point.y < bottom->point.y)
            bottom = node;
    }
    // The calipers start at the lowest and highest points, one pointing +x and one -x: two
    // parallel lines facing each other.
    Complex down{1.0, 0.0};
    Complex up{-1.0, 0.0};
    double turned = 0.0;
    // Each step advances one caliper by one hull vertex; twice round the hull is more than
    // the half turn needs even when rounding stalls a caliper on a repeated point.
    for (int32_t steps = 4 * RingCount(head) + 8; turned < kPi && steps > 0; --steps) {
        // Each theta is how far its caliper must turn to lie on its next hull edge, wrapped into
        // [0, 2pi); both calipers turn by the smaller and only that one's node advances. Example:
        // thetaB 0.3, thetaT 0.5: bottom steps on, both turn 0.3, and the pair is scored as side 0
        // at angle turned + 0.3.
        double thetaB = HullAngle(Difference(RingNext(bottom), bottom)) - HullAngle(down);
        double thetaT = HullAngle(Difference(RingNext(top), top)) - HullAngle(up);
        if (thetaB < 0.0)
            thetaB += kTwoPi;
        if (thetaT < 0.0)
            thetaT += kTwoPi;
        const bool lower = thetaB < thetaT;
        const double theta = lower ? thetaB : thetaT;
        const Complex turn = ComplexFromAngle(theta);
        down = ComplexMul(down, turn);
        up = ComplexMul(up, turn);
        if (lower)
            bottom = RingNext(bottom);
        else
            top = RingNext(top);
        EvaluateCaliperPair(bottom, top, result, lower ? 0 : 1, turned + theta);
        turned += theta;
    }
}

void EvaluateCaliperPair(RingNode* a, RingNode* b, HullWidthResult* result, int32_t side,
                         double angle)
{
    // The diameter keeps the farthest pair met across steps, with the unit direction from a toward
    // its predecessor.
    const double d = Distance(a, b);
    if (d > result->maxDiameter) {
        result->maxDiameter = d;
        result->diameterA = a;
        result->diameterB = b;
        result->diameterDirection = ComplexNormalize(Difference(RingPrev(a), a));
        result->side = side;
    }
    // The width across the caliper's edge: from the opposite node to the edge's line.
    RingNode* edgeEnd = side == 0 ? a : b;
    RingNode* measured = side == 0 ? b : a;
    Vec3 closest{};
    const double w = SegmentClosestPoint3D(RingPrev(edgeEnd)->point, edgeEnd->point,
                                           measured->point, &closest, 0);
    // A negative stored width counts as none yet, so the first pair always sets it; angle keeps
    // the total caliper turn at that step, which OrientNetIslands offsets.
    if (w < result->minWidth || result->minWidth < 0.0) {
        result->minWidth = w;
        result->widthA = a;
        result->widthB = b;
        result->widthDirection = ComplexNormalize(
            Complex{measured->point.x - closest.x, measured->point.y - closest.y});
        result->angle = angle;
        result->side = side;
    }
}

bool FindIslandMinWidthAngle(const SolidRecord* record, int32_t island, HullWidthResult* result)
{
    RingNode head;
    GatherHull(record, island, &head);
    RotatingCalipersMinWidth(&head, result);
    RingFreeAll(&head);
    // Always true; an empty island leaves the result as seeded, with null nodes.
    return true;
}

double MeasureIslandHullAngle(const SolidRecord* record, int32_t island)
{
    RingNode head;
    GatherHull(record, island, &head);
    double angle = 0.0;
    if (!RingIsEmpty(&head)) {
        const Complex centre = HullCentroid(&head);
        bool sign = false;
        // Mode 4 picks the hull vertex farthest from the centroid, any other mode the one whose
        // solid vertex has the greatest |y|; the turn is minus the HullAngle from centroid to that
        // vertex.
        const RingNode* chosen = record->islandOrientationMode == 4
                                     ? FindHullVertexFarthestAlong(record, &head, centre)
                                     : FindHullVertexMaxHeight(record, &head, &sign);
        const Complex p = PointOf(chosen);
        angle = -HullAngle(Complex{p.re - centre.re, p.im - centre.im});
    }
    RingFreeAll(&head);
    return angle;
}

RingNode* FindHullVertexFarthestAlong(const SolidRecord*, const RingNode* head, Complex centre)
{
    RingNode* choice = RingFirst(head);
    double best = 0.0;
    double bestAngle = HullAngle(PointOf(choice));
    for (RingNode* node = RingFirst(head); node != head->head; node = node->next) {
        const Complex p = PointOf(node);
        const double m = std::hypot(p.re - centre.re, p.im - centre.im);
        const double alpha = HullAngle(p);
        // A node wins when it is over 0.5% farther, or within 0.5% with a smaller angle of its own
        // position about the origin, not the centroid. Example: best 10, a node at 10.03 wins only
        // with a smaller angle, one at 10.06 wins outright.
        if (m > 1.005 * best || (m > 0.995 * best && alpha < bestAngle)) {
            choice = node;
            best = m;
            bestAngle = alpha;
        }
    }
    return choice;
}

RingNode* FindHullVertexMaxHeight(const SolidRecord* record, const RingNode* head, bool* sign)
{
    RingNode* choice = RingFirst(head);
    double best = 0.0;
    double bestAngle = 0.0;
    bool first = true;
    bool upper = true;
    for (RingNode* node = RingFirst(head); node != head->head; node = node->next) {
        const int32_t slot = node->id;
        // The node id is a net-table slot leading to the solid's vertex; a slot without one leaves
        // v at zero and so scores height 0.
        const int32_t vertex = slot >= 0 && slot < kMaxPoints ? record->netTableVertex[slot] : -1;
        Vec3 v{};
        if (vertex != kNoTableVertex)
            GetVertex(vertex, record, &v);
        const double m = std::fabs(v.y);
        // Ties are broken by the vertex's angle in the x-z plane, with a 1% band instead of 0.5%.
        const double alpha = HullAngle(Complex{v.x, v.z});
        if (first)
            bestAngle = alpha;
        first = false;
        if (m > 1.01 * best || (m > 0.99 * best && alpha < bestAngle)) {
            choice = node;
            best = m;
            bestAngle = alpha;
            // Records whether the winning vertex lies on or above y = 0; it is passed out through
            // sign.
            upper = v.y >= 0.0;
        }
    }
    *sign = upper;
    return choice;
}
