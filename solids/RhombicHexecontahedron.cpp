// The rhombic hexecontahedron's builder and its two grouping passes.
#include "solids/RhombicHexecontahedron.h"

#include <initializer_list>

#include "solids/EdgeFlags.h"
#include "solids/FaceGeometry.h"
#include "solids/FaceInsertion.h"

namespace {

// Distance within which table points merge into a single vertex.
constexpr double kTableTolerance = 1e-8;
constexpr int32_t kThreeFoldCount = 20;
constexpr int32_t kFiveFoldCount = 12;

// The vertices of one valence, in index order, up to the largest a face names.
int32_t ListVerticesOfValence(const SolidRecord* record, int32_t valence, int32_t* list,
                              int32_t capacity)
{
    // Unused slots are set to -1.
    for (int32_t i = 0; i < capacity; ++i)
        list[i] = -1;
    const int32_t highest = FindMaxFaceVertexId(record);
    int32_t count = 0;
    // The scan covers vertex ids up to the largest one any face names. Vertices of that valence
    // beyond the list's capacity are dropped.
    for (int32_t v = 0; v <= highest && v < kMaxPoints && count < capacity; ++v) {
        if (record->vertexValence[v] == valence)
            list[count++] = v;
    }
    return count;
}

int32_t IndexIn(const int32_t* list, int32_t count, int32_t v)
{
    for (int32_t i = 0; i < count; ++i) {
        if (list[i] == v)
            return i;
    }
    return -1;
}

// Returns -2 when edge k has no neighbour. Otherwise it returns the neighbour's label, which may
// be -1, and sets g and e.
int32_t LabelAcross(const SolidRecord* record, int32_t face, int32_t k, int32_t* g, int32_t* e)
{
    if (!GetNeighbourEdge(face, k, record, g, e))
        return -2;
    return record->faces[*g].label;
}

// The working tables of one pairing pass.
struct Pairing {
    // For each group, the five-fold vertex indices its faces touch, ended by -1. Each face appends
    // its own five-fold corners without checking for duplicates.
    int32_t groupFiveFold[kThreeFoldCount][kThreeFoldCount];
    uint8_t groupAdjacent[kThreeFoldCount][kThreeFoldCount];
    uint8_t paired[kThreeFoldCount];
    int32_t pairTag[kThreeFoldCount];
    // How often the five-fold list entries of paired groups name each five-fold vertex, duplicates
    // included.
    int32_t fiveFoldUse[kFiveFoldCount];
};

// Score is the highest use among h's five-fold entries, or 0 for an empty list. For example, uses
// of 0, 2 and 1 give 2.
int32_t Score(const Pairing& p, int32_t h)
{
    int32_t score = 0;
    for (int32_t i = 0; i < kThreeFoldCount && p.groupFiveFold[h][i] >= 0; ++i) {
        const int32_t use = p.fiveFoldUse[p.groupFiveFold[h][i]];
        score = use > score ? use : score;
    }
    return score;
}

// Prefers an unpaired group that borders a paired one, so pairing spreads outward from the first
// pair. Otherwise it takes the lowest unpaired group, and returns -1 once all are paired.
int32_t NextGroupToPair(const Pairing& p, int32_t groups)
{
    for (int32_t g = 0; g < groups; ++g) {
        if (p.paired[g])
            continue;
        for (int32_t h = 0; h < groups; ++h) {
            if (p.paired[h] && p.groupAdjacent[g][h])
                return g;
        }
    }
    for (int32_t g = 0; g < groups; ++g) {
        if (!p.paired[g])
            return g;
    }
    return -1;
}

void PairGroups(Pairing* p, int32_t groups)
{
    int32_t pairs = 0;
    for (;;) {
        const int32_t g = NextGroupToPair(*p, groups);
        if (g < 0)
            return;
        int32_t best = -1;
        int32_t bestScore = -1;
        for (int32_t h = 0; h < groups; ++h) {
            if (h == g || p->paired[h] || !p->groupAdjacent[g][h])
                continue;
            // Because the comparison is strict, ties go to the lowest index h.
            const int32_t score = Score(*p, h);
            if (score > bestScore) {
                best = h;
                bestScore = score;
            }
        }
        // Returning here leaves g and every group not yet paired with pairTag -1, so they end up
        // in group 0.
        if (best < 0)
            return;
        p->paired[g] = p->paired[best] = 1;
        // Pair tags are 0, 1, 2 and so on, in pairing order.
        p->pairTag[g] = p->pairTag[best] = pairs++;
        for (const int32_t group : {g, best}) {
            for (int32_t i = 0; i < kThreeFoldCount && p->groupFiveFold[group][i] >= 0; ++i)
                p->fiveFoldUse[p->groupFiveFold[group][i]]++;
        }
    }
}

// Cuts the net of one pair open: the edge between the two groups, and a cycle edge in each.
void CutAlongPair(SolidRecord* record, const Pairing& p, int32_t f, uint8_t* done)
{
    const int32_t label = record->faces[f].label;
    if (label < 0 || label >= kThreeFoldCount || p.pairTag[label] < 0)
        return;
    const int32_t tag = p.pairTag[label];
    // done makes each pair cut once, by the first face in index order that borders its partner.
    if (done[tag])
        return;
    const int32_t n = record->faces[f].cornerCount;
    int32_t k = -1;
    // Finds the first corner whose neighbour has a different label but the same pair tag.
    for (int32_t c = 0; c < n && k < 0; ++c) {
        int32_t g = -1, e = -1;
        const int32_t other = LabelAcross(record, f, c, &g, &e);
        if (other >= 0 && other != label && other < kThreeFoldCount && p.pairTag[other] == tag)
            k = c;
    }
    if (k < 0)
        return;
    EdgeMarkCut(record, f, k);
    done[tag] = 1;
    // The next corner is tried first, and the previous corner if that fails. Either one is cut
    // only when the face across it carries the same label. The cut then steps across that
    // neighbour's adjacent edge to face h and cuts h's edge two corners further on. If neither
    // side matches, only the edge between the groups is cut.
    const int32_t k1 = NextCorner(record, f, k);
    int32_t g = -1, e = -1, h = -1, j = -1;
    if (LabelAcross(record, f, k1, &g, &e) != label) {
        const int32_t k0 = PrevCorner(record, f, k);
        if (LabelAcross(record, f, k0, &g, &e) != label)
            return;
        EdgeMarkCut(record, f, k0);
        if (GetNeighbourEdge(g, PrevCorner(record, g, e), record, &h, &j))
            EdgeMarkCut(record, h, PrevCorner(record, h, PrevCorner(record, h, j)));
        return;
    }
    EdgeMarkCut(record, f, k1);
    if (GetNeighbourEdge(g, NextCorner(record, g, e), record, &h, &j))
        EdgeMarkCut(record, h, NextCorner(record, h, NextCorner(record, h, j)));
}

}  // namespace

// Table numbers are 1-based, hence face[k] - 1. FindOrAddVertex merges table points that fall
// within kTableTolerance.
void BuildRhombicHexecontahedron(SolidRecord* record, BufferProcs* hostProcs, int32_t variant)
{
    SolidAllocArrays(record, hostProcs, kMaxPoints, kMaxFaces);
    for (const auto& face : kRhombicHexecontahedronFaces) {
        int32_t ids[4];
        for (int32_t k = 0; k < 4; ++k) {
            const double* p = kRhombicHexecontahedronPoints[face[k] - 1];
            ids[k] = FindOrAddVertex(record, Vec3{p[0], p[1], p[2]}, kTableTolerance, nullptr);
        }
        AddFaceFromList(record, ids, 4, -1, 1, 0, -1, -1, -1);
    }
    // recursiveUnfold makes the unfolding use the depth-first walk.
    record->recursiveUnfold = 1;
    record->cutFoldMode = variant;
    ComputeFaceNormals(record);
    BuildEdgeAdjacency(record);
}

// If a face has more than one five-fold corner, the last one in corner order sets its group. Faces
// with none keep their previous group.
void GroupFacesByFiveFoldVertex(SolidRecord* record)
{
    int32_t fiveFold[kFiveFoldCount];
    const int32_t count = ListVerticesOfValence(record, 5, fiveFold, kFiveFoldCount);
    for (int32_t f = 0; f < record->faceCount; ++f) {
        SolidFace& face = record->faces[f];
        for (int32_t k = 0; k < face.cornerCount; ++k) {
            const int32_t m = IndexIn(fiveFold, count, face.corners[k]);
            if (m >= 0)
                face.group = int16_t(m + 1);
        }
    }
}

void PairThreeFoldGroups(SolidRecord* record)
{
    int32_t threeFold[kThreeFoldCount];
    int32_t fiveFold[kFiveFoldCount];
    const int32_t groups = ListVerticesOfValence(record, 3, threeFold, kThreeFoldCount);
    const int32_t fives = ListVerticesOfValence(record, 5, fiveFold, kFiveFoldCount);
    // Labels are reset to -1, so faces without a three-fold corner stay unlabelled and are skipped
    // later.
    SolidFillFaceLabels(-1, record);
    Pairing p;
    for (int32_t g = 0; g < kThreeFoldCount; ++g) {
        for (int32_t i = 0; i < kThreeFoldCount; ++i) {
            p.groupFiveFold[g][i] = -1;
            p.groupAdjacent[g][i] = 0;
        }
        p.paired[g] = 0;
        p.pairTag[g] = -1;
    }
    for (int32_t& use : p.fiveFoldUse)
        use = 0;
    for (int32_t f = 0; f < record->faceCount; ++f) {
        SolidFace& face = record->faces[f];
        int32_t g = -1;
        // The face's first three-fold corner, in corner order, decides its label.
        for (int32_t k = 0; k < face.cornerCount && g < 0; ++k)
            g = IndexIn(threeFold, groups, face.corners[k]);
        if (g < 0)
            continue;
        face.label = g;
        int32_t used = 0;
        // New five-fold entries are appended after those already listed for the group.
        while (used < kThreeFoldCount && p.groupFiveFold[g][used] >= 0)
            ++used;
        for (int32_t k = 0; k < face.cornerCount && used < kThreeFoldCount; ++k) {
            const int32_t m = IndexIn(fiveFold, fives, face.corners[k]);
            if (m >= 0)
                p.groupFiveFold[g][used++] = m;
        }
    }
    // Two groups are adjacent when faces carrying their labels share an edge. The table is filled
    // symmetrically.
    for (int32_t f = 0; f < record->faceCount; ++f) {
        const int32_t a = record->faces[f].label;
        for (int32_t k = 0; k < record->faces[f].cornerCount; ++k) {
            const int32_t n = record->faces[f].neighbourFace[k];
            const int32_t b = n >= 0 ? record->faces[n].label : -1;
            if (a < 0 || b < 0 || a == b)
                continue;
            p.groupAdjacent[a][b] = 1;
            p.groupAdjacent[b][a] = 1;
        }
    }
    PairGroups(&p, groups);
    // The group is tag + 1, or 0 for faces that are unlabelled or unpaired.
    for (int32_t f = 0; f < record->faceCount; ++f) {
        const int32_t label = record->faces[f].label;
        const int32_t tag = label >= 0 ? p.pairTag[label] : -1;
        record->faces[f].group = int16_t(tag >= 0 ? tag + 1 : 0);
    }
    uint8_t done[kThreeFoldCount] = {};
    // Cuts are made after the groups are numbered, using the finished pair tags.
    for (int32_t f = 0; f < record->faceCount; ++f)
        CutAlongPair(record, p, f, done);
}
