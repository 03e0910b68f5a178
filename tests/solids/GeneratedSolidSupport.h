// What the tests of the solids share: the edges of a solid as its faces run them, an STL of the
// record's faces checked with admesh, and the nets written out for Shapely.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "SolidTestSupport.h"

inline std::filesystem::path ScratchFile(const std::string& name)
{
    return std::filesystem::temp_directory_path() /
           ("tarvola-" + std::to_string(::getpid()) + "-" + name);
}

inline Vec3 VertexOf(const SolidRecord* record, int32_t i)
{
    Vec3 v{};
    GetVertex(i, record, &v);
    return v;
}

// Every directed edge the faces run, with how many faces run it.
struct SolidEdges {
    std::map<std::pair<int32_t, int32_t>, int32_t> directed;
    std::set<int32_t> vertices;

    explicit SolidEdges(const SolidRecord* record)
    {
        for (int32_t f = 0; f < record->faceCount; ++f) {
            const SolidFace& face = record->faces[f];
            for (int32_t k = 0; k < face.cornerCount; ++k) {
                vertices.insert(face.corners[k]);
                directed[{face.corners[k], face.corners[(k + 1) % face.cornerCount]}]++;
            }
        }
    }
    // Each edge run once each way: the surface is closed and consistently turned.
    bool Closed() const
    {
        for (const auto& [edge, count] : directed) {
            const auto back = directed.find({edge.second, edge.first});
            if (count != 1 || back == directed.end() || back->second != 1)
                return false;
        }
        return true;
    }
    int32_t EdgeCount() const { return int32_t(directed.size()) / 2; }
    // The edges run once without their way back, or run twice the same way.
    std::vector<std::pair<int32_t, int32_t>> Unpaired() const
    {
        std::vector<std::pair<int32_t, int32_t>> edges;
        for (const auto& [edge, count] : directed) {
            const auto back = directed.find({edge.second, edge.first});
            if (count != 1 || back == directed.end() || back->second != 1)
                edges.push_back(edge);
        }
        return edges;
    }
};

// Every edge run once each way, and a sphere's Euler characteristic.
inline void ExpectClosedSphere(const SolidRecord* record)
{
    const SolidEdges edges(record);
    EXPECT_TRUE(edges.Closed());
    EXPECT_EQ(int32_t(edges.vertices.size()) - edges.EdgeCount() + record->faceCount, 2);
}

// Six times the volume the faces enclose, fanned into triangles, signed by their turn: positive
// when the corners run counter-clockwise seen from outside.
inline double SignedVolume6(const SolidRecord* record)
{
    double sum = 0.0;
    for (int32_t f = 0; f < record->faceCount; ++f) {
        const SolidFace& face = record->faces[f];
        const Vec3 a = VertexOf(record, face.corners[0]);
        for (int32_t k = 1; k + 1 < face.cornerCount; ++k) {
            const Vec3 b = VertexOf(record, face.corners[k]);
            const Vec3 c = VertexOf(record, face.corners[k + 1]);
            sum += Vec3Dot(a, Vec3Cross(b, c));
        }
    }
    return sum;
}

// admesh's report on an STL of the record's faces, fanned into triangles and written
// counter-clockwise seen from outside as STL wants: the static tables run their corners the
// other way, some generators this way.
inline std::string AdmeshReport(const SolidRecord* record, const std::string& name, int* status)
{
    const bool reverse = SignedVolume6(record) < 0.0;
    const std::filesystem::path stl = ScratchFile(name + ".stl");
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
            for (int32_t k = 1; k + 1 < face.cornerCount; ++k) {
                const Vec3 a = VertexOf(record, face.corners[0]);
                const Vec3 b = VertexOf(record, face.corners[reverse ? k + 1 : k]);
                const Vec3 c = VertexOf(record, face.corners[reverse ? k : k + 1]);
                const Vec3 corners[4] = {Vec3Normalized(Vec3Cross(Vec3Sub(b, a), Vec3Sub(c, a))), a,
                                         b, c};
                for (const Vec3& v : corners) {
                    const float xyz[3] = {float(v.x), float(v.y), float(v.z)};
                    out.write(reinterpret_cast<const char*>(xyz), sizeof xyz);
                }
                const uint16_t attributes = 0;
                out.write(reinterpret_cast<const char*>(&attributes), 2);
            }
        }
    }
    const std::string report = RunCommand("admesh " + stl.string(), status);
    std::filesystem::remove(stl);
    return report;
}

// A number admesh reports after the label; -1 when the label is missing.
inline double AdmeshValue(const std::string& report, const std::string& label)
{
    const size_t at = report.find(label);
    if (at == std::string::npos)
        return -1.0;
    const size_t colon = report.find(':', at);
    return std::stod(report.substr(colon + 1));
}

// admesh's report finds the STL one closed, consistently turned part of positive volume.
// Without exactNormals, admesh may mend the normals it reads: those of slivers a thousandth
// as high as they are long, which it recomputes from corners in single precision.
inline void ExpectAdmeshReportPasses(const std::string& report, bool exactNormals = true)
{
    EXPECT_EQ(AdmeshValue(report, "Total disconnected facets"), 0.0) << report;
    EXPECT_EQ(AdmeshValue(report, "Number of parts"), 1.0) << report;
    EXPECT_EQ(AdmeshValue(report, "Degenerate facets"), 0.0) << report;
    EXPECT_EQ(AdmeshValue(report, "Edges fixed"), 0.0) << report;
    EXPECT_EQ(AdmeshValue(report, "Facets reversed"), 0.0) << report;
    EXPECT_EQ(AdmeshValue(report, "Backwards edges"), 0.0) << report;
    if (exactNormals) {
        EXPECT_EQ(AdmeshValue(report, "Normals fixed"), 0.0) << report;
    }
    EXPECT_GT(AdmeshValue(report, "Volume"), 0.0) << report;
}

// The same for an STL of the record's faces.
inline void ExpectAdmeshPasses(const SolidRecord* record, const std::string& name,
                               bool exactNormals = true)
{
    int status = 0;
    const std::string report = AdmeshReport(record, name, &status);
    ASSERT_EQ(status, 0) << report;
    ExpectAdmeshReportPasses(report, exactNormals);
}

// Appends the net faces of the record to a file that check_net_polygons.py reads: a line
// "net NAME TOLERANCE [OWN]", then one face a line. Two faces may share TOLERANCE of the largest
// face's area and, when own is not negative, no more than that fraction of the smaller one's.
inline void WriteNetForShapely(std::ofstream& out, const SolidRecord* record,
                               const std::string& name, double tolerance, double own = -1.0)
{
    out << "net " << name << ' ' << tolerance;
    if (own >= 0.0)
        out << ' ' << own;
    out << '\n';
    out.precision(9);
    for (int32_t i = 0; i < record->netFaceCount; ++i) {
        const SolidFace& net = record->faces[i];
        for (int32_t k = 0; k < net.netCornerCount; ++k)
            out << record->netPoints[net.netCorners[k]].x << ' '
                << record->netPoints[net.netCorners[k]].y << ' ';
        out << '\n';
    }
}

// Runs check_net_polygons.py on a file of nets and removes the file; status gets its exit status.
inline std::string CheckNetPolygons(const std::filesystem::path& file, int* status)
{
    const std::string report = RunCommand(std::string("/usr/bin/python3 ") + TARVOLA_SOURCE_DIR +
                                              "/tests/solids/check_net_polygons.py " + file.string(),
                                          status);
    std::filesystem::remove(file);
    return report;
}

// The outputs drawn through the curved-edge solids: the fronts, then the twins that the
// geometry export substitutes.
inline std::vector<int32_t> ConformalOutputCodes()
{
    return {256, 257, 258, 259, 260, 261, 262, 289, 290, 291, 294, 295, 296,
            1047, 1048, 1049, 1050, 4035, 4036, 4037, 4038, 4039, 4040, 4041, 4042, 4043};
}
