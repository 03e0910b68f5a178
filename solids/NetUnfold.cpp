// The unfolding walk. With recursiveUnfold a laid face offers its own edges before its
// siblings are tried; that depth-first walk keeps its frames on a stack of its own, as deep as
// the face table, so that no solid can exhaust the thread's stack.
#include "solids/NetUnfold.h"

#include <memory>
#include <new>

#include "solids/EdgeFlags.h"
#include "solids/FaceGeometry.h"
#include "solids/FaceGroups.h"
#include "solids/IslandArrangement.h"
#include "solids/NetFit.h"
#include "solids/NetTriangles.h"

namespace {

// One laid face offering its edges.
struct WalkFrame {
    int32_t netFace;
    int32_t generation;
    // Index into order of the next edge to offer. The frame is spent once position reaches count.
    int32_t position;
    int32_t count;
    int32_t order[kMaxCorners];
};

// Every frame above the first stands for a face laid during the walk.
struct WalkStack {
    // One slot for the start face plus one per laid face. PushFrame refuses once top exceeds
    // kMaxFaces, so index kMaxFaces is the last one written.
    WalkFrame frames[kMaxFaces + 1];
};

// Returns null when recursiveUnfold is off, and also when the heap allocation fails because of
// nothrow. In both cases the callers fall back to the generation-by-generation loop. The stack
// lives on the heap because it holds kMaxFaces + 1 frames.
std::unique_ptr<WalkStack> MakeWalkStack(const SolidRecord* record)
{
    if (!record->recursiveUnfold)
        return nullptr;
    return std::unique_ptr<WalkStack>(new (std::nothrow) WalkStack);
}

// Net face j offers its edges to the island only when its source face may join it.
bool MayOffer(const SolidRecord* record, int32_t j)
{
    if (j < 0 || j >= record->netFaceCount)
        return false;
    const int32_t s = record->faces[j].sourceFace;
    return s >= 0 && s < record->faceCount;
}

// Lays the solid face across edge k of net face j; the new net face, or -1.
int32_t LayAcrossEdge(SolidRecord* record, int32_t j, int32_t k, int32_t island)
{
    // An edge index out of range, or a net edge whose netLinks entry is already non-negative, is
    // not offered.
    if (k < 0 || k >= record->faces[j].netCornerCount || record->faces[j].netLinks[k] >= 0)
        return -1;
    int32_t s = -1;
    int32_t c = -1;
    // Maps net corner k of j back to a solid face s and corner c. A result out of range lays
    // nothing.
    MapNetCornerToSolidCorner(j, k, &s, &c, record);
    if (s < 0 || s >= record->faceCount || c < 0 || c >= kMaxCorners)
        return -1;
    const SolidFace& source = record->faces[s];
    const int32_t t = source.neighbourFace[c];
    // The shared edge must not be cut, and the solid face across it must exist and not be placed
    // yet.
    if ((source.edgeFlags[c] & kEdgeCut) || t < 0 || t >= record->faceCount ||
        record->faces[t].placed)
        return -1;
    const int32_t e = source.neighbourEdge[c];
    // The new face is refused if it may not join this island, if its own edge before e is cut, or
    // if FaceGroupAlreadyUsed reports s and t. A refused face stays unplaced, so it can still be
    // tried across another edge later.
    if (!FaceMayJoinIsland(record, t, island) ||
        (record->faces[t].edgeFlags[PrevCorner(record, t, e)] & kEdgeCut) ||
        FaceGroupAlreadyUsed(record, s, t))
        return -1;
    // The face joins the island of the face it hangs on.
    FlatFace flat;
    FlattenFace(record, t, &flat, record->faces[j].region);
    PlaceFlatFaceOnNetEdge(&flat, e, j, k, record);
    // An overlapping face returns before MarkFaceGroupUsed, so only faces that were actually laid
    // mark their group.
    if (FlatFaceOverlapsNet(&flat, record, -1, e))
        return -1;
    MarkFaceGroupUsed(record, t, 1);
    // PlaceNetFace sets the placed flag of t. If AddNetFace fails, this returns -1, but the group
    // of t has already been marked.
    return PlaceNetFace(record, &flat, false, 0, 0);
}

bool PushFrame(const SolidRecord* record, WalkStack* stack, int32_t* top, int32_t j,
               int32_t generation, int32_t island)
{
    // A refused push leaves face m laid with its depth set. UnfoldIslandWith can still offer it in
    // the generation that matches that depth.
    if (*top > kMaxFaces || !MayOffer(record, j) ||
        !FaceMayJoinIsland(record, record->faces[j].sourceFace, island))
        return false;
    WalkFrame& frame = stack->frames[(*top)++];
    frame.netFace = j;
    frame.generation = generation;
    frame.position = 0;
    frame.count = OrderNetEdgesForUnfold(record, j, frame.order);
    return true;
}

int32_t UnfoldAroundWith(SolidRecord* record, int32_t j, int32_t g, int32_t island,
                         WalkStack* stack)
{
    // Without a stack, j's edges are offered once, in order. Each face laid this way gets depth g
    // + 1 and is offered in the next pass of UnfoldIslandWith.
    if (!stack) {
        if (!MayOffer(record, j) || !FaceMayJoinIsland(record, record->faces[j].sourceFace, island))
            return 0;
        int32_t order[kMaxCorners];
        const int32_t n = OrderNetEdgesForUnfold(record, j, order);
        int32_t laid = 0;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t m = LayAcrossEdge(record, j, order[i], island);
            if (m < 0)
                continue;
            record->faces[m].depth = g + 1;
            ++laid;
        }
        return laid;
    }
    int32_t top = 0;
    if (!PushFrame(record, stack, &top, j, g, island))
        return 0;
    int32_t laid = 0;
    while (top > 0) {
        // The top frame is re-read on every pass because PushFrame may have added a frame in the
        // previous pass.
        WalkFrame& frame = stack->frames[top - 1];
        // A spent frame is popped, and its parent resumes at its next edge.
        if (frame.position >= frame.count) {
            --top;
            continue;
        }
        const int32_t k = frame.order[frame.position++];
        const int32_t m = LayAcrossEdge(record, frame.netFace, k, island);
        if (m < 0)
            continue;
        // Depth grows along the chain. If j has depth g and lays m, which then lays m2, m gets g +
        // 1 and m2 gets g + 2.
        const int32_t generation = frame.generation + 1;
        record->faces[m].depth = generation;
        // Only the faces laid across this face's own edges count.
        if (top == 1)
            ++laid;
        PushFrame(record, stack, &top, m, generation, island);
    }
    return laid;
}

// Whether some face could still start the island.
bool StartFaceRemains(const SolidRecord* record, int32_t island)
{
    // Without a per-island restart, placed flags persist across islands. With a restart they were
    // cleared, so any face that may join the island counts.
    if (record->restartPlacementPerIsland != 1)
        return FindUnplacedFace(record, island) >= 0;
    for (int32_t f = 0; f < record->faceCount; ++f) {
        if (FaceMayJoinIsland(record, f, island))
            return true;
    }
    return false;
}

void ClearPlacement(SolidRecord* record)
{
    // Placed flags are cleared only for faces in range. Depth is reset on every entry, net faces
    // included, so the generation loop only sees faces of the current island.
    for (int32_t f = 0; f < record->faceCount && f < kMaxFaces; ++f)
        record->faces[f].placed = 0;
    for (SolidFace& face : record->faces)
        face.depth = -1;
    for (uint8_t& started : record->groupStarted)
        started = 0;
}

bool UnfoldIslandWith(SolidRecord* record, int32_t island, WalkStack* stack)
{
    if (island >= kMaxIslands) {
        // A net whose faces all found a place in 24 islands is complete; only a face left
        // over is an overflow.
        if (StartFaceRemains(record, island))
            record->errorCode = kSolidErrorTooManyIslands;
        return false;
    }
    // With a restart, placed flags, depths and group marks left by earlier islands do not block
    // this island.
    if (record->restartPlacementPerIsland == 1)
        ClearPlacement(record);
    // With preferGroupStart a preferred face is tried first, and any unplaced face is the
    // fallback.
    int32_t start = record->preferGroupStart ? FindUnplacedPreferredFace(record, island) : -1;
    if (start < 0)
        start = FindUnplacedFace(record, island);
    if (start < 0)
        return false;
    MarkFaceGroupUsed(record, start, 1);
    FlatFace flat;
    FlattenFace(record, start, &flat, island);
    // If the start face cannot be placed, the island is not grown, and UnfoldSolidToNet stops
    // making islands.
    const int32_t first = PlaceNetFace(record, &flat, false, 0, 0);
    if (first < 0)
        return false;
    record->faces[first].depth = 0;
    // Each pass offers every net face at depth g, and the loop stops when a pass lays nothing. For
    // example, the start face (depth 0) lays three faces at depth 1, and the next pass offers
    // those three.
    for (int32_t g = 0;; ++g) {
        // netFaceCount is read once per pass. Faces added during the pass have a depth greater
        // than g, so the pass does not need them.
        const int32_t n = record->netFaceCount;
        int32_t laid = 0;
        for (int32_t j = 0; j < n; ++j) {
            if (record->faces[j].depth == g)
                laid += UnfoldAroundWith(record, j, g, island, stack);
        }
        if (laid == 0)
            break;
    }
    return true;
}

}  // namespace

void UnfoldSolidToNet(SolidRecord* record)
{
    // A solid with no faces leaves the record untouched.
    if (record->faceCount < 1)
        return;
    ClearPlacement(record);
    for (SolidFace& face : record->faces) {
        face.netFace = -1;
        face.sourceFace = -1;
        face.region = 0;
    }
    for (int32_t i = 0; i < kMaxPoints; ++i) {
        record->netPointUsed[i] = 0;
        record->netPointLink[i] = -1;
    }
    for (int32_t i = 0; i < kMaxIslands; ++i) {
        record->islandAngles[i] = 0.0;
        record->islandFaceCount[i] = 0;
    }
    record->islandCount = 0;
    record->netTableCursor = 0;
    record->netFaceCount = 0;
    // Without room for its stack the walk goes generation by generation.
    std::unique_ptr<WalkStack> stack = MakeWalkStack(record);
    // Islands are numbered from 1. The loop ends when no start face is left, when the start face
    // fails to place, or when the island limit is reached.
    for (int32_t island = 1; UnfoldIslandWith(record, island, stack.get()); ++island) {
    }
    if (NetHasIslandJoins(record))
        RelinkAllNetFaces(record, record->netFaceCount);
    // Islands are arranged only after every face is laid and the links are redone.
    ArrangeNetIslands(record);
    LinkTriangleFourthPoints(record);
}

bool UnfoldIsland(SolidRecord* record, int32_t island)
{
    // Each public entry point allocates its own stack, following recursiveUnfold.
    std::unique_ptr<WalkStack> stack = MakeWalkStack(record);
    return UnfoldIslandWith(record, island, stack.get());
}

int32_t UnfoldAround(SolidRecord* record, int32_t netFace, int32_t generation, int32_t island)
{
    std::unique_ptr<WalkStack> stack = MakeWalkStack(record);
    return UnfoldAroundWith(record, netFace, generation, island, stack.get());
}

int32_t PlaceNetFace(SolidRecord* record, FlatFace* flat, bool atSlot, int32_t slot,
                     int32_t flag)
{
    FlatFaceBounds(flat);
    const int32_t n = flat->cornerCount < kMaxCorners ? flat->cornerCount : kMaxCorners;
    // The island is read from the first corner. A face with no corners gets island 0.
    const int32_t island = n > 0 ? flat->corners[0].island : 0;
    for (int32_t k = 0; k < n; ++k)
        flat->netCorners[k] = FindOrAddNetTablePoint(record, flat->corners[k]);
    const int32_t m = AddNetFace(record, flat->netCorners, n, atSlot, slot, flag);
    if (m >= 0) {
        SolidFace& net = record->faces[m];
        net.region = uint16_t(island);
        // islandCount tracks the highest island number placed so far.
        if (island > record->islandCount)
            record->islandCount = island;
        if (island >= 0 && island < kMaxIslands)
            record->islandFaceCount[island]++;
        net.sourceFace = flat->sourceFace;
        net.cornerOffset = 0;
    }
    const int32_t s = flat->sourceFace;
    // The source face is marked placed even when AddNetFace failed, with netFace set to -1.
    // LayAcrossEdge then never retries it.
    if (s >= 0 && s < kMaxFaces) {
        record->faces[s].placed = 1;
        record->faces[s].netFace = m;
        if (m >= 0)
            record->faces[m].sourceFlagA = record->faces[s].descFlagA;
    }
    return m;
}
