// Mending exported triangles into one closed surface, on a unit cube whose triangles carry the
// faults the seamed solids have: a seam where one side has a vertex the other lacks, a vertex
// repeated at one position, a triangle of no area and a triangle wound the wrong way.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "export/ExportMesh.h"

namespace {

// Corner i of the cube at (i & 1, i >> 1 & 1, i >> 2 & 1); vertex 8 halfway along the edge 4-5,
// vertex 9 where corner 6 is. Texture point i is (i / 10, 0.5).
ExportMesh FaultyCube()
{
    ExportMesh mesh;
    for (int32_t i = 0; i < 8; ++i)
        mesh.positions.push_back(Vec3{double(i & 1), double(i >> 1 & 1), double(i >> 2 & 1)});
    mesh.positions.push_back(Vec3{0.5, 0.0, 1.0});
    mesh.positions.push_back(Vec3{0.0, 1.0, 1.0});
    for (int32_t i = 0; i < 10; ++i)
        mesh.texturePoints.push_back(ExportTexturePoint{i / 10.0, 0.5});
    const int32_t triangles[][3] = {
        {0, 2, 3}, {0, 1, 3},              // bottom; the second wound the wrong way
        {4, 5, 7}, {4, 7, 9},              // top, without vertex 8 on its edge 4-5
        {0, 1, 5}, {0, 5, 8}, {0, 8, 4},  // front, with it
        {4, 8, 5},                         // no area: along the edge 4-5
        {2, 6, 7}, {2, 7, 3},              // back
        {0, 4, 6}, {0, 6, 2},              // left
        {1, 3, 7}, {1, 7, 5},              // right
    };
    for (const auto& t : triangles)
        mesh.triangles.push_back(ExportTriangle{{{t[0], t[0]}, {t[1], t[1]}, {t[2], t[2]}}});
    return mesh;
}

// Each directed edge once and its reverse once.
bool Closed(const ExportMesh& mesh)
{
    std::map<std::pair<int32_t, int32_t>, int32_t> edges;
    for (const ExportTriangle& t : mesh.triangles)
        for (int32_t k = 0; k < 3; ++k)
            ++edges[{t.corners[k].vertex, t.corners[(k + 1) % 3].vertex}];
    for (const auto& [edge, count] : edges) {
        const auto back = edges.find({edge.second, edge.first});
        if (count != 1 || back == edges.end() || back->second != 1)
            return false;
    }
    return !edges.empty();
}

double Volume(const ExportMesh& mesh)
{
    double volume = 0.0;
    for (const ExportTriangle& t : mesh.triangles) {
        const Vec3 p = mesh.positions[size_t(t.corners[0].vertex)];
        const Vec3 q = mesh.positions[size_t(t.corners[1].vertex)];
        const Vec3 r = mesh.positions[size_t(t.corners[2].vertex)];
        volume += (p.x * (q.y * r.z - q.z * r.y) - p.y * (q.x * r.z - q.z * r.x) + p.z * (q.x * r.y - q.y * r.x)) / 6.0;
    }
    return volume;
}

void TurnInsideOut(ExportMesh* mesh)
{
    for (ExportTriangle& t : mesh->triangles)
        std::swap(t.corners[0], t.corners[2]);
}

}  // namespace

// Mended, the cube is closed and wound outwards (volume 1) in 14 triangles: the top triangle
// along the seam is split at vertex 8, whose texture point there lies halfway between those of
// corners 4 and 5 of that triangle; the repeated vertex is corner 6 and the flat triangle is gone.
// Wound inside out as a whole, it comes out the same way round.
TEST(ExportMesh, MendsTheSeamsWindingAndRepeatsOfACube)
{
    struct Case {
        const char* name;
        bool insideOut;
    };
    for (const Case& c : {Case{"as given", false}, Case{"inside out", true}}) {
        SCOPED_TRACE(c.name);
        ExportMesh mesh = FaultyCube();
        if (c.insideOut)
            TurnInsideOut(&mesh);
        ASSERT_TRUE(MendExportMesh(&mesh));
        EXPECT_TRUE(Closed(mesh));
        EXPECT_NEAR(Volume(mesh), 1.0, 1e-12);
        EXPECT_EQ(mesh.triangles.size(), 14u);
        ASSERT_EQ(mesh.texturePoints.size(), 11u);
        EXPECT_DOUBLE_EQ(mesh.texturePoints[10].x, 0.45);
        EXPECT_DOUBLE_EQ(mesh.texturePoints[10].y, 0.5);
        int32_t splitCorners = 0;
        for (const ExportTriangle& t : mesh.triangles)
            for (const ExportCorner& corner : t.corners) {
                EXPECT_NE(corner.vertex, 9);
                if (corner.texture == 10) {
                    EXPECT_EQ(corner.vertex, 8);
                    ++splitCorners;
                }
            }
        EXPECT_EQ(splitCorners, 2);
    }
}

// What no splitting can close is refused: a missing face leaves a square hole, not a seam, and
// a third triangle on an edge makes it no surface at all.
TEST(ExportMesh, RefusesWhatCannotBeClosed)
{
    ExportMesh open = FaultyCube();
    open.triangles.resize(open.triangles.size() - 2);
    EXPECT_FALSE(MendExportMesh(&open));

    ExportMesh fin = FaultyCube();
    fin.triangles.push_back(ExportTriangle{{{0, 0}, {1, 1}, {6, 6}}});
    EXPECT_FALSE(MendExportMesh(&fin));
}
