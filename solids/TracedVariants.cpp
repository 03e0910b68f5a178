// The traced variants: dual faces walked round the vertices of a cell solid, and the seams laid
// along the sampler's arcs.
#include "solids/TracedVariants.h"

#include "projection/ProjectionCodes.h"
#include "solids/CellSeedSamplers.h"
#include "solids/EdgeFlags.h"
#include "solids/FaceGeometry.h"
#include "solids/FaceInsertion.h"
#include "solids/NetBuild.h"
#include "solids/SolidKinds.h"

namespace {

// A walk round one vertex meets no more faces than this on any solid the builders make.
constexpr int32_t kMaxWalkSteps = 300;
constexpr int32_t kJoinMaxFaces = 96;
constexpr int32_t kOrientationMode = 5;
constexpr int32_t kOrientationModeAlternate = 6;
constexpr Vec3 kVariantOffset{0.4, 0.0, 0.0};

// The seed point that a cell face carries in its first three extra values; it becomes a vertex of
// the dual.
Vec3 FaceSeedPoint(const SolidFace& face)
{
    return Vec3{face.extra[0], face.extra[1], face.extra[2]};
}

// Five named kinds plus every kind from kSolidNaiaid to kSolidNereid inclusive are shifted by
// kVariantOffset; all other kinds keep their place.
bool MovedAside(int32_t kind)
{
    switch (kind) {
    case kSolidCalliope:
    case kSolidThalia:
    case kSolidMelpomene:
    case kSolidUrania:
    case kSolidEuphrosyne:
        return true;
    default:
        return kind >= kSolidNaiaid && kind <= kSolidNereid;
    }
}

// Both variant builders take these parameters, so a dual built from kept cells matches one built
// from fresh cells.
OutlineParams VariantDualParams()
{
    OutlineParams params;
    OutlineParamsInit(&params);
    params.cutMode = 0;
    params.skipOverlap = 0;
    return params;
}

// The seams along the arcs the cells were sampled from, and the variant's unfolding options.
void FinishTracedVariant(SolidRecord* record, int32_t kind)
{
    // The seams follow the arcs the cell solid was sampled from: the sampler sets the kind's own
    // option mask, whatever word the block arrives with.
    OutlineParams params;
    OutlineParamsInit(&params);
    RingNode seeds;
    RingNode segments;
    RingInitHead(&seeds);
    RingInitHead(&segments);
    // The list must be attached before sampling so that the sampler fills it with the arc
    // segments.
    params.segmentList = &segments;
    SampleTracedOutlineCells(&seeds, &params, TracedVariantToBaseKind(kind));
    // Seeds get their vertex ids in the record first, because MarkSeamSegment reads each segment's
    // ends through those ids.
    AssignRingPointVertexIds(&seeds, record);
    MarkSeams(&seeds, &segments, record);
    RingFreeAll(&segments);
    RingFreeAll(&seeds);

    record->joinIslands = 1;
    record->joinMaxFaces = kJoinMaxFaces;
    record->recursiveUnfold = 1;
    // Euphrosyne and Melpomene take orientation mode 6; every other variant takes 5.
    record->islandOrientationMode =
        kind == kSolidEuphrosyne || kind == kSolidMelpomene ? kOrientationModeAlternate : kOrientationMode;
    // Runs after the seams are marked; seam marks are held per face edge, so moving the points
    // leaves them in place.
    if (MovedAside(kind))
        OffsetAllVertices(record, kVariantOffset);
}

}  // namespace

void BuildTracedCells(SolidRecord* cells, int32_t baseKind, BufferProcs* hostProcs)
{
    BuildNetForKind(cells, baseKind, kLayoutComplete, 1, 0.0, 0, hostProcs, 1);
}

void BuildEdgeTracedSolid(SolidRecord* record, BufferProcs* hostProcs, int32_t baseKind,
                          const OutlineParams& params)
{
    intptr_t token = 0;
    SolidRecord* cells = NewTemporarySolid(record, hostProcs, &token);
    // Without a temporary solid, no dual is built; the record still gets its arrays, normals and
    // adjacency.
    if (!cells) {
        if (SolidAllocArrays(record, hostProcs, kMaxPoints, kMaxFaces)) {
            ComputeFaceNormals(record);
            BuildEdgeAdjacency(record);
        }
        return;
    }
    BuildTracedCells(cells, baseKind, hostProcs);
    BuildDualOfCells(cells, record, hostProcs, params);
    // The cells are released only after BuildDualOfCells has finished reading them.
    DeleteTemporarySolid(&cells, &token, hostProcs);
}

void BuildDualOfCells(SolidRecord* cells, SolidRecord* record, BufferProcs* hostProcs,
                      const OutlineParams& params)
{
    // On a failed allocation, neither the record nor the cells' walked marks are touched.
    if (!SolidAllocArrays(record, hostProcs, kMaxPoints, kMaxFaces))
        return;
    ApplyOutlineParamsToSolid(record, params);
    // The walks mark the edges they go round; cleared first, so that one set of cells serves
    // any number of duals.
    for (int32_t f = 0; f < cells->faceCount; ++f) {
        for (uint8_t& walked : cells->faces[f].edgeWalked)
            walked = 0;
    }
    // Counts the dual faces; each count becomes the id of that face's centre.
    int32_t number = 0;
    for (int32_t f = 0; f < cells->faceCount; ++f) {
        for (int32_t k = 0; k < cells->faces[f].cornerCount; ++k) {
            // An edge already marked by an earlier walk ends at a vertex that already has its dual
            // face.
            if (!cells->faces[f].edgeWalked[k])
                BuildDualFace(cells, f, k, record, params, number++);
        }
    }
    ComputeFaceNormals(record);
    BuildEdgeAdjacency(record);
}

void BuildDualFace(SolidRecord* cells, int32_t f, int32_t k, SolidRecord* record,
                   const OutlineParams& params, int32_t number)
{
    RingNode ring;
    RingInitHead(&ring);
    // The seed of face f goes in first; FindOrAddSeed merges any point within mergeDistance of a
    // seed already in the ring.
    FindOrAddSeed(&ring, FaceSeedPoint(cells->faces[f]), cells->faces[f].extraId,
                  params.mergeDistance);
    // Every edge that ends at the vertex is walked once, so that no other edge round the same
    // vertex starts a second face.
    int32_t g = f;
    int32_t e = k;
    // Each step crosses edge e into neighbour h, adds h's seed, and continues from the corner two
    // before the matched edge r in h. Where three cells meet at a vertex, the ring ends up with
    // the seeds of f and its two neighbours, and crossing back into f ends the walk.
    for (int32_t step = 0; step < kMaxWalkSteps; ++step) {
        SolidFace& face = cells->faces[g];
        const int32_t h = face.neighbourFace[e];
        const int32_t r = face.neighbourEdge[e];
        face.edgeWalked[e] = 1;
        // The crossed edge is marked before this test, so the closing edge, or an edge on an open
        // border, also counts as walked.
        if (h == f || h < 0)
            break;
        FindOrAddSeed(&ring, FaceSeedPoint(cells->faces[h]), cells->faces[h].extraId,
                      params.mergeDistance);
        const int32_t matching = PrevCorner(cells, h, r);
        g = h;
        e = PrevCorner(cells, h, matching);
    }
    RingNode centre;
    RingNodeReset(&centre);
    // The end of edge k is corner k+1, which is the vertex this face surrounds.
    GetVertex(cells->faces[f].corners[NextCorner(cells, f, k)], cells, &centre.point);
    centre.id = number;
    AddOutlineAsFace(&ring, &centre, record, params);
    RingFreeAll(&ring);
}

void MarkSeams(RingNode* seeds, RingNode* segments, SolidRecord* record)
{
    // Nothing is cut when either ring is empty or the record has no faces.
    if (RingIsEmpty(seeds) || RingIsEmpty(segments) || record->faceCount == 0)
        return;
    RingNode* head = segments->head;
    for (RingNode* s = head->next; s != head; s = s->next)
        MarkSeamSegment(seeds, s, record);
}

// Only the first face with an edge joining the two ids, in either direction, is marked. For
// corners [3,7,9,5] with va=3 and vb=5, j=0, the previous corner matches, and e=3.
void MarkSeamSegment(RingNode*, const RingNode* segment, SolidRecord* record)
{
    if (!segment->linkA || !segment->linkB)
        return;
    const int32_t va = segment->linkA->id;
    const int32_t vb = segment->linkB->id;
    for (int32_t f = 0; f < record->faceCount; ++f) {
        SolidFace& face = record->faces[f];
        const int32_t n = face.cornerCount;
        for (int32_t j = 0; j < n; ++j) {
            if (face.corners[j] != va)
                continue;
            int32_t e = -1;
            if (face.corners[(j + 1) % n] == vb)
                e = j;
            else if (face.corners[(j + n - 1) % n] == vb)
                e = (j + n - 1) % n;
            else
                continue;
            EdgeMarkCut(record, f, e);
            // On an arc's first segment, the edge before e loses its bits 1 to 8 and takes fold
            // mark 1; the face and the record are flagged to prefer starting there.
            if (segment->segmentFirst) {
                face.edgeFlags[e] |= kEdgeSeamStart;
                record->preferGroupStart = 1;
                face.preferredStart = 1;
                const int32_t before = (e + n - 1) % n;
                EdgeClearBits18(record, f, before);
                EdgeFlagsSet(record, f, before, kEdgeFoldMark1);
            }
            if (segment->segmentLast)
                face.edgeFlags[e] |= kEdgeSeamEnd;
            return;
        }
    }
}

void BuildTracedVariantSolid(SolidRecord* record, BufferProcs* hostProcs, int32_t kind)
{
    BuildEdgeTracedSolid(record, hostProcs, TracedVariantToBaseKind(kind), VariantDualParams());
    FinishTracedVariant(record, kind);
}

void BuildTracedVariantFromCells(SolidRecord* record, BufferProcs* hostProcs, int32_t kind,
                                 SolidRecord* cells)
{
    BuildDualOfCells(cells, record, hostProcs, VariantDualParams());
    FinishTracedVariant(record, kind);
}
