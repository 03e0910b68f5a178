// The static solids as the net build leaves them for the mappers: each closed solid matches the
// published counts and its family's measure (the circumradius of a regular or Archimedean
// solid, the face angles and the insphere of a Catalan solid), an STL written from the
// record's own triangles passes admesh, and its net shows every face once, congruent and
// unmirrored, without overlaps (checked with Shapely), in the islands its design has. The open
// and designed kinds are checked for what they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "GeneratedSolidSupport.h"
#include "projection/ProjectionCodes.h"
#include "solids/NetBuild.h"
#include "solids/NetTable.h"

namespace {

constexpr double kPi = 3.141592653589793;

enum class Family {
    Regular,   // all edges equal, all vertices on one sphere
    Catalan,   // all faces on one sphere (the insphere), published face angles
    Compound,  // counts and closure only
    Open,      // pentagons of kind 21: regular, on the unit sphere, no shared edge
};

struct SolidCase {
    const char* name;
    int32_t kind;
    int32_t faces;
    int32_t edges;
    int32_t vertices;
    Family family;
    double circumradius;            // at edge length 1, for Family::Regular
    std::vector<double> faceAngles; // degrees, for Family::Catalan, sorted
    int32_t islands;
};

// Counts, circumradii and face angles from published tables of the solids.
const SolidCase kSolids[] = {
    {"Tetrahedron", kSolidTetrahedron, 4, 6, 4, Family::Regular, 0.6124, {}, 1},
    {"Cube", kSolidCube, 6, 12, 8, Family::Regular, 0.8660, {}, 1},
    {"Octahedron", kSolidOctahedron, 8, 12, 6, Family::Regular, 0.7071, {}, 1},
    {"Dodecahedron", kSolidDodecahedron, 12, 30, 20, Family::Regular, 1.4013, {}, 1},
    {"Icosahedron", kSolidIcosahedron, 20, 30, 12, Family::Regular, 0.9511, {}, 1},
    {"Icomap", kSolidIcomap, 20, 30, 12, Family::Regular, 0.9511, {}, 1},
    {"VerticalCross", kSolidVerticalCross, 6, 12, 8, Family::Regular, 0.8660, {}, 1},
    {"Cuboctahedron", kSolidCuboctahedron, 14, 24, 12, Family::Regular, 1.0, {}, 1},
    {"Icosidodecahedron", kSolidIcosidodecahedron, 32, 60, 30, Family::Regular, 1.6180, {}, 1},
    {"Rhombicuboctahedron", kSolidRhombicuboctahedron, 26, 48, 24, Family::Regular, 1.3989, {}, 1},
    {"SnubCube", kSolidSnubCube, 38, 60, 24, Family::Regular, 1.3437, {}, 1},
    {"TruncatedIcosahedron", kSolidTruncatedIcosahedron, 32, 90, 60, Family::Regular, 2.4780, {}, 1},
    {"Rhombicosidodecahedron", kSolidRhombicosidodecahedron, 62, 120, 60, Family::Regular, 2.2330,
     {}, 1},
    {"DeltoidalIcositetrahedron", kSolidDeltoidalIcositetrahedron, 24, 48, 26, Family::Catalan, 0,
     {81.579, 81.579, 81.579, 115.263}, 1},
    {"PentagonalIcositetrahedron", kSolidPentagonalIcositetrahedron, 24, 60, 38, Family::Catalan,
     0, {80.753, 114.813, 114.813, 114.813, 114.813}, 1},
    {"RhombicTriacontahedron", kSolidRhombicTriacontahedron, 30, 60, 32, Family::Catalan, 0,
     {63.435, 63.435, 116.565, 116.565}, 1},
    {"DeltoidalHexecontahedron", kSolidDeltoidalHexecontahedron, 60, 120, 62, Family::Catalan, 0,
     {67.783, 86.974, 86.974, 118.269}, 1},
    {"Spikeball", kSolidSpikeball, 60, 150, 92, Family::Catalan, 0,
     {67.454, 118.137, 118.137, 118.137, 118.137}, 10},
    {"Dodo", kSolidDodo, 72, 180, 110, Family::Compound, 0, {}, 12},
    {"GID", kSolidGID, 4, 20, 20, Family::Open, 0, {}, 4},
};

std::vector<Vec3> FacePoints(const SolidRecord* record, int32_t f)
{
    std::vector<Vec3> points;
    const SolidFace& face = record->faces[f];
    for (int32_t k = 0; k < face.cornerCount; ++k)
        points.push_back(VertexOf(record, face.corners[k]));
    return points;
}

// Newell's normal of a polygon, good for the non-convex faces too; the solid's corners run
// counter-clockwise seen from outside, so this points outwards for them.
Vec3 NewellNormal(const std::vector<Vec3>& p)
{
    Vec3 n{0, 0, 0};
    for (size_t k = 0; k < p.size(); ++k) {
        const Vec3& a = p[k];
        const Vec3& b = p[(k + 1) % p.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return Vec3Normalized(n);
}

// Interior angles of a polygon that turns counter-clockwise about the axis; reflex corners
// come out above pi.
std::vector<double> InteriorAngles(const std::vector<Vec3>& p, Vec3 axis)
{
    std::vector<double> angles;
    const size_t n = p.size();
    for (size_t k = 0; k < n; ++k) {
        const Vec3 a = Vec3Sub(p[(k + 1) % n], p[k]);
        const Vec3 b = Vec3Sub(p[(k + n - 1) % n], p[k]);
        double angle = std::atan2(Vec3Dot(axis, Vec3Cross(a, b)), Vec3Dot(a, b));
        angles.push_back(angle < 0.0 ? angle + 2 * kPi : angle);
    }
    return angles;
}

class StaticSolidNet : public testing::TestWithParam<SolidCase> {
protected:
    void SetUp() override
    {
        record = MakeSolid(false);
        ResetNetLayout(record.get(), 0.5f, 0.0f);
        BuildNetForKind(record.get(), GetParam().kind, kLayoutTabbed, 0, 0.0, 0, nullptr, 1);
        ASSERT_EQ(record->errorCode, kSolidErrorNone);
        ASSERT_EQ(record->faceCount, GetParam().faces);
    }

    bool Closed() const { return GetParam().family != Family::Open; }

    SolidPtr record;
};

TEST_P(StaticSolidNet, TheSolidMatchesThePublishedCountsAndMeasures)
{
    const SolidCase& c = GetParam();
    std::set<int32_t> vertices;
    std::map<std::pair<int32_t, int32_t>, int32_t> directedEdges;
    std::map<int32_t, double> angleAtVertex;
    double shortest = 1e9;
    double longest = 0.0;
    std::vector<double> planeDistances;
    for (int32_t f = 0; f < record->faceCount; ++f) {
        const SolidFace& face = record->faces[f];
        const std::vector<Vec3> points = FacePoints(record.get(), f);
        const Vec3 outward = NewellNormal(points);
        Vec3 centre;
        FaceCentroid(record.get(), f, &centre);
        // Counter-clockwise seen from outside, as the net's corners run in the net. The
        // builder's normal, which it turns by the sense of the flattened face, lies along the
        // same line and points inwards, as for every generated solid.
        EXPECT_GT(Vec3Dot(centre, outward), 0.0) << "face " << f;
        EXPECT_LT(Vec3Dot(FaceNormal(record.get(), f), outward), -0.999) << "face " << f;
        planeDistances.push_back(Vec3Dot(points[0], outward));
        const std::vector<double> angles = InteriorAngles(points, outward);
        for (int32_t k = 0; k < face.cornerCount; ++k) {
            const int32_t a = face.corners[k];
            const int32_t b = face.corners[(k + 1) % face.cornerCount];
            vertices.insert(a);
            directedEdges[{a, b}]++;
            angleAtVertex[a] += angles[size_t(k)];
            const double length = Vec3Distance(points[size_t(k)], points[(size_t(k) + 1) % points.size()]);
            shortest = std::fmin(shortest, length);
            longest = std::fmax(longest, length);
            if (Closed())
                EXPECT_GE(face.neighbourFace[k], 0) << "face " << f << " edge " << k;
            else
                EXPECT_EQ(face.neighbourFace[k], -1) << "face " << f << " edge " << k;
        }
        if (c.family == Family::Catalan) {
            std::vector<double> degrees;
            for (double a : angles)
                degrees.push_back(a * 180.0 / kPi);
            std::sort(degrees.begin(), degrees.end());
            ASSERT_EQ(degrees.size(), c.faceAngles.size());
            for (size_t k = 0; k < degrees.size(); ++k)
                EXPECT_NEAR(degrees[k], c.faceAngles[k], 0.01) << "face " << f;
        }
        if (c.family == Family::Open) {
            for (double a : angles)
                EXPECT_NEAR(a, 0.6 * kPi, 1e-6) << "face " << f;
            for (const Vec3& p : points)
                EXPECT_NEAR(Vec3Length(p), 1.0, 1e-6) << "face " << f;
        }
    }
    EXPECT_EQ(int32_t(vertices.size()), c.vertices);
    int32_t edges = 0;
    for (const auto& [edge, count] : directedEdges) {
        // Every edge is run once each way: shared by two faces that agree on its sense.
        EXPECT_EQ(count, 1);
        const bool paired = directedEdges.count({edge.second, edge.first}) == 1;
        EXPECT_EQ(paired, Closed());
        edges += paired ? 1 : 2;
    }
    EXPECT_EQ(edges / 2, c.edges);
    if (!Closed())
        return;
    EXPECT_EQ(int32_t(vertices.size()) - c.edges + record->faceCount, 2);
    double deficit = 0.0;
    for (const auto& [vertex, angle] : angleAtVertex)
        deficit += 2 * kPi - angle;
    EXPECT_NEAR(deficit, 4 * kPi, 1e-4);
    if (c.family == Family::Regular) {
        EXPECT_NEAR(longest / shortest, 1.0, 1e-6);
        for (int32_t v : vertices)
            EXPECT_NEAR(Vec3Length(VertexOf(record.get(), v)) / longest, c.circumradius, 1e-4);
    }
    if (c.family == Family::Catalan) {
        const auto [low, high] = std::minmax_element(planeDistances.begin(), planeDistances.end());
        EXPECT_NEAR(*high / *low, 1.0, 1e-6);
    }
}

TEST_P(StaticSolidNet, AnStlOfTheRecordsTrianglesPassesAdmesh)
{
    if (!Closed())
        GTEST_SKIP() << "an open surface";
    const std::filesystem::path stl = ScratchFile(std::string(GetParam().name) + ".stl");
    {
        // The record's own net triangles carry their solid-side corners; the tabs are marked.
        std::vector<const NetTriangle*> triangles;
        for (int32_t t = 0; t < record->netTriangleCount; ++t) {
            if (!record->netTriangles[t].marker)
                triangles.push_back(&record->netTriangles[t]);
        }
        std::ofstream out(stl, std::ios::binary);
        const char header[80] = {};
        out.write(header, 80);
        const uint32_t count = uint32_t(triangles.size());
        out.write(reinterpret_cast<const char*>(&count), 4);
        for (const NetTriangle* t : triangles) {
            Vec3 corners[3];
            for (int32_t k = 0; k < 3; ++k) {
                const NetPoint& p = record->netPoints[t->corners[k]];
                corners[k] = Vec3{p.X, p.Y, p.Z};
            }
            // The net and the solid both turn counter-clockwise, seen from outside, as STL
            // wants.
            const Vec3 n = Vec3Normalized(Vec3Cross(Vec3Sub(corners[1], corners[0]),
                                                    Vec3Sub(corners[2], corners[0])));
            for (const Vec3& v : {n, corners[0], corners[1], corners[2]}) {
                const float xyz[3] = {float(v.x), float(v.y), float(v.z)};
                out.write(reinterpret_cast<const char*>(xyz), sizeof xyz);
            }
            const uint16_t attributes = 0;
            out.write(reinterpret_cast<const char*>(&attributes), 2);
        }
    }
    int status = 0;
    const std::string report = RunCommand("admesh " + stl.string(), &status);
    std::filesystem::remove(stl);
    ASSERT_EQ(status, 0) << report;
    ExpectAdmeshReportPasses(report);
}

TEST_P(StaticSolidNet, TheNetShowsEveryFaceOnceCongruentAndUnmirrored)
{
    ASSERT_EQ(record->netFaceCount, record->faceCount);
    EXPECT_EQ(record->netMatchMismatch, 0);
    std::set<int32_t> shown;
    double ratio = 0.0;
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
            solid.push_back(VertexOf(record.get(), face.corners[(k + net.cornerOffset) % n]));
        }
        const Vec3 solidAxis = NewellNormal(solid);
        const std::vector<double> netAngles = InteriorAngles(flat, Vec3{0, 0, 1});
        const std::vector<double> solidAngles = InteriorAngles(solid, solidAxis);
        for (int32_t k = 0; k < n; ++k) {
            EXPECT_NEAR(netAngles[size_t(k)], solidAngles[size_t(k)], 0.0025)
                << "net face " << i << " corner " << k;
            const int32_t next = (k + 1) % n;
            const double r = Vec3Distance(flat[size_t(k)], flat[size_t(next)]) /
                             Vec3Distance(solid[size_t(k)], solid[size_t(next)]);
            if (ratio == 0.0)
                ratio = r;
            EXPECT_NEAR(r / ratio, 1.0, 1e-4) << "net face " << i << " edge " << k;
        }
        // Net corners turn left in the net plane, and so do the solid's seen from outside: a net
        // folded printed side out shows the sphere the right way round.
        const double netTurn = NewellNormal(flat).z;
        Vec3 centre;
        FaceCentroid(record.get(), s, &centre);
        EXPECT_GT(netTurn, 0.0) << "net face " << i;
        EXPECT_GT(Vec3Dot(solidAxis, centre), 0.0) << "net face " << i << " is mirrored";
    }
    EXPECT_EQ(int32_t(shown.size()), record->faceCount);

    // The islands are the groups of net faces linked across shared net edges.
    std::vector<int32_t> island(size_t(record->netFaceCount), -1);
    int32_t islands = 0;
    for (int32_t f = 0; f < record->netFaceCount; ++f) {
        if (island[size_t(f)] >= 0)
            continue;
        std::vector<int32_t> stack{f};
        island[size_t(f)] = islands;
        while (!stack.empty()) {
            const int32_t x = stack.back();
            stack.pop_back();
            for (int32_t k = 0; k < record->faces[x].netCornerCount; ++k) {
                const int32_t m = record->faces[x].netLinks[k];
                if (m >= 0 && island[size_t(m)] < 0) {
                    island[size_t(m)] = islands;
                    stack.push_back(m);
                }
            }
        }
        ++islands;
    }
    EXPECT_EQ(islands, GetParam().islands);
}

TEST_P(StaticSolidNet, NoTwoNetFacesOverlap)
{
    const std::filesystem::path file = ScratchFile(std::string(GetParam().name) + ".net");
    {
        std::ofstream out(file);
        WriteNetForShapely(out, record.get(), GetParam().name, 1e-9);
    }
    int status = 0;
    const std::string report = CheckNetPolygons(file, &status);
    EXPECT_EQ(status, 0) << report;
}

INSTANTIATE_TEST_SUITE_P(Solids, StaticSolidNet, testing::ValuesIn(kSolids),
                         [](const testing::TestParamInfo<SolidCase>& info) {
                             return std::string(info.param.name);
                         });

// The designed kinds whose net is drawn on vertices of their own: the balloon's eight gores
// fold onto the unit sphere and leave its mouth open; the box folds onto the three faces of a
// unit cube about one corner.
TEST(DesignedSolids, TheBalloonAndTheBoxFoldOntoWhatTheyShow)
{
    struct Fold {
        int32_t kind;
        int32_t faces;
        int32_t distinctVertices;
    };
    for (const Fold& fold : {Fold{kSolidBalloon, 33, 33}, Fold{kSolidBox, 3, 7}}) {
        SCOPED_TRACE(fold.kind);
        SolidPtr record = MakeSolid(false);
        ResetNetLayout(record.get(), 1.0f, 0.0f);
        BuildNetForKind(record.get(), fold.kind, kLayoutTabbed, 0, 0.0, 0, nullptr, 1);
        ASSERT_EQ(record->netFaceCount, fold.faces);
        // Net corners that stand for one point of the solid merge; every folded edge lies on
        // at most two faces, which run it in opposite senses.
        std::vector<Vec3> distinct;
        const auto merged = [&distinct](Vec3 p) {
            for (size_t i = 0; i < distinct.size(); ++i) {
                if (Vec3Distance(distinct[i], p) < 1e-6)
                    return int32_t(i);
            }
            distinct.push_back(p);
            return int32_t(distinct.size() - 1);
        };
        std::map<std::pair<int32_t, int32_t>, int32_t> directedEdges;
        for (int32_t f = 0; f < record->netFaceCount; ++f) {
            const SolidFace& net = record->faces[f];
            std::vector<int32_t> ids;
            for (int32_t k = 0; k < net.netCornerCount; ++k) {
                const NetPoint& p = record->netPoints[net.netCorners[k]];
                const Vec3 v{p.X, p.Y, p.Z};
                if (fold.kind == kSolidBalloon) {
                    EXPECT_NEAR(Vec3Length(v), 1.0, 1e-6);
                }
                ids.push_back(merged(v));
            }
            for (size_t k = 0; k < ids.size(); ++k)
                directedEdges[{ids[k], ids[(k + 1) % ids.size()]}]++;
        }
        EXPECT_EQ(int32_t(distinct.size()), fold.distinctVertices);
        int32_t open = 0;
        for (const auto& [edge, count] : directedEdges) {
            EXPECT_EQ(count, 1);
            if (!directedEdges.count({edge.second, edge.first})) {
                ++open;
                const Vec3 a = distinct[size_t(edge.first)];
                const Vec3 b = distinct[size_t(edge.second)];
                // The balloon's open edges ring its mouth at latitude -75 degrees.
                if (fold.kind == kSolidBalloon) {
                    EXPECT_NEAR(a.y, -std::sin(75.0 * kPi / 180.0), 1e-6);
                    EXPECT_NEAR(b.y, -std::sin(75.0 * kPi / 180.0), 1e-6);
                }
            }
        }
        EXPECT_EQ(open, fold.kind == kSolidBalloon ? 8 : 6);
        if (fold.kind == kSolidBox) {
            for (const auto& [edge, count] : directedEdges) {
                EXPECT_NEAR(Vec3Distance(distinct[size_t(edge.first)], distinct[size_t(edge.second)]),
                            1.0, 1e-6);
            }
        }
    }
}

}  // namespace
