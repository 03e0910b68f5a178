// The solid record's life cycle, its vertex table and its small accessors.
#include "solids/SolidRecord.h"

#include <cstring>

#include "base/HeapBlocks.h"

namespace {

// Sizes of the four owned blocks, fixed by the capacities rather than by any solid: 6010 points ×
// 2 doubles × 8 bytes = 96160 bytes for the net table, 6010 × 3 × 8 = 144240 for the vertices, and
// 30100 × 2 = 60200 bytes for each loop table.
constexpr int32_t kNetTableBytes = kMaxPoints * 2 * int32_t(sizeof(double));
constexpr int32_t kVertexBytes = kMaxPoints * 3 * int32_t(sizeof(double));
constexpr int32_t kLoopBytes = kLoopTableLength * int32_t(sizeof(int16_t));

// Index into arrayTokens. Each array keeps its own token, which BlockAlloc fills in and BlockFree
// is handed back.
enum ArraySlot { kSlotNetTable = 0, kSlotVertices = 1, kSlotNetLoops = 2, kSlotVertexLoops = 3 };

// The array pointers are const views; an owned array was allocated writable.
template <typename T>
T* Writable(const T* p, const SolidRecord* record)
{
    // Gives null for a record that reads constant tables, so every writer must test the result.
    // The const_cast is only reached for blocks that BlockAlloc returned.
    return record->ownsArrays ? const_cast<T*>(p) : nullptr;
}

// A null slot is not passed to BlockFree. The pointer is cleared either way, so a second free of
// the same slot does nothing.
void FreeSlot(const void** pointer, intptr_t* token, BufferProcs* hostProcs)
{
    void* p = const_cast<void*>(*pointer);
    if (p)
        BlockFree(&p, token, hostProcs);
    *pointer = nullptr;
}

}  // namespace

double* SolidOwnedNetTable(SolidRecord* record)
{
    return Writable(record->netTable, record);
}

double* SolidOwnedVertices(SolidRecord* record)
{
    return Writable(record->vertices, record);
}

// The whole record is cleared, then it takes the same path as a record that is already zero.
void SolidRecordInit(SolidRecord* record, WorkState* owner)
{
    // Zeroing first leaves no stale bytes in the fields that only some builders set.
    std::memset(record, 0, sizeof(*record));
    // The zeroed path depends on ownsArrays being 0 here, which the memset guarantees.
    SolidRecordInitZeroed(record, owner);
}

// The reset runs first because it overwrites many option fields. The lines after it set values the
// reset does not touch. The null hostProcs is never used: ownsArrays is still zero, so
// SolidFreeArrays returns at once.
void SolidRecordInitZeroed(SolidRecord* record, WorkState* owner)
{
    // With no arrays owned the reset only sets the option defaults.
    ResetSolidRecord(record, nullptr);
    record->selectedFace = -1;
    record->owner = owner;
    record->fitScale = 1.0f;
    record->vertexPairs[0] = -1;
    // Each token gets its starting value only after the reset, so a later BlockAlloc starts from
    // it.
    for (intptr_t& token : record->arrayTokens)
        token = kHeapBlockToken;
    // After the clear the key would hold outputCode 0. Setting it to -9999 keeps any request from
    // matching a build that never happened.
    InvalidateNetBuildKey(record);
}

// Any arrays already owned are freed first, so calling this again replaces the blocks instead of
// keeping both. The counts, links and neighbours are cleared whether or not the allocation
// succeeds.
bool SolidAllocArrays(SolidRecord* record, BufferProcs* hostProcs, int32_t, int32_t faceLimit)
{
    SolidFreeArrays(record, hostProcs);
    void* netTable = BlockAlloc(kNetTableBytes, &record->arrayTokens[kSlotNetTable], hostProcs);
    void* vertices = BlockAlloc(kVertexBytes, &record->arrayTokens[kSlotVertices], hostProcs);
    void* netLoops = BlockAlloc(kLoopBytes, &record->arrayTokens[kSlotNetLoops], hostProcs);
    void* vertexLoops = BlockAlloc(kLoopBytes, &record->arrayTokens[kSlotVertexLoops], hostProcs);
    record->netTable = static_cast<double*>(netTable);
    record->vertices = static_cast<double*>(vertices);
    record->netLoops = static_cast<int16_t*>(netLoops);
    record->vertexLoops = static_cast<int16_t*>(vertexLoops);
    // Set before the check below, so that on failure SolidFreeArrays, which skips records that own
    // nothing, really frees the blocks that did succeed.
    record->ownsArrays = 1;
    record->faceCount = 0;
    record->vertexCount = 0;
    record->netFaceCount = 0;
    record->netPointCount = 0;
    record->netTriangleCount = 0;
    // The loops in the two reset functions also stop at kMaxFaces; this limits faceLimit here as
    // well.
    if (faceLimit > kMaxFaces)
        faceLimit = kMaxFaces;
    ResetFaceVertexLinks(record, faceLimit);
    ResetFaceNeighbours(record, faceLimit);
    // The four arrays are either all owned or none: a partial allocation keeps none.
    if (!netTable || !vertices || !netLoops || !vertexLoops) {
        SolidFreeArrays(record, hostProcs);
        return false;
    }
    // The new blocks are only zeroed after all four have been obtained.
    std::memset(netTable, 0, kNetTableBytes);
    std::memset(vertices, 0, kVertexBytes);
    std::memset(netLoops, 0, kLoopBytes);
    std::memset(vertexLoops, 0, kLoopBytes);
    return true;
}

void SolidFreeArrays(SolidRecord* record, BufferProcs* hostProcs)
{
    // Pointers to constant tables must never reach BlockFree. They stay in place, and the cached
    // key is kept as well.
    if (!record->ownsArrays)
        return;
    FreeSlot(reinterpret_cast<const void**>(&record->netTable),
             &record->arrayTokens[kSlotNetTable], hostProcs);
    FreeSlot(reinterpret_cast<const void**>(&record->vertices),
             &record->arrayTokens[kSlotVertices], hostProcs);
    FreeSlot(reinterpret_cast<const void**>(&record->netLoops),
             &record->arrayTokens[kSlotNetLoops], hostProcs);
    FreeSlot(reinterpret_cast<const void**>(&record->vertexLoops),
             &record->arrayTokens[kSlotVertexLoops], hostProcs);
    record->ownsArrays = 0;
    // The net built on these arrays is gone with them: the next request builds it again
    // rather than read a solid without vertices.
    InvalidateNetBuildKey(record);
}

// Only owned arrays are dropped. A record reading constant tables keeps netTable and vertices,
// while the two optional tables are unhooked below.
void ResetSolidRecord(SolidRecord* record, BufferProcs* hostProcs)
{
    SolidFreeArrays(record, hostProcs);
    record->pivotFace = -1;
    record->netTableVertices = nullptr;
    record->faceGroupTable = nullptr;
    record->halfTurn = 0;
    record->mirrorX = 1;
    record->alternateEdgeMarks = 0;
    record->generated = 0;
    record->triangulationOption = 0;
    record->recursiveUnfold = 0;
    record->overlapFree = 0;
    record->exportHalfTurn = 0;
    record->tableNet = 0;
    record->flatShape = 0;
    record->uvMode = 0;
    record->blendBand = 0;
    record->blendBandWidth = 1.0;
    record->lookupOption = 1;
    record->unitFrame = 0;
    record->useFixedBounds = 0;
    record->reportRegion = 0;
    record->reportSourceGroup = 0;
    record->reportGroupIndex = 0;
    record->reportBackSide = 0;
    record->islandOrientationMode = 0;
    record->joinIslands = 0;
    record->cutFoldMode = 0;
    record->preferGroupStart = 0;
    record->restartPlacementPerIsland = 0;
    record->lookupMode = 1;
    record->fixedBounds[0] = 999.0f;
    record->fixedBounds[1] = -999.0f;
    record->fixedBounds[2] = 999.0f;
    record->fixedBounds[3] = -999.0f;
    record->secondKindCode = -1;
    record->joinMaxFaces = 10;
    record->pole = EdgePoint{-1, -1, 0.0};
    record->centreOnPole = 0;
}

// Only the counts are reset; the array contents and face data stay until they are overwritten.
void ClearSolidCounts(SolidRecord* record)
{
    record->faceCount = 0;
    record->vertexCount = 0;
    record->netFaceCount = 0;
    record->netPointCount = 0;
    record->netTriangleCount = 0;
}

// Every one of the 3010 faces is cleared, not only the first faceCount, so no data left past a
// smaller new solid is read as a live face. Labels and region are not touched here.
void ClearSolidFaces(SolidRecord* record)
{
    record->pivotFace = -1;
    record->faceCount = 0;
    record->overlapFree = 0;
    for (SolidFace& face : record->faces) {
        for (int32_t k = 0; k < kMaxCorners; ++k) {
            face.netLinks[k] = -1;
            face.netLinks2[k] = -1;
            face.neighbourFace[k] = -1;
            face.neighbourEdge[k] = -1;
            face.netCorners[k] = -1;
            face.corners[k] = -1;
            face.edgeFlags[k] = 0;
            face.edgeWalked[k] = 0;
            // A new net starts without the tab marks of the last one.
            face.edgeFold[k] = 0;
            face.edgeTraced[k] = 0;
        }
        // A corner count of zero makes FaceCentroid give the origin for this face.
        face.netCornerCount = 0;
        face.cornerCount = 0;
        face.preferredStart = 0;
        face.descFlagA = 0;
        face.descFlagB = 0;
        face.sourceFlagA = 0;
        face.sourceFace = -1;
        face.cornerOffset = -1;
        face.netFace = -1;
        face.extraIds[0] = -1;
        face.extraIds[1] = -1;
    }
    // Only the count is reset; the marker entries keep their bytes until they are reused.
    record->markerCount = 0;
    for (uint16_t& entry : record->pairTableA)
        entry = kEmptyPairEntry;
    for (uint16_t& entry : record->pairTableB)
        entry = kEmptyPairEntry;
    for (NetTriangle& triangle : record->netTriangles) {
        triangle.face = -1;
        triangle.other = -1;
        triangle.groupIndex = -1;
        triangle.aux = 0;
        triangle.marker = 0;
        triangle.quadCell = 0;
        triangle.tabFlags[0] = 0;
    }
    record->netTriangleCount = 0;
    record->netPointCount = 0;
    // Per-point marks for all 6010 slots. netTableVertex gets 0xFFFF so that no point seems tied
    // to vertex 0.
    for (int32_t i = 0; i < kMaxPoints; ++i) {
        record->netPointUsed[i] = 0;
        record->netTableVertex[i] = kNoTableVertex;
        record->netPointScratch[i] = 0;
        record->vertexValence[i] = 0;
        record->netTableIsland[i] = 0;
    }
}

// Stops at n or at kMaxFaces, whichever is smaller. A zero or negative n clears nothing.
void ResetFaceVertexLinks(SolidRecord* record, int32_t n)
{
    for (int32_t f = 0; f < n && f < kMaxFaces; ++f) {
        for (int32_t k = 0; k < kMaxCorners; ++k) {
            record->faces[f].netLinks[k] = -1;
            record->faces[f].netLinks2[k] = -1;
        }
    }
}

void ResetFaceNeighbours(SolidRecord* record, int32_t n)
{
    for (int32_t f = 0; f < n && f < kMaxFaces; ++f) {
        for (int32_t k = 0; k < kMaxCorners; ++k) {
            record->faces[f].neighbourFace[k] = -1;
            record->faces[f].neighbourEdge[k] = -1;
        }
    }
    // The valences are cleared for every vertex, however small n is.
    for (uint16_t& valence : record->vertexValence)
        valence = 0;
}

void InvalidateNetBuildKey(SolidRecord* record)
{
    // With outputCode -9999 and selectedFace -1, the next comparison with this key fails. failed
    // is 0, so ForgetFailedNetBuild leaves the key as it is.
    record->cacheKey = NetBuildKey{kNoCachedOutput, -1.0f, -1.0f, 0, 0.0f, 0, 0, 0, 0, -1, {0.0f, 0.0f}, 0.0f};
}

void ForgetFailedNetBuild(SolidRecord* record)
{
    // A key from a successful build is kept, so the next request with the same parameters can
    // reuse the net.
    if (record->cacheKey.failed)
        InvalidateNetBuildKey(record);
}

// A linear scan that compares squared distances, so no square root is needed. Example: with r =
// 0.002 the limit is 4e-6, and a vertex 0.001 away along x gives 1e-6, which matches. Because the
// test is strict, r = 0 never matches.
int32_t FindVertexNear(const SolidRecord* record, Vec3 point, double r)
{
    if (!record->vertices)
        return -1;
    const double limit = r * r;
    for (int32_t i = 0; i < record->vertexCount; ++i) {
        const double* v = record->vertices + 3 * i;
        const double dx = v[0] - point.x;
        const double dy = v[1] - point.y;
        const double dz = v[2] - point.z;
        if (dx * dx + dy * dy + dz * dz < limit)
            return i;
    }
    return -1;
}

int32_t FindVertexNearDefault(const SolidRecord* record, Vec3 point)
{
    return FindVertexNear(record, point, kVertexTolerance);
}

// The search comes first, so points within r of an existing vertex merge into it instead of
// duplicating it. added is cleared up front, which means it reads 0 on every path except a real
// addition.
int32_t FindOrAddVertex(SolidRecord* record, Vec3 point, double r, int32_t* added)
{
    if (added)
        *added = 0;
    const int32_t found = FindVertexNear(record, point, r);
    if (found >= 0)
        return found;
    // A record that reads constant tables has no room to add to.
    double* vertices = SolidOwnedVertices(record);
    if (record->vertexCount >= kMaxPoints || !vertices) {
        record->errorCode = kSolidErrorVerticesFull;
        return -1;
    }
    // The count is raised before the coordinates are written; the new vertex takes the old count
    // as its index.
    const int32_t index = record->vertexCount++;
    vertices[3 * index] = point.x;
    vertices[3 * index + 1] = point.y;
    vertices[3 * index + 2] = point.z;
    if (added)
        *added = 1;
    return index;
}

int32_t FindOrAddVertexDefault(SolidRecord* record, Vec3 point)
{
    return FindOrAddVertex(record, point, kVertexTolerance, nullptr);
}

bool GetNetTablePoint(int32_t i, SolidRecord* record, double* x, double* y)
{
    // The bound is the table's capacity, not a count of used points. A null table gives false
    // without setting an error code.
    if (i < 0 || i >= kMaxPoints) {
        record->errorCode = kSolidErrorIndexOutOfRange;
        return false;
    }
    if (!record->netTable)
        return false;
    *x = record->netTable[2 * i];
    *y = record->netTable[2 * i + 1];
    return true;
}

bool GetVertexXYZ(int32_t i, const SolidRecord* record, double* x, double* y, double* z)
{
    // Empty corner slots and unset marker vertices hold -1: they name no vertex.
    if (i < 0 || i >= record->vertexCount || !record->vertices) {
        *x = 0.0;
        *y = 0.0;
        *z = 0.0;
        return false;
    }
    const double* v = record->vertices + 3 * i;
    *x = v[0];
    *y = v[1];
    *z = v[2];
    return true;
}

bool GetVertex(int32_t i, const SolidRecord* record, Vec3* out)
{
    return GetVertexXYZ(i, record, &out->x, &out->y, &out->z);
}

// The flips are applied even when the read fails, so a failed read still gives the origin, apart
// from signs of zero. Example: (1, 2, 3) with both halfTurn and mirrorX set becomes (1, -2, 3).
bool GetVertexOriented(Vec3* out, int32_t i, const SolidRecord* record)
{
    Vec3 v;
    const bool ok = GetVertex(i, record, &v);
    const double s = record->halfTurn ? -1.0 : 1.0;
    const double m = record->mirrorX ? -1.0 : 1.0;
    *out = Vec3{v.x * s * m, v.y * s, v.z};
    return ok;
}

// The plain mean of the corner positions. A corner that names no vertex counts as (0, 0, 0) but
// still adds to the divisor. Example: (0,0,0), (3,0,0) and (0,3,0) give (1,1,0).
void FaceCentroid(const SolidRecord* record, int32_t f, Vec3* out)
{
    *out = Vec3{0.0, 0.0, 0.0};
    if (f < 0 || f >= kMaxFaces)
        return;
    const SolidFace& face = record->faces[f];
    if (face.cornerCount < 1)
        return;
    for (int32_t k = 0; k < face.cornerCount; ++k) {
        Vec3 v;
        GetVertex(face.corners[k], record, &v);
        *out = Vec3Add(*out, v);
    }
    *out = Vec3Scale(1.0 / face.cornerCount, *out);
}

// Scans only the first faceCount faces; gives -1 when none has corners.
int32_t FindMaxFaceVertexId(const SolidRecord* record)
{
    int32_t highest = -1;
    for (int32_t f = 0; f < record->faceCount; ++f) {
        const SolidFace& face = record->faces[f];
        for (int32_t k = 0; k < face.cornerCount; ++k) {
            if (face.corners[k] > highest)
                highest = face.corners[k];
        }
    }
    return highest;
}

// Each corner is looked up through its net face. A face that no net face shows falls back to face
// 0, corner 0.
int32_t FindMaxFaceNetPointId(const SolidRecord* record)
{
    int32_t highest = -1;
    for (int32_t f = 0; f < record->faceCount; ++f) {
        for (int32_t k = 0; k < record->faces[f].cornerCount; ++k) {
            int32_t netFace = 0;
            int32_t corner = 0;
            MapSolidCornerToNetCorner(f, k, &netFace, &corner, record);
            const int32_t point = record->faces[netFace].netCorners[corner];
            if (point > highest)
                highest = point;
        }
    }
    return highest;
}

int32_t NetTriangleGroupDiffers(const SolidRecord* record, int32_t t, int32_t island)
{
    // An island of -1 means no island filter: no triangle counts as differing.
    if (island == -1)
        return 0;
    return record->netTriangles[t].groupIndex != island ? 1 : 0;
}

// The doubled modulo keeps the result in 0..n-1 even when the offset is negative. Example: n = 4,
// offset 3, k = 2 gives (5 % 4 + 4) % 4 = 1. A face with no net corners gives corner -1.
void MapNetCornerToSolidCorner(int32_t netFace, int32_t k, int32_t* sourceFace, int32_t* corner,
                               const SolidRecord* record)
{
    if (netFace < 0 || netFace >= kMaxFaces) {
        *sourceFace = -1;
        *corner = -1;
        return;
    }
    const SolidFace& face = record->faces[netFace];
    *sourceFace = face.sourceFace;
    const int32_t n = face.netCornerCount;
    *corner = n > 0 ? ((k + face.cornerOffset) % n + n) % n : -1;
}

int32_t NetCornerVertex(const SolidRecord* record, int32_t netFace, int32_t k)
{
    int32_t source = -1;
    int32_t corner = -1;
    MapNetCornerToSolidCorner(netFace, k, &source, &corner, record);
    // Catches the -1 source of a net face that was never set, before it is used as an index.
    if (source < 0 || source >= kMaxFaces || corner < 0 || corner >= kMaxCorners)
        return -1;
    return record->faces[source].corners[corner];
}

// Every face is scanned and the last net face made from this face wins. If there is none, the
// outputs stay 0, 0. Example: n = 4, offset 3, k = 1 gives (4 - 3 + 1) % 4 = 2, and mapping net
// corner 2 forward gives (2 + 3) % 4 = 1 again.
void MapSolidCornerToNetCorner(int32_t face, int32_t k, int32_t* netFace, int32_t* corner,
                               const SolidRecord* record)
{
    *netFace = 0;
    *corner = 0;
    for (int32_t f = 0; f < record->faceCount; ++f) {
        const SolidFace& candidate = record->faces[f];
        if (candidate.sourceFace != face)
            continue;
        const int32_t n = candidate.netCornerCount;
        if (n < 1)
            continue;
        *netFace = f;
        *corner = ((n - candidate.cornerOffset + k) % n + n) % n;
    }
}

// Only used faces and their net corners are cleared; the geometry and links are left as they are.
void ClearEdgeTraceMarks(SolidRecord* record)
{
    for (int32_t f = 0; f < record->faceCount; ++f) {
        SolidFace& face = record->faces[f];
        face.region = 0;
        for (int32_t k = 0; k < face.netCornerCount && k < kMaxCorners; ++k) {
            face.edgeFold[k] = 0;
            face.edgeTraced[k] = 0;
        }
    }
}

void SolidSetFaceLabel(int32_t face, int32_t label, SolidRecord* solid)
{
    // The unsigned cast turns a negative index into a huge value, so a single comparison rejects
    // it. Example: -1 becomes 4294967295, which is at least 3010.
    if (uint32_t(face) < uint32_t(kMaxFaces))
        solid->faces[face].label = label;
}

int32_t SolidGetFaceLabel(int32_t face, const SolidRecord* solid)
{
    if (uint32_t(face) >= uint32_t(kMaxFaces))
        return -1;
    return solid->faces[face].label;
}

// All 3010 faces are set, whatever faceCount is.
void SolidFillFaceLabels(int32_t label, SolidRecord* solid)
{
    for (SolidFace& face : solid->faces)
        face.label = label;
}
