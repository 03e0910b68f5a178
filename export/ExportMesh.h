// The triangles a geometry export writes, and the mending that turns the triangles of a solid
// whose build left out degenerate faces into one closed surface wound outwards.
#pragma once

#include <cstdint>
#include <vector>

#include "projection/Vec3.h"

// A corner of a written triangle: a vertex id and a texture point id.
struct ExportCorner {
    int32_t vertex;
    int32_t texture;
};

struct ExportTriangle {
    ExportCorner corners[3];
};

// A texture point in net coordinates (x right, y down, as the net lays them out).
struct ExportTexturePoint {
    double x;
    double y;
};

struct ExportMesh {
    std::vector<ExportTriangle> triangles;
    std::vector<Vec3> positions;                 // written position of each vertex id
    std::vector<ExportTexturePoint> texturePoints;  // the net points, then those the mending adds
};

// The position as a reader of the written single-precision numbers finds it; -0 and 0 are one.
Vec3 ExportReadPosition(Vec3 p);

// Six times the signed volume the triangles enclose (the sum over the triangles of the triple
// product of their corners); positive when they wind outwards.
double ExportMeshVolume(const ExportMesh& mesh);

// Makes the triangles one closed surface wound outwards: vertices at one written position in
// single precision become one, triangles of no area go, a vertex of one side of a seam that
// lies along an edge of the other side splits that edge (its texture point taken along the
// edge in the net), and every triangle is wound as its neighbours across shared edges, each
// connected piece outwards. False when the triangles cannot be made into a closed surface
// (the mesh is then of no use).
bool MendExportMesh(ExportMesh* mesh);
