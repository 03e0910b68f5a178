// Two measures of one island of a net, both on the convex hull of its net-table points: the
// turn at which the island is narrowest (rotating calipers) and the direction from the hull's
// centroid to one chosen hull vertex. The island arrangement turns islands by them.
#pragma once

#include <cstdint>

#include "projection/Complex.h"
#include "projection/RingList.h"
#include "solids/SolidRecord.h"

struct HullWidthResult {
    RingNode* widthA;
    RingNode* widthB;
    RingNode* diameterA;
    RingNode* diameterB;
    double minWidth;
    double maxDiameter;
    Complex widthDirection;     // across the least width
    Complex diameterDirection;  // of the hull edge that ends at diameterA
    int32_t side;               // 0: measured from the lower caliper's edge, 1: the upper's
    double angle;               // the caliper turn at the least width
};

// The counter-clockwise angle of v from the +y axis, in [0, 2 pi).
double HullAngle(Complex v);

// Adds a node for every used net-table slot of the island, in slot order.
void GatherIslandPoints(const SolidRecord* record, int32_t island, RingNode* head);
// Always true; the node references of the result point into a freed list.
bool FindIslandMinWidthAngle(const SolidRecord* record, int32_t island, HullWidthResult* result);
double MeasureIslandHullAngle(const SolidRecord* record, int32_t island);

// Reduces the list to its convex hull, pivot (the highest point) first, counter-clockwise.
void BuildConvexHull2D(RingNode* head);
void HullPopConcave(RingNode* start, RingNode* pivot);
void RemoveCollinearHullVertices(RingNode* head);
Complex HullCentroid(const RingNode* head);
void RotatingCalipersMinWidth(RingNode* head, HullWidthResult* result);
void EvaluateCaliperPair(RingNode* a, RingNode* b, HullWidthResult* result, int32_t side,
                         double angle);
RingNode* FindHullVertexFarthestAlong(const SolidRecord* record, const RingNode* head,
                                      Complex centre);
// The hull vertex whose solid point lies farthest from the equator; sign is whether it lies
// on the upper side.
RingNode* FindHullVertexMaxHeight(const SolidRecord* record, const RingNode* head, bool* sign);
