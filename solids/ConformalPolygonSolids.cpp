// The conformal polygon solids reached from the solid builder: which curved-edge solid each
// kind is, how its islands are turned, and the thin builders around the definers.
#include <cstdint>

#include "projection/ProjectionCodes.h"
#include "solids/CurvedEdgeSolids.h"
#include "solids/EdgeFlags.h"
#include "solids/FaceGeometry.h"
#include "solids/SolidKinds.h"

namespace {

using Definer = void (*)(ConformalBuildContext*);

void BuildWithDefiner(ConformalBuildContext* context, Definer definer)
{
    SolidRecord* record = context->record;
    SolidAllocArrays(record, context->hostProcs, kMaxPoints, kMaxFaces);
    definer(context);
    ComputeFaceNormals(record);
    BuildEdgeAdjacency(record);
}

struct ConformalKindRow {
    int32_t firstKind;
    int32_t lastKind;
    Definer builder;
    int32_t islandOrientationMode;
};

constexpr ConformalKindRow kConformalKinds[] = {
    {kSolidYangTet, kSolidYangTetTwin, BuildConformalTetrahedron, 3},
#if TARVOLA_OUTPUTS_296_TO_300
    {kSolidYangTetWide, kSolidYangTetWideTwin, BuildConformalTetrahedronWide, 3},
#endif
    {kSolidTribox, kSolidTriboxTwin, BuildConformalTriboxSolid, 4},
    {kSolidPentbox, kSolidPentboxTwin, BuildConformalPentboxSolid, 4},
    {kSolidYangOct, kSolidYangOctTwin, BuildConformalOctahedronSolid, 3},
    {kSolidYangCube, kSolidYangCubeTwin, BuildConformalCubeSolid, 1},
    // The squirclecube's front turns each island by an eighth; its twin keeps them upright.
    {kSolidSquirclecube, kSolidSquirclecube, BuildConformalSquircleCubeSolid, 7},
    {kSolidSquirclecubeTwin, kSolidSquirclecubeTwin, BuildConformalSquircleCubeSolid, 1},
    {kSolidYangDodecahedron, kSolidYangDodecahedronTwin, BuildConformalDodecahedronSolid, 4},
    {kSolidYangIcosahedron, kSolidYangIcosahedronTwin, BuildConformalIcosahedronSolid, 4},
    {kSolidSquareboxA, kSolidSquareboxBTwin, BuildConformalSquareboxSolid, 1},
    {kSolidSquircleboxA, kSolidSquircleboxBTwin, BuildConformalSquircleboxSolid, 0},
};

// The square dihedra drawn as conformal squares: three corners of each face, which the net
// arrangement finds in the face's island as the triangle it carries onto the conformal square:
// from the dihedron's first vertex along each face's own corner order (the second face runs
// the other way). So the two hemispheres agree where the islands lay the same strips.
void RecordSquareAnchorVertices(SolidRecord* record)
{
    const Vec3 corners[2][3] = {{{1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, {-1.0, 0.0, 0.0}},
                                {{1.0, 0.0, 0.0}, {0.0, 0.0, -1.0}, {-1.0, 0.0, 0.0}}};
    int32_t count = 0;
    for (const auto& face : corners) {
        for (const Vec3& corner : face)
            record->vertexPairs[count++] = FindVertexNear(record, corner, 2e-5);
    }
    record->vertexPairs[count] = -1;
}

bool IsConformalSquareKind(int32_t kind)
{
    return kind == kSolidSquareboxB || kind == kSolidSquareboxBTwin || kind == kSolidSquircleboxB ||
           kind == kSolidSquircleboxBTwin;
}

// The value of a face's group, -1 for a face of no group.
int32_t FaceGroupValue(const SolidRecord* record, int32_t f)
{
    const int32_t group = record->faces[f].group;
    return group >= 0 && group < kMaxGroups ? record->groupValues[group] : -1;
}

// A conformal square shows one hemisphere on each face, each in an island of its own that the
// net lookup carries onto the square through that island's anchor corners. A front lays every
// strip in both islands; a twin lays every face once, so its second face's central square and
// corner bands are cut from the strips round them: the first island holds the first face with
// all the strips, as the front's first island does, and the second island the second face.
// Laid in one island, the second face would continue the first hemisphere's map.
void CutSecondSquareFromItsStrips(SolidRecord* record)
{
    // The second face's central square is its group 2n + 1 = 9 (n = 4 corners a face); its
    // corner bands share that group's value.
    constexpr int32_t kSecondSquareGroup = 9;
    const int32_t second = record->groupValues[kSecondSquareGroup];
    for (int32_t f = 0; f < record->faceCount; ++f) {
        if (FaceGroupValue(record, f) != second)
            continue;
        for (int32_t k = 0; k < record->faces[f].cornerCount; ++k) {
            const int32_t across = record->faces[f].neighbourFace[k];
            if (across >= 0 && FaceGroupValue(record, across) != second)
                EdgeMarkCut(record, f, k);
        }
    }
}

}  // namespace

void BuildConformalTetrahedron(ConformalBuildContext* context)
{
    BuildWithDefiner(context, BuildConformalTetrahedronA);
}

#if TARVOLA_OUTPUTS_296_TO_300
void BuildConformalTetrahedronWide(ConformalBuildContext* context)
{
    BuildWithDefiner(context, BuildConformalTetrahedronB);
}
#endif

void BuildConformalCubeSolid(ConformalBuildContext* context)
{
    BuildWithDefiner(context, BuildConformalCubeA);
}

void BuildConformalSquircleCubeSolid(ConformalBuildContext* context)
{
    BuildWithDefiner(context, BuildConformalCubeB);
}

void BuildConformalDodecahedronSolid(ConformalBuildContext* context)
{
    BuildWithDefiner(context, BuildConformalDodecahedron);
}

void BuildConformalIcosahedronSolid(ConformalBuildContext* context)
{
    BuildWithDefiner(context, BuildConformalIcosahedron);
}

void BuildConformalSquareboxSolid(ConformalBuildContext* context)
{
    BuildWithDefiner(context, BuildConformalSquareDihedronA);
}

void BuildConformalSquircleboxSolid(ConformalBuildContext* context)
{
    BuildWithDefiner(context, BuildConformalSquareDihedronB);
}

void BuildConformalTriboxSolid(ConformalBuildContext* context)
{
    BuildWithDefiner(context, BuildConformalTriangleDihedron);
}

void BuildConformalPentboxSolid(ConformalBuildContext* context)
{
    BuildWithDefiner(context, BuildConformalPentagonDihedron);
}

void BuildConformalOctahedronSolid(ConformalBuildContext* context)
{
    BuildWithDefiner(context, BuildConformalOctahedron);
}

bool BuildConformalPolygonKind(SolidRecord* record, int32_t kind, BufferProcs* hostProcs)
{
    for (const ConformalKindRow& row : kConformalKinds) {
        if (kind < row.firstKind || kind > row.lastKind)
            continue;
        if (IsConformalFrontKind(kind))
            record->restartPlacementPerIsland = 1;
        record->reportGroupIndex = 1;
        record->reportBackSide = 1;
        ConformalBuildContext context;
        ConformalBuildContextInit(&context, record, hostProcs);
        record->islandOrientationMode = row.islandOrientationMode;
        row.builder(&context);
        if (IsConformalSquareKind(kind))
            RecordSquareAnchorVertices(record);
        if (IsConformalSquareKind(kind) && IsConformalTwinKind(kind))
            CutSecondSquareFromItsStrips(record);
        return true;
    }
    return false;
}
