// The Platonic solids as the net build leaves them for the mappers: each solid is closed and
// matches the published counts and circumradius, an STL written from it passes admesh, and
// its net shows every face once, congruent and unmirrored, without overlaps (checked with
// Shapely), in one island.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "SolidTestSupport.h"
#include "projection/ProjectionCodes.h"
#include "solids/NetBuild.h"
#include "solids/StaticSolidTables.h"

namespace {

constexpr double kPi = 3.141592653589793;

// One expected solid per output code. The face, edge and vertex counts and the circumradius ratio
// are compared with what the built record holds.
struct Platonic {
    const char* name;
    int32_t code;
    int32_t faces;
    int32_t edges;
    int32_t vertices;
    double circumradius;  // at edge length 1
};

// Icomap shares the icosahedron's measures and both crosses share the cube's, so each must build
// the same solid as its plain counterpart.
const Platonic kPlatonic[] = {
    {"Tetrahedron", kOutputTetrahedron, 4, 6, 4, 0.6124},
    {"Cube", kOutputCube, 6, 12, 8, 0.8660},
    {"Octahedron", kOutputOctahedron, 8, 12, 6, 0.7071},
    {"Dodecahedron", kOutputDodecahedron, 12, 30, 20, 1.4013},
    {"Icosahedron", kOutputIcosahedron, 20, 30, 12, 0.9511},
    {"Icomap", kOutputIcomap, 20, 30, 12, 0.9511},
    {"HorizontalCross", kOutputHorizontalCross, 6, 12, 8, 0.8660},
    {"VerticalCross", kOutputVerticalCross, 6, 12, 8, 0.8660},
};

// Stderr is folded into the output with 2>&1, so a failure report carries the tool's own messages.
// Status is -1 when popen fails; otherwise it is whatever pclose returns. fgets may split a long
// line across 512-byte reads, but concatenating them restores it.
std::string RunCommand(const std::string& command, int* status)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    std::string output;
    if (!pipe) {
        *status = -1;
        return output;
    }
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    *status = pclose(pipe);
    return output;
}

Vec3 Vertex(const SolidRecord* record, int32_t i)
{
    Vec3 v{};
    GetVertex(i, record, &v);
    return v;
}

Vec3 Normal(const SolidRecord* record, int32_t f)
{
    return FaceNormal(record, f);
}

// The process id keeps files from parallel test processes apart; the name tells the tests of one
// process apart.
std::filesystem::path TempFile(const std::string& name)
{
    return std::filesystem::temp_directory_path() /
           ("tarvola-" + std::to_string(::getpid()) + "-" + name);
}

// Each test builds the net for one table row in SetUp and then reads the same SolidRecord, so
// every check sees the state BuildNetCached leaves behind. A kind without static tables is skipped
// rather than failed.
class PlatonicNet : public testing::TestWithParam<Platonic> {
protected:
    void SetUp() override
    {
        SolidKindInfo info;
        GetSolidKindInfo(GetParam().code, &info);
        StaticSolidTables tables{};
        if (!FindStaticSolidTables(info.kind, &tables))
            GTEST_SKIP() << "no tables yet for kind " << info.kind;
        record = MakeSolid(false);
        // BuildNetCached is called with the tabbed layout, the same call for every row, so
        // differences between rows come only from the output code.
        BuildNetCached(GetParam().code, record.get(), 0.5f, 0.0f, 0, 0.0f, kLayoutTabbed, 0,
                       nullptr, 1);
        // A fatal failure in SetUp stops gtest from running the test body, so later tests never
        // read a half-built record.
        ASSERT_EQ(record->errorCode, kSolidErrorNone);
        ASSERT_EQ(record->faceCount, GetParam().faces);
    }

    // Every edge is summed once from each of its two faces. Because each edge is counted equally,
    // the mean still equals the mean over distinct edges, and the circumradius check divides by
    // it.
    double MeanEdgeLength() const
    {
        double sum = 0.0;
        int32_t count = 0;
        for (int32_t f = 0; f < record->faceCount; ++f) {
            const SolidFace& face = record->faces[f];
            for (int32_t k = 0; k < face.cornerCount; ++k) {
                sum += Vec3Distance(Vertex(record.get(), face.corners[k]),
                                    Vertex(record.get(), face.corners[(k + 1) % face.cornerCount]));
                ++count;
            }
        }
        return sum / count;
    }

    SolidPtr record;
};

TEST_P(PlatonicNet, TheSolidIsClosedWithThePublishedMeasures)
{
    std::set<int32_t> vertices;
    std::map<std::pair<int32_t, int32_t>, int32_t> directedEdges;
    std::map<int32_t, double> angleAtVertex;
    for (int32_t f = 0; f < record->faceCount; ++f) {
        const SolidFace& face = record->faces[f];
        for (int32_t k = 0; k < face.cornerCount; ++k) {
            const int32_t a = face.corners[k];
            const int32_t b = face.corners[(k + 1) % face.cornerCount];
            vertices.insert(a);
            // Each ordered corner pair is counted, so an edge shared by two faces appears once in
            // each direction.
            directedEdges[{a, b}]++;
            // The face's angles are summed at each vertex for the angle-deficit check below.
            angleAtVertex[a] += face.cornerAngles[k];
            // The adjacency found the face across every edge.
            EXPECT_GE(face.neighbourFace[k], 0) << "face " << f << " edge " << k;
        }
    }
    // On a closed, consistently turned surface each edge appears as exactly two directed pairs.
    // For a cube that is 24 pairs, giving 12 edges.
    const int32_t edges = int32_t(directedEdges.size()) / 2;
    EXPECT_EQ(int32_t(vertices.size()), GetParam().vertices);
    EXPECT_EQ(edges, GetParam().edges);
    // Euler's formula for a sphere-like solid: for a cube, 8 - 12 + 6 = 2.
    EXPECT_EQ(int32_t(vertices.size()) - edges + record->faceCount, 2);
    // Every edge is run once each way: shared by exactly two faces that agree on its sense.
    for (const auto& [edge, count] : directedEdges) {
        EXPECT_EQ(count, 1);
        EXPECT_EQ(directedEdges.count({edge.second, edge.first}), 1u);
    }
    // By Descartes' theorem the deficits sum to 4π. For a cube, three right angles meet at each
    // vertex, leaving π/2 each, and 8 · π/2 = 4π.
    double deficit = 0.0;
    for (const auto& [vertex, angle] : angleAtVertex)
        deficit += 2 * kPi - angle;
    EXPECT_NEAR(deficit, 4 * kPi, 1e-4);

    // Distances from the origin are scaled to edge length 1. The 1e-4 tolerance absorbs the
    // four-decimal rounding in the table, such as 0.6124 for the tetrahedron.
    const double edge = MeanEdgeLength();
    for (int32_t v : vertices)
        EXPECT_NEAR(Vec3Length(Vertex(record.get(), v)) / edge, GetParam().circumradius, 1e-4);
    // Normals point outward.
    for (int32_t f = 0; f < record->faceCount; ++f) {
        // The centroid dotted with the normal is positive only when the normal points away from
        // the origin. This holds for a convex solid that encloses the origin.
        Vec3 centre;
        FaceCentroid(record.get(), f, &centre);
        EXPECT_GT(Vec3Dot(centre, Normal(record.get(), f)), 0.0) << "face " << f;
    }
}

// Binary STL: an 80-byte header, a uint32 facet count, then 50 bytes per facet (normal, three
// corners, a uint16 attribute). Each face is fanned from corner 0 into cornerCount - 2 triangles,
// so a pentagon gives three.
TEST_P(PlatonicNet, AnStlOfTheSolidPassesAdmesh)
{
    const std::filesystem::path stl = TempFile(std::string(GetParam().name) + ".stl");
    {
        std::ofstream out(stl, std::ios::binary);
        const char header[80] = {};
        out.write(header, 80);
        uint32_t triangles = 0;
        for (int32_t f = 0; f < record->faceCount; ++f)
            triangles += uint32_t(record->faces[f].cornerCount - 2);
        out.write(reinterpret_cast<const char*>(&triangles), 4);
        for (int32_t f = 0; f < record->faceCount; ++f) {
            const SolidFace& face = record->faces[f];
            const Vec3 n = Normal(record.get(), f);
            for (int32_t k = 1; k + 1 < face.cornerCount; ++k) {
                // The corners run clockwise seen from outside; STL wants them the other way.
                const Vec3 corners[4] = {n, Vertex(record.get(), face.corners[0]),
                                         Vertex(record.get(), face.corners[k + 1]),
                                         Vertex(record.get(), face.corners[k])};
                for (const Vec3& v : corners) {
                    const float xyz[3] = {float(v.x), float(v.y), float(v.z)};
                    out.write(reinterpret_cast<const char*>(xyz), sizeof xyz);
                }
                const uint16_t attributes = 0;
                out.write(reinterpret_cast<const char*>(&attributes), 2);
            }
        }
    }
    int status = 0;
    const std::string report = RunCommand("admesh " + stl.string(), &status);
    // The file is removed before the assertion, so a failing run leaves nothing behind in the
    // temporary directory.
    std::filesystem::remove(stl);
    ASSERT_EQ(status, 0) << report;
    // The value is read from the first colon after its label; std::stod skips the blanks. A
    // missing label yields -1, which fails every check below.
    const auto value = [&report](const std::string& label) {
        const size_t at = report.find(label);
        if (at == std::string::npos)
            return -1.0;
        const size_t colon = report.find(':', at);
        return std::stod(report.substr(colon + 1));
    };
    EXPECT_EQ(value("Total disconnected facets"), 0.0) << report;
    EXPECT_EQ(value("Number of parts"), 1.0) << report;
    EXPECT_EQ(value("Degenerate facets"), 0.0) << report;
    EXPECT_EQ(value("Edges fixed"), 0.0) << report;
    EXPECT_EQ(value("Facets reversed"), 0.0) << report;
    EXPECT_EQ(value("Backwards edges"), 0.0) << report;
    EXPECT_EQ(value("Normals fixed"), 0.0) << report;
    EXPECT_GT(value("Volume"), 0.0) << report;
}

TEST_P(PlatonicNet, TheNetShowsEveryFaceOnceCongruentAndUnmirrored)
{
    // Net faces occupy the first netFaceCount slots of faces, and each refers through sourceFace
    // to a solid face in the same array.
    ASSERT_EQ(record->netFaceCount, record->faceCount);
    EXPECT_EQ(record->netMatchMismatch, 0);
    std::set<int32_t> shown;
    double ratio = 0.0;
    int32_t orientation = 0;
    for (int32_t i = 0; i < record->netFaceCount; ++i) {
        const SolidFace& net = record->faces[i];
        const int32_t s = net.sourceFace;
        ASSERT_GE(s, 0) << "net face " << i;
        shown.insert(s);
        const SolidFace& face = record->faces[s];
        const int32_t n = net.netCornerCount;
        ASSERT_EQ(n, face.cornerCount);
        std::vector<Vec3> flat;
        std::vector<Vec3> solid;
        for (int32_t k = 0; k < n; ++k) {
            const NetPoint& p = record->netPoints[net.netCorners[k]];
            flat.push_back(Vec3{p.x, p.y, 0.0});
            // cornerOffset rotates the solid face's corners so that net corner k is compared with
            // solid corner (k + cornerOffset) mod n.
            solid.push_back(Vertex(record.get(), face.corners[(k + net.cornerOffset) % n]));
        }
        for (int32_t k = 0; k < n; ++k) {
            const int32_t prev = (k + n - 1) % n;
            const int32_t next = (k + 1) % n;
            const double netAngle = std::acos(Vec3Dot(Vec3Normalized(Vec3Sub(flat[prev], flat[k])),
                                                      Vec3Normalized(Vec3Sub(flat[next], flat[k]))));
            const double solidAngle =
                std::acos(Vec3Dot(Vec3Normalized(Vec3Sub(solid[prev], solid[k])),
                                  Vec3Normalized(Vec3Sub(solid[next], solid[k]))));
            EXPECT_NEAR(netAngle, solidAngle, 0.0025) << "net face " << i << " corner " << k;
            // The first edge measured fixes the net's scale. Every other edge of every face must
            // match it within 1e-4, so all faces are copies at one common scale.
            const double r = Vec3Distance(flat[k], flat[next]) / Vec3Distance(solid[k], solid[next]);
            if (ratio == 0.0)
                ratio = r;
            EXPECT_NEAR(r / ratio, 1.0, 1e-4) << "net face " << i << " edge " << k;
        }
        // Net corners turn left in the net plane; seen from outside, the solid's turn the other
        // way, and every face keeps that relation.
        const double netTurn = Vec3Cross(Vec3Sub(flat[1], flat[0]), Vec3Sub(flat[2], flat[0])).z;
        const double solidTurn = Vec3Dot(Normal(record.get(), s),
                                         Vec3Cross(Vec3Sub(solid[1], solid[0]), Vec3Sub(solid[2], solid[0])));
        EXPECT_GT(netTurn, 0.0) << "net face " << i;
        // A mirrored face would flip the relation between the net's turn and the solid's turn.
        // Only agreement with the first face is required, not a particular sign.
        const int32_t sense = (netTurn > 0) == (solidTurn > 0) ? 1 : -1;
        if (orientation == 0)
            orientation = sense;
        EXPECT_EQ(sense, orientation) << "net face " << i << " is mirrored";
    }
    EXPECT_EQ(int32_t(shown.size()), record->faceCount);

    // One island: F - 1 shared edges, each sharing two net points.
    std::set<int32_t> points;
    // If the faces are joined by F - 1 hinges, each merging two corner points, they form a single
    // island. For a cube: 24 corners - 2 · 5 = 14 distinct net points.
    int32_t corners = 0;
    for (int32_t i = 0; i < record->netFaceCount; ++i) {
        corners += record->faces[i].netCornerCount;
        for (int32_t k = 0; k < record->faces[i].netCornerCount; ++k)
            points.insert(record->faces[i].netCorners[k]);
    }
    EXPECT_EQ(int32_t(points.size()), corners - 2 * (record->netFaceCount - 1));
}

TEST_P(PlatonicNet, NoTwoNetFacesOverlap)
{
    // Each line holds one face's x y pairs in corner order. Nine significant digits keep the float
    // coordinates exact on the way through the script.
    const std::filesystem::path file = TempFile(std::string(GetParam().name) + ".net");
    {
        std::ofstream out(file);
        out.precision(9);
        for (int32_t i = 0; i < record->netFaceCount; ++i) {
            const SolidFace& net = record->faces[i];
            for (int32_t k = 0; k < net.netCornerCount; ++k)
                out << record->netPoints[net.netCorners[k]].x << ' '
                    << record->netPoints[net.netCorners[k]].y << ' ';
            out << '\n';
        }
    }
    int status = 0;
    // Only the script's exit status is checked; its printed report appears only when that status
    // is nonzero.
    const std::string report = RunCommand(std::string("/usr/bin/python3 ") + TARVOLA_SOURCE_DIR +
                                       "/tests/solids/check_net_polygons.py " + file.string(),
                                   &status);
    std::filesystem::remove(file);
    EXPECT_EQ(status, 0) << report;
}

// Naming each instance after its table row makes test names such as
// Solids/PlatonicNet.NoTwoNetFacesOverlap/Cube.
INSTANTIATE_TEST_SUITE_P(Solids, PlatonicNet, testing::ValuesIn(kPlatonic),
                         [](const testing::TestParamInfo<Platonic>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
