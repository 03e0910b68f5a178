// The net build for a solid kind and its cache.
#include "solids/NetBuild.h"

#include <cmath>
#include <new>

#include "base/HeapBlocks.h"
#include "projection/Plane.h"
#include "solids/EdgeFlags.h"
#include "solids/FaceGeometry.h"
#include "solids/FaceGroups.h"
#include "solids/NetFit.h"
#include "solids/NetMatching.h"
#include "solids/NetTable.h"
#include "solids/NetTriangles.h"
#include "solids/SolidBuilder.h"
#include "solids/SolidKinds.h"

namespace {

// Bounds the walk along one boundary loop, so an edge chain that never reaches a traced edge stops
// after 1001 edges.
constexpr int32_t kTraceStepLimit = 1001;
// Corner marks have legs one sixteenth of the net's shorter side.
constexpr float kCornerMarkFraction = 0.0625f;

// Layouts that run the completion steps (relink, normals, adjacency, matching) in BuildNetForKind.
bool CompletesTableNet(int32_t layout)
{
    return layout == kLayoutTabbed || layout == kLayoutComplete || layout == kLayoutSingleFace;
}

bool AddsTabs(int32_t layout)
{
    return layout == kLayoutTabbed || layout == kLayoutSingleFace;
}

bool MapsThroughFaces(int32_t layout)
{
    // These layouts may find a net point's solid vertex through its face corner when the record
    // has no table of vertices.
    return CompletesTableNet(layout) || layout == kLayoutUnfolded;
}

// Turns every net point by the angle and gives it its point on the solid.
void TurnAndCopyNetPoints(SolidRecord* record, int32_t layout, double angle)
{
    // Turns each point counter-clockwise by angle. For example, pi/2 sends (1,0) to (0,1).
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (int32_t i = 0; i < record->netFaceCount; ++i) {
        const SolidFace& face = record->faces[i];
        for (int32_t k = 0; k < face.netCornerCount; ++k) {
            const int32_t q = face.netCorners[k];
            double x = 0.0;
            double y = 0.0;
            if (q < 0 || !GetNetTablePoint(q, record, &x, &y))
                continue;
            NetPoint& point = record->netPoints[q];
            point.x = float(x * c - y * s);
            point.y = float(x * s + y * c);
            int32_t vertex = -1;
            // A point whose vertex cannot be found, or whose layout gives no way to find it, keeps
            // its old X, Y and Z.
            if (record->netTableVertices) {
                vertex = record->netTableVertices[q];
            } else if (MapsThroughFaces(layout)) {
                vertex = NetCornerVertex(record, i, k);
            } else {
                continue;
            }
            Vec3 v;
            if (!GetVertexOriented(&v, vertex, record))
                continue;
            point.X = float(v.x);
            point.Y = float(v.y);
            point.Z = float(v.z);
        }
    }
}

void PlaceMarkers(SolidRecord* record)
{
    for (int32_t m = 0; m < record->markerCount && m < kMaxMarkers; ++m) {
        MarkerEntry& marker = record->markers[m];
        Vec3 centre;
        Vec3 corners[3];
        // A marker whose vertices were never found keeps its place and plane.
        bool complete = GetVertexOriented(&centre, marker.centreVertex, record);
        for (int32_t k = 0; k < 3; ++k)
            complete = GetVertexOriented(&corners[k], marker.vertexIds[k], record) && complete;
        if (!complete)
            continue;
        marker.point[0] = centre.x;
        marker.point[1] = centre.y;
        marker.point[2] = centre.z;
        // MarkNearestMarker tests hit points against this plane.
        PlaneFromTriangle(corners[0], corners[1], corners[2], &marker.markerPlane);
    }
}

// Without a second kind, the net gets its own tabs. Otherwise the second kind is built in a
// temporary record with the same layout and turn, and only its marker triangles are copied in. If
// allocation fails, nothing is added.
void AddTabsOrSecondSolid(SolidRecord* record, int32_t layout, double angle, uint8_t buildFlag,
                          BufferProcs* hostProcs, uint8_t fullRender)
{
    if (record->secondKindCode < 0) {
        AddAllTabTriangles(record);
        return;
    }
    intptr_t token = kHeapBlockToken;
    SolidRecord* second = NewTemporarySolid(record, hostProcs, &token);
    if (!second)
        return;
    SolidKindInfo info;
    GetSolidKindInfo(record->secondKindCode, &info);
    BuildNetForKind(second, info.kind, layout, kFitUnchanged, angle, buildFlag, hostProcs,
                    fullRender);
    CopyFlatTriangles(second, record);
    DeleteTemporarySolid(&second, &token, hostProcs);
}

void SetPivot(SolidRecord* record, int32_t layout)
{
    // Table and tiling layouts take the fixed pivot (0,0,-1) and leave the face centroid
    // directions as they were.
    if (layout == kLayoutTable || layout == kLayoutTiling) {
        record->pivot[0] = 0.0;
        record->pivot[1] = 0.0;
        record->pivot[2] = -1.0;
        return;
    }
    int32_t pivotFace = record->pivotFace;
    if (pivotFace == -1) {
        int32_t most = -1;
        for (int32_t f = 0; f < record->faceCount; ++f) {
            // The strict > keeps the first face with the most corners when several tie.
            if (record->faces[f].cornerCount > most) {
                most = record->faces[f].cornerCount;
                pivotFace = f;
            }
        }
    }
    Vec3 pivot{0.0, 0.0, 0.0};
    FaceCentroid(record, pivotFace, &pivot);
    record->pivot[0] = pivot.x;
    record->pivot[1] = pivot.y;
    record->pivot[2] = pivot.z;
    // These unit directions are the view axes returned by SolidFaceViewAxis.
    for (int32_t f = 0; f < record->faceCount; ++f) {
        Vec3 centre;
        FaceCentroid(record, f, &centre);
        Vec3NormalizeSafe(&centre);
        float* direction = record->faces[f].centroidDirectionF;
        direction[0] = float(centre.x);
        direction[1] = float(centre.y);
        direction[2] = float(centre.z);
    }
}

NetBuildKey MakeKey(const SolidRecord* record, int32_t outputCode, float frameWidth, float tabSize,
                    uint32_t parameter, float angle, uint32_t layout, uint8_t buildFlag,
                    uint8_t fullRender)
{
    // The key also holds the record's selected face and single-face offset and scale, so changing
    // any of them forces a rebuild. failed starts at 0.
    return NetBuildKey{outputCode, frameWidth, tabSize, parameter, angle, layout, buildFlag, fullRender, 0,
                       record->selectedFace,
                       {record->singleFaceOffset[0], record->singleFaceOffset[1]},
                       record->singleFaceScale};
}

// Floats compare exactly: a NaN never matches.
bool KeyMatches(const NetBuildKey& key, const NetBuildKey& asked)
{
    // The failed mark is not compared here, so a stored failed key still matches an identical
    // request.
    return key.outputCode == asked.outputCode && key.frameWidth == asked.frameWidth &&
           key.tabSize == asked.tabSize && key.parameter == asked.parameter && key.angle == asked.angle &&
           key.layout == asked.layout && key.buildFlag == asked.buildFlag &&
           key.fullRender == asked.fullRender && key.selectedFace == asked.selectedFace &&
           key.singleFaceOffset[0] == asked.singleFaceOffset[0] &&
           key.singleFaceOffset[1] == asked.singleFaceOffset[1] &&
           key.singleFaceScale == asked.singleFaceScale;
}

}  // namespace

SolidRecord* NewTemporarySolid(const SolidRecord* like, BufferProcs* hostProcs, intptr_t* token)
{
    *token = kHeapBlockToken;
    // The record is constructed in place on the block and initialised with like's owner, frame[3]
    // and layout parameter.
    void* block = BlockAlloc(int32_t(sizeof(SolidRecord)), token, hostProcs);
    if (!block)
        return nullptr;
    SolidRecord* record = new (block) SolidRecord;
    SolidRecordInit(record, like->owner);
    ResetNetLayout(record, like->frame[3], like->layoutParam);
    return record;
}

void DeleteTemporarySolid(SolidRecord** record, intptr_t* token, BufferProcs* hostProcs)
{
    // Null-safe. It nulls the caller's pointer, so a second delete does nothing.
    if (!*record)
        return;
    SolidFreeArrays(*record, hostProcs);
    void* block = *record;
    BlockFree(&block, token, hostProcs);
    *record = nullptr;
}

bool TraceBoundaryTabs(SolidRecord* record, int32_t loop, bool generated)
{
    int32_t face = -1;
    int32_t edge = -1;
    // Returns false when no open untabbed edge is left, which ends the loop loop in
    // BuildNetForKind.
    if (!FindOpenUntabbedNetEdge(record, &face, &edge))
        return false;
    // Tabs alternate along the loop, starting with a tab unless alternateEdgeMarks is set.
    bool tab = record->alternateEdgeMarks == 0;
    for (int32_t step = 0; step < kTraceStepLimit; ++step) {
        SolidFace& net = record->faces[face];
        // Reaching a traced edge means the loop has closed.
        if (net.edgeTraced[edge])
            break;
        net.edgeTraced[edge] = 1;
        net.edgeFold[edge] = tab ? 1 : 0;
        tab = !tab;
        if (!generated) {
            net.region = uint16_t(loop);
            // islandCount rises to the highest loop number. For example, loops 1, 2 and 3 leave 3,
            // which is why BuildNetForKind zeroes it first.
            if (loop > record->islandCount)
                record->islandCount = loop;
        }
        if (!NextOpenEdgeAroundVertex(record, &face, &edge))
            break;
    }
    return true;
}

void BalanceEdgeTab(SolidRecord* record, int32_t netFace, int32_t edge)
{
    int32_t source = -1;
    int32_t corner = -1;
    MapNetCornerToSolidCorner(netFace, edge, &source, &corner, record);
    int32_t across = -1;
    int32_t acrossEdge = -1;
    if (source < 0 || source >= kMaxFaces ||
        !GetNeighbourEdge(source, corner, record, &across, &acrossEdge))
        return;
    int32_t otherNet = -1;
    int32_t otherEdge = -1;
    MapSolidCornerToNetCorner(across, acrossEdge, &otherNet, &otherEdge, record);
    // Nothing changes when the mapped net face is not the neighbour's copy or is this same face.
    if (record->faces[otherNet].sourceFace != across || otherNet == netFace)
        return;
    uint8_t& own = record->faces[netFace].edgeFold[edge];
    uint8_t& other = record->faces[otherNet].edgeFold[otherEdge];
    // When both sides agree, the other side flips: both 1 becomes own 1 and other 0, and both 0
    // becomes own 0 and other 1.
    if (own == other)
        other = other ? 0 : 1;
}

void AddCornerMarks(SolidRecord* record)
{
    float x0 = 0.0f, x1 = 0.0f, y0 = 0.0f, y1 = 0.0f;
    GetNetBounds(record, &x0, &x1, &y0, &y1);
    const float w = x1 - x0;
    const float h = y1 - y0;
    // For example, bounds 4 by 2 give d = 0.0625 * 2 = 0.125. Each triangle sits in a corner with
    // its legs along the two bound edges, and has no face or group.
    const float d = kCornerMarkFraction * (w < h ? w : h);
    AddFreeTriangle(record, x0, y0, x0 + d, y0, x0, y0 + d, -1, -1);
    AddFreeTriangle(record, x1, y0, x1, y0 + d, x1 - d, y0, -1, -1);
    AddFreeTriangle(record, x1, y1, x1 - d, y1, x1, y1 - d, -1, -1);
    AddFreeTriangle(record, x0, y1, x0, y1 - d, x0 + d, y1, -1, -1);
}

void CopyFlatTriangles(const SolidRecord* from, SolidRecord* to)
{
    for (int32_t t = 0; t < from->netTriangleCount; ++t) {
        const NetTriangle& triangle = from->netTriangles[t];
        // Only marker triangles are copied. A corner outside the point table becomes a default
        // point.
        if (!triangle.marker)
            continue;
        NetPoint p[3];
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t c = triangle.corners[k];
            p[k] = c >= 0 && c < kMaxPoints ? from->netPoints[c] : NetPoint{};
        }
        AddFreeTriangle(to, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, triangle.face,
                        triangle.groupIndex);
    }
}

int32_t BuildNetForKind(SolidRecord* record, int32_t kind, int32_t layout, uint32_t parameter,
                        double angle, uint8_t buildFlag, BufferProcs* hostProcs,
                        uint8_t fullRender)
{
    if (kind == -1)
        return 0;
    // Reset because TraceBoundaryTabs only ever raises islandCount.
    record->islandCount = 0;
    ClearSolidFaces(record);
    BuildSolid(record, kind, buildFlag, hostProcs, fullRender);
    if (CompletesTableNet(layout)) {
        MarkUsedNetPoints(record);
        RelinkAllNetFaces(record, record->faceCount);
        ComputeFaceNormals(record);
        BuildEdgeAdjacency(record);
        ComputeNetCornerAngles(record);
        MatchNetFacesToSolid(record);
    } else if (layout == kLayoutTable) {
        MarkUsedNetPoints(record);
    }
    // Tabs are traced only when the kind has no second solid and layoutParam is above zero.
    if (AddsTabs(layout) && record->secondKindCode == -1 && record->layoutParam > 0.0f) {
        ClearEdgeTraceMarks(record);
        // Loops are numbered from 1 until no open edge is left.
        for (int32_t loop = 1; TraceBoundaryTabs(record, loop, record->generated != 0); ++loop) {
        }
        for (int32_t f = 0; f < record->netFaceCount; ++f) {
            for (int32_t k = 0; k < record->faces[f].netCornerCount; ++k) {
                // Single-face nets balance every edge. Other nets balance only when there are
                // several islands, and then only unlinked corners.
                if (layout == kLayoutSingleFace ||
                    (record->islandCount > 1 && record->faces[f].netLinks[k] < 0))
                    BalanceEdgeTab(record, f, k);
            }
        }
    }
    // Raw layouts keep their points unturned and get no triangles.
    if (layout != kLayoutRaw)
        TurnAndCopyNetPoints(record, layout, angle);
    PlaceMarkers(record);
    // Face triangles come first. Tabs, second-solid triangles and corner marks are appended after
    // them.
    record->netTriangleCount = 0;
    if (layout != kLayoutRaw) {
        for (int32_t f = 0; f < record->netFaceCount; ++f)
            TriangulateNetFace(f, record);
    }
    if (AddsTabs(layout))
        AddTabsOrSecondSolid(record, layout, angle, buildFlag, hostProcs, fullRender);
    // tableNet 1 never gets corner marks. tableNet 2 gets them in any layout.
    if ((layout == kLayoutTable || record->tableNet == 2) && record->tableNet != 1)
        AddCornerMarks(record);
    // Fitting and centring come before the pivot, the point links and the triangle preparation, so
    // those read the final points.
    FitNetToFrame(record, int32_t(parameter));
    CentreNetOnPole(record);
    SetPivot(record, layout);
    for (int32_t q = 0; q < kMaxPoints; ++q)
        record->netPointLink[q] = FindVertexOfNetPoint(record, q);
    for (int32_t t = 0; t < record->netTriangleCount; ++t)
        PrepareNetTriangle(t, record);
    PrepareNetCells(record);
    CopyTriangleSolidPoints(record);
    return record->netTriangleCount;
}

NetRequest ResolveNetRequest(int32_t outputCode, uint32_t layout, uint32_t parameter, float angle)
{
    // Starts from the caller's layout, parameter and angle, with kind -1.
    SolidKindInfo info{-1, int32_t(layout), int32_t(parameter), angle, 0};
    GetSolidKindInfo(outputCode, &info);
    NetRequest use{info.kind, info.layout, uint32_t(info.param), info.angle};
    // Mode callers takes all three caller values. Mode callers-but-angle keeps the kind's own
    // angle except on the single-face layout. Any other mode uses the kind's table values.
    if (info.mode == kKindModeCallers) {
        use.layout = int32_t(layout);
        use.parameter = parameter;
        use.angle = angle;
    } else if (info.mode == kKindModeCallersButAngle) {
        use.layout = int32_t(layout);
        use.parameter = parameter;
        use.angle = layout == uint32_t(kLayoutSingleFace) ? angle : info.angle;
    }
    return use;
}

bool NetLayoutAddsTabs(int32_t layout)
{
    return AddsTabs(layout);
}

void BuildNetCached(int32_t outputCode, SolidRecord* record, float frameWidth, float tabSize,
                    uint32_t parameter, float angle, uint32_t layout, uint8_t buildFlag,
                    BufferProcs* hostProcs, uint8_t fullRender)
{
    NetBuildKey asked =
        MakeKey(record, outputCode, frameWidth, tabSize, parameter, angle, layout, buildFlag, fullRender);
    // A matching key returns at once, leaving the record as built.
    if (KeyMatches(record->cacheKey, asked))
        return;
    const NetRequest use = ResolveNetRequest(outputCode, layout, parameter, angle);
    // The pivot is zeroed before the build. SetPivot then sets it again.
    record->pivot[0] = 0.0;
    record->pivot[1] = 0.0;
    record->pivot[2] = 0.0;
    ResetNetLayout(record, frameWidth, tabSize);
    BuildNetForKind(record, use.kind, use.layout, use.parameter, double(use.angle), buildFlag,
                    hostProcs, fullRender);
    // A failed build is marked so that the request is tried again after the render; the
    // pieces of one render must not rebuild the solid while workers read it.
    asked.failed = SolidBuildFailed(record->errorCode) ? 1 : 0;
    // The key is stored even after a failed build, carrying the failed mark.
    record->cacheKey = asked;
}
