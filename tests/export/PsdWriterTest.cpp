// The layered Photoshop writer and the export descriptor: every depth, flat and layered, read
// back by psd-tools, ImageMagick and exiftool; the descriptor's sizes against the headers
// written; the bytes the format fixes; and files that cannot be written whole.

#include <filesystem>
#include <cstring>
#include <map>
#include <sstream>

#include "base/KernelTable.h"
#include "export/ExportDescriptor.h"
#include "export/ExportKeywords.h"
#include "export/MetadataBlock.h"
#include "export/PsdWriter.h"
#include "ExportTestSupport.h"
#include "host/FilePrimitives.h"
#include "host/HostAccess.h"
#include "host/SettingsRecord.h"
#include "host/WorkState.h"
#include "projection/ProjectionCodes.h"
#include "solids/SolidRecord.h"
#include "TempFolderTest.h"

namespace {

// The 8-bit value of channel c (0 red .. 3 alpha) of layer n's test picture at (x, y); alpha runs
// through transparent, part and opaque.
int32_t TestValue(int32_t x, int32_t y, int32_t n, int32_t c)
{
    // Each channel is its own linear pattern wrapped at 256, and the layer number shifts red,
    // green and alpha, so no two layers match. For example, red at x = 20 on layer 1 is (260 + 40)
    // % 256 = 44. Any c above 2 takes the alpha pattern, which over a 40 by 24 picture reaches 0,
    // partial values and 255.
    switch (c) {
    case 0:
        return (x * 13 + n * 40) % 256;
    case 1:
        return (y * 7 + n * 90) % 256;
    case 2:
        return ((x + y) * 5) % 256;
    default:
        return (x * 29 + y * 17 + n * 50) % 256;
    }
}

// The same picture on the export image's scale: 8-bit as is, 16-bit on 0..32768, floats 0..1.
OSErr PaintTestLayer(WorkState*, TiledImage* image, int32_t layer, uint8_t*, ExportDescriptor*)
{
    // Only level 0, the full-size picture, is painted. The writer calls this once for each layer
    // it renders and passes the layer number on as n.
    for (int32_t y = 0; y < image->levelHeight[0]; ++y)
        for (int32_t x = 0; x < image->levelWidth[0]; ++x) {
            int32_t v[4];
            for (int c = 0; c < 4; ++c)
                v[c] = TestValue(x, y, layer, c);
            // 16-bit uses integer scaling onto 0..32768, so 255 gives 32768 and 128 gives 4194304
            // / 255 = 16448. Any format other than 8- or 16-bit is taken as float.
            if (image->pixelFormat == kPixelRgba8)
                TiledImagePutRgba8(x, y, image, 0, v[0], v[1], v[2], v[3]);
            else if (image->pixelFormat == kPixelRgba16)
                TiledImagePutRgba16(x, y, image, 0, uint16_t(v[0] * 32768 / 255), uint16_t(v[1] * 32768 / 255),
                                    uint16_t(v[2] * 32768 / 255), uint16_t(v[3] * 32768 / 255));
            else
                TiledImagePutRgbaF32(x, y, image, 0, float(v[0]) / 255.0f, float(v[1]) / 255.0f,
                                     float(v[2]) / 255.0f, float(v[3]) / 255.0f);
        }
    return kNoErr;
}

// A channel value as a reader sees it, on 0..1: 8-bit / 255, 16-bit as the file's 0..65535 / 65535.
float StoredValue(int32_t v8, int32_t bytesPerChannel)
{
    if (bytesPerChannel == 1)
        return float(v8) / 255.0f;
    // Repeats PaintTestLayer's integer scaling, then doubles onto 0..65535 with the top of the
    // scale clamped. For example, 255 becomes 32768 and then 65535, because twice 32768 would be
    // 65536; 128 becomes 16448 and then 32896.
    if (bytesPerChannel == 2) {
        const int32_t v = v8 * 32768 / 255;
        return float(v >= 32768 ? 65535 : 2 * v) / 65535.0f;
    }
    // Floats were painted as v8 / 255 and are read back unchanged.
    return float(v8) / 255.0f;
}

// The merged picture as the format shows it: colours over an 8-pixel checkerboard of 255 and
// 204 (8-bit) or 32640 and 26112 on 0..32768 (16-bit), 16-bit alpha opaque; floats as they are.
float MergedValue(int32_t x, int32_t y, int32_t n, int32_t c, int32_t bytesPerChannel)
{
    // Bit 3 of x and y picks the 8-pixel square, and equal bits mean a light square. For example,
    // x = 3 and y = 10 give 3 ^ 10 = 9, and 9 & 8 = 8, so that square is dark.
    const bool light = ((x ^ y) & 8) == 0;
    // Integer blend over the light or dark background, truncated by the division. Alpha 0 gives
    // the background, for example 255 and so 1.0, and alpha 255 gives the colour itself. Only
    // channels 0..2 are asked for at this depth.
    if (bytesPerChannel == 1) {
        const int32_t a = TestValue(x, y, n, 3);
        const int32_t v = TestValue(x, y, n, c);
        return float(((light ? 255 : 204) * (255 - a) + v * a) / 255) / 255.0f;
    }
    // At 16 bits the merged picture keeps an alpha channel that reads fully opaque. The colour is
    // blended on 0..32768, shifted right by 15 to divide by 32768, then doubled and clamped like
    // StoredValue.
    if (bytesPerChannel == 2) {
        if (c == 3)
            return 1.0f;
        const int32_t a = TestValue(x, y, n, 3) * 32768 / 255;
        const int32_t v = TestValue(x, y, n, c) * 32768 / 255;
        const int32_t m = (v * a + (light ? 32640 : 26112) * (32768 - a)) >> 15;
        return float(m >= 32768 ? 65535 : 2 * m) / 65535.0f;
    }
    // Float merged channels carry the layer's colour with no background blended in.
    return float(TestValue(x, y, n, c)) / 255.0f;
}

// Handles in this fixture are plain pointers (SetProfile stores the profile's data pointer as
// one), so locking hands the pointer back and unlocking does nothing. SetUp installs both in the
// record's handle procs.
Ptr LockTestHandle(Handle handle, Boolean) { return reinterpret_cast<Ptr>(handle); }
void UnlockTestHandle(Handle) {}

// Most significant byte first, the byte order PSD integers use.
uint32_t BigEndian32(const std::vector<uint8_t>& b, size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | uint32_t(b[at + 3]);
}
uint16_t BigEndian16(const std::vector<uint8_t>& b, size_t at) { return uint16_t((b[at] << 8) | b[at + 1]); }

// The image resources of a file: id to data.
std::map<int, std::vector<uint8_t>> Resources(const std::vector<uint8_t>& file)
{
    std::map<int, std::vector<uint8_t>> found;
    // The 26-byte header is followed by the 4-byte length of the colour mode data and that data;
    // the resource section starts after it and opens with its own 4-byte length.
    const size_t start = 26 + 4 + BigEndian32(file, 26);
    const size_t end = start + 4 + BigEndian32(file, start);
    size_t at = start + 4;
    // Each resource is read as "8BIM", a 2-byte id, a 2-byte empty name, a 4-byte length and then
    // the data padded to an even size. A length of 9 therefore moves on 12 + 9 + 1 = 22 bytes. The
    // walk stops at the section end or at the first block without the signature.
    while (at + 12 <= end && std::memcmp(&file[at], "8BIM", 4) == 0) {
        const int id = BigEndian16(file, at + 4);
        const size_t length = BigEndian32(file, at + 8);
        found[id] = std::vector<uint8_t>(file.begin() + std::ptrdiff_t(at + 12),
                                         file.begin() + std::ptrdiff_t(at + 12 + length));
        at += 12 + length + (length & 1);
    }
    // The walk has to land exactly on the section end, so a wrong length or missing padding fails
    // here.
    EXPECT_EQ(at, end);
    return found;
}

class PsdWriterTest : public TempFolderTest {
protected:
    // The record is zeroed and the settings, work state and work buffer are calloc'd, so every
    // field starts at 0. The kernel table is built before the globals the writer reads are pointed
    // at these objects, and the globals are set before SetDefaultSettings runs. The host defaults
    // to 8-bit RGB with 3 planes.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        std::memset(static_cast<void*>(&record), 0, sizeof record);
        settings = static_cast<SettingsRecord*>(std::calloc(1, sizeof(SettingsRecord)));
        workState = static_cast<WorkState*>(std::calloc(1, sizeof(WorkState)));
        workState->workBuffer = static_cast<WorkBuffer*>(std::calloc(1, sizeof(WorkBuffer)));
        BuildLanczosKernelTable(&workState->workBuffer->kernelTable);
        gFilterRecord = &record;
        gResult = &result;
        gSettings = settings;
        gWorkState = workState;
        SetDefaultSettings(workState);
        record.imageMode = kModeRGBColor;
        record.depth = 8;
        record.planes = 3;
        handleProcs.numHandleProcs = 8;
        handleProcs.lockProc = LockTestHandle;
        handleProcs.unlockProc = UnlockTestHandle;
        record.handleProcs = &handleProcs;
    }
    // Globals are cleared before the memory they point to is freed. The work buffer is freed first
    // because the only pointer to it lives in the work state.
    void TearDown() override
    {
        gFilterRecord = nullptr;
        gResult = nullptr;
        gSettings = nullptr;
        gWorkState = nullptr;
        std::free(workState->workBuffer);
        std::free(workState);
        std::free(settings);
        TempFolderTest::TearDown();
    }
    void SetHostDepth(int32_t bytesPerChannel)
    {
        // 1 byte per channel maps to 8-bit RGB, 2 to 48-bit and anything else to 96-bit; depth is
        // 8 bits per byte.
        record.imageMode = bytesPerChannel == 1 ? kModeRGBColor : bytesPerChannel == 2 ? kModeRGB48 : kModeRGB96;
        record.depth = int16_t(8 * bytesPerChannel);
    }
    void SetProfile(const std::vector<uint8_t>& profile)
    {
        // The fixture keeps the bytes, so the pointer stored in the record stays valid for as long
        // as the writer may read it.
        profileBytes = profile;
        record.iCCprofileData = reinterpret_cast<Handle>(profileBytes.data());
        record.iCCprofileSize = int32_t(profileBytes.size());
    }
    static ExportDescriptor Descriptor(int32_t kind, int32_t layers, int32_t width, int32_t height, int32_t bytes,
                                       bool flat)
    {
        ExportDescriptor d;
        ExportDescriptorInit(&d);
        d.kind = kind;
        d.layerCount = layers;
        d.width = width;
        d.height = height;
        d.bytesPerChannel = bytes;
        d.flat = flat ? 1 : 0;
        // A flat document writes one picture, and currentLayer says which layer it is; layered
        // documents leave it at -1.
        d.currentLayer = flat ? 3 : -1;
        return d;
    }
    std::string PathOf(const std::string& name) { return (folder / name).string(); }
    int16_t Write(ExportDescriptor* d, const std::string& name)
    {
        PathRecord path{};
        // The path is copied with a kPathChars bound. The cancel flag starts clear, and
        // PaintTestLayer paints every layer the writer asks for.
        StrCopy(path.path, PathOf(name).c_str(), kPathChars);
        uint8_t cancel = 0;
        return WritePsdFile(workState, &path, &cancel, d, PaintTestLayer);
    }
    // psd-tools' view of files (each with the prefix of its expected pixels) as key-value
    // pairs, the keys led by the file's number from 1.
    std::map<std::string, std::string> PsdTools(const std::vector<std::pair<std::string, std::string>>& files)
    {
        // One reader run checks all the files; each path is followed by the prefix of its
        // expected-pixel dumps.
        std::string command = "/usr/bin/python3 '" + std::string(TARVOLA_SOURCE_DIR) + "/tests/export/psd_reader.py'";
        for (const auto& [path, prefix] : files)
            command += " '" + path + "' '" + prefix + "'";
        std::map<std::string, std::string> values;
        std::istringstream out(RunCommand(command, true).output);
        std::string key, value;
        // Each line reads as a key, a blank and the rest as the value, with the blank dropped by
        // substr(1); a key with nothing after it keeps an empty value.
        while (out >> key && std::getline(out, value))
            values[key] = value.empty() ? value : value.substr(1);
        return values;
    }
    // Writes the pixels psd-tools must find: each layer's RGBA and the merged channels.
    void WriteExpected(const std::string& prefix, const ExportDescriptor& d)
    {
        const int32_t b = d.bytesPerChannel;
        // Dumps raw 32-bit floats in host byte order, row by row, with channels interleaved per
        // pixel.
        auto dump = [&](const std::string& path, int32_t n, int32_t channels, bool merged) {
            std::vector<float> values;
            for (int32_t y = 0; y < d.height; ++y)
                for (int32_t x = 0; x < d.width; ++x)
                    for (int32_t c = 0; c < channels; ++c)
                        values.push_back(merged ? MergedValue(x, y, n, c, b) : StoredValue(TestValue(x, y, n, c), b));
            std::vector<uint8_t> bytes(values.size() * 4);
            std::memcpy(bytes.data(), values.data(), bytes.size());
            WriteFileBytes(path, bytes);
        };
        // Only layered documents have layers to compare, numbered from 1 with RGBA each.
        if (!d.flat)
            for (int32_t n = 1; n <= d.layerCount; ++n)
                dump(prefix + "-layer" + std::to_string(n) + ".f32", n, 4, false);
        // The merged picture is the top layer's for a layered file and the chosen face's for a
        // flat one. It has 4 channels at 16 bits, matching the opaque alpha MergedValue gives, and
        // 3 otherwise.
        const int32_t last = d.flat ? d.currentLayer : d.layerCount;
        dump(prefix + "-merged.f32", last, b == 2 ? 4 : 3, true);
    }

    FilterRecord record;
    HandleProcs handleProcs{};
    int16_t result = 0;
    SettingsRecord* settings = nullptr;
    WorkState* workState = nullptr;
    std::vector<uint8_t> profileBytes;
};

TEST_F(PsdWriterTest, EveryDepthFlatAndLayeredReadsBackInPsdToolsAndImageMagick)
{
    // Without the outside readers the test passes without checking anything.
    if (!HavePsdTools() || !HaveImageMagick())
        return;
    struct Variant {
        int32_t bytes;
        bool flat;
    } variants[] = {{1, false}, {1, true}, {2, false}, {2, true}, {4, false}, {4, true}};
    std::vector<std::pair<std::string, std::string>> files;
    for (const Variant& v : variants) {
        // A three-layer brick plan (names and opacities of its own), or one cube face.
        ExportDescriptor d = v.flat ? Descriptor(kExportCubeMap, 6, 40, 24, v.bytes, true)
                                    : Descriptor(kExportSpherePlan, 3, 40, 24, v.bytes, false);
        const std::string name = "doc" + std::to_string(v.bytes) + (v.flat ? "f" : "l");
        // The progress count starts at 0 for each file and must end at 1 for a flat file and 3 for
        // a layered one.
        workState->progressCount = 0;
        ASSERT_EQ(Write(&d, name + ".psd"), kPsdWritten);
        EXPECT_EQ(workState->progressCount, v.flat ? 1 : 3);
        WriteExpected(PathOf(name), d);
        files.emplace_back(PathOf(name + ".psd"), PathOf(name));
    }
    std::map<std::string, std::string> all = PsdTools(files);
    for (size_t i = 0; i < files.size(); ++i) {
        const Variant& v = variants[i];
        SCOPED_TRACE(std::to_string(8 * v.bytes) + (v.flat ? "-bit flat" : "-bit layered"));
        std::map<std::string, std::string> psd;
        // Keys come back led by the file's number from 1, for example "1.width", and rfind at
        // position 0 keeps only this file's keys.
        const std::string lead = std::to_string(i + 1) + ".";
        for (const auto& [key, value] : all)
            if (key.rfind(lead, 0) == 0)
                psd[key.substr(lead.size())] = value;
        // If the width is missing or wrong, the test ends here instead of checking every later
        // key.
        ASSERT_EQ(psd["width"], "40");
        EXPECT_EQ(psd["version"], "1");
        EXPECT_EQ(psd["height"], "24");
        EXPECT_EQ(psd["depth"], std::to_string(8 * v.bytes));
        EXPECT_EQ(psd["channels"], v.bytes == 2 ? "4" : "3");
        EXPECT_EQ(psd["color_mode"], "3");
        EXPECT_EQ(psd["layers"], v.flat ? "0" : "3");
        if (!v.flat) {
            const char* names[3] = {"1 bottom", "2", "3 top"};
            for (int n = 1; n <= 3; ++n) {
                const std::string key = "layer" + std::to_string(n) + ".";
                EXPECT_EQ(psd[key + "name"], names[n - 1]);
                // The bottom layer is fully opaque and the two above it have opacity 230.
                EXPECT_EQ(psd[key + "opacity"], n == 1 ? "255" : "230");
                EXPECT_EQ(psd[key + "size"], "40x24");
                // Shapes read height by width by channels.
                EXPECT_EQ(psd[key + "shape"], "24x40x4");
                EXPECT_LT(std::stod(psd[key + "difference"]), 1e-6) << key;
            }
        }
        EXPECT_EQ(psd["merged.shape"], v.bytes == 2 ? "24x40x4" : "24x40x3");
        EXPECT_LT(std::stod(psd["merged.difference"]), 1e-6);

        // ImageMagick reads the merged picture and every layer.
        const std::string path = files[i].first;
        // identify prints one line per image: the merged picture and then each layer.
        const CommandResult identify = RunCommand("identify -format '%w %h %z\\n' '" + path + "'");
        EXPECT_EQ(identify.status, 0);
        std::istringstream lines(identify.output);
        std::string line;
        int count = 0;
        while (std::getline(lines, line)) {
            EXPECT_EQ(line, "40 24 " + std::to_string(8 * v.bytes));
            ++count;
        }
        EXPECT_EQ(count, v.flat ? 1 : 4);
        // Index [0] selects the merged picture for conversion.
        EXPECT_EQ(RunCommand("convert '" + path + "[0]' '" + path + ".png'").status, 0);
    }
}

TEST_F(PsdWriterTest, ExiftoolReadsTheResourcesAndTheMetadata)
{
    if (!HaveExiftool())
        return;
    // An odd length of 3001 makes the profile's resource need a pad byte. The pattern i * 11 + 3,
    // wrapped to a byte, lets a shifted or cut copy fail the comparison below.
    std::vector<uint8_t> profile(3001);
    for (size_t i = 0; i < profile.size(); ++i)
        profile[i] = uint8_t(i * 11 + 3);
    SetProfile(profile);
    // These settings yield the keyword list checked below.
    settings->outputProjection = 16;
    settings->gridSpacing = 3;
    settings->glueMode = 14;
    settings->exportKind = kExportSizedResult;
    ExportDescriptor d = Descriptor(kExportSizedResult, 1, 20, 10, 1, false);
    ASSERT_EQ(Write(&d, "meta.psd"), kPsdWritten);
    const std::string path = PathOf("meta.psd");
    const std::string tags =
        RunCommand("exiftool -S -sep '|' -XResolution -YResolution -ResolutionUnit -Software -Keywords -Source "
                   "-Caption-Abstract -URL '" +
                   path + "'")
            .output;
    EXPECT_NE(tags.find("XResolution: 72\n"), std::string::npos) << tags;
    EXPECT_NE(tags.find("YResolution: 72\n"), std::string::npos) << tags;
    EXPECT_NE(tags.find("Software: Tarvola 2\n"), std::string::npos) << tags;
    EXPECT_NE(tags.find("Keywords: Tarvola 2|panorama|stereographic|conformal|grid|graticule|exclusion\n"),
              std::string::npos)
        << tags;
    EXPECT_NE(tags.find(std::string("Source: ") + TARVOLA_WEB_ADDRESS), std::string::npos) << tags;
    EXPECT_NE(tags.find("Caption-Abstract: Made with Tarvola 2"), std::string::npos) << tags;
    // The profile must come back byte for byte.
    const std::string extracted = RunCommand("exiftool -b -ICC_Profile '" + path + "'").output;
    EXPECT_EQ(std::vector<uint8_t>(extracted.begin(), extracted.end()), profile);
}

// The layer count a file's layer information states; 0 for a flat file.
int32_t LayerCountOf(const std::vector<uint8_t>& file)
{
    // Walks past the colour mode data and the resources to the layer and mask section.
    const size_t resources = 26 + 4 + BigEndian32(file, 26);
    const size_t section = resources + 4 + BigEndian32(file, resources);
    // A section length of 8 holds only the two zero lengths that follow it, so there are no
    // layers.
    if (BigEndian32(file, section) == 8)
        return 0;
    const uint32_t info = BigEndian32(file, section + 4);
    // 16- and 32-bit documents keep the layers in a tagged block after empty information.
    const size_t at = info != 0 ? section + 8 : section + 4 + 4 + 4 + 12 + 8 + 4;
    return BigEndian16(file, at);
}

TEST_F(PsdWriterTest, DescriptorSizesByKindAndDepthAreTheHeadersWritten)
{
    settings->brickLayers = 5;
    settings->brickPlates = 0;
    settings->cubeSide = 64;
    settings->faceSize = 50;
    settings->psdWidth = 33;
    settings->psdHeight = 21;
    // The current view takes its size from this rectangle: 40 wide, 30 high.
    workState->filterRect = VRect{0, 0, 30, 40};
    struct Case {
        int32_t kind;
        int32_t width, height, layers;
        bool flat;
        const char* firstName;
    } cases[] = {
        {kExportSpherePlan, 55, 55, 5, false, "1 bottom"},  // 9 x trunc(5 x 1.2) + 1
        {kExportCubeMap, 64, 64, 6, true, "_d"},
        {kExportCurrentView, 40, 30, 1, false, "Layer 1"},
        {kExportTextureMap, 50, 50, 1, false, "face 1"},
        {kExportSizedResult, 33, 21, 1, false, "Layer 1"},
        {kExportFacesMap, 100, 50, 1, false, "Layer 1"},
    };
    // Every kind is checked at every host depth, so the depth must not change any sizes.
    for (int32_t bytes : {1, 2, 4}) {
        SetHostDepth(bytes);
        for (const Case& c : cases) {
            SCOPED_TRACE("kind " + std::to_string(c.kind) + ", " + std::to_string(8 * bytes) + "-bit");
            settings->exportKind = c.kind;
            ExportDescriptor d;
            FillExportDescriptor(workState, &d, nullptr);
            EXPECT_EQ(d.kind, c.kind);
            EXPECT_EQ(d.channels, 4);
            EXPECT_EQ(d.width, c.width);
            EXPECT_EQ(d.height, c.height);
            EXPECT_EQ(d.layerCount, c.layers);
            EXPECT_EQ(d.bytesPerChannel, bytes);
            EXPECT_EQ(d.flat, c.flat ? 1 : 0);
            EXPECT_EQ(d.firstLayer, 1);
            EXPECT_EQ(d.keywordOutputCode, -1);
            EXPECT_STREQ(ExportLayerName(1, &d), c.firstName);
            // A flat cube map must be told which face to write; the first is used here.
            if (c.flat)
                d.currentLayer = 1;
            ASSERT_EQ(Write(&d, "table.psd"), kPsdWritten);
            const std::vector<uint8_t> file = ReadFileBytes(PathOf("table.psd"));
            // Header offsets: channels at 12, height at 14, width at 18, bits per channel at 22.
            EXPECT_EQ(BigEndian16(file, 12), bytes == 2 ? 4 : 3);
            EXPECT_EQ(BigEndian32(file, 14), uint32_t(c.height));
            EXPECT_EQ(BigEndian32(file, 18), uint32_t(c.width));
            EXPECT_EQ(BigEndian16(file, 22), 8 * bytes);
            EXPECT_EQ(LayerCountOf(file), c.flat ? 0 : c.layers);
        }
    }
}

// The polyhedron-faces document takes the shape of the largest face laid out alone at its
// narrowest turn: an equilateral triangle is narrowest along its height, sqrt(3)/2 of its
// side, so a document of triangles is trunc(F / (2 / sqrt(3))) wide and F high; a square is
// F by F. One layer per face.
TEST_F(PsdWriterTest, PolyFacesDocumentTakesTheShapeOfTheLargestFaceLaidOutAlone)
{
    SolidRecord* solid = WorkBufferSolid(workState->workBuffer);
    // Faces documents need the solid record; its arrays are freed at the end of the test.
    SolidRecordInit(solid, workState);
    settings->exportKind = kExportPolyFaces;
    settings->faceSize = 500;
    settings->tabs = 0.0f;
    struct Case {
        int32_t output;
        int32_t width, height, layers;
    } cases[] = {
        {kOutputTetrahedron, 433, 500, 4},
        {kOutputOctahedron, 433, 500, 8},
        {kOutputCube, 500, 500, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        settings->outputProjection = c.output;
        ExportDescriptor d;
        FillExportDescriptor(workState, &d, nullptr);
        EXPECT_EQ(d.layerCount, c.layers);
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        // The last layer is named after its face number.
        EXPECT_STREQ(ExportLayerName(c.layers, &d), ("face " + std::to_string(c.layers)).c_str());
    }
    SolidFreeArrays(solid, nullptr);
}

TEST_F(PsdWriterTest, DescriptorEdgeCases)
{
    settings->brickLayers = 20;
    settings->exportKind = kExportSpherePlan;
    ExportDescriptor d;
    settings->brickPlates = 0;
    // Bricks: 9 × trunc(20 × 1.2) + 1 = 9 × 24 + 1 = 217.
    FillExportDescriptor(workState, &d, nullptr);
    EXPECT_EQ(d.width, 217);
    settings->brickPlates = 1;
    FillExportDescriptor(workState, &d, nullptr);
    EXPECT_EQ(d.width, 73);
    EXPECT_EQ(d.height, 73);
    // Layers between the first and the last bear only their number. With a single layer the name
    // takes "top", not "bottom".
    EXPECT_STREQ(ExportLayerName(7, &d), "7");
    EXPECT_STREQ(ExportLayerName(1, &d), "1 bottom");
    EXPECT_STREQ(ExportLayerName(20, &d), "20 top");
    d.layerCount = 1;
    EXPECT_STREQ(ExportLayerName(1, &d), "1 top");

    settings->exportKind = kExportCubeMap;
    settings->cubeSide = 256;
    FillExportDescriptor(workState, &d, nullptr);
    EXPECT_EQ(d.layerCount, 6);
    EXPECT_EQ(d.width, 256);
    EXPECT_EQ(d.flat, 1);
    const char* suffixes[8] = {"Layer 1", "_d", "_u", "_l", "_b", "_r", "_f", "Layer 1"};
    // Layers 1..6 take the face suffixes, and numbers outside that range, here 0 and 7, fall back
    // to "Layer 1".
    for (int32_t n = 0; n <= 7; ++n)
        EXPECT_STREQ(ExportLayerName(n, &d), suffixes[n]);

    // Face groups twice as tall as wide, and twice as wide as tall.
    int32_t width = 0, height = 0;
    // The longer side is the face size and the other is scaled by the ratio: 500 / 2 = 250 in both
    // cases.
    PolyFacesDocumentSize(500, 2.0f, &width, &height);
    EXPECT_EQ(width, 250);
    EXPECT_EQ(height, 500);
    PolyFacesDocumentSize(500, 0.5f, &width, &height);
    EXPECT_EQ(width, 500);
    EXPECT_EQ(height, 250);

    // The faces map is twice as wide as high and no document passes 30,000 a side.
    settings->exportKind = kExportFacesMap;
    settings->faceSize = 30000;
    // A face size of 30000 would give 60000 by 30000, so the width is held at 30000 and the height
    // stays half of it. A face size of 15000 gives the same size unchanged.
    FillExportDescriptor(workState, &d, nullptr);
    EXPECT_EQ(d.width, 30000);
    EXPECT_EQ(d.height, 15000);
    settings->faceSize = 15000;
    FillExportDescriptor(workState, &d, nullptr);
    EXPECT_EQ(d.width, 30000);
    EXPECT_EQ(d.height, 15000);
}

// 16-bit values at the ends of the scale, for the byte checks.
OSErr PaintScaleEnds(WorkState*, TiledImage* image, int32_t, uint8_t*, ExportDescriptor*)
{
    for (int32_t y = 0; y < image->levelHeight[0]; ++y)
        for (int32_t x = 0; x < image->levelWidth[0]; ++x)
            TiledImagePutRgba16(x, y, image, 0, 32768, 16384, 32767, 32768);
    return kNoErr;
}

// A layer that cannot be rendered: the second one.
OSErr FailSecondLayer(WorkState* state, TiledImage* image, int32_t layer, uint8_t* cancel, ExportDescriptor* d)
{
    // Fails on layer 2 only, after layer 1 has been painted, so the writer meets the error partway
    // through.
    return layer == 2 ? OSErr(kMemFullErr) : PaintTestLayer(state, image, layer, cancel, d);
}

TEST_F(PsdWriterTest, BytesTheFormatFixes)
{
    // An 8-bit cube face of 256: header, empty colour mode data, no layer resources, the empty
    // layer section, and three raw channels.
    ExportDescriptor face = Descriptor(kExportCubeMap, 6, 256, 256, 1, true);
    ASSERT_EQ(Write(&face, "face.psd"), kPsdWritten);
    const std::vector<uint8_t> file = ReadFileBytes(PathOf("face.psd"));
    // Signature, version 1, six reserved zeros, 3 channels, height and width 256 (bytes 0 0 1 0),
    // 8 bits, colour mode 3.
    const uint8_t header[26] = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 1, 0, 0, 0, 1, 0, 0, 8, 0, 3};
    ASSERT_GT(file.size(), 26u);
    EXPECT_EQ(std::memcmp(file.data(), header, 26), 0);
    EXPECT_EQ(BigEndian32(file, 26), 0u);
    std::map<int, std::vector<uint8_t>> resources = Resources(file);
    // The layer resources that the 32-bit layered file below carries are absent here, and so is
    // 1039; this record has no profile.
    EXPECT_EQ(resources.count(1024), 0u);
    EXPECT_EQ(resources.count(1026), 0u);
    EXPECT_EQ(resources.count(1039), 0u);
    // 30 is the header plus the 4-byte zero colour mode length.
    const size_t section = 30 + 4 + BigEndian32(file, 30);
    // The section holds just two zero lengths: no layer information and no global mask.
    EXPECT_EQ(BigEndian32(file, section), 8u);
    EXPECT_EQ(BigEndian32(file, section + 4), 0u);
    EXPECT_EQ(BigEndian32(file, section + 8), 0u);
    // After the section come a 2-byte compression field and three raw planes of 256 × 256 = 65536
    // bytes each.
    EXPECT_EQ(file.size(), section + 12 + 2 + 3 * 65536);

    // The fixed resources.
    ASSERT_EQ(resources[1001].size(), 120u);
    const int16_t print[6] = {40, 0, 72, 72, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(int16_t(BigEndian16(resources[1001], size_t(2 * i))), print[i]);
    EXPECT_EQ(int16_t(BigEndian16(resources[1001], 118)), 24864);
    // Each axis gives 72 as 16.16 fixed point followed by two unit fields of 1.
    EXPECT_EQ(resources[1005], (std::vector<uint8_t>{0, 72, 0, 0, 0, 1, 0, 1, 0, 72, 0, 0, 0, 1, 0, 1}));
    EXPECT_EQ(resources[1011], (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 1}));
    ASSERT_EQ(resources[1016].size(), 112u);
    EXPECT_EQ(BigEndian16(resources[1016], 24), 1000);
    EXPECT_EQ(std::string(resources[1035].begin(), resources[1035].end()), TARVOLA_WEB_ADDRESS);
    ASSERT_EQ(resources[1058].size(), 36u);
    // Starts with the big-endian TIFF header.
    EXPECT_EQ(std::memcmp(resources[1058].data(), "MM\0\x2A", 4), 0);
    ASSERT_GT(resources[1028].size(), 12u);

    // A 32-bit layered document: the HDR block, its two layer resources, float flags, the
    // target layer the last one, and the blocks after the layers.
    ExportDescriptor hdr = Descriptor(kExportPolyFaces, 3, 10, 6, 4, false);
    ASSERT_EQ(Write(&hdr, "hdr.psd"), kPsdWritten);
    const std::vector<uint8_t> hdrFile = ReadFileBytes(PathOf("hdr.psd"));
    // The colour mode data holds a 74-byte block tagged "hdrt" with version 3, and the float 1.0
    // sits 70 bytes into it.
    ASSERT_EQ(BigEndian32(hdrFile, 26), 74u);
    EXPECT_EQ(std::memcmp(&hdrFile[30], "hdrt\0\0\0\x03", 8), 0);
    EXPECT_EQ(std::memcmp(&hdrFile[30 + 70], "\x3F\x80\0\0", 4), 0);
    resources = Resources(hdrFile);
    EXPECT_EQ(resources[1069], (std::vector<uint8_t>{0, 1, 0, 0, 0, 12}));
    EXPECT_EQ(resources[1072], (std::vector<uint8_t>{1, 1, 1}));
    EXPECT_EQ(resources[1024], (std::vector<uint8_t>{0, 2}));
    EXPECT_EQ(resources[1026], (std::vector<uint8_t>(6, 0)));
    const std::string bytes(hdrFile.begin(), hdrFile.end());
    const size_t lr32 = bytes.find("8BIMLr32");
    ASSERT_NE(lr32, std::string::npos);
    const size_t lmsk = bytes.find("8BIMLMsk");
    ASSERT_NE(lmsk, std::string::npos);
    EXPECT_GT(lmsk, lr32);
    // Pat3 follows LMsk by 28 bytes: 8 for signature and key, 4 for length, and 16 of data.
    EXPECT_EQ(bytes.find("8BIMPat3"), lmsk + 28);
    // In the first record: flags 8 after the rectangle, the channels, the blend key, opacity and
    // clipping; extra data of 48 + 8 bytes, for "face 1" takes 8; then the name after the mask
    // and the blending ranges.
    const size_t first = lr32 + 8 + 4 + 2;
    EXPECT_EQ(hdrFile[first + 52], 8);
    EXPECT_EQ(BigEndian32(hdrFile, first + 54), 56u);
    EXPECT_EQ(hdrFile[first + 106], 6);
    EXPECT_EQ(std::string(&bytes[first + 107], 7), std::string("face 1\0", 7));

    // The name field of "1 bottom" takes 12 bytes, that of "Layer 1" 8.
    ExportDescriptor plan = Descriptor(kExportSpherePlan, 3, 10, 10, 1, false);
    ASSERT_EQ(Write(&plan, "plan.psd"), kPsdWritten);
    const std::vector<uint8_t> planFile = ReadFileBytes(PathOf("plan.psd"));
    const size_t planSection = 30 + 4 + BigEndian32(planFile, 30);
    // 10 covers the section length, the information length and the layer count. "1 bottom" needs 1
    // + 8 = 9 bytes, padded to 12; "Layer 1" needs 1 + 7 = 8.
    EXPECT_EQ(BigEndian32(planFile, planSection + 10 + 54), 48u + 12u);
    ExportDescriptor sized = Descriptor(kExportSizedResult, 1, 10, 10, 1, false);
    ASSERT_EQ(Write(&sized, "sized.psd"), kPsdWritten);
    const std::vector<uint8_t> sizedFile = ReadFileBytes(PathOf("sized.psd"));
    const size_t sizedSection = 30 + 4 + BigEndian32(sizedFile, 30);
    EXPECT_EQ(BigEndian32(sizedFile, sizedSection + 10 + 54), 48u + 8u);

    // 16-bit values: 32768 is written 65535, 16384 as 32768, 32767 as 65534.
    ExportDescriptor deep = Descriptor(kExportCubeMap, 6, 4, 4, 2, true);
    PathRecord path{};
    StrCopy(path.path, PathOf("deep.psd").c_str(), kPathChars);
    uint8_t cancel = 0;
    ASSERT_EQ(WritePsdFile(workState, &path, &cancel, &deep, PaintScaleEnds), kPsdWritten);
    const std::vector<uint8_t> deepFile = ReadFileBytes(PathOf("deep.psd"));
    // The file ends with a 2-byte compression field and four planes of 16 pixels × 2 bytes, so
    // each plane is 32 bytes and its first pixel sits 32 bytes after the previous plane's.
    const size_t image = deepFile.size() - 2 - 4 * 16 * 2;
    EXPECT_EQ(BigEndian16(deepFile, image + 2), 65535);
    EXPECT_EQ(BigEndian16(deepFile, image + 2 + 32), 32768);
    EXPECT_EQ(BigEndian16(deepFile, image + 2 + 64), 65534);
    EXPECT_EQ(BigEndian16(deepFile, image + 2 + 96), 65535);
}

TEST_F(PsdWriterTest, AFileIsWrittenWholeOrNotAtAll)
{
    // 777 bytes of 0x42 stand in for an earlier file, so any change to it shows.
    const std::vector<uint8_t> old(777, 0x42);
    WriteFileBytes(PathOf("keep.psd"), old);
    ExportDescriptor d = Descriptor(kExportSizedResult, 1, 300, 200, 1, false);
    // A full disk: the file may not grow past 64 KB; the write fails in a child process.
    EXPECT_EXIT(
        {
            LimitFileSize(65536);
            std::_Exit(Write(&d, "keep.psd") == kWriteErr ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFileBytes(PathOf("keep.psd")), old);
    EXPECT_FALSE(LeftBeside(folder, "keep.psd"));

    // A folder that does not exist: nothing can be opened, nothing is made.
    EXPECT_EQ(Write(&d, "missing/none.psd"), kFileOpenErr);
    EXPECT_FALSE(std::filesystem::exists(PathOf("missing")));

    // Sides or layer data a version-1 document cannot hold are refused before anything is made.
    ExportDescriptor wide = Descriptor(kExportSizedResult, 1, 30001, 10, 1, false);
    EXPECT_EQ(Write(&wide, "wide.psd"), kPsdTooLarge);
    ExportDescriptor heavy = Descriptor(kExportSizedResult, 1, 30000, 30000, 2, false);
    EXPECT_EQ(Write(&heavy, "heavy.psd"), kPsdTooLarge);
    EXPECT_FALSE(std::filesystem::exists(PathOf("wide.psd")));
    EXPECT_FALSE(std::filesystem::exists(PathOf("heavy.psd")));
    // Refused sizes allocate no export tiles.
    EXPECT_EQ(workState->workBuffer->exportImage.tileCount, 0);

    // A layer that cannot be rendered ends the file: nothing is written, the old file stays.
    ExportDescriptor plan = Descriptor(kExportSpherePlan, 3, 20, 20, 1, false);
    PathRecord path{};
    StrCopy(path.path, PathOf("keep.psd").c_str(), kPathChars);
    uint8_t cancel = 0;
    // The painter's error reaches the caller unchanged.
    EXPECT_EQ(WritePsdFile(workState, &path, &cancel, &plan, FailSecondLayer), kMemFullErr);
    EXPECT_EQ(ReadFileBytes(PathOf("keep.psd")), old);
    EXPECT_FALSE(LeftBeside(folder, "keep.psd"));

    // The written file replaces the old one.
    ASSERT_EQ(Write(&d, "keep.psd"), kPsdWritten);
    // A successful write replaces the old bytes, and nothing is left beside the file.
    EXPECT_NE(ReadFileBytes(PathOf("keep.psd")), old);
    EXPECT_FALSE(LeftBeside(folder, "keep.psd"));
}

TEST_F(PsdWriterTest, SettingsKeywordsFollowTheSettings)
{
    struct Case {
        int32_t kind, output, plates, grid, anamorphosis, glue;
        std::vector<std::string> words;
    } cases[] = {
        {kExportSizedResult, 3, 0, 1, 0, 1, {"polar", "azimuthal"}},
        {kExportSizedResult,
         16,
         0,
         2,
         1,
         14,
         {"stereographic", "conformal", "grid", "graticule", "anamorphic", "exclusion"}},
        {kExportSpherePlan, 3, 1, 1, 0, 1, {"plates"}},
        {kExportSpherePlan, 3, 0, 1, 0, 1, {"bricks"}},
        {kExportCubeMap, 3, 0, 1, 0, 1, {}},
    };
    for (const Case& c : cases) {
        settings->exportKind = c.kind;
        settings->outputProjection = c.output;
        settings->brickPlates = c.plates;
        settings->gridSpacing = c.grid;
        settings->anamorphosis = c.anamorphosis;
        settings->glueMode = c.glue;
        MetadataBlock block;
        // The block's keyword list is reset before the settings add theirs. The comparison is by
        // vector, so both order and count matter.
        MetadataBlockInitKeywords(&block);
        AddSettingsKeywords(&block, workState);
        // The cube map case expects no settings keywords at all.
        EXPECT_EQ(std::vector<std::string>(block.keywords, block.keywords + block.keywordCount), c.words)
            << c.kind << " " << c.output;
    }
}

}  // namespace
