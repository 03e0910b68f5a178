// The petal construction: the plane around the centre is cut into n equal sectors, each sector
// is opened by a complex power, shaped by a base map, and shows its own lune of the sphere,
// 2 pi / n wide, turned into place about the vertical axis.
#pragma once

#include <cstdint>

#include "projection/Complex.h"
#include "projection/PetalParams.h"
#include "projection/Vec3.h"

struct FaceLookupState;
struct SolidRecord;
struct TiledImage;

// The petal k (0 <= k < n) under a viewport plane point: the sector centred on the angle
// -2 pi k / n after the plane point is turned by the params' rotation. A point on the border of
// two petals goes to the later one in the order of the sector parameter, before the wrap to 0.
// -1 when the record has no petals or the point is not a number.
int32_t PetalSectorIndex(Complex point, const PetalParams& params);

// point is a viewport plane point; the direction is on the unturned sphere and meaningless
// when miss is 1. image is the shared lookup-grid image; solid and lookup serve the mesh bases
// and the lookup state's petalIndex receives the petal (-1, 0, or its number after a mesh
// base).
void MapPetalPoint(Complex point, uint8_t* miss, Vec3* direction, TiledImage* image,
                   const PetalParams& params, const SolidRecord* solid, FaceLookupState* lookup);
void MapPetalPointF(Complex point, uint8_t* miss, Vec3f* direction, TiledImage* image,
                    const PetalParams& params, const SolidRecord* solid, FaceLookupState* lookup);

// The base maps that need no solid, each taking the opened petal point w.
// The disc of diameter [0, 1] on the real axis, drawn as a hemisphere.
void MapPetalBaseDisc(Complex w, uint8_t* miss, Vec3* direction);
// A wedge of the plane through the four-thirds power map.
void MapPetalBaseLune(Complex w, uint8_t* miss, Vec3* direction);
// The whole-sphere ellipse, standing on the origin.
void MapPetalBaseEllipse(Complex w, uint8_t* miss, Vec3* direction, TiledImage* image);
