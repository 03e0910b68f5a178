// Every export of an unchanged document carries the document's values, read back by psd-tools and
// ImageMagick; the same document through OK and through an export gives the same values.
#include <sstream>

#include "ExportRoadFixture.h"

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

using ExportLevelsTest = ExportRoadFixture;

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
