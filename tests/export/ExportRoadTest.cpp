// The export road through a run of the stand-in host: a cube map reassembled by ffmpeg's v360
// against its source, the settings as they were after every export, the files each export
// leaves, failures that reach the caller and the report without leaving a file behind, and
// cancels that stop at once.
#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ExportRoadFixture.h"
#include "export/ExportDescriptor.h"
#include "export/ExportPasses.h"
#include "export/ExportReport.h"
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

namespace {

// The save dialogs of the brick-sphere set, played: each request is noted and answered with the
// action's default name in the test's folder, or cancelled.
struct PlayedChooser {
    std::filesystem::path folder;
    std::vector<int32_t> cancel;
    std::vector<int32_t> asked;
    std::vector<int32_t> unwritable;  // answered with a path in a folder that does not exist
};

bool ChoosePath(void* context, int32_t action, char* path)
{
    auto* chooser = static_cast<PlayedChooser*>(context);
    chooser->asked.push_back(action);
    if (std::find(chooser->cancel.begin(), chooser->cancel.end(), action) != chooser->cancel.end())
        return false;
    const bool unwritable = std::find(chooser->unwritable.begin(), chooser->unwritable.end(), action) !=
                            chooser->unwritable.end();
    const std::filesystem::path folder = unwritable ? chooser->folder / "missing" : chooser->folder;
    StrCopy(path, (folder / ExportFileChoiceOf(action)->defaultName).c_str(), kPathChars);
    return true;
}

// The LDraw reader's tab-separated counts: kind, name, count.
std::map<std::string, std::map<std::string, int64_t>> LDrawCounts(const std::string& output)
{
    std::map<std::string, std::map<std::string, int64_t>> read;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t a = line.find('\t'), b = line.find('\t', a + 1);
        if (a != std::string::npos && b != std::string::npos)
            read[line.substr(0, a)][line.substr(a + 1, b - a - 1)] = std::stoll(line.substr(b + 1));
    }
    return read;
}

}  // namespace

// The brick-sphere set with its three outputs: the plan as a layered document of one layer per
// brick layer, then the statistics page from the plan's own counts, then the LDraw model, whose
// parts, read by the tests' LDraw reader, are the page's totals colour by colour.
TEST_F(ExportRoadTest, BrickSphereSetWritesPlanPageAndModelThatAgree)
{
    if (!HavePsdTools())
        return;
    StartRun(DirectionDocument(256, 128, 8));
    gSettings->brickLayers = 12;
    gSettings->brickPlates = 0;
    gSettings->brickColorset = 0xFFF;
    gSettings->spherePlan = 1;
    gSettings->sphereStats = 1;
    gSettings->ldrawFile = 1;
    PlayedChooser chooser{folder, {}, {}, {}};
    ASSERT_EQ(ExportSpherePlanSet(gWorkState, ChoosePath, &chooser, nullptr), kExportDone);
    EXPECT_EQ(chooser.asked,
              (std::vector<int32_t>{kExportActionSpherePlan, kExportActionSphereStats, kExportActionLDraw}));
    EXPECT_EQ(gSettings->exportKind, kExportSpherePlan);

    const CommandResult layers = RunCommand(
        "/usr/bin/python3 -c 'import sys; from psd_tools import PSDImage; p = PSDImage.open(sys.argv[1]); "
        "print(len(p), p.width, p.height, p[0].name, p[len(p) - 1].name)' '" +
            PathOf("Sphere plan.psd") + "'",
        true);
    // 12 layers of bricks: w = trunc(12 x 1.2) = 14 cells, 9 x 14 + 1 = 127 pixels.
    EXPECT_EQ(layers.output, "12 127 127 1 bottom 12 top\n");

    const CommandResult read = RunCommand("/usr/bin/python3 '" + std::string(TARVOLA_SOURCE_DIR) +
                                              "/tests/export/ldraw_check.py' '" + PathOf("LDraw file.ldr") + "' '" +
                                              PathOf("Sphere statistics.html") + "' 12 0",
                                          false);
    ASSERT_EQ(read.status, 0) << read.output;
    auto counts = LDrawCounts(read.output);
    int64_t pageTotal = 0;
    for (const auto& [name, total] : counts["total"])
        pageTotal += total;
    EXPECT_GT(pageTotal, 100);
    EXPECT_EQ(counts["parts"][""], pageTotal);
    EXPECT_EQ(counts["layer"].size(), 12u);
}

// A plan whose save dialog is cancelled skips the statistics page; the LDraw model is still
// offered and written, and the set reports the cancel.
TEST_F(ExportRoadTest, BrickSphereSetWithThePlanCancelledOffersOnlyTheModel)
{
    StartRun(DirectionDocument(128, 64, 8));
    gSettings->brickLayers = 6;
    gSettings->spherePlan = 1;
    gSettings->sphereStats = 1;
    gSettings->ldrawFile = 1;
    PlayedChooser chooser{folder, {kExportActionSpherePlan}, {}, {}};
    EXPECT_EQ(ExportSpherePlanSet(gWorkState, ChoosePath, &chooser, nullptr), kExportCancelled);
    EXPECT_EQ(chooser.asked, (std::vector<int32_t>{kExportActionSpherePlan, kExportActionLDraw}));
    EXPECT_FALSE(Exists("Sphere plan.psd"));
    EXPECT_FALSE(Exists("Sphere statistics.html"));
    EXPECT_TRUE(Exists("LDraw file.ldr"));
}

// A plan whose file cannot be created is a failure, not a plan written: the page of its counts
// is skipped, the model still offered, and the set reports the failure.
TEST_F(ExportRoadTest, BrickSphereSetWithThePlanUnwritableSkipsItsPage)
{
    StartRun(DirectionDocument(128, 64, 8));
    gSettings->brickLayers = 6;
    gSettings->spherePlan = 1;
    gSettings->sphereStats = 1;
    gSettings->ldrawFile = 1;
    PlayedChooser chooser{folder, {}, {}, {kExportActionSpherePlan}};
    EXPECT_EQ(ExportSpherePlanSet(gWorkState, ChoosePath, &chooser, nullptr), kExportOpenFailed);
    EXPECT_EQ(chooser.asked, (std::vector<int32_t>{kExportActionSpherePlan, kExportActionLDraw}));
    EXPECT_FALSE(Exists("missing"));
    EXPECT_FALSE(Exists("Sphere statistics.html"));
    EXPECT_TRUE(Exists("LDraw file.ldr"));
}

// The statistics page without a plan counts a grid of its own; the page alone through the road
// matches the model written after it.
TEST_F(ExportRoadTest, StatisticsPageWithoutAPlanCountsItsOwnGrid)
{
    StartRun(DirectionDocument(128, 64, 8));
    gSettings->brickLayers = 8;
    gSettings->brickPlates = 1;
    gSettings->spherePlan = 0;
    gSettings->sphereStats = 1;
    gSettings->ldrawFile = 1;
    PlayedChooser chooser{folder, {}, {}, {}};
    ASSERT_EQ(ExportSpherePlanSet(gWorkState, ChoosePath, &chooser, nullptr), kExportDone);
    EXPECT_EQ(chooser.asked, (std::vector<int32_t>{kExportActionSphereStats, kExportActionLDraw}));
    const CommandResult read = RunCommand("/usr/bin/python3 '" + std::string(TARVOLA_SOURCE_DIR) +
                                              "/tests/export/ldraw_check.py' '" + PathOf("LDraw file.ldr") + "' '" +
                                              PathOf("Sphere statistics.html") + "' 8 1",
                                          false);
    ASSERT_EQ(read.status, 0) << read.output;
    auto counts = LDrawCounts(read.output);
    int64_t pageTotal = 0;
    for (const auto& [name, total] : counts["total"])
        pageTotal += total;
    EXPECT_GT(pageTotal, 0);
    EXPECT_EQ(counts["parts"][""], pageTotal);
}

// Every export that cannot be written ends with a failure the caller sees and leaves no file
// half written: a folder that does not exist, a path whose derived names would pass 260
// characters, and a full disk (a file-size limit the writes run into).
// An export image that cannot be had (the address space held to what the run already uses plus
// a little, in a child process of its own) ends the export with -99 and leaves no file.
TEST_F(ExportRoadTest, AnImageThatCannotBeAllocatedEndsTheExport)
{
    StartRun(DirectionDocument(128, 64, 8));
    gSettings->outputProjection = kOutputCube;
    gSettings->cubeSide = 8192;  // six faces of 8192 x 8192, far past the limit below
    const auto before = FolderFiles(folder);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        FILE* statm = std::fopen("/proc/self/statm", "r");
        if (!statm || std::fscanf(statm, "%ld", &pages) != 1)
            _exit(3);
        std::fclose(statm);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (64u << 20);
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(4);
        const int16_t result = Export(kExportActionCubeMap, "cube.psd");
        _exit(result == kExportNoImage ? 0 : result == kExportDone ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written, 2: another error, 3/4: no limit set";
    EXPECT_EQ(FolderFiles(folder), before);
}

TEST_F(ExportRoadTest, FailuresReachTheCallerAndLeaveNoPartialFile)
{
    StartRun(DirectionDocument(128, 64, 8));
    gSettings->outputProjection = kOutputCube;
    gSettings->cubeSide = 32;
    gSettings->faceSize = 64;
    gSettings->psdWidth = 64;
    gSettings->psdHeight = 32;
    gSettings->brickLayers = 6;
    StrCopy(gSettings->sourceFolder, folder.c_str(), kPathChars);
    struct Case {
        int32_t action;
        const char* name;
    };
    const Case cases[] = {
        {kExportActionResultPsd, "result.psd"}, {kExportActionCubeMap, "cube.psd"},
        {kExportActionPolyFaces, "faces.psd"},  {kExportActionSpherePlan, "plan.psd"},
        {kExportActionFacesMap, "map.psd"},     {kExportActionObjBundle, "poly.obj"},
        {kExportActionSphereStats, "stats.html"}, {kExportActionLDraw, "sphere.ldr"},
        {kExportActionPresetsPage, "presets.html"},
    };
    const auto before = FolderFiles(folder);
    // Each failure is reported with a file of the export and the system's own code for why.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Export(c.action, std::string("missing/") + c.name), kExportOpenFailed);
        EXPECT_FALSE(Exists("missing"));
        EXPECT_EQ(std::string(gExportReport.failedFile).rfind(PathOf("missing/"), 0), 0u) << gExportReport.failedFile;
        EXPECT_EQ(gExportReport.systemError, ENOENT);
        EXPECT_EQ(gExportReport.writtenCount, 0);
    }
    // A chosen path of 259 characters: the cube map's "_d" would pass the limit. The report names
    // the file that could not be made.
    const std::string longStem(259 - PathOf("").size() - 4, 'c');
    EXPECT_EQ(Export(kExportActionCubeMap, longStem + ".psd"), kExportOpenFailed);
    EXPECT_EQ(std::string(gExportReport.failedFile), PathOf(longStem + "_d.psd"));
    EXPECT_EQ(gExportReport.systemError, ENAMETOOLONG);
    EXPECT_EQ(FolderFiles(folder), before);

    // A full disk: no file may grow past 300 bytes.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    limit.rlim_cur = 300;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::vector<int16_t> results;
    std::vector<int32_t> reasons;
    for (const Case& c : cases) {
        results.push_back(Export(c.action, c.name));
        reasons.push_back(gExportReport.systemError);
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_NE(results[i], kExportDone);
        EXPECT_EQ(reasons[i], EFBIG);
    }
    // Whatever is left was written whole: only the small files that fit (the MTL file, the
    // frame pictures) and no file beside a target.
    for (const std::string& name : FolderFiles(folder)) {
        if (std::find(before.begin(), before.end(), name) != before.end())
            continue;
        EXPECT_EQ(name.find('~'), std::string::npos) << name;
        EXPECT_LT(std::filesystem::file_size(folder / name), 300u) << name;
    }
    for (const char* name : {"result.psd", "cube_d.psd", "faces.psd", "plan.psd", "map.psd", "poly.obj",
                             "poly.jpg", "stats.html", "sphere.ldr", "presets.html"})
        EXPECT_FALSE(Exists(name)) << name;
}

// The disk fills while the second face of a cube map is written: the first face stays whole,
// the second is not left half written, no third is started, and the report names the second
// with the system's reason and the first as written.
TEST_F(ExportRoadTest, AFullDiskKeepsTheFacesWrittenAndNamesTheFirstItCouldNot)
{
    StartRun(DirectionDocument(128, 64, 8));
    gSettings->cubeSide = 64;
    struct Disk {
        rlimit saved;
        std::filesystem::path first;
    } disk{};
    disk.first = folder / "sky_d.psd";
    getrlimit(RLIMIT_FSIZE, &disk.saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    auto before = FolderFiles(folder);
    // Once the first face is in place the disk is full.
    const ExportProgress progress{[](void* context, int32_t, int32_t) {
                                      Disk* d = static_cast<Disk*>(context);
                                      if (std::filesystem::exists(d->first)) {
                                          rlimit full = d->saved;
                                          full.rlim_cur = 300;
                                          setrlimit(RLIMIT_FSIZE, &full);
                                      }
                                      return false;
                                  },
                                  &disk};
    const int16_t result = Export(kExportActionCubeMap, "sky.psd", &progress);
    setrlimit(RLIMIT_FSIZE, &disk.saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, kWriteErr);
    before.push_back("sky_d.psd");
    std::sort(before.begin(), before.end());
    EXPECT_EQ(FolderFiles(folder), before);
    EXPECT_EQ(std::string(gExportReport.failedFile), PathOf("sky_u.psd"));
    EXPECT_EQ(gExportReport.systemError, EFBIG);
    EXPECT_EQ(std::string(gExportReport.written), "sky_d.psd");
    EXPECT_EQ(gExportReport.writtenCount, 1);
}

// A cancel ends the export where it is heard: before a face's render, after a finished piece of
// it, after a row written, or before the next face. The file being written is removed, no
// further file is started, the progress is not asked again, and nothing is reported as failed.
TEST_F(ExportRoadTest, ACancelRemovesTheFileBeingWrittenAndStartsNoOther)
{
    StartRun(DirectionDocument(128, 64, 8));
    gSettings->cubeSide = 512;  // 4 pieces a face
    struct CancelAt {
        int32_t at;  // the call that answers "cancel" (0: none)
        int32_t calls;
    };
    const auto progressOf = [](CancelAt* c) {
        return ExportProgress{[](void* context, int32_t, int32_t) {
                                  CancelAt* c = static_cast<CancelAt*>(context);
                                  return ++c->calls == c->at;
                              },
                              c};
    };
    const auto before = FolderFiles(folder);
    const auto leftFiles = [&] {
        std::vector<std::string> left;
        for (const std::string& name : FolderFiles(folder))
            if (std::find(before.begin(), before.end(), name) == before.end())
                left.push_back(name);
        for (const std::string& name : left)
            std::filesystem::remove(folder / name);
        return left;
    };
    CancelAt whole{0, 0};
    const ExportProgress counting = progressOf(&whole);
    ASSERT_EQ(Export(kExportActionCubeMap, "whole.psd", &counting), kExportDone);
    ASSERT_EQ(whole.calls % 6, 0);
    const int32_t perFace = whole.calls / 6;
    // A face: its layer report, one report per piece, one per row of its three channels.
    ASSERT_EQ(perFace, 1 + 4 + 3 * 512);
    ASSERT_EQ(leftFiles().size(), 6u);

    struct Case {
        const char* when;
        int32_t at;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"before the first face", 1, {}},
        {"after the first piece", 2, {}},
        {"while the rows are written", perFace - 1, {}},
        {"before the second face", perFace + 1, {"sky_d.psd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        CancelAt cancel{c.at, 0};
        const ExportProgress progress = progressOf(&cancel);
        EXPECT_EQ(Export(kExportActionCubeMap, "sky.psd", &progress), kExportCancelled);
        EXPECT_EQ(cancel.calls, c.at);
        EXPECT_EQ(leftFiles(), c.left);
        EXPECT_EQ(gExportReport.failure, kNoErr);
    }
}

// The geometry's pictures through the road, read by psd-tools and djpeg: the faces map of a cube,
// 2F x F, covered by its faces; one layer per face group of the polyhedron-faces document, each
// group laid out alone to fill its layer (each face of the cube in its own colour); and the OBJ bundle's texture, whose texels outside every face took
// their neighbours' colours (the source has no colour near black).
TEST_F(ExportRoadTest, FacesMapFaceGroupsAndTextureCoverTheirPictures)
{
    if (!HavePsdTools() || !HaveDjpeg())
        return;
    StartRun(DirectionDocument(256, 128, 8));
    gSettings->outputProjection = kOutputCube;
    gSettings->faceSize = 64;
    const std::string script = "/usr/bin/python3 -c 'import sys, numpy; from psd_tools import PSDImage\n"
                               "p = PSDImage.open(sys.argv[1])\n"
                               "print(p.width, p.height, len(p))\n"
                               "for layer in p:\n"
                               "    a = layer.numpy()\n"
                               "    m = a[:, :, 3] > 0.5\n"
                               "    c = a[m][:, :3].mean(axis=0) if m.any() else numpy.zeros(3)\n"
                               "    print(layer.name, round(float(m.mean()), 2), \"%d,%d,%d\" % tuple(c * 10))' ";

    ASSERT_EQ(Export(kExportActionFacesMap, "map.psd"), kExportDone);
    const CommandResult map = RunCommand(script + "'" + PathOf("map.psd") + "'", true);
    std::istringstream mapLines(map.output);
    int32_t width = 0, height = 0, layers = 0;
    std::string word;
    mapLines >> width >> height >> layers;
    EXPECT_EQ(width, 128) << map.output;
    EXPECT_EQ(height, 64);
    EXPECT_EQ(layers, 1);
    std::string name;
    double covered = 0.0;
    mapLines >> word >> name >> covered;
    EXPECT_GT(covered, 0.95) << map.output;

    ASSERT_EQ(Export(kExportActionPolyFaces, "faces.psd"), kExportDone);
    const CommandResult faces = RunCommand(script + "'" + PathOf("faces.psd") + "'", true);
    std::istringstream faceLines(faces.output);
    faceLines >> width >> height >> layers;
    EXPECT_EQ(layers, 6) << faces.output;
    std::set<std::string> shown;
    for (int32_t n = 1; n <= layers; ++n) {
        std::string colour;
        faceLines >> word >> name >> covered >> colour;
        EXPECT_EQ(word + " " + name, "face " + std::to_string(n));
        // Each square laid out alone fills most of its layer, with its tabs.
        EXPECT_GT(covered, 0.5) << faces.output;
        shown.insert(colour);
    }
    // Six faces of a picture that changes with direction: six different colours.
    EXPECT_EQ(shown.size(), 6u) << faces.output;

    ASSERT_EQ(Export(kExportActionObjBundle, "poly.obj"), kExportDone);
    const CommandResult texture = RunCommand("djpeg -pnm '" + PathOf("poly.jpg") + "'");
    ASSERT_EQ(texture.status, 0);
    const size_t header = texture.output.find("255\n");
    ASSERT_NE(header, std::string::npos);
    int32_t darkest = 255 * 3;
    for (size_t i = header + 4; i + 2 < texture.output.size(); i += 3)
        darkest = std::min(darkest, int32_t(uint8_t(texture.output[i])) + uint8_t(texture.output[i + 1]) +
                                        uint8_t(texture.output[i + 2]));
    EXPECT_GT(darkest, 40);
}
