// The current polyhedron as 3D geometry: from one chosen path, a JPEG texture of its unfolded
// net, a Wavefront OBJ file of its vertices, normals, texture coordinates and triangles, a
// binary STL file of the same triangles and the MTL file that binds the texture, side by side.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

struct SolidRecord;
struct WorkState;

// The texture job (kind 4, through the export road's JPEG job), then the OBJ, STL and MTL files.
// The stem of the three derived files is the chosen name without extension, cleaned for file
// names. 0; 199 when the texture job was cancelled; otherwise the first failure of the four
// files (a failure of one does not keep the others from being written). The settings are put
// back, but for the export kind, which stays the texture's.
int16_t ExportObjBundle(WorkState* workState, const char* path, uint8_t* cancel);
// Each 0; 99 when the file cannot be opened; -20 when a write failed; kExportNoSolid when the
// current output has no solid to write. A failed file leaves nothing behind. A solid whose
// build left out degenerate faces is written mended into one closed surface (see
// MendExportMesh), or not at all.
OSErr WriteObjFile(WorkState* workState, const char* path);
OSErr WriteMtlFile(const char* path);
OSErr WriteStlFile(WorkState* workState, const char* path);
// Marks the net triangles to write: no tab, and each solid face once, from the first island
// that shows it.
void MarkExportTriangles(SolidRecord* solid);
// The current output draws no solid, or its solid could not be built or mended into a closed
// surface: no geometry to write.
constexpr OSErr kExportNoSolid = -97;
