// The face warps of the flat-shape solids: the net-point mapper sends a point's weights in its
// net triangle through the warp of the solid's kind (a lookup grid, a turn by the face's angle and
// a map onto the sphere), so that the faces of stars, polygons, cube and tetrahedron tilings join
// the sphere conformally instead of gnomonically.
#pragma once

#include <cstdint>

#include "projection/FaceLookupState.h"
#include "projection/NetPointMapper.h"
#include "projection/Vec3.h"

struct SolidRecord;
struct TiledImage;

// The direction of the point with weights (w0, w1, w2) in its triangle, at (x, y) of the net, for a
// solid whose flatShape is 1. Sets state->cellIndex; a warp may set *missed (the tetrahedral
// cells outside their region, the power maps outside their wedge). Kinds without a warp leave the
// direction as it was. grid is the shared lookup-grid image.
void MapFlatShapePoint(const SolidRecord* solid, const NetTrianglePoint& point, TiledImage* grid,
                       Vec3f* direction, uint8_t* missed, FaceLookupState* state);

// The index 0..3 of the tetrahedron face normal nearest to d (ties keep the lower index).
int32_t NearestTetraFace(Vec3f d);
// Turns about x by 45 degrees, then about z by 35 or 30 degrees.
void TiltDirection45x35(Vec3f* d);
void TiltDirection45x30(Vec3f* d);
// (x, y, z) becomes (-y, -x, -z).
void FlipDirectionXY(Vec3f* d);
