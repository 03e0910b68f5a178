// Edge adjacency, the cut rules of the cut and fold modes, and the edge flag accessors.
#include "solids/EdgeFlags.h"

#include <cmath>

#include "solids/EdgeIndex.h"
#include "solids/FaceGeometry.h"
#include "solids/RhombicHexecontahedron.h"

namespace {

// Both fold marks together. EdgeMarkCut clears these on both sides before setting the cut bit.
constexpr uint32_t kFoldMarks = kEdgeFoldMark1 | kEdgeFoldMark2;
// Every clear also masks the flags to these low 16 bits, so any higher bit is dropped by any
// EdgeFlagsClear.
constexpr uint32_t kUsedFlagBits = 0xFFFF;
// Tag that the spread rule of CutDistantTags ignores on either side of an edge.
constexpr int32_t kNoTag = -101;

bool ValidEdge(int32_t face, int32_t k)
{
    return face >= 0 && face < kMaxFaces && k >= 0 && k < kMaxCorners;
}

// The neighbour's copy of edge k, or false when it has none inside its table.
bool OtherSide(const SolidRecord* record, int32_t face, int32_t k, int32_t* g, int32_t* e)
{
    const int32_t neighbour = record->faces[face].neighbourFace[k];
    if (neighbour < 0 || neighbour >= kMaxFaces)
        return false;
    const int32_t n = record->faces[neighbour].cornerCount;
    if (n < 1)
        return false;
    // neighbourEdge holds the corner where the neighbour's copy of the edge ends, as
    // JoinSolidEdges stores it, so the edge starts one corner earlier. For example, n = 4 and
    // neighbourEdge 0 give edge 3.
    const int32_t edge = (n + record->faces[face].neighbourEdge[k] - 1) % n;
    if (edge < 0 || edge >= kMaxCorners)
        return false;
    *g = neighbour;
    *e = edge;
    return true;
}

template <typename Change>
void OnBothSides(SolidRecord* record, int32_t face, int32_t k, Change change)
{
    if (!ValidEdge(face, k))
        return;
    // The face's own copy is changed even when there is no neighbour. An invalid face or edge
    // changes nothing.
    change(record->faces[face].edgeFlags[k]);
    int32_t g = -1;
    int32_t e = -1;
    if (OtherSide(record, face, k, &g, &e))
        change(record->faces[g].edgeFlags[e]);
}

bool EitherSideHas(const SolidRecord* record, int32_t face, int32_t k, uint32_t bits)
{
    if (!ValidEdge(face, k))
        return false;
    int32_t g = -1;
    int32_t e = -1;
    // With no neighbour the answer is false, even if the face's own copy has the bits. This makes
    // EdgeIsPlainFold true for border edges.
    if (!OtherSide(record, face, k, &g, &e))
        return false;
    return ((record->faces[face].edgeFlags[k] | record->faces[g].edgeFlags[e]) & bits) != 0;
}

Vec3 CornerVertex(const SolidRecord* record, int32_t face, int32_t k)
{
    Vec3 v;
    GetVertex(record->faces[face].corners[k], record, &v);
    return v;
}

Vec3 SeedPoint(const SolidFace& face)
{
    return Vec3{face.extra[0], face.extra[1], face.extra[2]};
}

// Mode 2: a face that shares its tag with too few neighbours is cut from its far ones.
void CutFarSeeds(SolidRecord* record, int32_t f)
{
    const SolidFace& face = record->faces[f];
    const int32_t c = face.cornerCount;
    double nearest = 0.0;
    double farthest = 0.0;
    bool any = false;
    int32_t sameTag = 0;
    // Nearest and farthest are measured between seed points (extra[0..2]) of neighbours only;
    // border edges are skipped.
    for (int32_t k = 0; k < c; ++k) {
        const int32_t g = face.neighbourFace[k];
        if (g < 0)
            continue;
        const double d = Vec3Distance(SeedPoint(face), SeedPoint(record->faces[g]));
        nearest = !any || d < nearest ? d : nearest;
        farthest = !any || d > farthest ? d : farthest;
        any = true;
        sameTag += record->faces[g].extraId == face.extraId ? 1 : 0;
    }
    // Nothing is cut when the face has no neighbours, or when at least c − 1 neighbours share its
    // tag.
    if (!any || sameTag >= c - 1)
        return;
    // Cuts every edge whose neighbour's seed lies beyond the midpoint of nearest and farthest. For
    // example, distances 1, 2 and 5 give 3, so only the edge at 5 is cut.
    const double middle = (nearest + farthest) / 2.0;
    for (int32_t k = 0; k < c; ++k) {
        const int32_t g = face.neighbourFace[k];
        if (g >= 0 && Vec3Distance(SeedPoint(face), SeedPoint(record->faces[g])) > middle)
            EdgeMarkCut(record, f, k);
    }
}

// Modes 3 and 4: a face cuts its shortest edge towards another tag; a sliver every such edge.
void CutShortEdges(SolidRecord* record, int32_t f, bool onlyLong)
{
    const SolidFace& face = record->faces[f];
    const int32_t c = face.cornerCount;
    if (c < 1)
        return;
    int32_t shortest = 0;
    double longest = 0.0;
    for (int32_t k = 0; k < c; ++k) {
        const double length = EdgeLength3D(record, f, k);
        // Ties keep the first shortest edge, because only a strictly shorter length replaces it.
        if (length < EdgeLength3D(record, f, shortest))
            shortest = k;
        longest = length > longest ? length : longest;
    }
    // In mode 4, faces with longest/shortest below 4 are left alone. For example, sides 1 and 3.5
    // give 3.5, so nothing is cut.
    if (onlyLong && longest / EdgeLength3D(record, f, shortest) < 4.0)
        return;
    for (int32_t k = 0; k < c; ++k) {
        const int32_t g = face.neighbourFace[k];
        if (g < 0 || record->faces[g].extraId == face.extraId)
            continue;
        // Only edges towards a neighbour with a different tag count. descFlagB cuts all of them;
        // otherwise only the shortest edge is cut.
        if (face.descFlagB || k == shortest)
            EdgeMarkCut(record, f, k);
    }
}

// Modes 1 and 7: faces whose tags lie far apart are cut from each other.
void CutDistantTags(SolidRecord* record, int32_t f, int32_t spread)
{
    const SolidFace& face = record->faces[f];
    for (int32_t k = 0; k < face.cornerCount; ++k) {
        const int32_t g = face.neighbourFace[k];
        if (g < 0)
            continue;
        const int32_t own = face.extraId;
        const int32_t other = record->faces[g].extraId;
        const int32_t difference = std::abs(own - other);
        // With descFlagB, any difference above 1 cuts, kNoTag included. Otherwise the spread
        // applies. For example, tags 4 and 6 are cut in mode 1 (spread 1) but not in mode 7
        // (spread 3).
        if (face.descFlagB) {
            if (difference > 1)
                EdgeMarkCut(record, f, k);
        } else if (difference > spread && own != kNoTag && other != kNoTag) {
            EdgeMarkCut(record, f, k);
        }
    }
}

// Mode 5: a long thin face is cut along the edge where the surface bends most.
void CutSharpestFold(SolidRecord* record, int32_t f)
{
    const SolidFace& face = record->faces[f];
    const int32_t c = face.cornerCount;
    if (c < 1)
        return;
    double shortest = EdgeLength3D(record, f, 0);
    double longest = shortest;
    for (int32_t k = 1; k < c; ++k) {
        const double length = EdgeLength3D(record, f, k);
        shortest = length < shortest ? length : shortest;
        longest = length > longest ? length : longest;
    }
    if (longest / shortest < 4.0)
        return;
    int32_t chosen = -1;
    // FaceNeighbourNormalDot returns 2.0 for an edge with no neighbour. Starting at 2.0 with a
    // strict comparison means such edges are never chosen, and a face with only border edges gets
    // no cut.
    double lowest = 2.0;
    for (int32_t k = 0; k < c; ++k) {
        const double dot = FaceNeighbourNormalDot(record, f, k);
        if (dot < lowest) {
            lowest = dot;
            chosen = k;
        }
    }
    if (chosen >= 0)
        EdgeMarkCut(record, f, chosen);
}

// Joins edge k of face f with the edge of a later face g that ends at g's corner j, which runs
// the same way back.
void JoinSolidEdges(SolidRecord* record, int32_t f, int32_t k, int32_t g, int32_t j)
{
    SolidFace& face = record->faces[f];
    SolidFace& other = record->faces[g];
    const int32_t m = other.cornerCount;
    const int32_t before = (j + m - 1) % m;
    face.neighbourFace[k] = g;
    face.neighbourEdge[k] = j;
    // The later face's edge before corner j takes f as its neighbour, and it stores the corner
    // where f's edge k ends.
    other.neighbourFace[before] = f;
    other.neighbourEdge[before] = (k + 1) % face.cornerCount;
}

}  // namespace

void BuildEdgeAdjacency(SolidRecord* record)
{
    ResetFaceNeighbours(record, record->faceCount);
    // Every later face that runs an edge the other way takes the face as its neighbour there,
    // and the last of them is the face's. The sorted edges find them; without memory for them
    // every later face is looked through.
    EdgeIndex index;
    const bool indexed = EdgeIndexBuild(&index, record, record->faceCount, kSolidCornerList);
    for (int32_t f = 0; f < record->faceCount; ++f) {
        SolidFace& face = record->faces[f];
        const int32_t c = face.cornerCount;
        for (int32_t k = 0; k < c; ++k) {
            const int32_t v = face.corners[k];
            // Valence counts every corner occurrence, including on edges already joined from an
            // earlier face.
            if (v >= 0 && v < kMaxPoints)
                record->vertexValence[v]++;
            if (face.neighbourFace[k] >= 0)
                continue;
            const int32_t w = face.corners[(k + 1) % c];
            if (indexed) {
                int32_t n = 0;
                // Looks up edges running from w back to v; only faces after f are joined.
                const DirectedEdge* across = EdgeIndexFind(&index, w, v, &n);
                for (int32_t i = 0; i < n; ++i) {
                    if (across[i].face > f)
                        JoinSolidEdges(record, f, k, across[i].face, across[i].corner);
                }
                continue;
            }
            for (int32_t g = f + 1; g < record->faceCount; ++g) {
                const SolidFace& other = record->faces[g];
                const int32_t m = other.cornerCount;
                for (int32_t j = 0; j < m; ++j) {
                    if (other.corners[j] == v && other.corners[(j + m - 1) % m] == w)
                        JoinSolidEdges(record, f, k, g, j);
                }
            }
        }
    }
    EdgeIndexFree(&index);
    // Cut rules run after all neighbours are known, since every rule reads neighbourFace.
    MarkCutEdges(record);
}

void MarkCutEdges(SolidRecord* record)
{
    // Modes 8 and 9 group the faces of the rhombic hexecontahedron as a whole.
    if (record->cutFoldMode == 8) {
        PairThreeFoldGroups(record);
        return;
    }
    if (record->cutFoldMode == 9) {
        GroupFacesByFiveFoldVertex(record);
        return;
    }
    for (int32_t f = 0; f < record->faceCount; ++f) {
        // Mode 6, and any mode not listed, returns at the first face and cuts nothing.
        switch (record->cutFoldMode) {
        case 1:
            CutDistantTags(record, f, 1);
            break;
        case 2:
            CutFarSeeds(record, f);
            break;
        case 3:
            CutShortEdges(record, f, false);
            break;
        case 4:
            CutShortEdges(record, f, true);
            break;
        case 5:
            CutSharpestFold(record, f);
            break;
        case 7:
            CutDistantTags(record, f, 3);
            break;
        default:
            return;
        }
    }
}

void EdgeFlagsClear(SolidRecord* record, int32_t face, int32_t k, uint32_t bits)
{
    OnBothSides(record, face, k, [bits](uint32_t& flags) { flags &= ~bits & kUsedFlagBits; });
}

void EdgeFlagsSet(SolidRecord* record, int32_t face, int32_t k, uint32_t bits)
{
    OnBothSides(record, face, k, [bits](uint32_t& flags) { flags |= bits; });
}

void EdgeClearBits18(SolidRecord* record, int32_t face, int32_t k)
{
    EdgeFlagsClear(record, face, k, kFoldMarks);
}

void EdgeMarkCut(SolidRecord* record, int32_t face, int32_t k)
{
    EdgeClearBits18(record, face, k);
    EdgeFlagsSet(record, face, k, kEdgeCut);
}

bool EdgeUncut(SolidRecord* record, int32_t face, int32_t k)
{
    // Only −1 in either index reports false. Any other invalid index reaches OnBothSides, changes
    // nothing and still returns true.
    if (face == -1 || k == -1)
        return false;
    EdgeFlagsClear(record, face, k, kEdgeCut);
    return true;
}

bool EdgeHasFoldMark1(const SolidRecord* record, int32_t face, int32_t k)
{
    return EitherSideHas(record, face, k, kEdgeFoldMark1);
}

bool EdgeHasFoldMark2(const SolidRecord* record, int32_t face, int32_t k)
{
    return EitherSideHas(record, face, k, kEdgeFoldMark2);
}

bool EdgeIsPlainFold(const SolidRecord* record, int32_t face, int32_t k)
{
    return !EitherSideHas(record, face, k, kFoldMarks);
}

bool EdgeHasSeamStart(const SolidRecord* record, int32_t face, int32_t k)
{
    return EitherSideHas(record, face, k, kEdgeSeamStart);
}

int32_t CountSeamEdges(const SolidRecord* record, int32_t face)
{
    if (face < 0 || face >= kMaxFaces)
        return 0;
    int32_t count = 0;
    for (int32_t k = 0; k < record->faces[face].cornerCount; ++k)
        count += EitherSideHas(record, face, k, kEdgeSeamStart | kEdgeSeamEnd) ? 1 : 0;
    return count;
}

double EdgeLength3D(const SolidRecord* record, int32_t face, int32_t k)
{
    const int32_t c = record->faces[face].cornerCount;
    if (c < 1)
        return 0.0;
    // k is taken modulo the corner count, so k = c wraps to edge 0. A face with no corners gives
    // 0.
    return Vec3Distance(CornerVertex(record, face, k % c), CornerVertex(record, face, (k + 1) % c));
}

double FaceLongestEdge(const SolidRecord* record, int32_t face)
{
    // An out-of-range face reports 1.0, while a valid face with no corners reports 0.0.
    if (face < 0 || face >= kMaxFaces)
        return 1.0;
    double longest = 0.0;
    for (int32_t k = 0; k < record->faces[face].cornerCount; ++k) {
        const double length = EdgeLength3D(record, face, k);
        longest = length > longest ? length : longest;
    }
    return longest;
}

double FaceNeighbourNormalDot(const SolidRecord* record, int32_t face, int32_t k)
{
    const int32_t g = record->faces[face].neighbourFace[k];
    // 2.0 marks an edge with no neighbour, or one where either face has fewer than three corners.
    if (g < 0 || record->faces[face].cornerCount < 3 || record->faces[g].cornerCount < 3)
        return 2.0;
    Plane own;
    Plane other;
    PlaneFromThreePoints(CornerVertex(record, face, 0), CornerVertex(record, face, 1),
                         CornerVertex(record, face, 2), &own);
    // The neighbour's plane is built from its corners in reverse order, which reverses its winding
    // relative to the face's own plane.
    PlaneFromThreePoints(CornerVertex(record, g, 2), CornerVertex(record, g, 1),
                         CornerVertex(record, g, 0), &other);
    return Vec3Dot(own.normal, other.normal);
}
