// Finishing a net: fitting it into the record's frame, choosing the edge along which a small
// island is joined to its neighbour, the marker triangles, and the bounds of a net.
#pragma once

#include <cstdint>

#include "projection/Matrix4.h"
#include "solids/SolidRecord.h"

struct Viewport;

enum NetFitMode : int32_t {
    kFitIntoFrame = 0,
    kFitUnchanged = 1,
    kFitSingleFace = 2,
};

void FitNetToFrame(SolidRecord* record, int32_t mode);
// With centreOnPole, moves the fitted net so that the point its solid names for its pole lies
// on the frame's centre; nothing when the net lays no edge of that name.
void CentreNetOnPole(SolidRecord* record);
void CopyNetScaleToContext(const SolidRecord* record, Viewport* viewport);
bool NetHasIslandJoins(const SolidRecord* record);
// Uncuts one solid edge along the open boundary of the island; false when no search finds one.
bool ChooseIslandJoinEdge(SolidRecord* record, int32_t island);
void AddMarkerTriangle(SolidRecord* record, Vec3* centre, double size, int32_t group,
                       const Placement& placement, int32_t value, Vec3* p0, Vec3* p1, Vec3* p2);
// Bounds of the used net points; all 0 when none is used.
void GetNetBounds(const SolidRecord* record, float* minX, float* maxX, float* minY, float* maxY);
enum NetFaceBoundsMode : int32_t {
    kFaceBoundsFace = 0,
    kFaceBoundsIsland = 1,
    kFaceBoundsAll = 2,
    kFaceBoundsGroup = 3,
};

// Bounds of the net triangles of one face, one island, all of them or one face group (by the
// mode); the outputs keep their values when no triangle is selected.
void GetNetFaceBounds(const SolidRecord* record, float* minX, float* maxX, float* minY,
                      float* maxY, int32_t id, int32_t mode);
