// The tools with which a net is laid: the net table that merges the corners of laid faces into
// shared net points, the flattening of a solid face, its placing on an edge of a laid face and
// the overlap test, the adding of net faces, the island rules, the frame reset, and queries
// along the open boundary of a net.
#pragma once

#include <cstdint>

#include "solids/SolidRecord.h"

// The value form of one net-table slot, also the corner of a face being laid.
struct NetTableSlot {
    double x;
    double y;
    int32_t vertex;  // -1 none
    int32_t island;  // -1 none
    int32_t slot;    // the slot read from, -1 none
    int32_t corner;  // set when loaded from a net face
    uint8_t used;
};

// One face while it is being laid.
struct FlatFace {
    NetTableSlot corners[kMaxCorners];
    int32_t cornerCount;
    int32_t netCorners[kMaxCorners];
    int32_t sourceFace;  // -1: stands for no solid face
    float bounds[4];     // minimum x, maximum x, minimum y, maximum y
};

// The merge distance of net-table points for the record's kind.
double NetTableTolerance(const SolidRecord* record);
int32_t FindOrAddNetTablePoint(SolidRecord* record, const NetTableSlot& value);
void GetNetTableSlot(int32_t i, NetTableSlot* value, const SolidRecord* record);
void SetNetTableSlot(int32_t i, const NetTableSlot& value, SolidRecord* record);
Complex GetNetPointXY(int32_t i, const SolidRecord* record);
int32_t FindFirstUsedNetPoint(const SolidRecord* record);
int32_t FindLastUsedNetPoint(const SolidRecord* record);
void MarkUsedNetPoints(SolidRecord* record);
int32_t FindVertexOfNetPoint(const SolidRecord* record, int32_t p);
int32_t FindNetPointOfVertex(const SolidRecord* record, int32_t v, int32_t island);

// The face turned so that its outward normal faces (0, 0, -1), laid in the plane.
void FlattenFace(const SolidRecord* record, int32_t face, FlatFace* flat, int32_t island);
// Moves the flat face so that its edge ending at corner lies on edge netEdge of netFace.
void PlaceFlatFaceOnNetEdge(FlatFace* flat, int32_t corner, int32_t netFace, int32_t netEdge,
                            SolidRecord* record);
bool FlatFaceOverlapsNet(FlatFace* flat, const SolidRecord* record, int32_t attachFace,
                         int32_t attachEdge);
bool TestFaceOverlapsPlaced(const FlatFace* flat, int32_t netFace, const SolidRecord* record,
                            int32_t attachFace, int32_t attachEdge);
bool FlatFaceContainsPoint(Complex point, const FlatFace* flat);
bool PointOnFlatFaceEdge(Complex point, const FlatFace* flat);
void FlatFaceBounds(FlatFace* flat);
void LoadNetFaceAsFlatFace(FlatFace* flat, int32_t netFace, const SolidRecord* record);

// Stores a net face of 3 to 10 corners and returns its index; -1 when refused.
int32_t AddNetFace(SolidRecord* record, const int32_t* netCorners, int32_t count,
                   bool atGivenSlot, int32_t slot, int32_t flag);
void UpdateNetFaceBounds(SolidRecord* record, int32_t netFace);

bool FaceMayJoinIsland(const SolidRecord* record, int32_t face, int32_t island);
int32_t FindUnplacedFace(const SolidRecord* record, int32_t island);
int32_t FindUnplacedPreferredFace(const SolidRecord* record, int32_t island);
void MarkFaceGroupUsed(SolidRecord* record, int32_t face, uint8_t value);
bool FaceGroupAlreadyUsed(const SolidRecord* record, int32_t fromFace, int32_t toFace);
// The edges of a laid net face in the order the walk looks across them, one entry per corner
// (-1 for an edge left out of the order); returns the corner count.
int32_t OrderNetEdgesForUnfold(const SolidRecord* record, int32_t netFace, int32_t* order);

void ResetNetLayout(SolidRecord* record, float frameHeight, float tabSize);

bool FindOpenUntabbedNetEdge(const SolidRecord* record, int32_t* netFace, int32_t* edge);
int32_t CountLinkedNetEdges(const SolidRecord* record, int32_t netFace);
bool FindOpenNetEdgeOfIsland(const SolidRecord* record, int32_t* netFace, int32_t* edge,
                             int32_t island);
// The next open edge along the boundary; false when the links lead nowhere within one pass
// over every net edge.
bool NextOpenEdgeAroundVertex(const SolidRecord* record, int32_t* netFace, int32_t* edge);
