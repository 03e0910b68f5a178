// The devtet and conictet generators.
#include "solids/ArcTetrahedra.h"

#include "base/HeapBlocks.h"
#include "projection/GeometryTests.h"
#include "projection/Matrix4.h"
#include "projection/ProjectionCodes.h"
#include "solids/EdgeFlags.h"
#include "solids/FaceGeometry.h"
#include "solids/FaceInsertion.h"
#include "solids/NetBuild.h"
#include "solids/SolidKinds.h"

namespace {

// Each arc is cut into this many triangles, so the devtet adds 4 × 30 = 120 triangles and the
// conictet 30 for each edge of each face.
constexpr int32_t kFanSteps = 30;
// The angle passed to ProjectOntoCone for every conictet arc point.
constexpr double kConeAngle = 1.0471975511965976;  // pi / 3

// Corner k is looked up through its vertex number and scaled onto the unit sphere, so arcs between
// corners run on the sphere whatever the tetrahedron's size.
Vec3 UnitCorner(const SolidRecord* record, int32_t face, int32_t k)
{
    Vec3 v{};
    GetVertex(record->faces[face].corners[k], record, &v);
    Vec3NormalizeSafe(&v);
    return v;
}

// The tetrahedron of the "tetrahedron" output in a temporary record; null without memory.
SolidRecord* BuildTetrahedron(SolidRecord* record, BufferProcs* hostProcs, intptr_t* token)
{
    // The temporary record is tied to the token; each caller hands the same token back to
    // DeleteTemporarySolid.
    SolidRecord* tetrahedron = NewTemporarySolid(record, hostProcs, token);
    if (!tetrahedron)
        return nullptr;
    SolidKindInfo info;
    GetSolidKindInfo(kOutputTetrahedron, &info);
    BuildNetForKind(tetrahedron, info.kind, kLayoutComplete, 1, 0.0, 0, hostProcs, 1);
    return tetrahedron;
}

// The arc edge of a fan triangle is a cut, but for the conictet's first and last triangles
// of the fans on its seams.
int32_t ArcCutEdge(int32_t mode, int32_t faceCode, int32_t j, int32_t steps)
{
    // Only cone mode has seams. BuildConictetSolid passes 3 × face as the code, so for face 2
    // (code 6) the first triangle, j = 0, of each of its fans gets -1, and for face 1 (code 3) the
    // last, j = steps - 1 = 29.
    if (mode != kArcOnCone)
        return 1;
    if (j == 0 && (faceCode == 0 || faceCode == 6 || faceCode == 9))
        return -1;
    if (j == steps - 1 && (faceCode == 3 || faceCode == 4 || faceCode == 5))
        return -1;
    return 1;
}

Vec3 TurnFan(Vec3 p)
{
    // A half-turn about the axis (1, -1, 0): that axis is left fixed, the matrix has determinant
    // 1, and applying it twice gives back p, so a turned fan keeps its winding.
    return Vec3{-p.y, -p.x, -p.z};
}

bool FaceHasEdge(const SolidFace& face, int32_t a, int32_t b, int32_t* from)
{
    // Tests the three edges k → k + 1 in either direction; *from gets the corner the edge starts
    // at and is left untouched when no edge matches.
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t p = face.corners[k];
        const int32_t q = face.corners[(k + 1) % 3];
        if ((p == a && q == b) || (p == b && q == a)) {
            *from = k;
            return true;
        }
    }
    return false;
}

// The arcs of the devtet are two opposite edges of the tetrahedron: face 0's edge from its
// second corner to its third, and the edge that shares no vertex with it. Each face fans from
// the corner off its arc, so that the two faces at an arc both bend along it and the fans
// close up; corners[f] is (apex, arc start, arc end) as corner numbers of face f.
void ChooseDevtetFans(const SolidRecord* tetrahedron, int32_t corners[4][3])
{
    const SolidFace& first = tetrahedron->faces[0];
    const int32_t a = first.corners[1];
    const int32_t b = first.corners[2];
    int32_t c = -1;
    int32_t d = -1;
    // With four distinct vertices the first that is neither a nor b lands in c and the remaining
    // one in d, written again each time it recurs, so cd is the edge opposite ab.
    for (int32_t f = 0; f < 4; ++f) {
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t v = tetrahedron->faces[f].corners[k];
            if (v != a && v != b && v != c)
                (c < 0 ? c : d) = v;
        }
    }
    // Two edges of one face share a vertex, so on a tetrahedron no face holds both ab and cd, yet
    // each face holds one edge of every opposite pair; the second search succeeds whenever the
    // first fails. Example: from = 1 gives (0, 1, 2).
    for (int32_t f = 0; f < 4; ++f) {
        int32_t from = 0;
        if (!FaceHasEdge(tetrahedron->faces[f], a, b, &from))
            FaceHasEdge(tetrahedron->faces[f], c, d, &from);
        corners[f][0] = (from + 2) % 3;
        corners[f][1] = from;
        corners[f][2] = (from + 1) % 3;
    }
}

// Both builders call this even when no triangles were added, so the record is finished either way.
void FinishSolid(SolidRecord* record)
{
    ComputeFaceNormals(record);
    BuildEdgeAdjacency(record);
}

}  // namespace

Vec3 ProjectOntoCone(Vec3 apex, double angle, Vec3 p)
{
    const Vec3 a = Vec3Normalized(apex);
    const Vec3 d = Vec3Normalized(Vec3Sub(p, apex));
    // The axis a × d is perpendicular to the plane of the apex and p; the line from the apex
    // towards the origin, turned by the angle about it, is the cone's line in that plane.
    Vec3 axis = Vec3Cross(a, d);
    Vec3NormalizeSafe(&axis);
    Matrix4 turn;
    Matrix4FromAxisAngle(axis, angle, &turn);
    Vec3 direction;
    Vec3Transform(Vec3Scale(-1.0, apex), turn, &direction);
    Vec3 onRay{};
    Vec3 onCone{};
    double mua = 0.0;
    double mub = 0.0;
    // When LinesClosestPoints fails, p comes back unchanged; otherwise the point on the line from
    // the origin through p is returned.
    if (!LinesClosestPoints(Vec3{0.0, 0.0, 0.0}, p, apex, Vec3Add(apex, direction), &onRay,
                            &onCone, &mua, &mub))
        return p;
    return onRay;
}

void AddArcTriangle(SolidRecord* record, Vec3 a, Vec3 b, Vec3 e, int32_t j, int32_t steps,
                    int32_t mode, int32_t faceCode)
{
    Vec3 p0;
    Vec3 p1;
    // p0 and p1 lie at j/steps and (j + 1)/steps of the turn from b to e; with steps = 30,
    // triangle 29 ends at 30/30, exactly e, and triangle j + 1 starts where j ended, so neighbours
    // share the vertex FindOrAddVertexDefault finds.
    Vec3RotateToward(b, e, &p0, double(j) / steps);
    Vec3RotateToward(b, e, &p1, double(j + 1) / steps);
    // In cone mode only the arc points move and the apex stays; in turned mode the apex and both
    // points turn together, so the triangle is a copy under TurnFan.
    if (mode == kArcOnCone) {
        p0 = ProjectOntoCone(a, kConeAngle, p0);
        p1 = ProjectOntoCone(a, kConeAngle, p1);
    } else if (mode == kArcTurned) {
        a = TurnFan(a);
        p0 = TurnFan(p0);
        p1 = TurnFan(p1);
    }
    const int32_t ids[3] = {FindOrAddVertexDefault(record, a), FindOrAddVertexDefault(record, p0),
                            FindOrAddVertexDefault(record, p1)};
    AddFaceFromList(record, ids, 3, ArcCutEdge(mode, faceCode, j, steps), 1, 0, -1, -1, -1);
}

void AddFaceArcTriangle(const SolidRecord* source, SolidRecord* record, int32_t face, int32_t a,
                        int32_t b, int32_t c, int32_t j, int32_t steps, int32_t mode)
{
    // The face number doubles as faceCode; in turned mode ArcCutEdge ignores it.
    AddArcTriangle(record, UnitCorner(source, face, a), UnitCorner(source, face, b),
                   UnitCorner(source, face, c), j, steps, mode, face);
}

void BuildDevtetSolid(SolidRecord* record, BufferProcs* hostProcs)
{
    SolidAllocArrays(record, hostProcs, kMaxPoints, kMaxFaces);
    intptr_t token = kHeapBlockToken;
    SolidRecord* tetrahedron = BuildTetrahedron(record, hostProcs, &token);
    // Without a tetrahedron of exactly four faces no triangles are added, but the record is still
    // finished.
    if (tetrahedron && tetrahedron->faceCount == 4) {
        int32_t corners[4][3];
        ChooseDevtetFans(tetrahedron, corners);
        for (int32_t f = 0; f < 4; ++f) {
            for (int32_t j = 0; j < kFanSteps; ++j)
                AddFaceArcTriangle(tetrahedron, record, f, corners[f][0], corners[f][1],
                                   corners[f][2], j, kFanSteps, kArcTurned);
        }
    }
    DeleteTemporarySolid(&tetrahedron, &token, hostProcs);
    FinishSolid(record);
}

void BuildConictetSolid(SolidRecord* record, BufferProcs* hostProcs)
{
    SolidAllocArrays(record, hostProcs, kMaxPoints, kMaxFaces);
    intptr_t token = kHeapBlockToken;
    SolidRecord* tetrahedron = BuildTetrahedron(record, hostProcs, &token);
    if (tetrahedron) {
        for (int32_t f = 0; f < tetrahedron->faceCount; ++f) {
            const int32_t c = tetrahedron->faces[f].cornerCount;
            Vec3 apex;
            // The apex is the face's centroid pushed out onto the unit sphere, so all of the
            // face's fans meet above its centre.
            FaceCentroid(tetrahedron, f, &apex);
            Vec3NormalizeSafe(&apex);
            for (int32_t m = 0; m < c; ++m) {
                // Edge m runs from the previous corner to corner m; for c = 3 and m = 0 that is
                // corner 2 to corner 0, so the fans cover every edge once.
                const Vec3 q = UnitCorner(tetrahedron, f, (m + c - 1) % c);
                const Vec3 r = UnitCorner(tetrahedron, f, m);
                for (int32_t j = 0; j < kFanSteps; ++j)
                    AddArcTriangle(record, apex, q, r, j, kFanSteps, kArcOnCone, 3 * f);
            }
        }
        DeleteTemporarySolid(&tetrahedron, &token, hostProcs);
    }
    FinishSolid(record);
}
