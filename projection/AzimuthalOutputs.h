// The case bodies of the views from the sphere's centre: discs about a pole (mirror ball,
// polar, globes, hyperbolic, stereographic and kin, Omnimax, oculus) and camera-like views
// (rectilinear, shift lens, Panini, zenith & nadir, doubled stereographic, view grids).
#pragma once

#include <cstdint>

#include "projection/Complex.h"
#include "projection/OutputMapper.h"

// Leaves the unturned direction in sample->d or sets sample->miss; some codes set the cell's
// status or the sample's forced status.
void MapAzimuthalOutput(int32_t outputCode, const ProjectionContext* ctx, OutputSample* sample,
                        PixelCell* cell);
// Orthographic, Gilbert, Quick globe, Gilbert globe: also stores the direction as the cell's
// normal for the globe shading. point receives the viewport plane point.
void MapOrthographicFamily(const ProjectionContext* ctx, float x, float y, uint8_t* miss,
                           Complex* point, Vec3f* d, PixelCell* cell);
// A grid of rectilinear views, each along one face of the code's solid.
void MapViewGridPoint(const ProjectionContext* ctx, float x, float y, uint8_t* miss,
                      Complex* point, Vec3f* d, int32_t* forcedStatus, PixelCell* cell);
