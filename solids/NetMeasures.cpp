// The single-face layout of the polyhedron export: each face group of a net is tried at the
// turns that stand one of its edges upright, and the narrowest turn is kept.
#include "solids/NetMeasures.h"

#include <cmath>
#include <initializer_list>
#include <new>

#include "base/HeapBlocks.h"
#include "solids/FaceGroups.h"
#include "solids/NetBuild.h"
#include "solids/NetFit.h"
#include "solids/NetTriangles.h"
#include "solids/SolidKinds.h"

namespace {

// Every corner of every face gives two turns.
constexpr int32_t kMaxCandidates = 2 * kMaxFaces * kMaxCorners;

// One turn to try for one group, and the group's bounds in the net built at that turn.
struct Candidate {
    float angle;
    int32_t group;
    float bounds[4];  // minimum x, maximum x, minimum y, maximum y
    uint8_t measured;
    uint8_t found;    // the group has triangles in that net
};

// Where one point of a group comes from in a net built at some turn: a point of the net table
// turned (second -1), or the two outer corners of the tab along the edge from first to second.
struct PointSource {
    int32_t first;
    int32_t second;
};

// Every face triangle gives its three corners and at most three tabs.
constexpr int32_t kMaxSources = 6 * kMaxPoints;

// The candidates of all groups in the order they are tried, the bounds of every group in one
// net, and the points of each group (sources[groupStart[g]] to sources[groupStart[g + 1] - 1]).
struct LayoutScratch {
    Candidate candidates[kMaxCandidates];
    float groupBounds[kMaxFaces][4];
    uint8_t groupFound[kMaxFaces];
    int32_t groupStart[kMaxFaces + 1];
    PointSource sources[kMaxSources];
};

void BuildTurned(int32_t outputCode, SolidRecord* record, const FaceLayoutRequest& request,
                 float angle)
{
    BuildNetCached(outputCode, record, 1.0f, request.tabSize, kFitUnchanged, angle,
                   kLayoutSingleFace, 0, request.hostProcs, request.fullRender);
}

int32_t NetFaceGroup(int32_t f, const SolidRecord* record)
{
    return GetFaceGroupIndex(f, record);
}

// The bounds of each group 0 to groupCount - 1 over the net's triangles of that group.
void MeasureGroups(const SolidRecord* record, int32_t groupCount, float (*bounds)[4], uint8_t* found)
{
    for (int32_t g = 0; g < groupCount; ++g)
        found[g] = 0;
    for (int32_t t = 0; t < record->netTriangleCount && t < kMaxPoints; ++t) {
        const NetTriangle& triangle = record->netTriangles[t];
        const int32_t g = triangle.groupIndex;
        if (g < 0 || g >= groupCount)
            continue;
        float* b = bounds[g];
        for (uint32_t corner : triangle.corners) {
            if (corner >= uint32_t(kMaxPoints))
                continue;
            const NetPoint& p = record->netPoints[corner];
            if (!found[g]) {
                b[0] = b[1] = p.x;
                b[2] = b[3] = p.y;
                found[g] = 1;
                continue;
            }
            b[0] = p.x < b[0] ? p.x : b[0];
            b[1] = p.x > b[1] ? p.x : b[1];
            b[2] = p.y < b[2] ? p.y : b[2];
            b[3] = p.y > b[3] ? p.y : b[3];
        }
    }
}

// Lists the turns of each group: for each of its faces in order, each corner's edge angle a
// and then -a.
int32_t CollectCandidates(const SolidRecord* record, int32_t groupCount, Candidate* candidates)
{
    int32_t count = 0;
    for (int32_t g = 0; g < groupCount; ++g) {
        for (int32_t f = 0; f < record->netFaceCount; ++f) {
            if (NetFaceGroup(f, record) != g)
                continue;
            const SolidFace& face = record->faces[f];
            for (int32_t k = 0; k < face.netCornerCount && count + 2 <= kMaxCandidates; ++k) {
                const float a = face.edgeAngles[k];
                candidates[count++] = Candidate{a, g, {}, 0, 0};
                candidates[count++] = Candidate{-a, g, {}, 0, 0};
            }
        }
    }
    return count;
}

// Builds the net once for each distinct turn and gives every candidate of that turn its
// group's bounds.
void MeasureCandidates(int32_t outputCode, SolidRecord* record, const FaceLayoutRequest& request,
                       int32_t groupCount, LayoutScratch* scratch, int32_t count)
{
    Candidate* candidates = scratch->candidates;
    for (int32_t i = 0; i < count; ++i) {
        if (candidates[i].measured)
            continue;
        const float angle = candidates[i].angle;
        BuildTurned(outputCode, record, request, angle);
        MeasureGroups(record, groupCount, scratch->groupBounds, scratch->groupFound);
        for (int32_t j = i; j < count; ++j) {
            Candidate& c = candidates[j];
            if (c.measured || c.angle != angle)
                continue;
            c.measured = 1;
            c.found = scratch->groupFound[c.group];
            for (int32_t k = 0; k < 4; ++k)
                c.bounds[k] = scratch->groupBounds[c.group][k];
        }
    }
}

bool ValidPoint(int32_t p)
{
    return p >= 0 && p < kMaxPoints;
}

// Collects, from one net built at any turn, where every point of each group comes from. Builds
// at other turns differ only in the turn of the net table's points and the tabs laid along the
// turned edges, so the points can be turned instead of built again. False when the net holds
// more than that (a second solid's triangles, say): then every turn is built.
bool CollectPointSources(const SolidRecord* record, int32_t groupCount, LayoutScratch* scratch)
{
    if (!record->netTable || record->secondKindCode >= 0 || record->errorCode != kSolidErrorNone)
        return false;
    int32_t* start = scratch->groupStart;
    for (int32_t g = 0; g <= groupCount; ++g)
        start[g] = 0;
    int32_t tabTriangles = 0;
    int32_t tabs = 0;
    const int32_t triangles = record->netTriangleCount < kMaxPoints ? record->netTriangleCount : kMaxPoints;
    // Counted first, then placed: sources of group g start where those of g - 1 end.
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (int32_t t = 0; t < triangles; ++t) {
            const NetTriangle& triangle = record->netTriangles[t];
            const int32_t g = triangle.groupIndex;
            if (g < 0 || g >= groupCount)
                continue;
            if (triangle.marker) {
                tabTriangles += pass == 0 ? 1 : 0;
                continue;
            }
            for (int32_t k = 0; k < 3; ++k) {
                const int32_t a = int32_t(triangle.corners[k]);
                const int32_t b = int32_t(triangle.corners[(k + 1) % 3]);
                const bool tab = triangle.tabFlags[k] && ValidPoint(a) && ValidPoint(b);
                const int32_t added = (ValidPoint(a) ? 1 : 0) + (tab ? 1 : 0);
                if (pass == 0) {
                    start[g + 1] += added;
                    tabs += tab ? 1 : 0;
                    continue;
                }
                if (ValidPoint(a))
                    scratch->sources[start[g]++] = PointSource{a, -1};
                if (tab)
                    scratch->sources[start[g]++] = PointSource{a, b};
            }
        }
        if (pass == 0) {
            // Each tab is two marker triangles; any other marker triangle in a group is not
            // accounted for by turning.
            if (tabTriangles != 2 * tabs)
                return false;
            for (int32_t g = 0; g < groupCount; ++g)
                start[g + 1] += start[g];
            if (start[groupCount] > kMaxSources)
                return false;
        }
    }
    // Placing moved each start to the end of its group, where the next group starts.
    for (int32_t g = groupCount; g > 0; --g)
        start[g] = start[g - 1];
    start[0] = 0;
    return true;
}

// The bounds of group g at one turn, computed as a build at that turn computes its points.
bool TurnedGroupBounds(const SolidRecord* record, const LayoutScratch* scratch, int32_t g,
                       double angle, float* b)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const auto turned = [&](int32_t q, float* x, float* y) {
        const double tx = record->netTable[2 * q];
        const double ty = record->netTable[2 * q + 1];
        *x = float(tx * c - ty * s);
        *y = float(tx * s + ty * c);
    };
    bool found = false;
    const auto add = [&](float x, float y) {
        if (!found) {
            b[0] = b[1] = x;
            b[2] = b[3] = y;
            found = true;
            return;
        }
        b[0] = x < b[0] ? x : b[0];
        b[1] = x > b[1] ? x : b[1];
        b[2] = y < b[2] ? y : b[2];
        b[3] = y > b[3] ? y : b[3];
    };
    for (int32_t i = scratch->groupStart[g]; i < scratch->groupStart[g + 1]; ++i) {
        const PointSource& source = scratch->sources[i];
        float ax = 0.0f, ay = 0.0f;
        turned(source.first, &ax, &ay);
        if (source.second < 0) {
            add(ax, ay);
            continue;
        }
        float bx = 0.0f, by = 0.0f;
        turned(source.second, &bx, &by);
        float outer[4];
        TabOuterCorners(record, ax, ay, bx, by, outer);
        add(outer[0], outer[1]);
        add(outer[2], outer[3]);
    }
    return found;
}

bool SameRequest(const NetRequest& a, const NetRequest& b)
{
    return a.kind == b.kind && a.layout == b.layout && a.parameter == b.parameter && a.angle == b.angle;
}

// Gives every candidate its group's bounds at its turn from the net built at turn 0 (the
// record): by turning the points, or, for kinds that build their own table's net whatever the
// turn asked, from that net itself. False when neither serves: then every turn is built.
bool TurnCandidates(int32_t outputCode, const SolidRecord* record, int32_t groupCount,
                    LayoutScratch* scratch, int32_t count)
{
    const NetRequest base = ResolveNetRequest(outputCode, kLayoutSingleFace, kFitUnchanged, 0.0f);
    const bool turns = base.layout == kLayoutSingleFace && base.parameter == kFitUnchanged;
    if (turns && !CollectPointSources(record, groupCount, scratch))
        return false;
    if (!turns) {
        for (int32_t i = 0; i < count; ++i) {
            const float angle = scratch->candidates[i].angle;
            if (!SameRequest(ResolveNetRequest(outputCode, kLayoutSingleFace, kFitUnchanged, angle), base))
                return false;
        }
        MeasureGroups(record, groupCount, scratch->groupBounds, scratch->groupFound);
    }
    for (int32_t i = 0; i < count; ++i) {
        Candidate& c = scratch->candidates[i];
        if (turns) {
            // The turn the build would take: some kinds take their table's.
            const NetRequest use = ResolveNetRequest(outputCode, kLayoutSingleFace, kFitUnchanged, c.angle);
            c.found = TurnedGroupBounds(record, scratch, c.group, double(use.angle), c.bounds) ? 1 : 0;
        } else {
            c.found = scratch->groupFound[c.group];
            for (int32_t k = 0; k < 4; ++k)
                c.bounds[k] = scratch->groupBounds[c.group][k];
        }
        c.measured = 1;
    }
    return true;
}

// Without room for the candidates each turn is built and measured where it is tried.
bool MeasureOneCandidate(int32_t outputCode, SolidRecord* record, const FaceLayoutRequest& request,
                         float angle, int32_t group, float* bounds)
{
    BuildTurned(outputCode, record, request, angle);
    float b[4] = {1.0f, -1.0f, 1.0f, -1.0f};
    GetNetFaceBounds(record, &b[0], &b[1], &b[2], &b[3], group, kFaceBoundsGroup);
    for (int32_t k = 0; k < 4; ++k)
        bounds[k] = b[k];
    return b[0] <= b[1];
}

}  // namespace

float LayOutFacesForExport(int32_t outputCode, int32_t groupCount, const FaceLayoutRequest& request,
                           SolidRecord* record, FaceLayoutTables* tables)
{
    if (groupCount <= 0)
        return 0.0f;
    if (groupCount > kMaxFaces)
        groupCount = kMaxFaces;
    // The edge angles come from the net table and are the same at every turn.
    record->selectedFace = 0;
    BuildTurned(outputCode, record, request, 0.0f);

    intptr_t token = kHeapBlockToken;
    void* block = BlockAlloc(int32_t(sizeof(LayoutScratch)), &token, request.hostProcs);
    LayoutScratch* scratch = block ? new (block) LayoutScratch : nullptr;
    int32_t count = 0;
    if (scratch) {
        count = CollectCandidates(record, groupCount, scratch->candidates);
        if (!TurnCandidates(outputCode, record, groupCount, scratch, count))
            MeasureCandidates(outputCode, record, request, groupCount, scratch, count);
    }

    float largestWidth = 0.0f;
    float largestHeight = 0.0f;
    float lastAngle = 0.0f;
    int32_t next = 0;
    for (int32_t g = 0; g < groupCount; ++g) {
        record->selectedFace = g;
        lastAngle = 0.0f;
        float best = -1.0f;
        float height = 0.0f;
        for (int32_t f = 0; f < record->netFaceCount; ++f) {
            if (NetFaceGroup(f, record) != g)
                continue;
            for (int32_t k = 0; k < record->faces[f].netCornerCount; ++k) {
                const float a = record->faces[f].edgeAngles[k];
                for (const float angle : {a, -a}) {
                    float b[4] = {};
                    bool found = false;
                    if (scratch) {
                        if (next >= count)
                            continue;
                        const Candidate& c = scratch->candidates[next++];
                        found = c.found != 0;
                        for (int32_t i = 0; i < 4; ++i)
                            b[i] = c.bounds[i];
                    } else {
                        found = MeasureOneCandidate(outputCode, record, request, angle, g, b);
                    }
                    lastAngle = angle;
                    if (!found)
                        continue;
                    const float width = b[1] - b[0];
                    if (best == -1.0f || width < best) {
                        best = width;
                        height = b[3] - b[2];
                        tables->centreX[g] = (b[0] + b[1]) / 2.0f;
                        tables->centreY[g] = (b[2] + b[3]) / 2.0f;
                        tables->turn[g] = angle;
                    }
                }
            }
        }
        largestWidth = best > largestWidth ? best : largestWidth;
        largestHeight = height > largestHeight ? height : largestHeight;
    }
    if (scratch) {
        scratch->~LayoutScratch();
        BlockFree(&block, &token, request.hostProcs);
    }
    // The record is left as the last turn tried built it.
    record->selectedFace = groupCount - 1;
    BuildTurned(outputCode, record, request, lastAngle);
    if (largestWidth > 0.0f)
        tables->inverseLargestWidth = 1.0f / largestWidth;
    return largestWidth > 0.0f ? largestHeight / largestWidth : 0.0f;
}

float MeasureNetAspect(int32_t outputCode, int32_t groupCount, const FaceLayoutRequest& request,
                       SolidRecord* record, FaceLayoutTables* tables)
{
    if (record->secondKindCode == -1)
        return LayOutFacesForExport(outputCode, groupCount, request, record, tables);
    intptr_t token = kHeapBlockToken;
    void* block = BlockAlloc(int32_t(sizeof(SolidRecord)), &token, request.hostProcs);
    if (!block)
        return 1.0f;
    SolidRecord* second = new (block) SolidRecord;
    SolidRecordInit(second, record->owner);
    const float aspect =
        LayOutFacesForExport(record->secondKindCode, groupCount, request, second, tables);
    SolidFreeArrays(second, request.hostProcs);
    BlockFree(&block, &token, request.hostProcs);
    return aspect;
}
