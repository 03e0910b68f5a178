// The constant tables of the static solid kinds: net points, solid vertices and the corner
// loops of their faces, generated from the solids' definitions by
// tests/solids/static_solid_tables.py.
#pragma once

#include <cstdint>

// Face k of the net loops and face k of the vertex loops are the same face, corner for corner.
// A net face's corners run counter-clockwise in the net plane, and so do the solid face's seen
// from outside: a net folded with its printed side out shows the sphere the right way round.
// (The balloon's vertices, read with x negated, and the disdyakis triacontahedron's, whose face
// warp exchanges two corners, run the other way in the table.)
struct StaticSolidTables {
    const double* netTable;          // x, y pairs
    const double* vertexTable;       // x, y, z triples (null where the kind has none)
    const int16_t* netLoops;         // 1-based corner indices, each loop ended by 0
    const int16_t* vertexLoops;      // same, null where absent
    const int16_t* netTableVertices; // 0-based vertex of each net-table point; null where absent
    const int16_t* faceGroups;       // one group per face; null where absent
    int32_t netTableCount;           // entries of netTable
    int32_t vertexCount;             // entries of vertexTable
};

// False for kinds without constant tables.
bool FindStaticSolidTables(int32_t kind, StaticSolidTables* out);
