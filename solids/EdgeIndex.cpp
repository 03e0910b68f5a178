// The sorted directed edges of a solid's faces.
#include "solids/EdgeIndex.h"

#include <algorithm>
#include <cstdlib>

#include "solids/SolidRecord.h"

namespace {

// The from corner goes into the high 32 bits and the to corner into the low 32 bits, each through
// uint32 so a negative index cannot spill into the other half. Comparing packed values then orders
// edges by from corner, then by to corner; from 2, to 5 packs to 2·2^32 + 5.
int64_t PackEnds(int32_t from, int32_t to)
{
    return int64_t(uint64_t(uint32_t(from)) << 32 | uint32_t(to));
}

bool EndsBefore(const DirectedEdge& a, const DirectedEdge& b)
{
    return a.ends < b.ends;
}

}  // namespace

// A first pass sizes one allocation from the corner counts, and a second pass writes one edge per
// corner. With no corners at all the index stays empty and the call still succeeds.
bool EdgeIndexBuild(EdgeIndex* index, const SolidRecord* record, int32_t faceCount,
                    EdgeCornerList list)
{
    index->edges = nullptr;
    index->count = 0;
    const bool net = list == kNetCornerList;
    int32_t total = 0;
    for (int32_t f = 0; f < faceCount; ++f)
        total += net ? record->faces[f].netCornerCount : record->faces[f].cornerCount;
    if (total < 1)
        return true;
    auto* edges = static_cast<DirectedEdge*>(std::malloc(sizeof(DirectedEdge) * size_t(total)));
    if (!edges)
        return false;
    int32_t n = 0;
    for (int32_t f = 0; f < faceCount; ++f) {
        const SolidFace& face = record->faces[f];
        const int32_t m = net ? face.netCornerCount : face.cornerCount;
        const int32_t* corners = net ? face.netCorners : face.corners;
        for (int32_t j = 0; j < m; ++j)
            edges[n++] = DirectedEdge{PackEnds(corners[(j + m - 1) % m], corners[j]), f, j};
    }
    // Stable, so that equal ends keep the face and corner order they were listed in.
    std::stable_sort(edges, edges + n, EndsBefore);
    index->edges = edges;
    index->count = n;
    return true;
}

// The index is reset after freeing, so a second free or a find on it sees an empty index.
void EdgeIndexFree(EdgeIndex* index)
{
    std::free(index->edges);
    index->edges = nullptr;
    index->count = 0;
}

const DirectedEdge* EdgeIndexFind(const EdgeIndex* index, int32_t from, int32_t to,
                                  int32_t* count)
{
    // Only ends are compared, so the key's face and corner are never read. equal_range needs the
    // same ordering that EdgeIndexBuild sorted by. On an empty index *count is 0.
    const DirectedEdge key{PackEnds(from, to), 0, 0};
    const DirectedEdge* end = index->edges + index->count;
    const auto range = std::equal_range(static_cast<const DirectedEdge*>(index->edges), end, key, EndsBefore);
    *count = int32_t(range.second - range.first);
    return range.first;
}
