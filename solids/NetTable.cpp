// The net table, the laying of flat faces, net faces, the island rules, the frame reset and
// the boundary queries.
#include "solids/NetTable.h"

#include <cmath>

#include "projection/GeometryTests.h"
#include "projection/Matrix4.h"
#include "solids/EdgeFlags.h"
#include "solids/FaceGeometry.h"
#include "solids/FaceGroups.h"
#include "solids/SolidKinds.h"

namespace {

// Two table points of the same island closer than the chosen tolerance count as one point; this is
// the tolerance for every kind not named in NetTableTolerance.
constexpr float kMergeTolerance = 0.002f;
constexpr float kTracedMergeTolerance = 1e-6f;
constexpr float kConformalMergeTolerance = 1e-7f;
// A point counts as on an edge when its squared distance from the edge is below this fraction of
// the edge's squared length.
constexpr double kOnEdgeFraction = 0.0001;

Complex SlotPoint(const NetTableSlot& slot)
{
    return Complex{slot.x, slot.y};
}

// An id out of range, or a record without a table, reads as the origin, so a face corner id of -1
// gives (0, 0) instead of reading outside the table.
Complex NetTableComplex(const SolidRecord* record, int32_t i)
{
    if (i < 0 || i >= kMaxPoints || !record->netTable)
        return Complex{0.0, 0.0};
    return Complex{record->netTable[2 * i], record->netTable[2 * i + 1]};
}

// Puts corner c of the face on P and turns the face about P so that the corner before c lies
// on the line towards Q.
void FitFlatFaceOnEdge(FlatFace* flat, int32_t c, Complex p, Complex q)
{
    const int32_t n = flat->cornerCount;
    // The shift is rounded through float, so after this loop corner c sits on P only to float
    // precision.
    const double dx = float(p.re - flat->corners[c].x);
    const double dy = float(p.im - flat->corners[c].y);
    for (int32_t k = 0; k < n; ++k) {
        flat->corners[k].x += dx;
        flat->corners[k].y += dy;
    }
    const NetTableSlot& before = flat->corners[(c - 1 + n) % n];
    Vec3f a{float(q.re - p.re), float(q.im - p.im), 0.0f};
    Vec3f b{float(before.x - flat->corners[c].x), float(before.y - flat->corners[c].y), 0.0f};
    Vec3fNormalizeSafe(&a);
    Vec3fNormalizeSafe(&b);
    // Both directions are unit vectors in the plane, so each atan2 gives its angle and theta is
    // their difference; the matrix turns the face about the z axis by that amount.
    const float theta = std::atan2(-a.x, -a.y) - std::atan2(-b.x, -b.y);
    Matrix4f turn;
    Matrix4fFromAxisAngle(Vec3f{0.0f, 0.0f, 1.0f}, theta, &turn);
    const float px = float(p.re);
    const float py = float(p.im);
    // The turn is done about P in float and written back as double, so every corner keeps only
    // float precision after a fit.
    for (int32_t k = 0; k < n; ++k) {
        Vec3f v{float(flat->corners[k].x - p.re), float(flat->corners[k].y - p.im), 0.0f};
        Vec3f turned{0.0f, 0.0f, 0.0f};
        Vec3fTransform(v, turn, &turned);
        flat->corners[k].x = double(turned.x + px);
        flat->corners[k].y = double(turned.y + py);
    }
}

// The mean of the flat face's corners, when it lies inside the face and inside net face j.
bool CentreInsideBoth(const FlatFace* flat, int32_t j, const SolidRecord* record)
{
    const int32_t n = flat->cornerCount;
    // A face of fewer than three corners has no inside, so it never overlaps by this test.
    if (n < 3)
        return false;
    // The mean of the corners is the point tried; for a face that is not convex it can fall
    // outside, and then the test answers false.
    Complex centre{0.0, 0.0};
    for (int32_t k = 0; k < n; ++k) {
        centre.re += flat->corners[k].x / n;
        centre.im += flat->corners[k].y / n;
    }
    // A centre lying on an edge of either face is rejected, as inside-or-outside is not decided
    // there.
    if (!FlatFaceContainsPoint(centre, flat) || PointOnFlatFaceEdge(centre, flat))
        return false;
    FlatFace laid;
    LoadNetFaceAsFlatFace(&laid, j, record);
    return FlatFaceContainsPoint(centre, &laid) && !PointOnFlatFaceEdge(centre, &laid);
}

// The group value of a face, -1 for a face that names no valid face.
int32_t GroupValueOf(const SolidRecord* record, int32_t face)
{
    // The index is checked before GetFaceGroupColour sees it.
    if (face < 0 || face >= kMaxFaces)
        return -1;
    return GetFaceGroupColour(face, record);
}

int32_t ClampGroupRow(int32_t group)
{
    // Clamps a group into a row of groupIslandPairs, for example -3 becomes 0 and anything past
    // the end becomes the last row.
    return group < 0 ? 0 : (group > kMaxGroups - 1 ? kMaxGroups - 1 : group);
}

}  // namespace

double NetTableTolerance(const SolidRecord* record)
{
    float tolerance = kMergeTolerance;
    // Traced kinds are tested first, so a kind that is both traced and conformal takes 1e-6; the
    // float value is widened to double, not retyped.
    if (IsTracedKind(record->kind) || IsTracedVariantKind(record->kind))
        tolerance = kTracedMergeTolerance;
    else if (IsConformalFrontKind(record->kind) || IsConformalTwinKind(record->kind))
        tolerance = kConformalMergeTolerance;
    return double(tolerance);
}

int32_t FindOrAddNetTablePoint(SolidRecord* record, const NetTableSlot& value)
{
    // Comparing squared distances avoids a square root: the default 0.002 becomes a limit of 4e-6.
    const double tolerance = NetTableTolerance(record);
    const double limit = tolerance * tolerance;
    const uint16_t island = uint16_t(value.island);
    if (record->netTable) {
        // The first used slot of the same island within tolerance is returned, in slot order, not
        // the nearest one.
        for (int32_t i = 0; i < kMaxPoints; ++i) {
            if (!record->netPointUsed[i] || record->netTableIsland[i] != island)
                continue;
            const double dx = record->netTable[2 * i] - value.x;
            const double dy = record->netTable[2 * i + 1] - value.y;
            if (dx * dx + dy * dy < limit)
                return i;
        }
    }
    // A constant net table has no free slot to fill.
    if (SolidOwnedNetTable(record)) {
        // The search for a free slot starts at the cursor and wraps to 0 at the end, trying at
        // most kMaxPoints slots.
        for (int32_t tries = 0; tries < kMaxPoints; ++tries) {
            const int32_t i = record->netTableCursor;
            if (i >= 0 && i < kMaxPoints && !record->netPointUsed[i]) {
                // The cursor is left on the slot just filled; as it is then marked used, the next
                // search steps past it.
                SetNetTableSlot(i, value, record);
                return i;
            }
            record->netTableCursor = int16_t(i + 1 >= kMaxPoints || i < 0 ? 0 : i + 1);
        }
    }
    // Reached both when every slot is taken and when the record's table is not its own.
    record->errorCode = kSolidErrorNetTableFull;
    return -1;
}

void GetNetTableSlot(int32_t i, NetTableSlot* value, const SolidRecord* record)
{
    // An index out of range gives an unused slot with every id at -1; x, y and corner are left as
    // they were.
    if (i < 0 || i >= kMaxPoints) {
        value->used = 0;
        value->vertex = -1;
        value->island = -1;
        value->slot = -1;
        return;
    }
    value->x = record->netTable ? record->netTable[2 * i] : 0.0;
    value->y = record->netTable ? record->netTable[2 * i + 1] : 0.0;
    const uint16_t vertex = record->netTableVertex[i];
    // The sentinel kNoTableVertex reads back as -1.
    value->vertex = vertex == kNoTableVertex ? -1 : int32_t(vertex);
    value->island = record->netTableIsland[i];
    value->slot = i;
    value->used = record->netPointUsed[i];
}

void SetNetTableSlot(int32_t i, const NetTableSlot& value, SolidRecord* record)
{
    // Only a table the record owns is written; for any other, or a bad index, nothing changes, not
    // even the used flag.
    double* table = SolidOwnedNetTable(record);
    if (i < 0 || i >= kMaxPoints || !table)
        return;
    table[2 * i] = value.x;
    table[2 * i + 1] = value.y;
    // A negative vertex is stored as kNoTableVertex, which GetNetTableSlot turns back into -1.
    record->netTableVertex[i] = value.vertex < 0 ? kNoTableVertex : uint16_t(value.vertex);
    record->netTableIsland[i] = uint16_t(value.island);
    record->netPointUsed[i] = 1;
}

Complex GetNetPointXY(int32_t i, const SolidRecord* record)
{
    if (i < 0 || i >= kMaxPoints)
        return Complex{0.0, 0.0};
    // Reads netPoints, a float store apart from the double netTable.
    return Complex{double(record->netPoints[i].x), double(record->netPoints[i].y)};
}

int32_t FindFirstUsedNetPoint(const SolidRecord* record)
{
    for (int32_t i = 0; i < kMaxPoints; ++i) {
        if (record->netPointUsed[i])
            return i;
    }
    // -1 when no slot is in use.
    return -1;
}

int32_t FindLastUsedNetPoint(const SolidRecord* record)
{
    for (int32_t i = kMaxPoints - 1; i >= 0; --i) {
        if (record->netPointUsed[i])
            return i;
    }
    // Returns 0 also when no slot is used, so the result alone does not tell that case from slot 0
    // being the last.
    return 0;
}

void MarkUsedNetPoints(SolidRecord* record)
{
    // The used flags are rebuilt only from the corners of net faces; ids out of range are skipped.
    for (uint8_t& used : record->netPointUsed)
        used = 0;
    int32_t highest = 0;
    for (int32_t f = 0; f < record->netFaceCount; ++f) {
        const SolidFace& face = record->faces[f];
        for (int32_t k = 0; k < face.netCornerCount; ++k) {
            const int32_t p = face.netCorners[k];
            if (p < 0 || p >= kMaxPoints)
                continue;
            record->netPointUsed[p] = 1;
            if (p > highest)
                highest = p;
        }
    }
    // The cursor is set to the highest id in use, so the next free-slot search begins there and
    // steps forward; with no net faces it is 0.
    record->netTableCursor = int16_t(highest);
}

int32_t FindVertexOfNetPoint(const SolidRecord* record, int32_t p)
{
    if (p < 0 || p >= kMaxPoints || !record->netPointUsed[p])
        return -1;
    // A vertex stored with the slot wins; otherwise the first net face corner that names the point
    // gives it through NetCornerVertex.
    if (record->netTableVertex[p] != kNoTableVertex)
        return record->netTableVertex[p];
    for (int32_t f = 0; f < record->netFaceCount; ++f) {
        const SolidFace& face = record->faces[f];
        for (int32_t k = 0; k < face.netCornerCount; ++k) {
            if (face.netCorners[k] != p)
                continue;
            return NetCornerVertex(record, f, k);
        }
    }
    return -1;
}

int32_t FindNetPointOfVertex(const SolidRecord* record, int32_t v, int32_t island)
{
    // Faces are searched in index order and the first corner of the island whose point maps to v
    // is returned; each corner test may itself scan every net face.
    for (int32_t f = 0; f < record->netFaceCount; ++f) {
        const SolidFace& face = record->faces[f];
        if (face.region != island)
            continue;
        for (int32_t k = 0; k < face.netCornerCount; ++k) {
            if (FindVertexOfNetPoint(record, face.netCorners[k]) == v)
                return face.netCorners[k];
        }
    }
    return -1;
}

void FlattenFace(const SolidRecord* record, int32_t f, FlatFace* flat, int32_t island)
{
    if (f < 0 || f >= record->faceCount)
        return;
    const SolidFace& face = record->faces[f];
    // The face is turned so that its normal points along -z; x and y of the turned corners then
    // form the flat copy and z is dropped.
    const Vec3 n{face.normal[0], face.normal[1], face.normal[2]};
    const Vec3 down{0.0, 0.0, -1.0};
    const Vec3 across{1.0, 0.0, 0.0};
    // Close to the view axis the turn goes by way of the x axis.
    const bool twoSteps = std::fabs(Vec3Dot(down, n)) > 0.9;
    Matrix4 first;
    Matrix4 second;
    Matrix4Identity(&first);
    Matrix4Identity(&second);
    if (twoSteps) {
        Matrix4RotateOnto(n, across, &first);
        Matrix4RotateOnto(across, down, &second);
    } else {
        Matrix4RotateOnto(n, down, &first);
    }
    // Corners past kMaxCorners are not copied.
    const int32_t count = face.cornerCount < kMaxCorners ? face.cornerCount : kMaxCorners;
    for (int32_t k = 0; k < count; ++k) {
        Vec3 v;
        GetVertex(face.corners[k], record, &v);
        Vec3 turned;
        Vec3Transform(v, first, &turned);
        if (twoSteps) {
            Vec3 again;
            Vec3Transform(turned, second, &again);
            turned = again;
        }
        NetTableSlot& corner = flat->corners[k];
        corner.x = turned.x;
        corner.y = turned.y;
        corner.vertex = face.corners[k];
        corner.island = island;
        // A slot of -1 and used 0 mark a corner that has no table point yet.
        corner.slot = -1;
        corner.corner = k;
        corner.used = 0;
    }
    flat->cornerCount = count;
    flat->sourceFace = f;
}

void PlaceFlatFaceOnNetEdge(FlatFace* flat, int32_t corner, int32_t netFace, int32_t netEdge,
                            SolidRecord* record)
{
    const int32_t n = flat->cornerCount;
    if (n < 1 || netFace < 0 || netFace >= kMaxFaces)
        return;
    const SolidFace& face = record->faces[netFace];
    const int32_t m = face.netCornerCount;
    if (m < 1)
        return;
    // Corner and edge are wrapped into range, negatives included: corner -1 on a four-cornered
    // face becomes 3.
    const int32_t c = ((corner % n) + n) % n;
    // P is the net face's corner at netEdge and Q the corner after it, so the face is laid along
    // that edge.
    const Complex p = NetTableComplex(record, face.netCorners[((netEdge % m) + m) % m]);
    const Complex q = NetTableComplex(record, face.netCorners[(((netEdge + 1) % m) + m) % m]);
    FitFlatFaceOnEdge(flat, c, p, q);
    // A fit that leaves the face wound the wrong way is mirrored by swapping x and y, which
    // reverses the winding, and is then fitted again.
    if (PolygonOrientation(flat) == -1) {
        for (int32_t k = 0; k < n; ++k) {
            const double x = flat->corners[k].x;
            flat->corners[k].x = flat->corners[k].y;
            flat->corners[k].y = x;
        }
        FitFlatFaceOnEdge(flat, c, p, q);
    }
}

bool FlatFaceOverlapsNet(FlatFace* flat, const SolidRecord* record, int32_t attachFace,
                         int32_t attachEdge)
{
    if (record->overlapFree)
        return false;
    // The bounds are refreshed first because TestFaceOverlapsPlaced reads them.
    FlatFaceBounds(flat);
    // The island is taken from the first corner; only net faces of that region are compared.
    const int32_t island = flat->cornerCount > 0 ? flat->corners[0].island : -1;
    for (int32_t j = 0; j < record->netFaceCount; ++j) {
        if (record->faces[j].region != island)
            continue;
        if (TestFaceOverlapsPlaced(flat, j, record, attachFace, attachEdge))
            return true;
    }
    return false;
}

bool TestFaceOverlapsPlaced(const FlatFace* flat, int32_t j, const SolidRecord* record,
                            int32_t attachFace, int32_t attachEdge)
{
    const SolidFace& face = record->faces[j];
    // bounds hold min x, max x, min y, max y; the comparisons are strict, so boxes that only touch
    // go on to the finer tests.
    if (face.netBounds[0] > flat->bounds[1] || flat->bounds[0] > face.netBounds[1] ||
        face.netBounds[2] > flat->bounds[3] || flat->bounds[2] > face.netBounds[3])
        return false;
    const int32_t m = face.netCornerCount;
    const int32_t n = flat->cornerCount;
    for (int32_t i = 0; i < m; ++i) {
        // The edge the face is attached to is shared by both and would always touch, so it is left
        // out.
        if (j == attachFace && i == attachEdge)
            continue;
        const Complex a = NetTableComplex(record, face.netCorners[i]);
        const Complex b = NetTableComplex(record, face.netCorners[(i + 1) % m]);
        for (int32_t k = 0; k < n; ++k) {
            const Complex c = SlotPoint(flat->corners[k]);
            const Complex d = SlotPoint(flat->corners[(k + 1) % n]);
            if (SegmentsCross2D(a, b, c, d) == kSegmentsCross)
                return true;
        }
    }
    // For the attach face every midpoint test is skipped, not just the shared edge.
    if (j != attachFace) {
        for (int32_t i = 0; i < m; ++i) {
            const Complex a = NetTableComplex(record, face.netCorners[i]);
            const Complex b = NetTableComplex(record, face.netCorners[(i + 1) % m]);
            const Complex middle{(a.re + b.re) * 0.5, (a.im + b.im) * 0.5};
            if (!PointOnFlatFaceEdge(middle, flat) && FlatFaceContainsPoint(middle, flat))
                return true;
        }
    }
    // A face laid exactly over another crosses no edge and has every midpoint on its own
    // boundary; a point inside both faces gives it away.
    return CentreInsideBoth(flat, j, record);
}

bool FlatFaceContainsPoint(Complex point, const FlatFace* flat)
{
    // The point is rounded to float, matching the float precision of fitted corners.
    const double mx = float(point.re);
    const double my = float(point.im);
    const int32_t n = flat->cornerCount;
    bool inside = false;
    for (int32_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = flat->corners[i].x, yi = flat->corners[i].y;
        const double xj = flat->corners[j].x, yj = flat->corners[j].y;
        // Even-odd rule along a ray towards +x; the half-open test counts a corner on the ray once
        // and never divides by a horizontal edge's zero height. For the unit square and (0.5, 0.5)
        // only the edge at x = 1 flips the answer, giving inside.
        if (((yi <= my && my < yj) || (yj <= my && my < yi)) &&
            mx < xi + (my - yi) * (xj - xi) / (yj - yi))
            inside = !inside;
    }
    return inside;
}

bool PointOnFlatFaceEdge(Complex point, const FlatFace* flat)
{
    const int32_t n = flat->cornerCount;
    for (int32_t k = 0; k < n; ++k) {
        double squaredLength = 0.0;
        // The limit is relative: for an edge of length 2 the squared length 4 gives 0.0004, so
        // points within 0.02 of the edge count as on it.
        const double d = SegmentDistanceSquared2D(SlotPoint(flat->corners[k]),
                                                  SlotPoint(flat->corners[(k + 1) % n]), point,
                                                  &squaredLength, 0);
        // A negative distance never counts as on the edge.
        if (d >= 0.0 && d < kOnEdgeFraction * squaredLength)
            return true;
    }
    return false;
}

void FlatFaceBounds(FlatFace* flat)
{
    const int32_t n = flat->cornerCount;
    // A face with no corners keeps its old bounds.
    if (n < 1)
        return;
    flat->bounds[0] = flat->bounds[1] = float(flat->corners[0].x);
    flat->bounds[2] = flat->bounds[3] = float(flat->corners[0].y);
    for (int32_t k = 1; k < n; ++k) {
        const float x = float(flat->corners[k].x);
        const float y = float(flat->corners[k].y);
        flat->bounds[0] = x < flat->bounds[0] ? x : flat->bounds[0];
        flat->bounds[1] = x > flat->bounds[1] ? x : flat->bounds[1];
        flat->bounds[2] = y < flat->bounds[2] ? y : flat->bounds[2];
        flat->bounds[3] = y > flat->bounds[3] ? y : flat->bounds[3];
    }
}

void LoadNetFaceAsFlatFace(FlatFace* flat, int32_t netFace, const SolidRecord* record)
{
    const SolidFace& face = record->faces[netFace];
    const int32_t n = face.netCornerCount < kMaxCorners ? face.netCornerCount : kMaxCorners;
    flat->cornerCount = n;
    // -1 marks a copy of a net face rather than a flattened solid face.
    flat->sourceFace = -1;
    for (int32_t k = 0; k < n; ++k) {
        NetTableSlot& corner = flat->corners[k];
        const int32_t id = face.netCorners[k];
        // A negative id becomes an unused corner at the origin; netCorners keeps the id either
        // way.
        if (id < 0) {
            corner = NetTableSlot{0.0, 0.0, -1, -1, -1, k, 0};
        } else {
            GetNetTableSlot(id, &corner, record);
            corner.corner = k;
        }
        flat->netCorners[k] = id;
    }
}

int32_t AddNetFace(SolidRecord* record, const int32_t* netCorners, int32_t count,
                   bool atGivenSlot, int32_t slot, int32_t)
{
    // A face needs three corners; fewer given are not made up from unset ids.
    if (count < kMinCorners || !netCorners)
        return -1;
    // At a given slot the face is written over and the count is left as it is; otherwise it is
    // appended.
    const int32_t index = atGivenSlot ? slot : record->netFaceCount;
    if (index < 0)
        return -1;
    if (index >= kMaxFaces) {
        record->errorCode = kSolidErrorNetFacesFull;
        return -1;
    }
    if (count > kMaxCorners)
        count = kMaxCorners;
    SolidFace& face = record->faces[index];
    face.netCornerCount = count;
    // Every link starts open before LinkNewNetFace runs, and unused corner entries hold -1.
    for (int32_t k = 0; k < kMaxCorners; ++k) {
        face.netCorners[k] = k < count ? netCorners[k] : -1;
        face.netLinks[k] = -1;
        face.netLinks2[k] = -1;
    }
    face.region = 0;
    if (!atGivenSlot)
        record->netFaceCount++;
    LinkNewNetFace(record, index);
    UpdateNetFaceBounds(record, index);
    return index;
}

void UpdateNetFaceBounds(SolidRecord* record, int32_t netFace)
{
    SolidFace& face = record->faces[netFace];
    bool first = true;
    // Corners with no valid point are skipped; with none valid the old bounds stay.
    for (int32_t k = 0; k < face.netCornerCount; ++k) {
        const int32_t id = face.netCorners[k];
        if (id < 0 || id >= kMaxPoints || !record->netTable)
            continue;
        const double x = record->netTable[2 * id];
        const double y = record->netTable[2 * id + 1];
        if (first) {
            face.netBounds[0] = face.netBounds[1] = x;
            face.netBounds[2] = face.netBounds[3] = y;
            first = false;
            continue;
        }
        face.netBounds[0] = x < face.netBounds[0] ? x : face.netBounds[0];
        face.netBounds[1] = x > face.netBounds[1] ? x : face.netBounds[1];
        face.netBounds[2] = y < face.netBounds[2] ? y : face.netBounds[2];
        face.netBounds[3] = y > face.netBounds[3] ? y : face.netBounds[3];
    }
}

bool FaceMayJoinIsland(const SolidRecord* record, int32_t f, int32_t island)
{
    const int32_t group = record->faces[f].group;
    // A face of no group, or any face of the twin kind, may join every island.
    if (group == -1 || IsConformalTwinKind(record->kind))
        return true;
    if (IsConformalFrontKind(record->kind)) {
        const int32_t row = ClampGroupRow(group);
        // For the front kind the group's row names the two islands it may join, for example row
        // {2, 7} accepts islands 2 and 7 only.
        return island == record->groupIslandPairs[row][0] ||
               island == record->groupIslandPairs[row][1];
    }
    // Otherwise the group must equal the island, and when placement restarts per island no grouped
    // face may join.
    if (record->restartPlacementPerIsland == 0)
        return group == island;
    return false;
}

int32_t FindUnplacedFace(const SolidRecord* record, int32_t island)
{
    // The lowest index wins.
    for (int32_t f = 0; f < record->faceCount; ++f) {
        if (!record->faces[f].placed && FaceMayJoinIsland(record, f, island))
            return f;
    }
    return -1;
}

int32_t FindUnplacedPreferredFace(const SolidRecord* record, int32_t island)
{
    for (int32_t f = 0; f < record->faceCount; ++f) {
        const SolidFace& face = record->faces[f];
        if (!face.placed && face.preferredStart == 1 && FaceMayJoinIsland(record, f, island))
            return f;
    }
    return -1;
}

void MarkFaceGroupUsed(SolidRecord* record, int32_t face, uint8_t value)
{
    // A face of no group has nothing to mark.
    const int32_t group = GroupValueOf(record, face);
    if (group >= 0 && group < kMaxGroups)
        record->groupStarted[group] = value;
}

bool FaceGroupAlreadyUsed(const SolidRecord* record, int32_t fromFace, int32_t toFace)
{
    const int32_t from = GroupValueOf(record, fromFace);
    const int32_t to = GroupValueOf(record, toFace);
    // Staying within one group, or going to a face with no valid group, never counts as used.
    if (from == to || to < 0 || to >= kMaxGroups)
        return false;
    return record->groupStarted[to] != 0;
}

int32_t OrderNetEdgesForUnfold(const SolidRecord* record, int32_t j, int32_t* order)
{
    const SolidFace& face = record->faces[j];
    const int32_t n = face.netCornerCount < kMaxCorners ? face.netCornerCount : kMaxCorners;
    int32_t count = 0;
    // Twin kind: edges whose face across is in the face's own group come first, those into other
    // groups next.
    if (IsConformalTwinKind(record->kind)) {
        const int32_t own = GetFaceGroupIndex(j, record);
        for (int32_t pass = 0; pass < 2; ++pass) {
            for (int32_t k = 0; k < n; ++k) {
                int32_t s = -1;
                int32_t c = -1;
                MapNetCornerToSolidCorner(j, k, &s, &c, record);
                // Edges that map to no solid corner, or have no face across, are left out of both
                // passes.
                if (s < 0 || s >= kMaxFaces || c < 0)
                    continue;
                const int32_t neighbour = record->faces[s].neighbourFace[c];
                if (neighbour < 0)
                    continue;
                const bool same = GetFaceGroupIndex(neighbour, record) == own;
                if (same == (pass == 0))
                    order[count++] = k;
            }
        }
        // An edge with no face across has nothing to offer; its slot stays empty so that
        // every corner of the face still has an entry to read.
        while (count < n)
            order[count++] = -1;
        // Always n, counting the -1 padding.
        return count;
    }
    // Edges with the second fold mark first, plain ones next, those with the first mark last.
    int32_t rank[kMaxCorners];
    for (int32_t k = 0; k < n; ++k) {
        int32_t s = -1;
        int32_t c = -1;
        MapNetCornerToSolidCorner(j, k, &s, &c, record);
        // Rank 1 covers plain edges and those with nothing across; within each rank edges keep
        // corner order. With four edges, edge 2 marked second and edge 0 marked first, the order
        // is 2, 1, 3, 0.
        rank[k] = 1;
        if (s < 0 || s >= kMaxFaces || c < 0 || record->faces[s].neighbourFace[c] < 0)
            continue;
        if (EdgeHasFoldMark2(record, s, c))
            rank[k] = 0;
        else if (EdgeHasFoldMark1(record, s, c))
            rank[k] = 2;
    }
    for (int32_t r = 0; r < 3; ++r) {
        for (int32_t k = 0; k < n; ++k) {
            if (rank[k] == r)
                order[count++] = k;
        }
    }
    return count;
}

void ResetNetLayout(SolidRecord* record, float frameHeight, float tabSize)
{
    if (!record)
        return;
    // The frame spans x 0 to 1 and y 0 to frameHeight, with its centre in the middle.
    record->frame[0] = 0.0f;
    record->frame[1] = 1.0f;
    record->frame[2] = 0.0f;
    record->frame[3] = frameHeight;
    record->fittedBounds[0] = 0.0f;
    record->fittedBounds[1] = 1.0f;
    record->fittedBounds[2] = 0.0f;
    record->fittedBounds[3] = 1.0f;
    record->frameCentre[0] = 0.5f;
    record->frameCentre[1] = frameHeight / 2.0f;
    record->layoutParam = tabSize;
    record->fitScale = 1.0f;
    record->netPointCount = 0;
    record->netTriangleCount = 0;
    record->unitFrame = 0;
    record->markerCount = 0;
    for (int32_t& marker : record->groupMarker)
        marker = -1;
    for (int32_t i = 1; i <= kModuloRows; ++i) {
        for (int32_t j = 0; j < kModuloColumns; ++j)
            record->moduloTable[i - 1][j] = j % i;
    }
    record->errorCode = 0;
    InvalidateNetBuildKey(record);
}

bool FindOpenUntabbedNetEdge(const SolidRecord* record, int32_t* netFace, int32_t* edge)
{
    for (int32_t f = 0; f < record->netFaceCount; ++f) {
        const SolidFace& face = record->faces[f];
        for (int32_t k = 0; k < face.netCornerCount; ++k) {
            // Edges marked traced are passed over; the first open one in face and edge order is
            // returned.
            if (face.netLinks[k] < 0 && face.edgeTraced[k] == 0) {
                *netFace = f;
                *edge = k;
                return true;
            }
        }
    }
    return false;
}

int32_t CountLinkedNetEdges(const SolidRecord* record, int32_t netFace)
{
    const SolidFace& face = record->faces[netFace];
    int32_t count = 0;
    for (int32_t k = 0; k < face.netCornerCount; ++k)
        count += face.netLinks[k] >= 0 ? 1 : 0;
    return count;
}

bool FindOpenNetEdgeOfIsland(const SolidRecord* record, int32_t* netFace, int32_t* edge,
                             int32_t island)
{
    for (int32_t f = 0; f < record->netFaceCount; ++f) {
        const SolidFace& face = record->faces[f];
        if (face.region != island)
            continue;
        for (int32_t k = 0; k < face.netCornerCount; ++k) {
            // Unlike FindOpenUntabbedNetEdge, traced edges are returned here too.
            if (face.netLinks[k] < 0) {
                *netFace = f;
                *edge = k;
                return true;
            }
        }
    }
    return false;
}

bool NextOpenEdgeAroundVertex(const SolidRecord* record, int32_t* netFace, int32_t* edge)
{
    int32_t f = *netFace;
    if (f < 0 || f >= record->netFaceCount || record->faces[f].netCornerCount < 1)
        return false;
    // The walk starts at the edge after the given one on the same face.
    int32_t e = (*edge + 1) % record->faces[f].netCornerCount;
    // Links that ran in a circle would never reach an open edge; no walk around one vertex
    // crosses more edges than the net has.
    const int32_t limit = record->netFaceCount * kMaxCorners + 1;
    for (int32_t step = 0; step < limit; ++step) {
        const SolidFace& face = record->faces[f];
        // A negative link is an open edge and ends the walk; otherwise netLinks2 names the edge of
        // the linked face to continue from.
        const int32_t next = face.netLinks[e];
        if (next < 0) {
            *netFace = f;
            *edge = e;
            return true;
        }
        const int32_t across = face.netLinks2[e];
        // Links to a face or edge out of range end the walk with false, leaving the outputs
        // unchanged.
        if (next >= record->netFaceCount || across < 0 ||
            across >= record->faces[next].netCornerCount)
            return false;
        f = next;
        e = across;
    }
    return false;
}
