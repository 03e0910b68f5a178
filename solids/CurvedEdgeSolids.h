// The curved-edge solids: regular polyhedra and two-faced dihedra whose faces fold along
// curved creases. Each face keeps a flat central polygon; towards each corner a band between
// two inward curves and, beyond each side, half of a lens strip are built slice by slice, each
// slice folded by the angle that keeps its outer step as long as in the flat template.
#pragma once

#include <cstdint>

#include "projection/Matrix4.h"
#include "projection/ProjectionCodes.h"
#include "projection/Vec3.h"
#include "solids/SolidRecord.h"

struct BufferProcs;

constexpr int32_t kFoldCacheSlots = 20;

struct ConformalBuildContext {
    SolidRecord* record;
    BufferProcs* hostProcs;
    double cachedFoldAngles[kFoldCacheSlots];
    uint8_t cachedFoldValid[kFoldCacheSlots];
    int32_t edgeVariant;
};

// The regular polyhedron a curved-edge solid is laid on; fixes the first fold and the marker
// size.
enum CurvedPolyhedron : int32_t {
    kCurvedTetrahedron = 0,
    kCurvedCube = 1,
    kCurvedOctahedron = 2,
    kCurvedDodecahedron = 3,
    kCurvedIcosahedron = 4,
    kCurvedTriangleDihedron = 5,
    kCurvedSquareDihedron = 6,
    kCurvedPentagonDihedron = 8,
};

// The fold fit's state: hinge U with unit direction B and other hinge point V, the previous
// outer point W, the lens and band widths L1 and L2 of the new slice, its inner point A before
// folding, the step length to keep; R, S, T the folded slice's inner, outer and band points.
struct LensFitState {
    Vec3 u;
    Vec3 b;
    Vec3 w;
    Vec3 v;
    double l1;
    double l2;
    Vec3 a;
    double target;
    double angle;
    double fittedValue;
    Vec3 r;
    Vec3 s;
    Vec3 t;
    int32_t slice;
    ConformalBuildContext* context;
};

void ConformalBuildContextInit(ConformalBuildContext* context, SolidRecord* record,
                               BufferProcs* hostProcs);

// Lays the curved-edge solid on the polyhedron given by its vertex table and its face table
// (per face the 1-based corner numbers, then 0).
void BuildConformalSolid(ConformalBuildContext* context, int32_t polyhedron, int32_t faceCount,
                         int32_t corners, const Vec3* vertexTable, const int16_t* faceTable,
                         int32_t variant);
// One face: its central polygon and a corner walk from each corner; folded receives where each
// walk ends.
void BuildCurvedFace(const Vec3* central, int32_t n, ConformalBuildContext* context,
                     const Placement& placement, Vec3* folded, int32_t face, int32_t polyhedron);
// The unit frame of a face's corners (z its normal) and its size, the first side's length.
void FaceFrame(const Vec3* corners, int32_t n, Vec3* x, Vec3* y, Vec3* z, double* size);
void LensSliceGeometry(LensFitState* state);
double LensFitError(LensFitState* state);
double FitLensAngle(LensFitState* state);
// Gives the central polygon and corner bands of each face one value and the two lens strips
// along each edge another, and each group the faces it touches.
void LinkStripGroups(SolidRecord* record);

// The eleven definers.
void BuildConformalTetrahedronA(ConformalBuildContext* context);
#if TARVOLA_OUTPUTS_296_TO_300
void BuildConformalTetrahedronB(ConformalBuildContext* context);
#endif
void BuildConformalCubeA(ConformalBuildContext* context);
void BuildConformalCubeB(ConformalBuildContext* context);
void BuildConformalOctahedron(ConformalBuildContext* context);
void BuildConformalDodecahedron(ConformalBuildContext* context);
void BuildConformalIcosahedron(ConformalBuildContext* context);
void BuildConformalTriangleDihedron(ConformalBuildContext* context);
void BuildConformalSquareDihedronA(ConformalBuildContext* context);
void BuildConformalSquareDihedronB(ConformalBuildContext* context);
void BuildConformalPentagonDihedron(ConformalBuildContext* context);

// The thin builders of the conformal polygon kinds: the record's arrays, the definer, the face
// normals and the edge adjacency.
void BuildConformalTetrahedron(ConformalBuildContext* context);
#if TARVOLA_OUTPUTS_296_TO_300
void BuildConformalTetrahedronWide(ConformalBuildContext* context);
#endif
void BuildConformalCubeSolid(ConformalBuildContext* context);
void BuildConformalSquircleCubeSolid(ConformalBuildContext* context);
void BuildConformalDodecahedronSolid(ConformalBuildContext* context);
void BuildConformalIcosahedronSolid(ConformalBuildContext* context);
void BuildConformalSquareboxSolid(ConformalBuildContext* context);
void BuildConformalSquircleboxSolid(ConformalBuildContext* context);
void BuildConformalTriboxSolid(ConformalBuildContext* context);
void BuildConformalPentboxSolid(ConformalBuildContext* context);
void BuildConformalOctahedronSolid(ConformalBuildContext* context);

// For a conformal polygon kind (163 to 188): the options the kind's net needs, then its solid,
// built with a fresh fold cache. False, and nothing done, for any other kind.
bool BuildConformalPolygonKind(SolidRecord* record, int32_t kind, BufferProcs* hostProcs);
