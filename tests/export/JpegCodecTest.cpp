// The JPEG encoder and decoder: the tables and sampling as djpeg reports them, the picture as
// djpeg decodes it, the edge rules, failures that write nothing, and JPEGs of other encoders
// (cjpeg, ImageMagick) decoded into our images as djpeg decodes them.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "export/JpegCodec.h"
#include "export/JpegLibrary.h"
#include "ExportTestSupport.h"
#include "host/SettingsThumbnails.h"
#include "TempFolderTest.h"

namespace {

// The quality-80 tables, row by row, as the encoder must write them.
constexpr int kLuminance80[64] = {
    2, 2, 2, 2, 3, 4, 5, 6,   2, 2, 2, 2, 3, 4, 5, 6,    2, 2, 2, 2, 4, 5, 7, 9,     2, 2, 2, 4, 5, 7, 9, 12,
    3, 3, 4, 5, 8, 13, 12, 12, 4, 4, 5, 7, 13, 12, 12, 12, 5, 5, 7, 9, 12, 12, 12, 12, 6, 6, 9, 12, 12, 12, 12, 12,
};
constexpr int kChrominance80[64] = {
    3,  3,  5,  9,  10, 15, 15, 15, 3,  4,  6,  13, 14, 12, 12, 12, 5,  6,  9,  14, 12, 12,
    12, 12, 9,  13, 14, 12, 12, 12, 12, 12, 10, 14, 12, 12, 12, 12, 12, 12, 15, 12, 12, 12,
    12, 12, 12, 12, 15, 12, 12, 12, 12, 12, 12, 12, 15, 12, 12, 12, 12, 12, 12, 12,
};

constexpr uint8_t kStartOfScan[2] = {0xFF, 0xDA};

// How many decodes this program has started: the test program's link wraps the library's start
// of decompression (tests/CMakeLists.txt), after which rows are decoded.
int gDecodesStarted = 0;

}  // namespace

extern "C" boolean __real_jpeg_start_decompress(j_decompress_ptr info);

extern "C" boolean __wrap_jpeg_start_decompress(j_decompress_ptr info)
{
    ++gDecodesStarted;
    return __real_jpeg_start_decompress(info);
}

namespace {

// Our encoder's JPEG of the image's top-left w x h, at quality 80.
std::vector<uint8_t> Encode(const TiledImage* image, int32_t width, int32_t height, int16_t* result = nullptr)
{
    const uint64_t capacity = JpegWorkBlockSize(width, height, 0, nullptr, nullptr);
    std::vector<uint8_t> block(capacity);
    uint64_t written = 0;
    const int16_t r = CompressImageToJpeg(image, VRect{0, 0, height, width}, block.data(), capacity, 80, &written, 0,
                                          nullptr, nullptr, nullptr);
    if (result)
        *result = r;
    block.resize(written);
    return block;
}

// The 64 values that djpeg's trace prints after "Define Quantization Table n".
std::vector<int> TracedTable(const std::string& trace, int n)
{
    std::vector<int> values;
    const size_t at = trace.find("Define Quantization Table " + std::to_string(n));
    if (at == std::string::npos)
        return values;
    std::istringstream in(trace.substr(trace.find('\n', at) + 1));
    int v;
    while (values.size() < 64 && in >> v)
        values.push_back(v);
    return values;
}

class JpegCodecTest : public TempFolderTest {
protected:
    std::string Save(const std::vector<uint8_t>& bytes, const std::string& name)
    {
        const std::string path = (folder / name).string();
        WriteFileBytes(path, bytes);
        return path;
    }
    // djpeg's RGB decode of a file: the independent reference.
    PpmImage Djpeg(const std::string& path) { return ParsePpm(RunCommand("djpeg -rgb -pnm '" + path + "'").output); }
    // A picture made by ImageMagick (a built-in image or pattern) as PPM.
    PpmImage Magick(const std::string& spec)
    {
        return ParsePpm(RunCommand("convert " + spec + " -depth 8 ppm:-").output);
    }
    // Our decode of a JPEG file into a new image of the given format and size.
    TiledImage* Decode(const std::string& path, int32_t width, int32_t height, int32_t format, int16_t* result)
    {
        const std::vector<uint8_t> bytes = ReadFileBytes(path);
        TiledImage* image = images.NewImage(width, height, format);
        *result = DecompressJpegToImage(image, VRect{0, 0, height, width}, bytes.data(), bytes.size());
        return image;
    }

    TestImages images;
};

TEST_F(JpegCodecTest, DjpegSeesTheQuality80TablesAndFullSampling)
{
    if (!HaveDjpeg())
        return;
    TiledImage* image = images.NewRgba8(64, 48, [](int32_t x, int32_t y, uint8_t c[4]) {
        c[0] = uint8_t(x * 4);
        c[1] = uint8_t(y * 5);
        c[2] = uint8_t((x * y) & 255);
        c[3] = 255;
    });
    const std::string path = Save(Encode(image, 64, 48), "tables.jpg");
    const std::string trace = RunCommand("djpeg -verbose -verbose -outfile /dev/null '" + path + "'", true).output;
    EXPECT_EQ(TracedTable(trace, 0), std::vector<int>(std::begin(kLuminance80), std::end(kLuminance80)));
    EXPECT_EQ(TracedTable(trace, 1), std::vector<int>(std::begin(kChrominance80), std::end(kChrominance80)));
    EXPECT_NE(trace.find("width=64, height=48, components=3"), std::string::npos) << trace;
    for (const char* component : {"Component 1: 1hx1v q=0", "Component 2: 1hx1v q=1", "Component 3: 1hx1v q=1"})
        EXPECT_NE(trace.find(component), std::string::npos) << component;
}

TEST_F(JpegCodecTest, PhotographsDecodeAbove38DecibelsAsCjpegsWithTheSameTables)
{
    if (!HaveDjpeg() || !HaveImageMagick())
        return;
    const std::string tables = (folder / "q80.txt").string();
    {
        std::ofstream out(tables);
        for (int i = 0; i < 64; ++i)
            out << kLuminance80[i] << (i % 8 == 7 ? "\n" : " ");
        for (int i = 0; i < 64; ++i)
            out << kChrominance80[i] << (i % 8 == 7 ? "\n" : " ");
    }
    // ImageMagick's photograph at twice its size, and a fractal landscape of fixed seed; the
    // photograph at its own 70 x 46 is so dense that no encoder reaches 38 dB with these tables.
    struct Case {
        const char* spec;
        double atLeast;
    } cases[] = {{"rose: -resize 200%", 38.0}, {"-size 256x192 -seed 11 plasma:fractal -blur 0x1", 38.0},
                 {"rose:", 0.0}};
    for (const Case& c : cases) {
        const PpmImage source = Magick(c.spec);
        ASSERT_GT(source.width, 0) << c.spec;
        const std::string ppm = (folder / "photo.ppm").string();
        ASSERT_EQ(RunCommand(std::string("convert ") + c.spec + " -depth 8 '" + ppm + "'").status, 0);
        const std::string path = Save(Encode(images.FromPpm(source), source.width, source.height), "photo.jpg");
        const PpmImage decoded = Djpeg(path);
        ASSERT_EQ(decoded.width, source.width);
        ASSERT_EQ(decoded.height, source.height);
        const double ours = Psnr(decoded.rgb, source.rgb);
        EXPECT_GT(ours, c.atLeast) << c.spec;
        // libjpeg's own encoder with the same tables, 1 x 1 sampling and optimised coding.
        const std::string theirs = (folder / "cjpeg.jpg").string();
        ASSERT_EQ(RunCommand("cjpeg -qtables '" + tables + "' -qslots 0,1,1 -sample 1x1 -optimize '" + ppm +
                             "' > '" + theirs + "'")
                      .status,
                  0);
        EXPECT_NEAR(ours, Psnr(Djpeg(theirs).rgb, source.rgb), 0.05) << c.spec;
        EXPECT_LE(ReadFileBytes(path).size(), ReadFileBytes(theirs).size() + 64) << c.spec;
    }
}

TEST_F(JpegCodecTest, SmallPicturesAreRaisedTo16RepeatingTheLastColumnAndRow)
{
    if (!HaveDjpeg())
        return;
    // Columns 8, 9 and rows 8, 9 differ from the rest; when the added columns and rows repeat
    // them, each 8 x 8 block of the 16 x 16 file is flat.
    const uint8_t quarters[4][3] = {{200, 30, 30}, {30, 30, 200}, {30, 200, 30}, {230, 230, 230}};
    TiledImage* image = images.NewRgba8(10, 10, [&](int32_t x, int32_t y, uint8_t c[4]) {
        std::memcpy(c, quarters[(x >= 8 ? 1 : 0) + (y >= 8 ? 2 : 0)], 3);
        c[3] = 255;
    });
    const PpmImage decoded = Djpeg(Save(Encode(image, 10, 10), "small.jpg"));
    ASSERT_EQ(decoded.width, 16);
    ASSERT_EQ(decoded.height, 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(decoded.At(x, y)[c], quarters[(x >= 8 ? 1 : 0) + (y >= 8 ? 2 : 0)][c], 3)
                    << x << "," << y;
}

TEST_F(JpegCodecTest, FloatChannelsOutsideZeroToOneEnterClamped)
{
    if (!HaveDjpeg())
        return;
    TiledImage* image = images.NewImage(16, 16, kPixelRgbaFloat);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            TiledImagePutRgbaF32(x, y, image, 0, 1.7f, -0.2f, 0.5f, 1.0f);
    const PpmImage decoded = Djpeg(Save(Encode(image, 16, 16), "float.jpg"));
    ASSERT_EQ(decoded.width, 16);
    EXPECT_NEAR(decoded.At(8, 8)[0], 255, 2);
    EXPECT_NEAR(decoded.At(8, 8)[1], 0, 2);
    EXPECT_NEAR(decoded.At(8, 8)[2], 127, 2);
}

TEST_F(JpegCodecTest, EncoderFailuresReportZeroBytes)
{
    TiledImage* image = images.NewRgba8(64, 64, [](int32_t x, int32_t y, uint8_t c[4]) {
        c[0] = uint8_t(x * 37 + y * 11);
        c[1] = uint8_t(x * y);
        c[2] = uint8_t(y * 53);
        c[3] = 255;
    });
    TiledImage empty;
    TiledImageBind(&empty, images.Table());
    std::vector<uint8_t> block(1 << 16);
    struct Case {
        const char* what;
        const TiledImage* image;
        VRect rect;
        uint64_t capacity;
    } cases[] = {
        {"no image", nullptr, {0, 0, 64, 64}, block.size()},
        {"no pixels", &empty, {0, 0, 64, 64}, block.size()},
        {"a block too small", image, {0, 0, 64, 64}, 300},
        {"a side over libjpeg's limit", image, {0, 0, 64, 70000}, block.size()},
    };
    for (const Case& c : cases) {
        uint64_t written = 12345;
        EXPECT_EQ(CompressImageToJpeg(c.image, c.rect, block.data(), c.capacity, 80, &written, 0, nullptr, nullptr,
                                      nullptr),
                  kJpegFailed)
            << c.what;
        EXPECT_EQ(written, 0u) << c.what;
    }
}

TEST_F(JpegCodecTest, DecodesOtherEncodersJpegsAsDjpegDoes)
{
    if (!HaveDjpeg() || !HaveImageMagick())
        return;
    const PpmImage rose = Magick("rose:");
    ASSERT_GT(rose.width, 0);
    const std::string ppm = (folder / "rose.ppm").string();
    ASSERT_EQ(RunCommand("convert rose: -depth 8 '" + ppm + "'").status, 0);
    struct Case {
        const char* what;
        std::string command;  // writes OUT
    } cases[] = {
        {"baseline 4:2:0", "cjpeg -quality 85 '" + ppm + "' > OUT"},
        {"progressive", "cjpeg -progressive -quality 70 '" + ppm + "' > OUT"},
        {"restart markers", "cjpeg -restart 1 -quality 90 '" + ppm + "' > OUT"},
        {"greyscale", "cjpeg -grayscale '" + ppm + "' > OUT"},
        {"ImageMagick 4:2:2", "convert '" + ppm + "' -sampling-factor 2x1 -quality 60 OUT"},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string path = (folder / ("other" + std::to_string(index++) + ".jpg")).string();
        std::string command = c.command;
        command.replace(command.find("OUT"), 3, "'" + path + "'");
        ASSERT_EQ(RunCommand(command).status, 0) << c.what;
        const PpmImage reference = Djpeg(path);
        ASSERT_EQ(reference.width, rose.width) << c.what;

        int16_t result = -1;
        const TiledImage* rgba = Decode(path, rose.width, rose.height, kPixelRgba8, &result);
        ASSERT_EQ(result, kJpegDone) << c.what;
        const TiledImage* grey = Decode(path, rose.width, rose.height, kPixelGray8, &result);
        ASSERT_EQ(result, kJpegDone) << c.what;
        // A picture is decoded only into a target of its own size.
        Decode(path, 17, 9, kPixelRgba8, &result);
        ASSERT_EQ(result, kJpegFailed) << c.what;
        for (int32_t y = 0; y < rose.height; ++y)
            for (int32_t x = 0; x < rose.width; ++x) {
                int32_t r, g, b, a;
                TiledImageGetRgba8(x, y, rgba, 0, &r, &g, &b, &a);
                const uint8_t* want = reference.At(x, y);
                ASSERT_EQ(r, want[0]) << c.what << " " << x << "," << y;
                ASSERT_EQ(g, want[1]) << c.what;
                ASSERT_EQ(b, want[2]) << c.what;
                ASSERT_EQ(a, 255) << c.what;
                // A greyscale JPEG keeps its sample; an RGB one is weighted 77, 150, 28.
                const int32_t luma = c.command.find("-grayscale") != std::string::npos
                                         ? want[0]
                                         : (77 * want[0] + 150 * want[1] + 28 * want[2]) >> 8;
                ASSERT_EQ(TiledImageGetTexel8(x, y, grey, 0), luma) << c.what << " " << x << "," << y;
            }
    }
}

TEST_F(JpegCodecTest, GreyOfPureColoursFollowsTheWeights)
{
    // White gives 254 (the weights sum to 255), pure red 76, pure green 149, pure blue 27.
    const uint8_t colours[4][3] = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    const int32_t expected[4] = {254, 76, 149, 27};
    for (int i = 0; i < 4; ++i) {
        TiledImage* image = images.NewRgba8(16, 16, [&](int32_t, int32_t, uint8_t c[4]) {
            std::memcpy(c, colours[i], 3);
            c[3] = 255;
        });
        const std::vector<uint8_t> jpeg = Encode(image, 16, 16);
        TiledImage* grey = images.NewImage(16, 16, kPixelGray8);
        ASSERT_EQ(DecompressJpegToImage(grey, VRect{0, 0, 16, 16}, jpeg.data(), jpeg.size()), kJpegDone);
        EXPECT_NEAR(TiledImageGetTexel8(8, 8, grey, 0), expected[i], 2) << i;
    }
}

TEST_F(JpegCodecTest, TruncatedAndDamagedJpegsFailAndCompleteOnesNeedNoPadding)
{
    TiledImage* image = images.NewRgba8(40, 30, [](int32_t x, int32_t y, uint8_t c[4]) {
        c[0] = uint8_t(x * 6);
        c[1] = uint8_t(y * 8);
        c[2] = uint8_t(128);
        c[3] = 255;
    });
    const std::vector<uint8_t> jpeg = Encode(image, 40, 30);
    ASSERT_GT(jpeg.size(), 200u);
    ASSERT_NE(jpeg.size() % 4096, 0u);
    // A complete JPEG in a block of its own length (not a multiple of 4,096) decodes.
    TiledImage* target = images.NewImage(40, 30, kPixelRgba8);
    ASSERT_EQ(DecompressJpegToImage(target, VRect{0, 0, 30, 40}, jpeg.data(), jpeg.size()), kJpegDone);
    int32_t r, g, b, a;
    TiledImageGetRgba8(20, 15, target, 0, &r, &g, &b, &a);
    EXPECT_NEAR(r, 120, 4);
    EXPECT_NEAR(g, 120, 4);
    EXPECT_NEAR(b, 128, 4);

    for (size_t cut : {size_t(0), size_t(2), size_t(20), jpeg.size() / 2, jpeg.size() - 2}) {
        std::vector<uint8_t> truncated(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(cut));
        EXPECT_EQ(DecompressJpegToImage(target, VRect{0, 0, 30, 40}, truncated.data(), truncated.size()), kJpegFailed)
            << cut;
    }
    // Scan data that the library decodes with a warning only ("bad Huffman code") is refused.
    std::vector<uint8_t> corrupt = jpeg;
    const size_t scan = size_t(std::search(corrupt.begin(), corrupt.end(), std::begin(kStartOfScan),
                                           std::end(kStartOfScan)) -
                               corrupt.begin());
    ASSERT_LT(scan + 120, corrupt.size());
    std::fill(corrupt.begin() + std::ptrdiff_t(scan + 40), corrupt.begin() + std::ptrdiff_t(scan + 100), 0xFE);
    EXPECT_EQ(DecompressJpegToImage(target, VRect{0, 0, 30, 40}, corrupt.data(), corrupt.size()), kJpegFailed);

    std::vector<uint8_t> notJpeg(5000, 0x5A);
    EXPECT_EQ(DecompressJpegToImage(target, VRect{0, 0, 30, 40}, notJpeg.data(), notJpeg.size()), kJpegFailed);
    EXPECT_EQ(DecompressJpegToImage(nullptr, VRect{0, 0, 30, 40}, jpeg.data(), jpeg.size()), kJpegFailed);
}

// Three JPEGs of a few hundred bytes whose frames claim 65,312 x 63,510 pixels (arithmetic
// coding, Huffman coding, Huffman with restart markers): the library would decode every row of
// such a frame from nothing, for seconds to minutes. Kept in the decoder's fuzz seeds.
const char* const kFramesClaimingMore[] = {
    "frame-claims-65312x63510-arithmetic.jpg",
    "frame-claims-65312x63510-huffman.jpg",
    "frame-claims-65312x63510-restarts.jpg",
};

TEST_F(JpegCodecTest, AFrameOfAnotherSizeThanItsTargetIsRefusedBeforeAnyRowIsDecoded)
{
    TiledImage* image = images.NewRgba8(40, 30, [](int32_t x, int32_t y, uint8_t c[4]) {
        c[0] = uint8_t(x * 6);
        c[1] = uint8_t(y * 8);
        c[2] = 128;
        c[3] = 255;
    });
    const std::vector<uint8_t> small = Encode(image, 40, 30);
    struct Case {
        std::string what;
        std::vector<uint8_t> jpeg;
        int32_t width;
        int32_t height;
    };
    std::vector<Case> cases = {
        {"a frame one column wider than its target", small, 39, 30},
        {"a frame one row taller than its target", small, 40, 29},
        {"a frame one column narrower than its target", small, 41, 30},
        {"a frame one row shorter than its target", small, 40, 31},
    };
    for (const char* name : kFramesClaimingMore)
        cases.push_back({name, ReadFileBytes(std::string(TARVOLA_SOURCE_DIR) + "/tests/fuzz/corpus/jpeg_decoder/" + name),
                         kThumbnailSide, kThumbnailSide});
    for (const Case& c : cases) {
        ASSERT_FALSE(c.jpeg.empty()) << c.what;
        for (int32_t format : {kPixelRgba8, kPixelGray8}) {
            TiledImage* target = images.NewImage(c.width, c.height, format);
            if (format == kPixelRgba8)
                TiledImagePutRgba8(0, 0, target, 0, 1, 2, 3, 4);
            else
                TiledImagePutGrey8(0, 0, target, 0, 5);
            gDecodesStarted = 0;
            EXPECT_EQ(DecompressJpegToImage(target, VRect{0, 0, c.height, c.width}, c.jpeg.data(), c.jpeg.size()),
                      kJpegFailed)
                << c.what;
            EXPECT_EQ(gDecodesStarted, 0) << c.what;
            // Nothing was stored.
            if (format == kPixelRgba8)
                EXPECT_EQ(TiledImageGetTexel32(0, 0, target, 0), 0x01020304u) << c.what;
            else
                EXPECT_EQ(TiledImageGetTexel8(0, 0, target, 0), 5) << c.what;
        }
    }
    // The same picture into a target of its own size decodes.
    TiledImage* target = images.NewImage(40, 30, kPixelRgba8);
    gDecodesStarted = 0;
    EXPECT_EQ(DecompressJpegToImage(target, VRect{0, 0, 30, 40}, small.data(), small.size()), kJpegDone);
    EXPECT_EQ(gDecodesStarted, 1);
}

}  // namespace
