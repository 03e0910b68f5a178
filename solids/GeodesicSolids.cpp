// The geodesic generator. The base solid and the triangulated base live in temporary records
// made on the heap and freed before the generator returns; the triangulated base's corners are
// kept per thread, since every frequency of a base kind starts from the same triangles and two
// fresh records of several megabytes cost more than the rest of a net build.
#include "solids/GeodesicSolids.h"

#include "base/HeapBlocks.h"
#include "solids/EdgeFlags.h"
#include "solids/FaceGeometry.h"
#include "solids/FaceInsertion.h"
#include "solids/FaceInterpolation.h"
#include "solids/NetBuild.h"
#include "solids/NetTable.h"
#include "solids/SolidKinds.h"

namespace {

Vec3 CornerPoint(const SolidRecord* record, int32_t face, int32_t k)
{
    Vec3 v{};
    GetVertex(record->faces[face].corners[k], record, &v);
    return v;
}

int32_t AddUnitPoint(SolidRecord* record, Vec3 p)
{
    Vec3NormalizeSafe(&p);
    return FindOrAddVertexDefault(record, p);
}

void AddTriangle(SolidRecord* record, int32_t a, int32_t b, int32_t c)
{
    const int32_t ids[3] = {a, b, c};
    AddFaceFromList(record, ids, 3, -1, 1, 0, -1, -1, -1);
}

// The triangle p, q, r cut into frequency squared triangles on the unit sphere.
void SubdivideCornersOntoSphere(const Vec3& p, const Vec3& q, const Vec3& r, SolidRecord* target,
                                int32_t frequency)
{
    const double f = frequency;
    // W(s, t) = s P + (1 - t) Q + (t - s) R; row 0 starts at Q.
    const auto point = [&](double s, double t) {
        Vec3 w;
        Vec3BlendByTwoWeights(s, float(t), p, q, r, &w);
        return AddUnitPoint(target, w);
    };
    for (int32_t i = 0; i < frequency; ++i) {
        for (int32_t j = 0; j <= i; ++j) {
            const int32_t a = point(j / f, i / f);
            const int32_t b = point(j / f, (i + 1) / f);
            AddTriangle(target, a, b, point((j + 1) / f, (i + 1) / f));
            if (j < i) {
                const int32_t c = point((j + 1) / f, (i + 1) / f);
                const int32_t d = point((j + 1) / f, i / f);
                AddTriangle(target, c, d, point(j / f, i / f));
            }
        }
    }
}

// The dodecahedron's twelve pentagons fanned to their centres give the most: 60.
constexpr int32_t kMaxBaseTriangles = 64;
constexpr int32_t kKeptBaseKinds = 8;

// The corners of a base kind's triangles, as the triangulated base record holds them.
struct BaseTriangles {
    uint8_t ready;
    int32_t kind;
    int32_t count;
    Vec3 corners[kMaxBaseTriangles][3];
};

// Builds the base solid and its triangles in temporary records and copies their corners into
// kept; false when memory is short or the base has more triangles than room.
bool MakeBaseTriangles(SolidRecord* record, BufferProcs* hostProcs, int32_t baseKind,
                       BaseTriangles* kept)
{
    bool made = false;
    intptr_t baseToken = kHeapBlockToken;
    SolidRecord* base = NewTemporarySolid(record, hostProcs, &baseToken);
    if (base) {
        BuildNetForKind(base, baseKind, kLayoutComplete, 1, 0.0, 0, hostProcs, 1);
        intptr_t splitToken = kHeapBlockToken;
        SolidRecord* split = NewTemporarySolid(record, hostProcs, &splitToken);
        if (split && SolidAllocArrays(split, hostProcs, kMaxPoints, kMaxFaces)) {
            for (int32_t f = 0; f < base->faceCount; ++f) {
                if (base->faces[f].cornerCount == 3)
                    SubdivideTriangleOntoSphere(base, split, 1, f);
                else
                    FanFaceToCentre(base, split, f);
            }
            if (split->faceCount <= kMaxBaseTriangles) {
                kept->kind = baseKind;
                kept->count = split->faceCount;
                for (int32_t f = 0; f < split->faceCount; ++f) {
                    for (int32_t k = 0; k < 3; ++k)
                        kept->corners[f][k] = CornerPoint(split, f, k);
                }
                made = true;
            }
        }
        DeleteTemporarySolid(&split, &splitToken, hostProcs);
        DeleteTemporarySolid(&base, &baseToken, hostProcs);
    }
    return made;
}

// The kept triangles of a base kind, made on first use; null when they cannot be made.
const BaseTriangles* FindBaseTriangles(SolidRecord* record, BufferProcs* hostProcs, int32_t baseKind)
{
    // Nets are built on the host's thread; each thread keeps its own.
    static thread_local BaseTriangles kept[kKeptBaseKinds];
    BaseTriangles* free = nullptr;
    for (BaseTriangles& entry : kept) {
        if (entry.ready && entry.kind == baseKind)
            return &entry;
        if (!entry.ready && !free)
            free = &entry;
    }
    BaseTriangles scratch;
    BaseTriangles* target = free ? free : &scratch;
    if (!MakeBaseTriangles(record, hostProcs, baseKind, target))
        return nullptr;
    if (free) {
        free->ready = 1;
        return free;
    }
    // More base kinds than room: the last slot takes the new one.
    kept[kKeptBaseKinds - 1] = scratch;
    kept[kKeptBaseKinds - 1].ready = 1;
    return &kept[kKeptBaseKinds - 1];
}

}  // namespace

void SubdivideTriangleOntoSphere(const SolidRecord* source, SolidRecord* target,
                                 int32_t frequency, int32_t face)
{
    if (frequency < 1 || face < 0 || face >= source->faceCount)
        return;
    SubdivideCornersOntoSphere(CornerPoint(source, face, 0), CornerPoint(source, face, 1),
                               CornerPoint(source, face, 2), target, frequency);
}

void FanFaceToCentre(const SolidRecord* source, SolidRecord* target, int32_t face)
{
    if (face < 0 || face >= source->faceCount)
        return;
    Vec3 centre;
    FaceCentroid(source, face, &centre);
    const int32_t n = source->faces[face].cornerCount;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t a = AddUnitPoint(target, CornerPoint(source, face, k));
        const int32_t b = AddUnitPoint(target, CornerPoint(source, face, (k + 1) % n));
        AddTriangle(target, a, b, AddUnitPoint(target, centre));
    }
}

void BuildGeodesicSolid(SolidRecord* record, BufferProcs* hostProcs, int32_t frequency,
                        int32_t baseKind)
{
    SolidAllocArrays(record, hostProcs, kMaxPoints, kMaxFaces);
    const BaseTriangles* base = FindBaseTriangles(record, hostProcs, baseKind);
    for (int32_t f = 0; base && f < base->count; ++f) {
        SubdivideCornersOntoSphere(base->corners[f][0], base->corners[f][1], base->corners[f][2],
                                   record, frequency > 1 ? frequency : 1);
    }
    ComputeFaceNormals(record);
    BuildEdgeAdjacency(record);
}
