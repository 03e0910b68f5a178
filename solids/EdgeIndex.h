// The directed edges of the first faces of a solid sorted by their ends, so that an edge finds
// the faces that run it the other way without a scan of every face: the solid's own edges for
// its adjacency, the net's for the links between net faces.
#pragma once

#include <cstdint>

struct SolidRecord;

struct DirectedEdge {
    int64_t ends;    // the corner it leaves and the corner it reaches, packed
    int32_t face;
    int32_t corner;  // the place of the corner it reaches in the face's corner list
};

struct EdgeIndex {
    DirectedEdge* edges;
    int32_t count;
};

enum EdgeCornerList { kSolidCornerList, kNetCornerList };

// The edges of faces [0, faceCount), with those of equal ends in face and corner order; false
// (and an empty index) when memory runs out.
bool EdgeIndexBuild(EdgeIndex* index, const SolidRecord* record, int32_t faceCount,
                    EdgeCornerList list);
void EdgeIndexFree(EdgeIndex* index);
// The edges from corner from to corner to, in face and corner order; *count of them.
const DirectedEdge* EdgeIndexFind(const EdgeIndex* index, int32_t from, int32_t to,
                                  int32_t* count);
