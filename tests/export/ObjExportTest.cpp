// The OBJ bundle of the current polyhedron: the OBJ and MTL files read by a loader of the
// tests' own, the STL checked by admesh, the names of the four files, and failures that reach
// the caller without leaving a file behind.
#include <fstream>
#include <map>
#include <sstream>

#include "ExportRoadFixture.h"
#include "export/ObjExport.h"
#include "projection/ProjectionCodes.h"

namespace {

class ObjExportTest : public ExportRoadFixture {
protected:
    // The loader's "key value" lines.
    std::map<std::string, std::string> CheckBundle(const std::string& obj)
    {
        const std::string command = "/usr/bin/python3 '" + std::string(TARVOLA_SOURCE_DIR) +
                                    "/tests/export/obj_check.py' '" + PathOf(obj) + "'";
        const CommandResult run = RunCommand(command, true);
        EXPECT_EQ(run.status, 0) << run.output;
        std::map<std::string, std::string> values;
        std::istringstream in(run.output);
        std::string line;
        while (std::getline(in, line)) {
            const size_t blank = line.find(' ');
            if (blank != std::string::npos)
                values[line.substr(0, blank)] = line.substr(blank + 1);
        }
        return values;
    }
    // admesh's figure after a label of its report; -1 when the label is missing.
    static double AdmeshValue(const std::string& report, const std::string& label)
    {
        const size_t at = report.find(label);
        if (at == std::string::npos)
            return -1.0;
        return std::stod(report.substr(report.find(':', at) + 1));
    }
    // The checks every bundle passes: the OBJ file's corners found and its texture coordinates
    // inside 0..1; one closed surface wound outwards (V - E + F = 2, every edge met once each
    // way, positive volume, normals along the winding); the material and its JPEG texture; an
    // STL of 84 + 50 n bytes for the OBJ's n triangles, moved to 0 on every axis, that admesh
    // finds in one part and needs not mend, enclosing the OBJ's volume. The loader's values.
    std::map<std::string, std::string> CheckClosedBundle(const std::string& name)
    {
        const std::string obj = name + ".obj";
        auto values = CheckBundle(obj);
        EXPECT_EQ(values["indices_ok"], "1");
        EXPECT_EQ(values["uv_in_range"], "1");
        EXPECT_EQ(values["crlf"], "0");
        EXPECT_EQ(values["euler"], "2");
        EXPECT_EQ(values["edges_shared_twice"], "1");
        EXPECT_GT(std::stod(values["volume"]), 0.0);
        EXPECT_EQ(values["normals_agree"], "1");
        EXPECT_EQ(values["vn"], values["f"]);
        EXPECT_EQ(values["mtllib"], name + ".mtl");
        EXPECT_EQ(values["material_matches"], "1");
        EXPECT_EQ(values["texture"], name + ".jpg");
        EXPECT_EQ(values["texture_format"], "JPEG");
        EXPECT_EQ(values["stl_count"], values["f"]);
        EXPECT_EQ(values["stl_bytes"], std::to_string(84 + 50 * std::stoi(values["f"])));
        EXPECT_EQ(values["stl_min"], "0 0 0");

        const CommandResult admesh = RunCommand("admesh '" + PathOf(name + ".stl") + "'", true);
        EXPECT_EQ(admesh.status, 0) << admesh.output;
        EXPECT_EQ(AdmeshValue(admesh.output, "Number of parts"), 1.0) << admesh.output;
        EXPECT_EQ(AdmeshValue(admesh.output, "Total disconnected facets"), 0.0) << admesh.output;
        EXPECT_EQ(AdmeshValue(admesh.output, "Degenerate facets"), 0.0) << admesh.output;
        EXPECT_EQ(AdmeshValue(admesh.output, "Facets removed"), 0.0) << admesh.output;
        EXPECT_EQ(AdmeshValue(admesh.output, "Facets added"), 0.0) << admesh.output;
        EXPECT_EQ(AdmeshValue(admesh.output, "Facets reversed"), 0.0) << admesh.output;
        EXPECT_EQ(AdmeshValue(admesh.output, "Backwards edges"), 0.0) << admesh.output;
        EXPECT_EQ(AdmeshValue(admesh.output, "Normals fixed"), 0.0) << admesh.output;
        // A closed surface encloses the same volume wherever it stands; the STL's is moved.
        const double volume = AdmeshValue(admesh.output, "Volume");
        EXPECT_NEAR(volume, std::stod(values["volume"]), 1e-4 * volume) << admesh.output;
        return values;
    }
    std::string ReadText(const std::string& name) const
    {
        std::ifstream in(folder / name, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
};

}  // namespace

// Each solid written as a closed surface wound outwards with its material, texture and STL.
// The Platonic solids: as many "v" lines as corners, a normal and a face line per triangle. The
// rinds, strips and the daycare meet themselves along seams that either side samples at its own
// points, and their builds leave out degenerate triangles: written closed all the same, each
// seam closed with the vertices the solid has (their counts are not checked).
TEST_F(ObjExportTest, SolidsLoadClosedAndOutward)
{
    if (!HavePsdTools() || !HaveTool("command -v admesh", "admesh"))
        return;
    struct Case {
        int32_t output;
        const char* name;
        int32_t vertices;
        int32_t triangles;
    };
    const Case cases[] = {
        {kOutputTetrahedron, "tetrahedron", 4, 4}, {kOutputCube, "cube", 8, 12},
        {kOutputOctahedron, "octahedron", 6, 8},   {kOutputDodecahedron, "dodecahedron", 20, 36},
        {kOutputIcosahedron, "icosahedron", 12, 20}, {kOutputRind1, "rind1", 0, 0},
        {kOutputTattoo1, "tattoo1", 0, 0},           {kOutputDaycare, "daycare", 0, 0},
    };
    StartRun(DirectionDocument(256, 128, 8));
    gSettings->faceSize = 128;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gSettings->outputProjection = c.output;
        ASSERT_EQ(Export(kExportActionObjBundle, std::string(c.name) + ".obj"), kExportDone);
        auto values = CheckClosedBundle(c.name);
        if (c.vertices > 0) {
            EXPECT_EQ(values["v"], std::to_string(c.vertices));
            EXPECT_EQ(values["f"], std::to_string(c.triangles));
            EXPECT_EQ(values["texture_size"], "128x128");
        }
    }
}

// The chosen name keeps the OBJ file; the three others take its cleaned stem (blanks to "_",
// high bytes folded, none to a character Windows refuses), as do the names inside the files.
TEST_F(ObjExportTest, SiblingNamesComeFromTheCleanedStem)
{
    StartRun(DirectionDocument(128, 64, 8));
    gSettings->outputProjection = kOutputCube;
    gSettings->faceSize = 64;
    struct Case {
        std::string chosen;
        std::string stem;
    };
    const Case cases[] = {
        {"My poly.obj", "My_poly"},
        // 0xE9 folds to 0x89; 0x9C would fold to "<" and 0x9F to "?".
        {"caf\xE9 \x9C\x9F.obj", "caf\x89__" "_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        ASSERT_EQ(Export(kExportActionObjBundle, c.chosen), kExportDone);
        for (const char* extension : {".jpg", ".mtl", ".stl"})
            EXPECT_TRUE(Exists(c.stem + extension)) << extension;
        const std::string obj = ReadText(c.chosen);
        EXPECT_NE(obj.find("\nmtllib " + c.stem + ".mtl\n"), std::string::npos);
        EXPECT_NE(obj.find("\nusemtl " + c.stem + "_material\n"), std::string::npos);
        const std::string mtl = ReadText(c.stem + ".mtl");
        EXPECT_NE(mtl.find("\nnewmtl " + c.stem + "_material\n"), std::string::npos);
        EXPECT_NE(mtl.find("\nmap_Kd " + c.stem + ".jpg\n"), std::string::npos);
    }
}

// A bundle that cannot be written reports why and leaves no file: a folder that does not exist,
// a name whose siblings would pass 260 characters, an output without a solid, a solid that
// gives no triangles to write (the conformal dodecahedron's faces are drawn flat, not built).
TEST_F(ObjExportTest, FailuresReachTheCallerAndLeaveNoFile)
{
    StartRun(DirectionDocument(128, 64, 8));
    gSettings->faceSize = 64;
    gSettings->outputProjection = kOutputCube;
    const auto before = FolderFiles(folder);
    EXPECT_EQ(Export(kExportActionObjBundle, "missing/poly.obj"), kExportOpenFailed);
    // ".o" becomes ".jpg": two characters more than the 259 the chosen path holds.
    const std::string longName = std::string(259 - PathOf("").size() - 2, 'p') + ".o";
    ASSERT_EQ(PathOf(longName).size(), 259u);
    EXPECT_EQ(Export(kExportActionObjBundle, longName), kExportOpenFailed);
    gSettings->outputProjection = kOutputEquirectangular;
    EXPECT_EQ(Export(kExportActionObjBundle, "flat.obj"), kExportNoSolid);
    gSettings->outputProjection = kOutputConformalDodecahedron;
    EXPECT_EQ(Export(kExportActionObjBundle, "empty.obj"), kExportNoSolid);
    EXPECT_EQ(FolderFiles(folder), before);
}
