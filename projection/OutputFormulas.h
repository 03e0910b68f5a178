// Self-contained formulas that single outputs call: the profile of the tunable ellipsoid and egg
// gores, the anamorphic shift, the un-fisheye, the folding and disc spheres, and the thorn.
#pragma once

#include <cstdint>

#include "projection/ProjectionCodes.h"
#include "projection/Vec3.h"

struct PixelCell;
struct TiledImage;

// The profile table: entries 0..399 the cumulative arc length at t = i/399 normalised to end at
// 1, entry 400 the unnormalised total length; kTableNotBuilt in entry 0 until it is built.
constexpr int32_t kGoreProfileSteps = 399;
constexpr int32_t kGoreProfileEntries = 401;
constexpr int32_t kGoreVariantEllipsoid = 0;
constexpr int32_t kGoreVariantEgg = 1;

// The profile curve at t in 0..1; variant 0 a half ellipse, 1 an egg; point[2] is 0.
void GoreProfilePoint(float t, float point[3], float stretch, int32_t variant);
// Builds the profile table unconditionally (the priming step calls this on the calling thread).
void GoreProfileBuildTable(float* table, float stretch, int32_t variant);
// The arc-length fraction at t (clamped to 0..1); builds the table when it is not built.
float GoreProfileArcFraction(float t, float* table, float stretch, int32_t variant);
// The parameter whose arc-length fraction is s, by a 20-step bisection.
float GoreProfileParamAt(float s, float* table, float stretch, int32_t variant);

// Moves the view point halfway toward the front of the sphere, in place.
void ApplyAnamorphicShift(Vec3f* d);

// The un-fisheye: the first step bends the point (a miss beyond a quarter turn of latitude),
// the second maps the square -0.5..0.5 onto the sphere.
void UnFishWarp(float alpha, float beta, float* x, float* y, uint8_t* missed);
void UnFishToDirection(float x, float y, Vec3f* d, uint8_t* missed);

// The folding sphere: n gore strips with fold margins of width s; writes the cell's status
// (-7 front, -9 back side, -3 the margin before the first gore, -5 off the figure) and
// sideMarker.
float FoldingSphereHalfHeight(float s);
float FoldingSphereGoreWidth(float n, float s);
void FoldingSpherePoint(float x, float y, float n, float s, Vec3f* d, uint8_t* missed,
                        PixelCell* cell);
#if TARVOLA_OUTPUTS_296_TO_300
// The disc sphere: n gores round the unit disc, each folded over at its edge; also writes the
// cell's foldDistance on the folded part.
void DiscSpherePoint(float x, float y, float n, float s, Vec3f* d, uint8_t* missed,
                     PixelCell* cell);
void DiscSectorPoint(float x, float y, float n, float m, Vec3f* d, uint8_t* missed,
                     PixelCell* cell, float s);
#endif

// The thorn: a cube's faces in a repeating four-by-four pattern of cells, warped through the
// cube warp grid of the image; levo draws the mirror image, shift moves the pattern's origin.
// The options are the grid's columns and rows, levo and shift.
struct ThornOptions {
    int32_t columns;
    int32_t rows;
    uint8_t levo;
    uint8_t shift;
};

void ThornMap(float x, float y, const ThornOptions& options, Vec3f* d, uint8_t* missed,
              TiledImage* image);
void ThornTile(float x, float y, int32_t columns, int32_t rows, Vec3f* d, uint8_t* missed,
               TiledImage* image, uint8_t levo);

// The face-grid outputs (4 to 72 views).
bool IsFaceGridOutput(int32_t code);
