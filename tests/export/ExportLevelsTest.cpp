// Every export of an unchanged document carries the document's values: every 8-bit level and a
// set of 16-bit ones through each export that writes pixels, read back by psd-tools, ImageMagick
// and djpeg, and the rows each JPEG's encoder was handed; the same document through OK and
// through an export gives the same values, and a document of noise, turned or not, gives OK's
// values at every pixel an export draws opaque.
#include <set>
#include <sstream>

#include "ExportRoadFixture.h"
#include "ExportsAgainstOk.h"
#include "export/ExportDescriptor.h"
#include "export/ExportPasses.h"
#include "export/GalleryPages.h"
#include "export/JpegLibrary.h"
#include "host/BrickGrid.h"
#include "host/DialogServices.h"
#include "host/EnumCodes.h"
#include "host/RenderRects.h"
#include "host/RenderSnapshot.h"
#include "host/SettingsStream.h"
#include "host/SettingsThumbnails.h"
#include "host/TempStores.h"
#include "projection/ProjectionCodes.h"
#include "render/RenderEntry.h"
#include "solids/SolidRecord.h"
#include "ui/ControlValues.h"
#include "ui/HeadlessDialog.h"
#include "ui/MainDialog.h"
#include "ui/Swatch.h"

namespace {

// One picture handed to libjpeg's encoder: its rows, `components` bytes a pixel.
struct EncodedPicture {
    int32_t width = 0;
    int32_t components = 0;
    std::vector<uint8_t> bytes;
    int32_t Height() const { return width > 0 ? int32_t(bytes.size() / size_t(width * components)) : 0; }
};

// Every picture this program's JPEG encoder was handed, in order: the test program's link wraps
// the encoder's row entry (tests/CMakeLists.txt), so what is recorded is what the encoder took.
std::vector<EncodedPicture> gEncoded;

}  // namespace

extern "C" JDIMENSION __real_jpeg_write_scanlines(j_compress_ptr info, JSAMPARRAY rows, JDIMENSION count);

extern "C" JDIMENSION __wrap_jpeg_write_scanlines(j_compress_ptr info, JSAMPARRAY rows, JDIMENSION count)
{
    if (info->next_scanline == 0 || gEncoded.empty())
        gEncoded.push_back(EncodedPicture{int32_t(info->image_width), info->input_components, {}});
    const size_t rowBytes = size_t(info->image_width) * size_t(info->input_components);
    for (JDIMENSION i = 0; i < count; ++i)
        gEncoded.back().bytes.insert(gEncoded.back().bytes.end(), rows[i], rows[i] + rowBytes);
    return __real_jpeg_write_scanlines(info, rows, count);
}

namespace {

// A picture as a reader found it: rows of pixels of `channels` values, on the file's own scale.
struct Picture {
    int32_t height = 0;
    int32_t width = 0;
    int32_t channels = 0;
    std::vector<uint16_t> values;
    uint16_t At(int32_t x, int32_t y, int32_t c) const
    {
        return values[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels) + size_t(c)];
    }
};

// psd-tools' reading of each file: its layers ("PATH layerN", RGBA) and its merged picture
// ("PATH merged").
std::map<std::string, Picture> ReadPsds(const std::vector<std::string>& paths)
{
    std::map<std::string, Picture> pictures;
    // Several calls keep each command line short.
    for (size_t first = 0; first < paths.size(); first += 200) {
        std::string command = "/usr/bin/python3 '" + std::string(TARVOLA_SOURCE_DIR) + "/tests/export/psd_levels.py'";
        for (size_t i = first; i < paths.size() && i < first + 200; ++i)
            command += " '" + paths[i] + "'";
        const CommandResult run = RunCommand(command, true);
        EXPECT_EQ(run.status, 0) << run.output;
        std::istringstream lines(run.output);
        std::string path, part;
        Picture picture;
        while (lines >> path >> part >> picture.height >> picture.width >> picture.channels) {
            const std::vector<uint8_t> bytes = ReadFileBytes(path + "." + part + ".u16");
            picture.values.resize(bytes.size() / 2);
            for (size_t i = 0; i < picture.values.size(); ++i)
                picture.values[i] = uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
            EXPECT_EQ(picture.values.size(), size_t(picture.height) * size_t(picture.width) * size_t(picture.channels));
            pictures[path + " " + part] = picture;
        }
    }
    return pictures;
}

// ImageMagick's reading of a document's merged picture, RGB on the file's own scale.
Picture MagickMerged(const std::string& path, int32_t depth, int32_t width, int32_t height)
{
    Picture picture;
    const std::string raw = path + ".magick.rgb";
    const CommandResult run = RunCommand("convert '" + path + "[0]' -depth " + std::to_string(depth) +
                                             " -endian LSB 'rgb:" + raw + "'",
                                         true);
    EXPECT_EQ(run.status, 0) << run.output;
    const std::vector<uint8_t> bytes = ReadFileBytes(raw);
    picture.width = width;
    picture.height = height;
    picture.channels = 3;
    const size_t size = depth / 8;
    for (size_t i = 0; i + size <= bytes.size(); i += size)
        picture.values.push_back(uint16_t(size == 2 ? bytes[i] | (bytes[i + 1] << 8) : bytes[i]));
    EXPECT_EQ(picture.values.size(), size_t(width) * size_t(height) * 3);
    return picture;
}

// A file's value on the document's scale: 8-bit as it is; a 16-bit file value as the host reads
// it into its 0..32768 document.
int32_t OnDocumentScale(int32_t fileValue, int32_t depth)
{
    return depth == 16 ? HostSample16FromFile(uint16_t(fileValue)) : fileValue;
}

// The 8-bit level nearest a document value, as a JPEG of a 16-bit document carries it.
int32_t Nearest8(int32_t value, int32_t depth)
{
    return depth == 16 ? int32_t(std::floor(double(value) * 255.0 / 32768.0 + 0.5)) : value;
}

// The largest difference of a JPEG decoded by djpeg from the colour everywhere; -1 when it cannot
// be read.
int32_t DjpegWorst(const std::string& path, const int32_t colour[3])
{
    const PpmImage ppm = ParsePpm(RunCommand("djpeg -pnm '" + path + "'").output);
    if (ppm.width == 0)
        return -1;
    int32_t worst = 0;
    for (int32_t y = 0; y < ppm.height; ++y)
        for (int32_t x = 0; x < ppm.width; ++x)
            for (int32_t c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int32_t(ppm.At(x, y)[c]) - colour[c]));
    return worst;
}

// Settings played through the scripting descriptor: the output projection and the turn.
std::vector<DescriptorItem> ViewDescriptor(int32_t output, double latitude, double longitude, double spin)
{
    FourCC code = 0;
    EnumIndexToCode(output, kEnumOutputType, &code);
    return {DescriptorItemInteger(MakeFourCC('V', 'e', 'r', 's'), 47),
            DescriptorItemEnumerated(MakeFourCC('T', 'o', 'k', 'y'), kEnumOutputType, code),
            DescriptorItemFloat(MakeFourCC('0', '0', '3', '4'), latitude),
            DescriptorItemFloat(MakeFourCC('0', '0', '3', '5'), longitude),
            DescriptorItemFloat(MakeFourCC('0', '0', '3', '6'), spin)};
}

// At quality 80 a picture of one colour decodes within two levels of it: luminance keeps its
// level (its DC step is 2), the chroma's DC step of 3 and the colour conversions' rounding make
// the rest. A level lost on the way would still be within it: the rows handed to the encoder
// show that.
constexpr int32_t kJpegError = 2;

class ExportLevelsTest : public ExportRoadFixture {
protected:
    // A w x h document of one colour (samples on the document's scale).
    static HostDocument Constant(int32_t width, int32_t height, int32_t depth, const int32_t colour[3])
    {
        HostDocument doc;
        EXPECT_TRUE(HostDocumentCreate(&doc, width, height, 3, false, depth));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                for (int32_t p = 0; p < 3; ++p)
                    HostDocumentSetSample(&doc, x, y, p, colour[p]);
        return doc;
    }
    // The document as the filter's own render draws it (as OK does) with the settings as they
    // stand in the run; the host takes the last piece's output when it serves the next request.
    HostDocument OkRender()
    {
        RenderFinalOutput();
        RequestHostRects(VRect{0, 0, 0, 0});
        HostAdvanceState();
        EXPECT_EQ(HostGetResult(), 0);
        return host_->Document();
    }
    // The values three to a colour, in order; the last colour repeats the last value.
    static std::vector<std::array<int32_t, 3>> Triples(const std::vector<int32_t>& values)
    {
        std::vector<std::array<int32_t, 3>> triples;
        for (size_t i = 0; i < values.size(); i += 3)
            triples.push_back({values[i], values[std::min(i + 1, values.size() - 1)],
                               values[std::min(i + 2, values.size() - 1)]});
        return triples;
    }
};

}  // namespace

// A document of every 8-bit level (a ramp each way along the rows, the row's number down the
// columns) and one of 16-bit levels, played through OK and exported as a result document of its
// own size: the 8-bit OK document gives every value back, and the result document's layer and
// merged picture, as psd-tools reads them and the merged one as ImageMagick does, carry the OK
// document's values at every pixel (16-bit ones as the host reads them into its 0..32768 scale).
TEST_F(ExportLevelsTest, ResultDocumentCarriesTheOkDocumentsValues)
{
    if (!HavePsdTools() || !HaveImageMagick())
        return;
    struct Case {
        int32_t depth;
        int32_t (*value)(int32_t x, int32_t y, int32_t plane);
    };
    const Case cases[] = {
        // Up and down again along a row, so that the picture has no edge at its seam.
        {8,
         [](int32_t x, int32_t y, int32_t p) {
             const int32_t ramp = x < 256 ? x : 511 - x;
             return p == 0 ? ramp : (p == 1 ? 255 - ramp : y);
         }},
        // 0, 1, 2 ... at the left and 32768, 32767 ... at the right of every row, and the rows
        // stepping through the rest of the range.
        {16,
         [](int32_t x, int32_t y, int32_t p) {
             const int32_t ramp = x < 256 ? x : 511 - x;
             return p == 0 ? ramp : (p == 1 ? 32768 - ramp : y * 128 + (y & 127));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        HostDocument doc;
        ASSERT_TRUE(HostDocumentCreate(&doc, 512, 256, 3, false, c.depth));
        for (int32_t y = 0; y < doc.height; ++y)
            for (int32_t x = 0; x < doc.width; ++x)
                for (int32_t p = 0; p < 3; ++p)
                    HostDocumentSetSample(&doc, x, y, p, c.value(x, y, p));
        StartRun(doc);
        const HostDocument ok = host_->Document();
        gSettings->psdWidth = doc.width;
        gSettings->psdHeight = doc.height;
        const std::string name = "result" + std::to_string(c.depth) + ".psd";
        ASSERT_EQ(Export(kExportActionResultPsd, name), kExportDone);
        FinishRun();
        std::map<std::string, Picture> read = ReadPsds({PathOf(name)});
        read["magick"] = MagickMerged(PathOf(name), c.depth, doc.width, doc.height);
        for (const std::string& part : {PathOf(name) + " layer1", PathOf(name) + " merged", std::string("magick")}) {
            SCOPED_TRACE(part);
            ASSERT_EQ(read.count(part), 1u);
            const Picture& psd = read.at(part);
            ASSERT_EQ(psd.width, doc.width);
            ASSERT_EQ(psd.height, doc.height);
            int32_t okChanged = 0;
            int32_t exportChanged = 0;
            std::string first;
            for (int32_t y = 0; y < doc.height; ++y)
                for (int32_t x = 0; x < doc.width; ++x)
                    for (int32_t p = 0; p < 3; ++p) {
                        const int32_t given = int32_t(HostDocumentGetSample(doc, x, y, p));
                        const int32_t kept = int32_t(HostDocumentGetSample(ok, x, y, p));
                        const int32_t exported = OnDocumentScale(psd.At(x, y, p), c.depth);
                        okChanged += kept != given ? 1 : 0;
                        if (exported != kept && exportChanged++ == 0)
                            first = std::to_string(x) + "," + std::to_string(y) + " plane " + std::to_string(p) +
                                    ": " + std::to_string(kept) + " exported as " + std::to_string(exported);
                    }
            // A 16-bit gradient may come back a level off from the render itself (its 16-bit
            // sampling truncates each row's sum); the export carries what OK gives.
            if (c.depth == 8) {
                EXPECT_EQ(okChanged, 0);
            }
            EXPECT_EQ(exportChanged, 0) << first;
        }
    }
}

// Documents of one colour, every 8-bit level and a set of 16-bit ones (on the document's 0..32768
// scale; 65535, beyond full, comes back full), through every export that writes their pixels,
// with settings that change nothing (no turn, no glue tabs): the result document, the six faces
// of a cube map, the faces of a polyhedron (their covered pixels), a memory dot's picture on the
// memory-dots page, the current view as a JPEG and the polyhedron's JPEG texture. The OK
// document holds the colour everywhere; every pixel read back from the documents carries it;
// each JPEG's encoder was handed it (the nearest 8-bit level of a 16-bit one) at every pixel, and
// the file decodes within the codec's error of it.
TEST_F(ExportLevelsTest, EveryExportOfAnUnchangedDocumentCarriesItsValues)
{
    if (!HavePsdTools() || !HaveDjpeg())
        return;
    std::vector<int32_t> levels8;
    for (int32_t v = 0; v <= 255; ++v)
        levels8.push_back(v);
    std::vector<int32_t> levels16 = {0, 1, 2, 127, 128, 255, 256, 16383, 16384, 16385, 32766, 32767, 32768};
    for (int32_t v = 1031; v < 32768; v += 2063)
        levels16.push_back(v);
    struct Document {
        int32_t depth;
        std::array<int32_t, 3> colour;
    };
    std::vector<Document> documents;
    for (const auto& colour : Triples(levels8))
        documents.push_back({8, colour});
    for (const auto& colour : Triples(levels16))
        documents.push_back({16, colour});
    documents.push_back({16, {65535, 65535, 65535}});

    // Each document's colour as it must come back, its files and its JPEGs' encoded rows.
    struct Exported {
        Document document;
        std::array<int32_t, 3> kept;
        std::vector<std::string> psds;
        std::vector<EncodedPicture> encoded;
    };
    std::vector<Exported> exported;
    for (size_t n = 0; n < documents.size(); ++n) {
        const Document& d = documents[n];
        SCOPED_TRACE(testing::Message() << d.depth << "-bit " << d.colour[0] << " " << d.colour[1] << " "
                                        << d.colour[2]);
        const int32_t full = d.depth == 16 ? 32768 : 255;
        Exported e{d, {}, {}, {}};
        for (size_t p = 0; p < 3; ++p)
            e.kept[p] = std::min(d.colour[p], full);
        StartRun(Constant(64, 32, d.depth, d.colour.data()));
        int32_t okChanged = 0;
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 64; ++x)
                for (int32_t p = 0; p < 3; ++p)
                    okChanged += int32_t(HostDocumentGetSample(host_->Document(), x, y, p)) != e.kept[size_t(p)];
        EXPECT_EQ(okChanged, 0) << "values of the OK document";

        const std::string stem = "d" + std::to_string(n);
        gSettings->psdWidth = 64;
        gSettings->psdHeight = 32;
        gSettings->cubeSide = 16;
        gSettings->faceSize = 48;
        ASSERT_EQ(Export(kExportActionResultPsd, stem + "-result.psd"), kExportDone);
        ASSERT_EQ(Export(kExportActionCubeMap, stem + "-cube.psd"), kExportDone);
        ASSERT_EQ(SaveMemoryDot(gWorkState, 0), 0);
        gEncoded.clear();
        const uint8_t filled[kGalleryDots] = {1};
        ASSERT_EQ(ExportMemoryDotsPage(gWorkState, PathOf(stem + "-dots.html").c_str(), filled, nullptr), kExportDone);
        gSettings->exportKind = kExportCurrentView;
        PathRecord view{};
        PathRecordFromBuffer(&view, PathOf(stem + "-view.jpg").c_str(), int32_t(PathOf(stem + "-view.jpg").size()));
        uint8_t cancel = 0;
        ASSERT_EQ(ExportJpegJob(gWorkState, &view, &cancel), kExportDone);
        gSettings->outputProjection = kOutputCube;
        gSettings->tabs = 0.0f;
        gSettings->tabsInt = 0;
        ASSERT_EQ(Export(kExportActionPolyFaces, stem + "-faces.psd"), kExportDone);
        ASSERT_EQ(Export(kExportActionObjBundle, stem + "-solid.obj"), kExportDone);
        FinishRun();

        e.psds = {PathOf(stem + "-result.psd"), PathOf(stem + "-faces.psd")};
        for (const char* face : {"_d", "_u", "_l", "_b", "_r", "_f"})
            e.psds.push_back(PathOf(stem + "-cube" + face + ".psd"));
        e.encoded = gEncoded;
        int32_t colour8[3];
        for (int32_t p = 0; p < 3; ++p)
            colour8[p] = Nearest8(e.kept[size_t(p)], d.depth);
        // The page's picture is written over by the next document's: the JPEGs are read now.
        const std::string jpegs[3] = {(folder / "web_images" / "dot 1.jpg").string(), PathOf(stem + "-view.jpg"),
                                      PathOf(stem + "-solid.jpg")};
        for (const std::string& jpeg : jpegs)
            EXPECT_LE(DjpegWorst(jpeg, colour8), kJpegError) << jpeg;
        exported.push_back(e);
    }

    std::vector<std::string> paths;
    for (const Exported& e : exported)
        paths.insert(paths.end(), e.psds.begin(), e.psds.end());
    const std::map<std::string, Picture> read = ReadPsds(paths);
    for (const Exported& e : exported) {
        const Document& d = e.document;
        SCOPED_TRACE(testing::Message() << d.depth << "-bit " << d.colour[0] << " " << d.colour[1] << " "
                                        << d.colour[2]);
        // The pixels a file's picture covers: fully opaque ones of a layer, and those of the
        // merged picture (which shows the checkerboard under the rest) where its last layer is.
        const int32_t opaque = d.depth == 16 ? 65535 : 255;
        int32_t pictures = 0;
        for (const std::string& path : e.psds) {
            const Picture* last = nullptr;
            for (int32_t layer = 1; read.count(path + " layer" + std::to_string(layer)); ++layer)
                last = &read.at(path + " layer" + std::to_string(layer));
            for (const auto& [key, picture] : read) {
                if (key.rfind(path + " ", 0) != 0)
                    continue;
                ++pictures;
                const Picture* coverage = key == path + " merged" ? last : &picture;
                int32_t covered = 0;
                int32_t wrong = 0;
                std::string first;
                for (int32_t y = 0; y < picture.height; ++y)
                    for (int32_t x = 0; x < picture.width; ++x) {
                        if (coverage && coverage->At(x, y, 3) != opaque)
                            continue;
                        ++covered;
                        for (int32_t c = 0; c < 3; ++c) {
                            const int32_t value = OnDocumentScale(picture.At(x, y, c), d.depth);
                            if (value != e.kept[size_t(c)] && wrong++ == 0)
                                first = std::to_string(x) + "," + std::to_string(y) + " channel " +
                                        std::to_string(c) + ": " + std::to_string(value);
                        }
                    }
                EXPECT_GT(covered, 0) << key;
                EXPECT_EQ(wrong, 0) << key << ": " << first;
            }
        }
        // The result document's layer and merged picture, the six faces' layers and merged
        // picture, the cube's six faces.
        EXPECT_EQ(pictures, 2 + 7 + 6);
        // The memory dot's picture, the view and the texture, as their encoder took them.
        ASSERT_EQ(e.encoded.size(), 3u);
        for (const EncodedPicture& picture : e.encoded) {
            ASSERT_EQ(picture.components, 3);
            int32_t wrong = 0;
            int32_t firstWrong = -1;
            for (size_t i = 0; i < picture.bytes.size(); ++i)
                if (picture.bytes[i] != Nearest8(e.kept[i % 3], d.depth) && wrong++ == 0)
                    firstWrong = picture.bytes[i];
            EXPECT_EQ(wrong, 0) << "of the values of a " << picture.width << " x " << picture.Height()
                                << " picture handed to the encoder, the first " << firstWrong;
        }
    }
}

// The thumbnail a settings file carries, made as the dialog's Save makes it (from the preview of
// the document), for documents of one colour of every 8-bit level: the rows its encoder was
// handed hold that colour at every pixel, and the JPEG in the file decodes within the codec's
// error of it.
TEST_F(ExportLevelsTest, SettingsThumbnailsCarryTheDocumentsColour)
{
    if (!HaveDjpeg())
        return;
    std::vector<int32_t> levels;
    for (int32_t v = 0; v <= 255; ++v)
        levels.push_back(v);
    for (const auto& colour : Triples(levels)) {
        SCOPED_TRACE(testing::Message() << colour[0] << " " << colour[1] << " " << colour[2]);
        StartRun(Constant(320, 160, 8, colour.data()));
        HeadlessDialog dialog;
        HeadlessDialogAddMainItems(&dialog);
        dialog.editNotice = ApplyNumberFieldEdit;
        gHeadlessChooser = &dialog;
        gSettings->previewEnabled = 1;
        gMainDialogWindow = &dialog;
        MainDialogStart(&dialog, gWorkState);
        SwatchMakeSourceThumbnail(gWorkState);
        gEncoded.clear();
        PathRecord path{};
        StrCopy(path.path, PathOf("colour.r2u").c_str(), kPathChars);
        ASSERT_EQ(WriteSettingsFile(gWorkState, &path), kNoErr);
        gHeadlessChooser = nullptr;
        gMainDialogWindow = nullptr;
        FinishRun();

        ASSERT_EQ(gEncoded.size(), 1u);
        const EncodedPicture& picture = gEncoded[0];
        EXPECT_EQ(picture.width, kThumbnailSide);
        EXPECT_EQ(picture.Height(), kThumbnailSide);
        int32_t wrong = 0;
        for (size_t i = 0; i < picture.bytes.size(); ++i)
            wrong += picture.bytes[i] != colour[i % 3] ? 1 : 0;
        EXPECT_EQ(wrong, 0) << "of the values handed to the encoder";
        // The file's JPEG, from its start marker to its end marker.
        const std::vector<uint8_t> file = ReadFileBytes(path.path);
        const uint8_t start[3] = {0xFF, 0xD8, 0xFF};
        const auto at = std::search(file.begin(), file.end(), start, start + 3);
        ASSERT_NE(at, file.end());
        WriteFileBytes(PathOf("thumbnail.jpg"), std::vector<uint8_t>(at, file.end()));
        EXPECT_LE(DjpegWorst(PathOf("thumbnail.jpg"), colour.data()), kJpegError);
    }
}

// The sphere plan of a document in bands of the twelve brick colours, at 8 and 16 bits: every
// pixel of every layer is a colour the plan draws (a brick colour, the black of a frame or dot,
// the grey frame and white inside of an empty cell), at 16 bits at the level nearest it on the
// document's scale; and each brick colour shows.
TEST_F(ExportLevelsTest, SpherePlanCarriesTheBrickColours)
{
    if (!HavePsdTools())
        return;
    // The colours a plan may show, 8-bit.
    std::vector<std::array<int32_t, 3>> drawn = {{0, 0, 0}, {230, 230, 230}};
    for (int32_t index = 0; index < kBrickColourCount; ++index) {
        std::array<int32_t, 3> c;
        BrickPlanPaletteColour(index, &c[0], &c[1], &c[2]);
        drawn.push_back(c);
    }
    for (int32_t depth : {8, 16}) {
        SCOPED_TRACE(depth);
        HostDocument doc;
        ASSERT_TRUE(HostDocumentCreate(&doc, 480, 240, 3, false, depth));
        for (int32_t y = 0; y < doc.height; ++y)
            for (int32_t x = 0; x < doc.width; ++x) {
                int32_t rgb[3];
                BrickPaletteColour(1 + x / 40, &rgb[0], &rgb[1], &rgb[2]);
                for (int32_t p = 0; p < 3; ++p)
                    HostDocumentSetSample(&doc, x, y, p, depth == 16 ? (rgb[p] * 32768 + 127) / 255 : rgb[p]);
            }
        StartRun(doc);
        gSettings->brickLayers = 12;
        gSettings->brickColorset = 0xFFF;
        const std::string name = "plan" + std::to_string(depth) + ".psd";
        ASSERT_EQ(Export(kExportActionSpherePlan, name), kExportDone);
        FinishRun();
        const std::map<std::string, Picture> read = ReadPsds({PathOf(name)});
        std::set<std::array<int32_t, 3>> seen;
        int32_t layers = 0;
        for (const auto& [key, picture] : read) {
            if (key == PathOf(name) + " merged")
                continue;
            ++layers;
            int32_t stray = 0;
            std::string first;
            for (int32_t y = 0; y < picture.height; ++y)
                for (int32_t x = 0; x < picture.width; ++x) {
                    std::array<int32_t, 3> c;
                    for (int32_t p = 0; p < 3; ++p)
                        c[size_t(p)] = OnDocumentScale(picture.At(x, y, p), depth);
                    const auto match = std::find_if(drawn.begin(), drawn.end(), [&](const std::array<int32_t, 3>& d) {
                        for (int32_t p = 0; p < 3; ++p)
                            if (c[size_t(p)] != (depth == 16 ? (d[size_t(p)] * 32768 + 127) / 255 : d[size_t(p)]))
                                return false;
                        return true;
                    });
                    if (match == drawn.end() && stray++ == 0)
                        first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(c[0]) + " " +
                                std::to_string(c[1]) + " " + std::to_string(c[2]);
                    if (match != drawn.end())
                        seen.insert(*match);
                }
            EXPECT_EQ(stray, 0) << key << ": " << first;
        }
        EXPECT_EQ(layers, 12);
        for (int32_t index = 1; index < kBrickColourCount; ++index)
            EXPECT_EQ(seen.count(drawn[size_t(index) + 2]), 1u) << "brick colour " << index;
    }
}

// A noise document, 8- and 16-bit, played through OK without a turn and turned into Mollweide's
// oval, and exported as a result document of its own size and as the current view's JPEG: every
// pixel the result's layer draws opaque carries the OK document's values, in the layer and in
// the merged picture as psd-tools reads them, and the JPEG's encoder was handed the nearest 8-bit
// level of each of them. The pixels left translucent are the gaps round the oval, which the
// export keeps transparent and OK lays over the backdrop; a view without a turn has none.
TEST_F(ExportLevelsTest, ResultAndViewOfANoiseDocumentCarryWhatOkGives)
{
    if (!HavePsdTools())
        return;
    struct Case {
        const char* name;
        int32_t depth;
        int32_t output;
        double latitude, longitude, spin;
    };
    const Case cases[] = {
        {"8-bit, no turn", 8, kOutputEquirectangular, 0.0, 0.0, 0.0},
        {"16-bit, no turn", 16, kOutputEquirectangular, 0.0, 0.0, 0.0},
        {"8-bit, turned Mollweide", 8, kOutputMollweide, 30.0, 40.0, 20.0},
        {"16-bit, turned Mollweide", 16, kOutputMollweide, 30.0, 40.0, 20.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HostDocument doc = NoiseDocument(512, 256, c.depth, 5);
        StartRun(doc, HostConfig(), ViewDescriptor(c.output, c.latitude, c.longitude, c.spin));
        const HostDocument ok = host_->Document();
        gSettings->psdWidth = doc.width;
        gSettings->psdHeight = doc.height;
        const std::string name = std::string("noise-") + std::to_string(&c - cases) + ".psd";
        ASSERT_EQ(Export(kExportActionResultPsd, name), kExportDone);
        gSettings->exportKind = kExportCurrentView;
        PathRecord view{};
        const std::string viewPath = PathOf(name + ".jpg");
        PathRecordFromBuffer(&view, viewPath.c_str(), int32_t(viewPath.size()));
        uint8_t cancel = 0;
        gEncoded.clear();
        ASSERT_EQ(ExportJpegJob(gWorkState, &view, &cancel), kExportDone);
        FinishRun();

        const std::map<std::string, Picture> read = ReadPsds({PathOf(name)});
        ASSERT_EQ(read.count(PathOf(name) + " layer1"), 1u);
        ASSERT_EQ(read.count(PathOf(name) + " merged"), 1u);
        const Picture& layer = read.at(PathOf(name) + " layer1");
        const Picture& merged = read.at(PathOf(name) + " merged");
        ASSERT_EQ(layer.width, doc.width);
        ASSERT_EQ(layer.height, doc.height);
        ASSERT_EQ(gEncoded.size(), 1u);
        const EncodedPicture& rows = gEncoded[0];
        ASSERT_EQ(rows.width, doc.width);
        ASSERT_EQ(rows.Height(), doc.height);
        const int32_t full = c.depth == 16 ? 65535 : 255;
        auto opaque = [&](int32_t x, int32_t y) { return layer.At(x, y, 3) == full; };
        auto same = [](int32_t v) { return v; };
        const OkAgreement inLayer = CompareWithOk(
            ok, [&](int32_t x, int32_t y, int32_t p) { return OnDocumentScale(layer.At(x, y, p), c.depth); }, same,
            opaque);
        const OkAgreement inMerged = CompareWithOk(
            ok, [&](int32_t x, int32_t y, int32_t p) { return OnDocumentScale(merged.At(x, y, p), c.depth); }, same,
            opaque);
        const OkAgreement inJpeg = CompareWithOk(
            ok, [&](int32_t x, int32_t y, int32_t p) { return int32_t(rows.bytes[size_t(3 * (y * rows.width + x) + p)]); },
            [&](int32_t v) { return Nearest8(v, c.depth); }, opaque);
        for (const OkAgreement* a : {&inLayer, &inMerged, &inJpeg})
            EXPECT_EQ(a->differ, 0) << "values of " << a->opaque << " opaque pixels; the first at " << a->first;
        EXPECT_GT(inLayer.opaque, doc.width * doc.height / 2);
        if (c.output == kOutputEquirectangular)
            EXPECT_EQ(inLayer.translucent, 0);
        else
            EXPECT_GT(inLayer.translucent, 0);
    }
}

// The six faces of a cube map and the faces of a cube exported one to a layer, from a square noise
// document, 8- and 16-bit, each against the same face drawn into the document by OK's render with
// the settings its pass sets (the face's view; the face alone for the layers): every pixel of a
// face carries OK's values, and every opaque pixel of a layer does (the translucent ones lie
// along the face's outline, which OK lays over the backdrop).
TEST_F(ExportLevelsTest, CubeAndSolidFacesOfANoiseDocumentCarryWhatOkGives)
{
    if (!HavePsdTools())
        return;
    constexpr int32_t kSide = 256;
    for (int32_t depth : {8, 16}) {
        SCOPED_TRACE(depth);
        StartRun(NoiseDocument(kSide, kSide, depth, 7));
        gSettings->cubeSide = kSide;
        const std::string cube = "noise-cube" + std::to_string(depth) + ".psd";
        ASSERT_EQ(Export(kExportActionCubeMap, cube), kExportDone);
        std::vector<HostDocument> okFaces;
        for (int32_t face = 1; face <= 6; ++face) {
            SettingsRecord snapshot;
            SaveRenderSnapshot(&snapshot);
            SetCubeFaceView(face);
            okFaces.push_back(OkRender());
            RestoreRenderSnapshot(&snapshot);
        }
        gSettings->outputProjection = kOutputCube;
        gSettings->tabs = 0.0f;
        gSettings->tabsInt = 0;
        gSettings->faceSize = kSide;
        const std::string faces = "noise-faces" + std::to_string(depth) + ".psd";
        ASSERT_EQ(Export(kExportActionPolyFaces, faces), kExportDone);
        SolidRecord* solid = WorkBufferSolid(gWorkState->workBuffer);
        std::vector<HostDocument> okLayers;
        for (int32_t layer = 1; layer <= 6; ++layer) {
            solid->selectedFace = layer - 1;
            okLayers.push_back(OkRender());
            solid->selectedFace = -1;
        }
        FinishRun();

        std::vector<std::string> paths = {PathOf(faces)};
        const char* suffixes[6] = {"_d", "_u", "_l", "_b", "_r", "_f"};
        for (const char* suffix : suffixes)
            paths.push_back(PathOf("noise-cube" + std::to_string(depth) + suffix + ".psd"));
        const std::map<std::string, Picture> read = ReadPsds(paths);
        const int32_t full = depth == 16 ? 65535 : 255;
        auto same = [](int32_t v) { return v; };
        for (int32_t f = 0; f < 6; ++f) {
            SCOPED_TRACE(suffixes[f]);
            const std::string key = paths[size_t(f) + 1] + " merged";
            ASSERT_EQ(read.count(key), 1u);
            const Picture& face = read.at(key);
            ASSERT_EQ(face.width, kSide);
            ASSERT_EQ(face.height, kSide);
            const OkAgreement a = CompareWithOk(
                okFaces[size_t(f)],
                [&](int32_t x, int32_t y, int32_t p) { return OnDocumentScale(face.At(x, y, p), depth); }, same,
                [](int32_t, int32_t) { return true; });
            EXPECT_EQ(a.differ, 0) << "the first at " << a.first;
        }
        for (int32_t layer = 1; layer <= 6; ++layer) {
            SCOPED_TRACE("layer " + std::to_string(layer));
            const std::string key = PathOf(faces) + " layer" + std::to_string(layer);
            ASSERT_EQ(read.count(key), 1u);
            const Picture& picture = read.at(key);
            ASSERT_EQ(picture.width, kSide);
            ASSERT_EQ(picture.height, kSide);
            const OkAgreement a = CompareWithOk(
                okLayers[size_t(layer) - 1],
                [&](int32_t x, int32_t y, int32_t p) { return OnDocumentScale(picture.At(x, y, p), depth); }, same,
                [&](int32_t x, int32_t y) { return picture.At(x, y, 3) == full; });
            EXPECT_EQ(a.differ, 0) << "values of " << a.opaque << " opaque pixels; the first at " << a.first;
            EXPECT_GT(a.opaque, kSide * kSide / 2);
        }
    }
}
