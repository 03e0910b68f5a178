// The island arrangement works on the net table alone: it moves net-table points and never
// touches faces, so the turn and fit of the net build see the arranged net.
#include "solids/IslandArrangement.h"

#include <cmath>

#include "projection/Complex.h"
#include "projection/ProjectionCodes.h"
#include "projection/SphereCoords.h"
#include "solids/IslandHull.h"
#include "solids/NetTable.h"
#include "solids/SolidKinds.h"

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kQuarterPi = 0.7853981633974483;
// Start value of every bound in IslandBoxes; an island left unmeasured keeps it with filled false,
// and only filled entries are ever read.
constexpr float kUnsetBound = -2.22f;
// Gaps as a share of size: 3% of the wider of two row neighbours between islands, and 3% of the
// lower island's height when one island is stacked on another.
constexpr double kGapFraction = 0.03;
// Island id that OrientNetIslands checks against last before measuring or turning anything.
constexpr int32_t kLastIslandNeverTurned = 19;

// Bounds per island id, rewritten whole by each MeasureIslands call; filled is true only for ids
// in the measured range that own a used slot.
struct IslandBoxes {
    float minX[kMaxIslands];
    float maxX[kMaxIslands];
    float minY[kMaxIslands];
    float maxY[kMaxIslands];
    bool filled[kMaxIslands];
};

bool SlotInIsland(const SolidRecord* record, int32_t i, int32_t island)
{
    return record->netPointUsed[i] && record->netTableIsland[i] == island;
}

// Scans all kMaxPoints slots, so each call is a full pass over the table.
bool IslandHasPoints(const SolidRecord* record, int32_t island)
{
    for (int32_t i = 0; i < kMaxPoints; ++i) {
        if (SlotInIsland(record, i, island))
            return true;
    }
    return false;
}

void MeasureIslands(const SolidRecord* record, int32_t first, int32_t last, IslandBoxes* boxes)
{
    // Every entry is reset first so bounds from an earlier pass never survive; ids outside
    // 0..kMaxIslands-1 are skipped below.
    for (int32_t k = 0; k < kMaxIslands; ++k) {
        boxes->minX[k] = boxes->maxX[k] = boxes->minY[k] = boxes->maxY[k] = kUnsetBound;
        boxes->filled[k] = false;
    }
    for (int32_t k = first; k <= last; ++k) {
        if (k < 0 || k >= kMaxIslands || !IslandHasPoints(record, k))
            continue;
        GetIslandBounds(record, &boxes->minX[k], &boxes->maxX[k], &boxes->minY[k],
                        &boxes->maxY[k], k);
        boxes->filled[k] = true;
    }
}

// Moves every used slot whose island satisfies the test by (dx, dy).
template <typename Test>
void MoveSlots(SolidRecord* record, double dx, double dy, Test test)
{
    // Writes go through SolidOwnedNetTable; when it gives null no slot moves.
    double* table = SolidOwnedNetTable(record);
    if (!table)
        return;
    for (int32_t i = 0; i < kMaxPoints; ++i) {
        if (!record->netPointUsed[i] || !test(int32_t(record->netTableIsland[i])))
            continue;
        table[2 * i] += dx;
        table[2 * i + 1] += dy;
    }
}

void ShiftAbove(SolidRecord* record, float aMinX, float aMaxY, float aMinY, int32_t b)
{
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
    if (!IslandHasPoints(record, b))
        return;
    GetIslandBounds(record, &minX, &maxX, &minY, &maxY, b);
    // Example: island A spans y 0 to 2 and b's lowest point is at 0.5, so dy = 2 - 0.5 + 0.03 * 2
    // = 1.56 and b's bottom lands at 2.06; dx puts b's left edge on A's.
    const double dx = double(aMinX) - double(minX);
    const double dy = double(aMaxY) - double(minY) + kGapFraction * std::fabs(double(aMinY) - double(aMaxY));
    // Every island numbered b or above moves by the same offset, so islands laid after b keep
    // their places relative to it.
    MoveSlots(record, dx, dy, [b](int32_t island) { return island >= b; });
}

// P(v, i): the net point of island i that stands for entry v of the vertex pair list.
int32_t PairPoint(const SolidRecord* record, int32_t v, int32_t island)
{
    const int32_t vertex = GetVertexPairEntry(record, v);
    return vertex < 0 ? -1 : FindNetPointOfVertex(record, vertex, island);
}

// The midpoint of slots p and q, found or added with q's vertex and island; -1 when either is
// missing or the table is full.
int32_t AddMidpoint(SolidRecord* record, int32_t p, int32_t q)
{
    if (p < 0 || q < 0)
        return -1;
    NetTableSlot a;
    NetTableSlot b;
    GetNetTableSlot(p, &a, record);
    GetNetTableSlot(q, &b, record);
    // Copying b keeps q's vertex and island on the midpoint; only x and y are averaged, and the
    // lookup may hand back a slot already at that spot.
    NetTableSlot middle = b;
    middle.x = (a.x + b.x) * 0.5;
    middle.y = (a.y + b.y) * 0.5;
    return FindOrAddNetTablePoint(record, middle);
}

// The two glue forms: island B's edge (pair j), its first half or the whole of it, laid onto
// the second half of island A's edge (pair i). Nothing moves when a corner or a midpoint is
// missing.
void GlueIslandEdge(SolidRecord* record, int32_t i, int32_t j, int32_t islandA, int32_t islandB,
                    bool firstHalfOfB)
{
    const int32_t p = PairPoint(record, i, islandA);
    const int32_t q = PairPoint(record, i + 1, islandA);
    const int32_t p2 = PairPoint(record, j, islandB);
    const int32_t q2 = PairPoint(record, j + 1, islandB);
    if (p < 0 || q < 0 || p2 < 0 || q2 < 0)
        return;
    // The call below puts p2 on m and lays p2 toward end along m toward q, scaled to that half's
    // length. Example: both edges 2 long, A's half is 1; B's first half is also 1, giving scale 1,
    // while B's whole edge is scaled by 1/2.
    const int32_t m = AddMidpoint(record, p, q);
    const int32_t end = firstHalfOfB ? AddMidpoint(record, p2, q2) : q2;
    if (m < 0 || end < 0)
        return;
    AlignIslandToSegment(record, m, q, p2, end, islandB);
}

// The strip and cap solids: each strip island hung on the one before along the meridian
// edges that the generator recorded as vertex pairs.
void GlueStripIslands(SolidRecord* record)
{
    // Island 2's first half edge (pairs 2 and 3) goes onto island 1's whole edge (pairs 0 and 1);
    // each later call reads the island placed just before it, so the calls must keep this order.
    const int32_t p22 = PairPoint(record, 2, 2);
    const int32_t p32 = PairPoint(record, 3, 2);
    const int32_t m = AddMidpoint(record, p22, p32);
    if (m >= 0)
        AlignIslandToSegment(record, PairPoint(record, 0, 1), PairPoint(record, 1, 1), p22, m, 2);
    AlignIslandHalfEdges(record, 2, 4, 2, 3);
    // The Tattoo1 strip ends at island 4, joined by its whole edge.
    if (record->kind == kSolidTattoo1) {
        AlignIslandEdgeToHalfEdge(record, 4, 6, 3, 4);
        return;
    }
    AlignIslandHalfEdges(record, 4, 6, 3, 4);
    AlignIslandHalfEdges(record, 6, 8, 4, 5);
    AlignIslandEdgeToHalfEdge(record, 8, 10, 5, 6);
}

bool TurnsIslands(int32_t kind)
{
    return IsSphericonKind(kind) || kind == kSolidCurvyCube || kind == kSolidBaseball ||
           kind == kSolidRhombicHexecontahedronA || kind == kSolidRhombicHexecontahedronB ||
           IsConformalFrontKind(kind) || IsTracedVariantKind(kind);
}

}  // namespace

int32_t GetVertexPairEntry(const SolidRecord* record, int32_t i)
{
    if (i < 0 || i >= kMaxPoints)
        return -1;
    // The list ends at its first -1; nothing after it belongs to the solid.
    for (int32_t k = 0; k <= i; ++k) {
        if (record->vertexPairs[k] < 0)
            return -1;
    }
    // Reached only when entries 0 to i are all set; each call rescans from entry 0.
    return record->vertexPairs[i];
}

void ArrangeNetIslands(SolidRecord* record)
{
    // The island range comes from used slots only; with none, first stays kMaxPoints and last -1,
    // the loops below are empty and OrientNetIslands only reapplies the stored angles.
    int32_t first = kMaxPoints;
    int32_t last = -1;
    for (int32_t i = 0; i < kMaxPoints; ++i) {
        if (!record->netPointUsed[i])
            continue;
        const int32_t island = record->netTableIsland[i];
        first = island < first ? island : first;
        last = island > last ? island : last;
    }
    if (last > kMaxIslands - 1)
        last = kMaxIslands - 1;
    // Turning comes first because every later step reads the bounds of the turned islands.
    if (TurnsIslands(record->kind))
        OrientNetIslands(record, first, last);

    IslandBoxes boxes;
    // First pass: each island is moved so its box's lower-left corner sits at the origin.
    MeasureIslands(record, first, last, &boxes);
    for (int32_t k = first; k <= last; ++k) {
        if (!boxes.filled[k])
            continue;
        const double dx = -double(boxes.minX[k]);
        const double dy = -double(boxes.minY[k]);
        MoveSlots(record, dx, dy, [k](int32_t island) { return island == k; });
    }
    // Measured again because the move changed every box; from here minX and minY are 0, so maxX is
    // the width.
    MeasureIslands(record, first, last, &boxes);
    double height[kMaxIslands] = {};
    double tallest = 0.0;
    for (int32_t k = first; k <= last; ++k) {
        if (!boxes.filled[k])
            continue;
        height[k] = std::fabs(double(boxes.maxY[k]) - double(boxes.minY[k]));
        tallest = height[k] > tallest ? height[k] : tallest;
    }
    // All islands now start at the origin, and each step pushes every later island right, so
    // island k + 1 ends at the sum of the steps before it. Example: widths 2 and 3 give a step of
    // 2 + 0.03 * 3 = 2.09. The lift centres each island on half the tallest height: tallest 4,
    // height 2 gives lift 1.
    for (int32_t k = first; k <= last; ++k) {
        if (!boxes.filled[k])
            continue;
        const double w = boxes.maxX[k];
        // The last island, or one whose successor has no points, measures its gap against itself.
        const double next = k + 1 <= last && boxes.filled[k + 1] ? double(boxes.maxX[k + 1]) : w;
        const double step = w + kGapFraction * (w > next ? w : next);
        MoveSlots(record, step, 0.0, [k](int32_t island) { return island > k; });
        const double lift = float(tallest / 2.0 - height[k] / 2.0);
        MoveSlots(record, 0.0, lift, [k](int32_t island) { return island == k; });
    }

    switch (record->kind) {
    case kSolidYangDodecahedron:
        ShiftIslandsApart(1, 7, record);
        break;
    case kSolidRhombicHexecontahedronA:
        ShiftIslandsAboveGroup(1, 5, 6, record);
        break;
    case kSolidRhombicHexecontahedronB:
        ShiftIslandsAboveGroup(1, 6, 7, record);
        break;
    case kSolidYangIcosahedron:
        // Islands 15 up go onto island 8 first; the second call then lifts island 8 and everything
        // above it, carrying that stack along onto island 1.
        ShiftIslandsApart(8, 15, record);
        ShiftIslandsApart(1, 8, record);
        break;
    case kSolidYangOct:
        ShiftIslandsApart(1, 5, record);
        break;
    case kSolidYangCube:
    case kSolidSquirclecube:
        ShiftIslandsApart(1, 4, record);
        break;
    case kSolidTattoo1:
    case kSolidTattoo2:
    case kSolidQuatretat:
        GlueStripIslands(record);
        break;
    case kSolidSquareboxB:
    case kSolidSquareboxBTwin:
    case kSolidSquircleboxB:
    case kSolidSquircleboxBTwin:
        // Anchors 0 to 2 are the net points of pair entries 0 to 2 on island 1, anchors 3 to 5
        // those of entries 3 to 5 on island 2; -1 when an entry lies past the list's end.
        for (int32_t v = 0; v < 6; ++v)
            record->anchorIds[v] = PairPoint(record, v, v < 3 ? 1 : 2);
        break;
    default:
        break;
    }
}

void OrientNetIslands(SolidRecord* record, int32_t first, int32_t last)
{
    // Modes 1 and 2 return before any angle is set or applied, so the islands stay exactly where
    // they are.
    const int32_t mode = record->islandOrientationMode;
    // A net whose last island is 19 keeps every island as it was laid, whatever the mode.
    if (mode == 1 || mode == 2 || last == kLastIslandNeverTurned)
        return;
    // With no island range nothing is measured, but the angles already stored are still applied.
    if (first > last) {
        ApplyIslandRotations(record);
        return;
    }
    for (int32_t k = first; k <= last; ++k) {
        if (k < 0 || k >= kMaxIslands)
            continue;
        double angle = 0.0;
        HullWidthResult width;
        // Modes 0, 5 and 6 offset the caliper turn at which the least width was found by a
        // quarter, none or an eighth of a full turn; 7 turns every island by an eighth; 3 and 4
        // use a chosen hull vertex; any other mode stores 0.
        switch (mode) {
        case 0:
            FindIslandMinWidthAngle(record, k, &width);
            angle = kHalfPi - width.angle;
            break;
        case 5:
            FindIslandMinWidthAngle(record, k, &width);
            angle = -width.angle;
            break;
        case 6:
            FindIslandMinWidthAngle(record, k, &width);
            angle = kQuarterPi - width.angle;
            break;
        case 7:
            angle = kQuarterPi;
            break;
        case 3:
        case 4:
            angle = MeasureIslandHullAngle(record, k);
            break;
        default:
            break;
        }
        // Islands outside first..last keep whatever angle they already held, and
        // ApplyIslandRotations applies those too.
        record->islandAngles[k] = angle;
    }
    ApplyIslandRotations(record);
}

void ApplyIslandRotations(SolidRecord* record)
{
    double* table = SolidOwnedNetTable(record);
    if (!table)
        return;
    for (int32_t i = 0; i < kMaxPoints; ++i) {
        const int32_t island = record->netTableIsland[i];
        if (!record->netPointUsed[i] || island < 0 || island >= kMaxIslands)
            continue;
        // Multiplying by the unit complex of the angle turns the point about the table origin, not
        // the island's own centre, so islands also shift; ArrangeNetIslands moves them back to the
        // origin afterwards.
        const Complex p = ComplexMul(Complex{table[2 * i], table[2 * i + 1]},
                                     ComplexFromAngle(record->islandAngles[island]));
        table[2 * i] = p.re;
        table[2 * i + 1] = p.im;
    }
}

void GetIslandBounds(const SolidRecord* record, float* minX, float* maxX, float* minY,
                     float* maxY, int32_t island)
{
    // Reads the table directly and rounds coordinates to float; with no table or no points the
    // outputs are left untouched, which is why callers set them first.
    if (!record->netTable)
        return;
    bool first = true;
    for (int32_t i = 0; i < kMaxPoints; ++i) {
        if (!SlotInIsland(record, i, island))
            continue;
        const float x = float(record->netTable[2 * i]);
        const float y = float(record->netTable[2 * i + 1]);
        if (first) {
            *minX = *maxX = x;
            *minY = *maxY = y;
            first = false;
            continue;
        }
        *minX = x < *minX ? x : *minX;
        *maxX = x > *maxX ? x : *maxX;
        *minY = y < *minY ? y : *minY;
        *maxY = y > *maxY ? y : *maxY;
    }
}

void ShiftIslandsApart(int32_t a, int32_t b, SolidRecord* record)
{
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
    if (!IslandHasPoints(record, a))
        return;
    GetIslandBounds(record, &minX, &maxX, &minY, &maxY, a);
    ShiftAbove(record, minX, maxY, minY, b);
}

void ShiftIslandsAboveGroup(int32_t a, int32_t b, int32_t c, SolidRecord* record)
{
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
    bool any = false;
    for (int32_t k = a; k <= b; ++k) {
        if (!IslandHasPoints(record, k))
            continue;
        float x0 = 0.0f, x1 = 0.0f, y0 = 0.0f, y1 = 0.0f;
        GetIslandBounds(record, &x0, &x1, &y0, &y1, k);
        // The first island with points seeds the union box, and each later one widens it.
        minX = !any || x0 < minX ? x0 : minX;
        maxX = !any || x1 > maxX ? x1 : maxX;
        minY = !any || y0 < minY ? y0 : minY;
        maxY = !any || y1 > maxY ? y1 : maxY;
        any = true;
    }
    if (any)
        ShiftAbove(record, minX, maxY, minY, c);
}

void AlignIslandToSegment(SolidRecord* record, int32_t a1, int32_t a2, int32_t b1, int32_t b2,
                          int32_t island)
{
    if (a1 < 0 || a2 < 0 || b1 < 0 || b2 < 0)
        return;
    double* table = SolidOwnedNetTable(record);
    if (!table)
        return;
    NetTableSlot pa1, pa2, pb1, pb2;
    GetNetTableSlot(a1, &pa1, record);
    GetNetTableSlot(a2, &pa2, record);
    GetNetTableSlot(b1, &pb1, record);
    GetNetTableSlot(b2, &pb2, record);
    // Edge vectors run from a2 to a1 and from b2 to b1, rounded to float; s matches B's length to
    // A's, so lengths 2 and 1 give s = 2.
    const float ax = float(pa1.x - pa2.x);
    const float ay = float(pa1.y - pa2.y);
    const float bx = float(pb1.x - pb2.x);
    const float by = float(pb1.y - pb2.y);
    const float lengthA = std::sqrt(ax * ax + ay * ay);
    const float lengthB = std::sqrt(bx * bx + by * by);
    // A segment of no length gives no scale.
    const double s = lengthA == 0.0f || lengthB == 0.0f ? 1.0 : double(lengthA / lengthB);
    const Complex turn = ComplexFromAngle(double(PolarAngleF(bx, by)) - double(PolarAngleF(ax, ay)));
    // Corner positions are copied before the loop because b1 may belong to the island and be
    // overwritten; b1 itself maps exactly onto a1 since its offset is zero.
    const double b1x = float(pb1.x);
    const double b1y = float(pb1.y);
    const double a1x = float(pa1.x);
    const double a1y = float(pa1.y);
    for (int32_t i = 0; i < kMaxPoints; ++i) {
        if (!SlotInIsland(record, i, island))
            continue;
        const Complex p = ComplexMul(turn, Complex{s * (table[2 * i] - b1x), s * (table[2 * i + 1] - b1y)});
        table[2 * i] = p.re + a1x;
        table[2 * i + 1] = p.im + a1y;
    }
}

void AlignIslandHalfEdges(SolidRecord* record, int32_t i, int32_t j, int32_t islandA,
                          int32_t islandB)
{
    GlueIslandEdge(record, i, j, islandA, islandB, true);
}

void AlignIslandEdgeToHalfEdge(SolidRecord* record, int32_t i, int32_t j, int32_t islandA,
                               int32_t islandB)
{
    GlueIslandEdge(record, i, j, islandA, islandB, false);
}
