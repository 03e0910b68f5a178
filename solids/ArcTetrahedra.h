// Two curved tetrahedra: the devtet, each face of a tetrahedron replaced by a fan from one
// corner to the great-circle arc joining the other two; and the conictet, each face replaced
// by fans from its centre to its edges pulled onto cones. Both take the tetrahedron of the
// "tetrahedron" output from the net build, so that they share its vertices exactly.
#pragma once

#include <cstdint>

#include "projection/Vec3.h"
#include "solids/SolidRecord.h"

struct BufferProcs;

enum ArcTriangleMode : int32_t {
    kArcTurned = 1,  // the fan is turned by (x, y, z) -> (-y, -x, -z)
    kArcOnCone = 4,  // the arc points are pulled onto the cone about the apex
};

void BuildDevtetSolid(SolidRecord* record, BufferProcs* hostProcs);
void BuildConictetSolid(SolidRecord* record, BufferProcs* hostProcs);
// Triangle j of N of the fan from A to the great-circle arc from B to E.
void AddArcTriangle(SolidRecord* record, Vec3 a, Vec3 b, Vec3 e, int32_t j, int32_t steps,
                    int32_t mode, int32_t faceCode);
void AddFaceArcTriangle(const SolidRecord* source, SolidRecord* record, int32_t face, int32_t a,
                        int32_t b, int32_t c, int32_t j, int32_t steps, int32_t mode);
// The point of the line through the origin and p that lies closest to the line from the apex
// at the given angle to the apex's axis, in the plane of the axis and p.
Vec3 ProjectOntoCone(Vec3 apex, double angle, Vec3 p);
