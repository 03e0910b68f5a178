// The export road through a run of the stand-in host: a cube map reassembled by ffmpeg's v360
// against its source, the settings as they were after every export, the files each export
// leaves, and failures that reach the caller without leaving a file behind.
#include <sstream>

#include "ExportRoadFixture.h"
#include "export/ExportDescriptor.h"
#include "export/ExportPasses.h"
#include "projection/ProjectionCodes.h"

namespace {

using ExportRoadTest = ExportRoadFixture;

std::map<std::string, std::string> KeyValues(const std::string& text)
{
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    std::string key, value;
    while (in >> key && std::getline(in, value))
        values[key] = value.empty() ? value : value.substr(1);
    return values;
}

void WritePpm(const std::string& path, const HostDocument& doc)
{
    std::string bytes = "P6 " + std::to_string(doc.width) + " " + std::to_string(doc.height) + " 255\n";
    for (int32_t y = 0; y < doc.height; ++y)
        for (int32_t x = 0; x < doc.width; ++x)
            for (int32_t p = 0; p < 3; ++p)
                bytes += char(uint8_t(HostDocumentGetSample(doc, x, y, p)));
    WriteFileBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace

// The six faces of a cube map, laid side by side unturned in v360's order and turned back into
// an equirectangular picture by ffmpeg, give the source again within the render's tolerance.
TEST_F(ExportRoadTest, CubeMapReassembledByFfmpegMatchesItsSource)
{
    if (!HaveTool("command -v ffmpeg", "ffmpeg") || !HavePsdTools())
        return;
    const HostDocument doc = DirectionDocument(512, 256, 8);
    WritePpm(PathOf("source.ppm"), doc);
    StartRun(doc);
    gSettings->cubeSide = 128;
    ASSERT_EQ(Export(kExportActionCubeMap, "sky.psd"), kExportDone);
    for (const char* suffix : {"_d", "_u", "_l", "_b", "_r", "_f"})
        EXPECT_TRUE(Exists(std::string("sky") + suffix + ".psd")) << suffix;
    const std::string command = "/usr/bin/python3 '" + std::string(TARVOLA_SOURCE_DIR) +
                                "/tests/export/cube_map_check.py' '" + PathOf("source.ppm") + "' 512 256 '" +
                                PathOf("sky") + "'";
    const CommandResult run = RunCommand(command, true);
    SCOPED_TRACE(run.output);
    auto values = KeyValues(run.output);
    EXPECT_EQ(values["side"], "128");
    // One or two levels of 255 from the two resamplings; a face turned or swapped is off by
    // a large part of the range.
    EXPECT_LT(std::stod(values["mean"]), 1.5);
    EXPECT_LE(std::stoi(values["max"]), 4);
}

// Every export of a path, in a run whose settings are all off their defaults, leaves the settings
// as it found them, the export kind apart, which records the last export.
TEST_F(ExportRoadTest, SettingsAreUnchangedAfterEveryExport)
{
    StartRun(DirectionDocument(128, 64, 8));
    gSettings->glueMode = 5;
    SetLatitude(12.5f);
    SetLongitude(-30.25f);
    SetSpin(7.0f);
    gSettings->fov = 75.0f;
    gSettings->outputProjection = kOutputCube;
    gSettings->facesMapOutput = kOutputOctahedron;
    gSettings->tabs = 20.0f;
    gSettings->cubeSide = 32;
    gSettings->faceSize = 64;
    gSettings->psdWidth = 40;
    gSettings->psdHeight = 30;
    gSettings->brickLayers = 4;
    gSettings->ldrawFile = 1;
    gSettings->runMode = 1;
    gSettings->zoomDivisor = 3;
    gSettings->scrollX = 4;
    StrCopy(gSettings->sourceFolder, folder.c_str(), kPathChars);
    const SettingsRecord before = *gSettings;
    struct Case {
        int32_t action;
        const char* name;
        const char* written;  // the last file the export writes
    };
    const Case cases[] = {
        {kExportActionResultPsd, "result.psd", "result.psd"},
        {kExportActionCubeMap, "cube.psd", "cube_f.psd"},
        {kExportActionPolyFaces, "faces.psd", "faces.psd"},
        {kExportActionSpherePlan, "plan.psd", "plan.psd"},
        {kExportActionFacesMap, "map.psd", "map.psd"},
        {kExportActionObjBundle, "poly.obj", "poly.mtl"},
        {kExportActionSphereStats, "stats.html", "stats.html"},
        {kExportActionLDraw, "sphere.ldr", "sphere.ldr"},
        {kExportActionPresetsPage, "presets.html", "presets.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Export(c.action, c.name), kExportDone);
        EXPECT_TRUE(Exists(c.written));
        SettingsRecord after = *gSettings;
        after.exportKind = before.exportKind;
        EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0);
        *gSettings = before;
    }
}
