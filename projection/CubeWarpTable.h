// The nodes of the cube-face warp grid: a conformal map of the face square onto one face of
// the sphere's cube, sampled on a 50-by-50 grid and held as constant data.
#pragma once

#include <cstdint>

constexpr int32_t kCubeWarpGridSide = 50;
constexpr int32_t kCubeWarpNodeCount = kCubeWarpGridSide * (kCubeWarpGridSide + 1) / 2;

// Node (x, y) stands for the point (x, y) / 49 of the face square and holds (a, b), the x and y
// components of the unit direction (a, b, sqrt(1 - a^2 - b^2)) that the map gives it; the
// central projection of that direction onto the face is (-a, -b) / z. The table lists the nodes
// with x <= y in row order (y from 0 to 49, x from 0 to y), so node (x, y) is entry
// y (y + 1) / 2 + x; node (y, x) holds the same pair swapped.
extern const float kCubeWarpNodes[kCubeWarpNodeCount][2];
