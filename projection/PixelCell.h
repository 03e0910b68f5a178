// The record of one pixel corner of a piece's cell grid: where the point falls in the output
// and the source, the overlay inks and working values, and the pixel's colour.
#pragma once

#include <cstdint>

#include "projection/Vec3.h"

// Cell status codes that the mappers write and the renderer tests.
constexpr int32_t kCellNoDirection = -5;
constexpr int32_t kCellOnMarker = -3;
constexpr int32_t kCellSphere = -7;
constexpr int32_t kCellBackSide = -9;
constexpr int32_t kCellNoSource = -10001;

struct PixelCell {
    int32_t status;        // region kind, see the codes above; >= 0 a face or region
    int32_t sourceRegion;  // the part of the source the point falls in
    int32_t outside;       // 1 when u or v lies outside [0, 1]
    float u;
    float v;
    float mappedX;  // the unit coordinates the output mapper received
    float mappedY;
    int32_t fill;  // 1 when the colour comes from the status rather than the source
    float edgeInk;
    float graticuleInk;
    float lineInk;
    float gridU;  // graticule coordinates of the turned direction; -1 when not mapped
    float gridV;
    int32_t rendererCode;  // the renderer's; -1 before mapping
    int32_t viewGridCell;
    float indicatrixDistance;
    float foldDistance;  // also the sky value of the disc sphere; -1 before mapping
    float markerDistance;
    int32_t face;
    int32_t sideMarker;  // -1 none, 1 back side, 3 beyond the strip
    int32_t markerFlag;
    Vec3f normal;
    Vec3f direction;
    float blendWeight;
    float rawX;  // the pixel position the point was mapped from
    float rawY;
    int32_t cubeFace;  // the face image a cube or face-split input samples, -1 for one image
    int32_t spareWords[5];  // keeps the record at its fixed 160 bytes
    float colour[4];
};
static_assert(sizeof(PixelCell) == 160);

// Inline: every mapped point runs both.
// Prepares a cell for mapping: status -7, source region, outside and fill 0, the unit
// coordinates stored.
inline void PixelCellReset(PixelCell* cell, float mappedX, float mappedY)
{
    cell->status = kCellSphere;
    cell->sourceRegion = 0;
    cell->outside = 0;
    cell->fill = 0;
    cell->mappedX = mappedX;
    cell->mappedY = mappedY;
}

// Outside = 1 when u or v lies outside [0, 1] (a NaN counts as inside), else 0.
inline void PixelCellMarkOutside(PixelCell* cell)
{
    bool outside = cell->u < 0.0f || cell->u > 1.0f || cell->v < 0.0f || cell->v > 1.0f;
    cell->outside = outside ? 1 : 0;
}
