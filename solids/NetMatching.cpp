// Net-face matching for the nets that come from tables.
#include "solids/NetMatching.h"

#include <cmath>

#include "projection/ProjectionCodes.h"

namespace {

constexpr double kAngleTolerance = 0.0025;

// One seed solid face for each of the ten six-face groups, passed in order to MatchSixFaceGroup,
// so groups 0 to 9 cover net faces 0 to 59.
constexpr int32_t kSpikeballSeeds[10] = {0, 6, 37, 11, 14, 2, 5, 51, 39, 56};

bool ValidFace(int32_t f)
{
    return f >= 0 && f < kMaxFaces;
}

// Gives -1 for a face or corner out of range, so callers can chain neighbour lookups and test only
// the result.
int32_t NeighbourFace(const SolidRecord* record, int32_t s, int32_t c)
{
    if (!ValidFace(s) || c < 0 || c >= kMaxCorners)
        return -1;
    return record->faces[s].neighbourFace[c];
}

int32_t NeighbourEdge(const SolidRecord* record, int32_t s, int32_t c)
{
    if (!ValidFace(s) || c < 0 || c >= kMaxCorners)
        return -1;
    return record->faces[s].neighbourEdge[c];
}

}  // namespace

bool AnglesNearlyEqual(float a, float b)
{
    return std::fabs(double(a - b)) < kAngleTolerance;
}

// Walks both faces in step from their start corners and compares angles pair by pair. Starts are
// reduced modulo n even when negative: with n = 5 a start of -1 reads corner 4 and a start of 7
// reads corner 2. Faces of different corner counts, or with no corners, never match.
bool NetFaceMatchesSolidFace(int32_t netFace, int32_t netStart, int32_t solidFace,
                             int32_t solidStart, const SolidRecord* record)
{
    if (!ValidFace(netFace) || !ValidFace(solidFace))
        return false;
    const SolidFace& net = record->faces[netFace];
    const SolidFace& solid = record->faces[solidFace];
    const int32_t n = net.netCornerCount;
    if (n != solid.cornerCount || n < 1)
        return false;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t a = ((netStart + i) % n + n) % n;
        const int32_t b = ((solidStart + i) % n + n) % n;
        if (!AnglesNearlyEqual(net.netCornerAngles[a], solid.cornerAngles[b]))
            return false;
    }
    return true;
}

void AssignSourceFace(SolidRecord* record, int32_t m, int32_t s, int32_t e, int32_t f)
{
    if (!ValidFace(m) || !ValidFace(s))
        return;
    SolidFace& net = record->faces[m];
    const int32_t n = net.netCornerCount;
    if (n < 1)
        return;
    net.sourceFace = s;
    // The offset maps net edge e onto solid edge f, since (e + offset) mod n = f: with n = 5, e =
    // 1 and f = 3 the offset is (5 - 1 + 3) % 5 = 2.
    net.cornerOffset = ((n - e + f) % n + n) % n;
    // A mismatch only raises the record's flag; the source face and offset set above stay in
    // place.
    if (!NetFaceMatchesSolidFace(m, e, s, f, record))
        record->netMatchMismatch = 1;
}

// Tries each edge m of solid face s whose neighbour t has as many corners as net face j. It
// compares the scratch values at net corners k and k + 1 with the valences of solid corners m and
// m + 1. It returns t, with m in edge, only when both face pairs also match by angles; otherwise
// it returns -1.
int32_t FindMatchingSolidFace(int32_t s, int32_t i, int32_t k, int32_t j, int32_t kj,
                              int32_t* edge, const SolidRecord* record, bool strict)
{
    const SolidFace& net = record->faces[i];
    const int32_t ni = net.netCornerCount;
    const SolidFace& solid = record->faces[s];
    const int32_t ns = solid.cornerCount;
    if (ni < 1 || ns < 1)
        return -1;
    // Out-of-range indices read as 0 in both lookups.
    const auto scratch = [record](int32_t p) {
        return p >= 0 && p < kMaxPoints ? int32_t(record->netPointScratch[p]) : 0;
    };
    const auto valence = [record](int32_t v) {
        return v >= 0 && v < kMaxPoints ? int32_t(record->vertexValence[v]) : 0;
    };
    const int32_t a = scratch(net.netCorners[k]);
    const int32_t b = scratch(net.netCorners[(k + 1) % ni]);
    for (int32_t m = 0; m < ns; ++m) {
        const int32_t t = solid.neighbourFace[m];
        if (!ValidFace(t) || record->faces[t].cornerCount != record->faces[j].netCornerCount)
            continue;
        const int32_t c = valence(solid.corners[m]);
        const int32_t d = valence(solid.corners[(m + 1) % ns]);
        // The loose test needs both pairs ordered the same way: a = 3, b = 4 against c = 2, d = 3
        // agrees, but a = 3, b = 2 against the same c and d does not, and neither does any equal
        // pair.
        const bool agree = strict ? (a == c && b == d)
                                  : ((a > c && b > d) || (a < c && b < d));
        if (!agree)
            continue;
        if (NetFaceMatchesSolidFace(i, k, s, m, record) &&
            NetFaceMatchesSolidFace(j, kj, t, solid.neighbourEdge[m], record)) {
            *edge = m;
            return t;
        }
    }
    return -1;
}

void PropagateSourceFaces(int32_t netFace, SolidRecord* record)
{
    // Depth first along the links, with an explicit stack of (face, next edge) so that a net of
    // thousands of faces cannot exhaust the thread's stack.
    struct Frame {
        int32_t face;
        int32_t edge;
    };
    static thread_local Frame stack[kMaxFaces + 1];
    // The seed must already have a source face; propagation only copies outward from assigned
    // faces.
    if (!ValidFace(netFace) || record->faces[netFace].sourceFace < 0)
        return;
    int32_t depth = 0;
    stack[depth++] = Frame{netFace, 0};
    while (depth > 0) {
        Frame& top = stack[depth - 1];
        const SolidFace& x = record->faces[top.face];
        if (top.edge >= x.netCornerCount) {
            --depth;
            continue;
        }
        // The edge counter moves on before the edge is handled, so a frame resumed after its child
        // is popped continues at its next edge.
        const int32_t k = top.edge++;
        const int32_t m = x.netLinks[k];
        const int32_t e = x.netLinks2[k];
        // Faces that already have a source are skipped. A face is pushed only after it gets one,
        // so each face enters the stack at most once.
        if (!ValidFace(m) || record->faces[m].sourceFace >= 0 ||
            record->faces[m].netCornerCount < 1)
            continue;
        const int32_t n = x.netCornerCount;
        // The solid edge under net edge k, through the offset: with offset 2, k = 4 and n = 5 it
        // is edge 1.
        const int32_t c = ((x.cornerOffset + k) % n + n) % n;
        const int32_t s = x.sourceFace;
        const int32_t target = NeighbourFace(record, s, c);
        if (!ValidFace(target))
            continue;
        AssignSourceFace(record, m, target, e, NeighbourEdge(record, s, c));
        if (depth <= kMaxFaces)
            stack[depth++] = Frame{m, 0};
    }
}

bool FaceIsRegular(const SolidRecord* record, int32_t face)
{
    // The face index is not range-checked here. Angles are compared only between neighbouring
    // corners, and a face with no corners counts as regular.
    const SolidFace& f = record->faces[face];
    const int32_t n = f.cornerCount;
    for (int32_t k = 0; k < n; ++k) {
        if (!AnglesNearlyEqual(f.cornerAngles[k], f.cornerAngles[(k + 1) % n]))
            return false;
    }
    return true;
}

// Net faces 6g + 5 down to 6g are paired, in the order listed, with s, its neighbour t across edge
// 0, and the neighbours across edges 3 and 4 of s and then of t. Each pair maps edge 0 onto edge
// 0.
void MatchSixFaceGroup(SolidRecord* record, int32_t g, int32_t s)
{
    const int32_t t = NeighbourFace(record, s, 0);
    const int32_t nets[6] = {6 * g + 5, 6 * g + 2, 6 * g + 4, 6 * g + 3, 6 * g + 1, 6 * g};
    const int32_t solids[6] = {s,
                               t,
                               NeighbourFace(record, s, 3),
                               NeighbourFace(record, s, 4),
                               NeighbourFace(record, t, 3),
                               NeighbourFace(record, t, 4)};
    for (int32_t i = 0; i < 6; ++i)
        AssignSourceFace(record, nets[i], solids[i], 0, 0);
}

bool MatchNetFacesToSolid(SolidRecord* record)
{
    if (record->generated)
        return true;
    const int32_t faceCount = record->faceCount;
    switch (record->kind) {
    case kSolidSpikeball:
        for (int32_t g = 0; g < 10; ++g)
            MatchSixFaceGroup(record, g, kSpikeballSeeds[g]);
        return true;
    case kSolidDodo:
        for (int32_t g = 0; g < 12; ++g) {
            AssignSourceFace(record, 6 * g, 6 * g, 0, 0);
            PropagateSourceFaces(6 * g, record);
        }
        return true;
    case kSolidGID: {
        // After the reset below, this pass leaves each face with corners a corner offset of 0, and
        // raises the mismatch flag where the angles disagree.
        for (int32_t f = 0; f < faceCount; ++f)
            AssignSourceFace(record, f, 0, 0, 0);
        for (int32_t f = 0; f < faceCount; ++f) {
            record->faces[f].sourceFace = -1;
            record->faces[f].placed = 0;
        }
        // The pentagons come in eleven-face groups whose sixth face seeds the group; a net of
        // fewer than six faces has no such group, and each of its faces seeds itself.
        const int32_t first = faceCount < 6 ? 0 : 5;
        const int32_t step = faceCount < 6 ? 1 : 11;
        // With 23 faces the seeds are net faces 5 and 16. Marking a solid face placed keeps the
        // next seed from taking the same regular pentagon.
        for (int32_t i = first; i < faceCount; i += step) {
            for (int32_t s = 0; s < faceCount; ++s) {
                SolidFace& solid = record->faces[s];
                if (solid.placed || solid.cornerCount != 5 || !FaceIsRegular(record, s))
                    continue;
                solid.placed = 1;
                AssignSourceFace(record, i, s, 0, 0);
                PropagateSourceFaces(i, record);
                break;
            }
        }
        return true;
    }
    default:
        break;
    }
    int32_t most = 0;
    for (int32_t f = 0; f < faceCount; ++f)
        most = record->faces[f].netCornerCount > most ? record->faces[f].netCornerCount : most;
    for (int32_t pass = 0; pass < 2; ++pass) {
        const bool strict = pass == 0;
        for (int32_t i = 0; i < faceCount; ++i) {
            const SolidFace& net = record->faces[i];
            if (net.netCornerCount < 1)
                return false;
            int32_t k = -1;
            // The loop leaves k at the last linked edge of the net face.
            for (int32_t e = 0; e < net.netCornerCount; ++e)
                k = net.netLinks[e] >= 0 ? e : k;
            if (k < 0)
                return false;
            const int32_t j = net.netLinks[k];
            const int32_t kj = net.netLinks2[k];
            int32_t s = -1;
            // s is the first solid face with the net face's corner count; the two kinds below
            // override it with fixed faces.
            for (int32_t f = 0; f < faceCount && s < 0; ++f)
                s = record->faces[f].cornerCount == net.netCornerCount ? f : -1;
            if (s < 0)
                return false;
            if (record->kind == kSolidSunburst)
                s = 1;
            if (record->kind == kSolidIcosahedron)
                s = 5;
            // The checks above still run for every face before this skip. So a face with no
            // corners, no link or no solid face of its size ends the whole search with false, even
            // when it would have been skipped.
            if (net.netCornerCount < most)
                continue;
            int32_t edge = -1;
            const int32_t r = FindMatchingSolidFace(s, i, k, j, kj, &edge, record, strict);
            if (r < 0)
                continue;
            int32_t seedNet = i;
            int32_t seedSolid = s;
            int32_t seedEdge = k;
            int32_t seedSolidEdge = edge;
            int32_t otherNet = j;
            int32_t otherEdge = kj;
            int32_t otherSolid = r;
            // The edge of r across which s lies, so both faces of the pair are seated on their
            // shared edge.
            int32_t otherSolidEdge = record->faces[s].neighbourEdge[edge];
            // For this kind, any match found only triggers the search's end; the fixed seed pair
            // below replaces the pair that was found.
            if (record->kind == kSolidPentagonalIcositetrahedron) {
                seedNet = 0;
                seedSolid = 5;
                seedEdge = 0;
                seedSolidEdge = 3;
                otherNet = record->faces[0].netLinks[0];
                otherEdge = record->faces[0].netLinks2[0];
                otherSolid = NeighbourFace(record, 5, 3);
                otherSolidEdge = NeighbourEdge(record, 5, 3);
            }
            AssignSourceFace(record, seedNet, seedSolid, seedEdge, seedSolidEdge);
            AssignSourceFace(record, otherNet, otherSolid, otherEdge, otherSolidEdge);
            // Spreading from both faces of the pair lets the second reach whatever the links from
            // the first do not. Faces the first pass already assigned are skipped.
            PropagateSourceFaces(seedNet, record);
            PropagateSourceFaces(otherNet, record);
            return true;
        }
    }
    return false;
}
