// Circular doubly linked lists closed by a sentinel head that lives inside another record:
// the node collections of the cell builders, the island hull and the face lookup's band list.
#pragma once

#include <cstdint>

#include "projection/Plane.h"
#include "projection/Vec3.h"

struct RingNode {
    Plane plane;
    Vec3 point;
    int32_t id;  // the client's index; -99999 in a new node, -1 in a head
    uint8_t segmentFirst;
    uint8_t segmentLast;
    int32_t useCount;
    RingNode* linkA;
    RingNode* linkB;
    uint8_t marked;
    uint8_t visited;
    uint8_t added;
    uint8_t deleted;
    RingNode* seedLinks[4];
    float spanLow;
    float spanHigh;
    uint32_t spanTriangle;
    int32_t spanStep;
    int32_t spanDepth;
    float key;  // sort key
    RingNode* next;
    RingNode* prev;
    RingNode* head;  // a head names itself
    RingNode* neighbours[3];
    uint32_t isHead;
    int32_t count;  // in a head: the nodes in the list
};

constexpr int32_t kNewNodeId = -99999;

void RingInitHead(RingNode* head);
void RingNodeReset(RingNode* node);
// A new node right after the given record (a head: at the front); null when memory runs out.
RingNode* RingNewAfter(RingNode* at);
RingNode* RingNewPoint(Vec3 point, RingNode* at, int32_t id);
void RingInsertAfter(RingNode* node, RingNode* at);
void RingUnlink(RingNode* node);
void RingDelete(RingNode* node);
void RingMoveToFront(RingNode* node);
void RingMoveToBack(RingNode* node);
// Moves the node to the front of the list of at; with adoptHead clear it keeps naming its
// former head.
void RingMoveToList(RingNode* node, RingNode* at, bool adoptHead);
// Appends the nodes of list a to list b and empties a.
void RingSpliceInto(RingNode* a, RingNode* b, bool adoptHead);
int32_t RingCount(const RingNode* any);
bool RingIsEmpty(const RingNode* any);
RingNode* RingFirst(const RingNode* any);
// Successor and predecessor among the nodes, stepping over the head.
RingNode* RingNext(const RingNode* node);
RingNode* RingPrev(const RingNode* node);
// Ascending by key; the order is kept when memory for the sort runs out.
void RingSortByKey(RingNode* any);
void RingFreeAll(RingNode* head);
