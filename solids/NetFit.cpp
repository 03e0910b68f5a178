// The net fit, the island joins, the markers and the net bounds.
#include "solids/NetFit.h"

#include <cmath>

#include "projection/ViewRotation.h"
#include "solids/EdgeFlags.h"
#include "solids/FaceGeometry.h"
#include "solids/NetTable.h"

namespace {

constexpr int32_t kBoundaryStepLimit = 6011;
constexpr double kMarkerMergeSquared = 4e-10;

// One open net edge of an island mapped onto the solid.
struct BoundaryEdge {
    int32_t netFace;
    int32_t netEdge;
    int32_t face;  // the solid face of the net face, and its edge
    int32_t edge;
    int32_t across;  // the solid face across that edge, and its edge
    int32_t acrossEdge;
};

void MapBoundaryEdge(const SolidRecord* record, int32_t j, int32_t e, BoundaryEdge* out)
{
    const SolidFace& net = record->faces[j];
    out->netFace = j;
    out->netEdge = e;
    out->face = net.sourceFace;
    const int32_t n = net.netCornerCount;
    out->edge = n > 0 ? ((net.cornerOffset + e) % n + n) % n : -1;
    out->across = -1;
    out->acrossEdge = -1;
    if (out->face >= 0 && out->face < kMaxFaces)
        GetNeighbourEdge(out->face, out->edge, record, &out->across, &out->acrossEdge);
}

// Walks the island's open boundary once, from its first open edge back to it; the visitor
// returns true to stop. False when the island has no open edge.
template <typename Visit>
bool WalkIslandBoundary(const SolidRecord* record, int32_t island, Visit visit)
{
    int32_t startFace = -1;
    int32_t startEdge = -1;
    if (!FindOpenNetEdgeOfIsland(record, &startFace, &startEdge, island))
        return false;
    int32_t face = startFace;
    int32_t edge = startEdge;
    for (int32_t step = 0; step < kBoundaryStepLimit; ++step) {
        BoundaryEdge boundary;
        MapBoundaryEdge(record, face, edge, &boundary);
        if (visit(boundary))
            return true;
        if (!NextOpenEdgeAroundVertex(record, &face, &edge))
            return true;
        if (face == startFace && edge == startEdge)
            return true;
    }
    return true;
}

bool UncutAcross(SolidRecord* record, const BoundaryEdge& edge)
{
    return edge.across >= 0 && EdgeUncut(record, edge.across, edge.acrossEdge);
}

// Finds or appends the point among the vertices (within 2e-5); -1 and error 5 when neither.
int32_t FindOrAppendMarkerVertex(SolidRecord* record, Vec3 point)
{
    const int32_t found = FindVertexNear(record, point, std::sqrt(kMarkerMergeSquared));
    if (found >= 0)
        return found;
    int32_t added = 0;
    const int32_t index = FindOrAddVertex(record, point, 0.0, &added);
    if (index < 0)
        record->errorCode = kSolidErrorVerticesFull;
    return index;
}

// Takes the point into the bounds; the first point starts them.
void WidenBounds(const NetPoint& p, bool* started, float* minX, float* maxX, float* minY,
                 float* maxY)
{
    if (!*started) {
        *minX = *maxX = p.x;
        *minY = *maxY = p.y;
        *started = true;
        return;
    }
    *minX = p.x < *minX ? p.x : *minX;
    *maxX = p.x > *maxX ? p.x : *maxX;
    *minY = p.y < *minY ? p.y : *minY;
    *maxY = p.y > *maxY ? p.y : *maxY;
}

// Where an edge lies on the boundary of its island (a strip's edge, glued to the next island's
// in single precision) the two islands' edges lie a hundred-millionth or so apart, and a point
// between them is in neither: a point of such an edge is taken this far inside its face.
constexpr double kInsideBoundaryEdge = 3e-8;

// The place in the fitted net of a point on a solid edge: on the first net face that lays the
// edge, moved into that face when no other face lays the same edge beside it.
bool FindEdgePointInNet(const SolidRecord* record, const EdgePoint& point, double* x, double* y)
{
    int32_t faces = 0;
    int32_t ends[2] = {-1, -1};
    int32_t inner = -1;
    for (int32_t i = 0; i < record->netFaceCount && i < kMaxFaces; ++i) {
        const SolidFace& net = record->faces[i];
        const int32_t n = net.netCornerCount;
        for (int32_t k = 0; k < n && n <= kMaxCorners; ++k) {
            const int32_t a = NetCornerVertex(record, i, k);
            const int32_t b = NetCornerVertex(record, i, (k + 1) % n);
            const bool forward = a == point.from && b == point.to;
            if (!forward && !(a == point.to && b == point.from))
                continue;
            const int32_t qa = net.netCorners[forward ? k : (k + 1) % n];
            const int32_t qb = net.netCorners[forward ? (k + 1) % n : k];
            if (qa < 0 || qa >= kMaxPoints || qb < 0 || qb >= kMaxPoints)
                continue;
            if (faces == 0) {
                ends[0] = qa;
                ends[1] = qb;
                inner = net.netCorners[(k + 2) % n];
            }
            if (qa == ends[0] && qb == ends[1])
                ++faces;
        }
    }
    if (ends[0] < 0)
        return false;
    const NetPoint& from = record->netPoints[ends[0]];
    const NetPoint& to = record->netPoints[ends[1]];
    const double ex = double(to.x) - double(from.x);
    const double ey = double(to.y) - double(from.y);
    *x = double(from.x) + point.at * ex;
    *y = double(from.y) + point.at * ey;
    const double length = std::sqrt(ex * ex + ey * ey);
    if (faces == 1 && length > 0.0 && inner >= 0 && inner < kMaxPoints) {
        // The normal to the edge on the side of the face's next corner.
        const NetPoint& q = record->netPoints[inner];
        const double side = ex * (double(q.y) - double(from.y)) - ey * (double(q.x) - double(from.x));
        const double sign = side >= 0.0 ? 1.0 : -1.0;
        *x -= sign * kInsideBoundaryEdge * ey / length;
        *y += sign * kInsideBoundaryEdge * ex / length;
    }
    return true;
}

}  // namespace

void CentreNetOnPole(SolidRecord* record)
{
    double x = 0.0;
    double y = 0.0;
    if (!record->centreOnPole || !FindEdgePointInNet(record, record->pole, &x, &y))
        return;
    // Moved in doubles, so that the points about the pole keep their full precision.
    const double dx = double(record->frameCentre[0]) - x;
    const double dy = double(record->frameCentre[1]) - y;
    for (int32_t i = 0; i < record->netPointCount && i < kMaxPoints; ++i) {
        if (!record->netPointUsed[i])
            continue;
        NetPoint& p = record->netPoints[i];
        p.x = float(double(p.x) + dx);
        p.y = float(double(p.y) + dy);
    }
    for (int32_t k = 0; k < 4; ++k)
        record->fittedBounds[k] = float(double(record->fittedBounds[k]) + (k < 2 ? dx : dy));
    if (record->fitScale != 0.0f) {
        record->netCentre[0] = float(double(record->netCentre[0]) - dx / record->fitScale);
        record->netCentre[1] = float(double(record->netCentre[1]) - dy / record->fitScale);
    }
}

void FitNetToFrame(SolidRecord* record, int32_t mode)
{
    record->invFitWidth = 1.0f;
    record->invFitHeight = 1.0f;
    if (mode == kFitUnchanged)
        return;
    if (FindFirstUsedNetPoint(record) < 0) {
        record->fitScale = 1.0f;
        return;
    }
    if (record->unitFrame) {
        record->frame[0] = -1.0f;
        record->frame[1] = 1.0f;
        record->frame[2] = -1.0f;
        record->frame[3] = 1.0f;
    }
    const float w = record->frame[1] - record->frame[0];
    const float h = record->frame[3] - record->frame[2];
    record->frameCentre[0] = (record->frame[0] + record->frame[1]) / 2.0f;
    record->frameCentre[1] = (record->frame[2] + record->frame[3]) / 2.0f;
    float bounds[4];
    if (record->useFixedBounds) {
        for (int32_t i = 0; i < 4; ++i)
            bounds[i] = record->fixedBounds[i];
    } else {
        GetNetBounds(record, &bounds[0], &bounds[1], &bounds[2], &bounds[3]);
    }
    record->netCentre[0] = (bounds[0] + bounds[1]) / 2.0f;
    record->netCentre[1] = (bounds[2] + bounds[3]) / 2.0f;
    const float netWidth = bounds[1] - bounds[0];
    const float netHeight = bounds[3] - bounds[2];
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float s = 1.0f;
    if (mode == kFitIntoFrame) {
        // A net without width or height (a single point or a line) keeps its size.
        const float sx = netWidth > 0.0f ? w / netWidth : 0.0f;
        const float sy = netHeight > 0.0f ? h / netHeight : 0.0f;
        if (sx <= 0.0f && sy <= 0.0f) {
            s = 1.0f;
        } else if ((sy > sx && sx > 0.0f) || sy <= 0.0f) {
            s = sx;
            record->invFitWidth = 1.0f / w;
        } else {
            s = sy;
            record->invFitHeight = 1.0f / h;
        }
        offsetX = record->netCentre[0];
        offsetY = record->netCentre[1];
    } else if (mode == kFitSingleFace) {
        s = record->singleFaceScale;
        record->netCentre[0] = 0.0f;
        record->netCentre[1] = 0.0f;
        offsetX = record->singleFaceOffset[0];
        offsetY = record->singleFaceOffset[1];
    } else {
        return;
    }
    const float cx = record->frameCentre[0];
    const float cy = record->frameCentre[1];
    for (int32_t i = 0; i < record->netPointCount && i < kMaxPoints; ++i) {
        if (!record->netPointUsed[i])
            continue;
        NetPoint& p = record->netPoints[i];
        p.x = (p.x - offsetX) * s + cx;
        p.y = (p.y - offsetY) * s + cy;
    }
    record->fitScale = s;
    record->fittedBounds[0] = (bounds[0] - offsetX) * s + cx;
    record->fittedBounds[1] = (bounds[1] - offsetX) * s + cx;
    record->fittedBounds[2] = (bounds[2] - offsetY) * s + cy;
    record->fittedBounds[3] = (bounds[3] - offsetY) * s + cy;
}

void CopyNetScaleToContext(const SolidRecord* record, Viewport* viewport)
{
    viewport->scale = double(record->fitScale);
    viewport->inverseScale = 1.0 / double(record->fitScale);
    viewport->cx = double(record->frameCentre[0]) - 0.5;
}

bool NetHasIslandJoins(const SolidRecord* record)
{
    return record->islandCount >= 2 && record->joinIslands;
}

bool ChooseIslandJoinEdge(SolidRecord* record, int32_t island)
{
    // 1: the first boundary face across which the solid face has exactly two seam edges.
    BoundaryEdge chosen{};
    bool found = false;
    WalkIslandBoundary(record, island, [&](const BoundaryEdge& e) {
        if (e.across < 0 || CountSeamEdges(record, e.across) != 2)
            return false;
        chosen = e;
        found = true;
        return true;
    });
    if (found && UncutAcross(record, chosen))
        return true;
    // 2: the face across with the shortest longest edge.
    found = false;
    double best = 0.0;
    WalkIslandBoundary(record, island, [&](const BoundaryEdge& e) {
        if (e.across < 0)
            return false;
        const double longest = FaceLongestEdge(record, e.across);
        if (!found || longest < best) {
            best = longest;
            chosen = e;
            found = true;
        }
        return false;
    });
    if (found && UncutAcross(record, chosen))
        return true;
    // 3: a leaf of the net.
    found = false;
    WalkIslandBoundary(record, island, [&](const BoundaryEdge& e) {
        if (e.across < 0)
            return false;
        const int32_t net = record->faces[e.across].netFace;
        if (net < 0 || net >= kMaxFaces || CountLinkedNetEdges(record, net) != 1)
            return false;
        chosen = e;
        found = true;
        return true;
    });
    if (found && UncutAcross(record, chosen))
        return true;
    // 4: the first boundary edge that starts a marked seam.
    found = false;
    WalkIslandBoundary(record, island, [&](const BoundaryEdge& e) {
        if (e.face < 0 || !EdgeHasSeamStart(record, e.face, e.edge))
            return false;
        chosen = e;
        found = true;
        return true;
    });
    return found && EdgeUncut(record, chosen.face, chosen.edge);
}

void AddMarkerTriangle(SolidRecord* record, Vec3* centre, double size, int32_t group,
                       const Placement& placement, int32_t value, Vec3* p0, Vec3* p1, Vec3* p2)
{
    if (record->markerCount >= kMaxMarkers) {
        record->errorCode = kSolidErrorMarkersFull;
        return;
    }
    Vec3 placed;
    Vec3RotateAboutLine(&placed, placement.origin, placement.axis, placement.value, *centre);
    Vec3TransformAffine(centre, placement.matrix, placed);
    const int32_t centreVertex = FindOrAppendMarkerVertex(record, *centre);
    if (centreVertex < 0)
        return;
    MarkerEntry& marker = record->markers[record->markerCount];
    marker.used = 1;
    marker.centreVertex = centreVertex;
    Vec3 a;
    Vec3 b;
    Vec3RotateAboutLine(&placed, placement.origin, placement.axis, placement.value,
                        Vec3{size, 0.0, 0.0});
    Vec3TransformAffine(&a, placement.matrix, placed);
    Vec3RotateAboutLine(&placed, placement.origin, placement.axis, placement.value,
                        Vec3{0.0, 0.0, 0.0});
    Vec3TransformAffine(&b, placement.matrix, placed);
    marker.length = Vec3Distance(a, b);
    marker.group = group;
    marker.value = value;
    if (group >= 0 && group < kMaxGroups)
        record->groupMarker[group] = record->markerCount;
    Vec3* corners[3] = {p0, p1, p2};
    for (int32_t k = 0; k < 3; ++k) {
        Vec3RotateAboutLine(&placed, placement.origin, placement.axis, placement.value,
                            *corners[k]);
        Vec3TransformAffine(corners[k], placement.matrix, placed);
        marker.vertexIds[k] = FindOrAppendMarkerVertex(record, *corners[k]);
    }
    record->markerCount++;
}

void GetNetBounds(const SolidRecord* record, float* minX, float* maxX, float* minY, float* maxY)
{
    *minX = *maxX = *minY = *maxY = 0.0f;
    const int32_t first = FindFirstUsedNetPoint(record);
    if (first < 0)
        return;
    // The first used point starts the bounds even when it lies past the net point count.
    bool started = false;
    WidenBounds(record->netPoints[first], &started, minX, maxX, minY, maxY);
    for (int32_t i = first + 1; i < record->netPointCount && i < kMaxPoints; ++i) {
        if (record->netPointUsed[i])
            WidenBounds(record->netPoints[i], &started, minX, maxX, minY, maxY);
    }
}

void GetNetFaceBounds(const SolidRecord* record, float* minX, float* maxX, float* minY,
                      float* maxY, int32_t id, int32_t mode)
{
    bool started = false;
    for (int32_t t = 0; t < record->netTriangleCount; ++t) {
        const NetTriangle& triangle = record->netTriangles[t];
        const bool selected = (mode == kFaceBoundsFace && triangle.face == id) ||
                              (mode == kFaceBoundsIsland && triangle.aux == id) ||
                              (mode == kFaceBoundsGroup && triangle.groupIndex == id) ||
                              mode == kFaceBoundsAll;
        if (!selected)
            continue;
        for (int32_t corner : triangle.corners) {
            if (corner >= 0 && corner < kMaxPoints)
                WidenBounds(record->netPoints[corner], &started, minX, maxX, minY, maxY);
        }
    }
}
