// The case bodies of the gores, umbrella, tunable ellipsoid and egg, the polar disc, and the
// folding and disc spheres; each turns an output point into a direction or a miss.
#pragma once

#include <cstdint>

#include "projection/Complex.h"
#include "projection/OutputMapper.h"

// The gore outputs, the folding and disc spheres and the polar disc (the gore family of
// OutputFamilyOf): writes the sample's direction and miss flag; the folding and disc spheres also write the cell's status and side marker, and
// set the search state's markerHit flag on their marked margin.
void MapGoreOutput(int32_t outputCode, const ProjectionContext* ctx, OutputSample* sample,
                   PixelCell* cell, FaceLookupState* search);

// One gore strip of the polyconic projection per gore, from the viewport plane point.
void MapGorePoint(const ProjectionContext* ctx, FaceLookupState* search, uint8_t* miss, float px,
                  float py, Vec3f* d);
// The polar disc (kOutputPolarDisc) from the centred point; the disc's centre looks up.
void MapDiscToSphere(Complex* point, Vec3f* d, uint8_t* miss);
