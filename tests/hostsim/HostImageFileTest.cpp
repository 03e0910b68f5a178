// Image files of the stand-in host: round trips of every depth and shape through our Netpbm
// writer and reader, OpenImageIO reading what we write, and the 16-bit scale conversion.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ScriptedModule.h"
#include "TempFolderTest.h"
#include "hostsim/HostImageFile.h"
#include "hostsim/HostOutputFile.h"
#include "hostsim/HostPlatform.h"

namespace {


// A document with values across the whole range of its depth (16-bit up to 32768); a smooth
// one changes slowly enough for lossy formats.
HostDocument RampDocument(int16_t colorPlanes, bool alpha, int32_t depth, bool smooth = false)
{
    HostDocument doc;
    HostDocumentCreate(&doc, 9, 5, colorPlanes, alpha, depth);
    const double full = depth == 8 ? 255.0 : depth == 16 ? 32768.0 : 1.0;
    for (int32_t y = 0; y < doc.height; ++y)
        for (int32_t x = 0; x < doc.width; ++x)
            for (int32_t p = 0; p < HostDocumentPlanes(doc); ++p) {
                const double t = smooth ? double(x + y + p * 4) / 24.0 : double((x * 7 + y * 13 + p * 29) % 64) / 63.0;
                HostDocumentSetSample(&doc, x, y, p, depth == 32 ? t * 2.5 - 0.25 : std::round(t * full));
            }
    return doc;
}

void ExpectSameDocument(const HostDocument& a, const HostDocument& b, double tolerance)
{
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    ASSERT_EQ(a.colorPlanes, b.colorPlanes);
    ASSERT_EQ(a.hasAlpha, b.hasAlpha);
    ASSERT_EQ(a.depth, b.depth);
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x)
            for (int32_t p = 0; p < HostDocumentPlanes(a); ++p)
                ASSERT_NEAR(HostDocumentGetSample(a, x, y, p), HostDocumentGetSample(b, x, y, p), tolerance)
                    << x << "," << y << "," << p;
}

struct FileCase {
    const char* file;
    int16_t colorPlanes;
    bool alpha;
    int32_t depth;
    double tolerance;
    bool smooth = false;
};

// Every test's files in a folder of its own, removed when it ends.
class HostImageFile : public TempFolderTest {
protected:
    std::string TempPath(const std::string& name) const { return (folder / name).string(); }
};

TEST_F(HostImageFile, RoundTripsEveryDepthAndShape)
{
    const FileCase cases[] = {
        {"grey8.pgm", 1, false, 8, 0},     {"rgb8.ppm", 3, false, 8, 0},     {"grey16.pgm", 1, false, 16, 0},
        {"rgb16.ppm", 3, false, 16, 0},    {"greyA8.pam", 1, true, 8, 0},    {"rgbA16.pam", 3, true, 16, 0},
        {"rgbA8.pam", 3, true, 8, 0},      {"grey32.pfm", 1, false, 32, 0},  {"rgb32.pfm", 3, false, 32, 0},
#if defined(TARVOLA_HAVE_OIIO)
        {"rgb8.png", 3, false, 8, 0},      {"rgbA8.png", 3, true, 8, 0},     {"greyA16.png", 1, true, 16, 0},
        {"rgb16.tif", 3, false, 16, 0},    {"rgb32.exr", 3, false, 32, 0},   {"grey32.tif", 1, false, 32, 0},
        {"rgbA32.tif", 3, true, 32, 0},
        {"rgb8.jpg", 3, false, 8, 8, true},
#endif
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.file);
        const HostDocument doc = RampDocument(c.colorPlanes, c.alpha, c.depth, c.smooth);
        const std::string path = TempPath(c.file);
        std::string error;
        ASSERT_TRUE(HostImageWrite(doc, path, path, &error)) << error;
        HostDocument back;
        ASSERT_TRUE(HostImageRead(path, &back, &error)) << error;
        ExpectSameDocument(doc, back, c.tolerance);
    }
}

// Images taller than the rows read at once (1024, of a picture 1024 pixels wide; more of a
// narrower one), in scan lines and in tiles (16 x 16, as oiiotool lays them out), read back
// whole: every band, the last one short, in its place. The
// files hold colour premultiplied (OpenEXR, and the TIFF oiiotool makes of it, its alpha marked
// associated), which is made straight again to the float's last bits; alpha is never 0, where
// no colour is kept.
TEST_F(HostImageFile, TallAndTiledImagesReadBackWhole)
{
    HostDocument doc;
    HostDocumentCreate(&doc, 1024, 1100, 3, true, 32);
    for (int32_t y = 0; y < doc.height; ++y)
        for (int32_t x = 0; x < doc.width; ++x)
            for (int32_t p = 0; p < 4; ++p)
                HostDocumentSetSample(&doc, x, y, p, double((x * 31 + y * 7 + p * 13) % 97 + 1) / 97.0);
    const std::string lines = TempPath("tall.exr");
    const std::string tiles = TempPath("tall-tiled.exr");
    const std::string tiledTiff = TempPath("tall-tiled.tif");
    std::string error;
    ASSERT_TRUE(HostImageWrite(doc, lines, lines, &error)) << error;
    ASSERT_EQ(std::system(("oiiotool '" + lines + "' --tile 16 16 -o '" + tiles + "' && oiiotool '" + lines +
                           "' --tile 16 16 -o '" + tiledTiff + "'")
                              .c_str()),
              0);
    for (const std::string& path : {lines, tiles, tiledTiff}) {
        SCOPED_TRACE(path);
        HostDocument back;
        ASSERT_TRUE(HostImageRead(path, &back, &error)) << error;
        ExpectSameDocument(doc, back, 1e-6);
    }
}

TEST_F(HostImageFile, SixteenBitScaleConvertsWithRounding)
{
    const struct {
        uint16_t file;
        uint16_t doc;
    } cases[] = {{0, 0}, {65535, 32768}, {1, 1}, {2, 1}, {32767, 16384}, {49151, 24576}};
    for (const auto& c : cases)
        EXPECT_EQ(HostSample16FromFile(c.file), c.doc) << c.file;
    // Every document value survives the trip through the file's range.
    for (uint32_t v = 0; v <= 32768; ++v)
        ASSERT_EQ(HostSample16FromFile(HostSample16ToFile(uint16_t(v))), v);
    EXPECT_EQ(HostSample16ToFile(32768), 65535);
    EXPECT_EQ(HostSample16ToFile(40000), 65535);  // beyond full scale is clamped
}

// Files that do not fit one read block, each written here byte by byte: a 16-bit PGM holding every
// file value (compared with the scale conversion), a header whose comment is longer than a block,
// a big-endian PFM stored bottom row first, the same PPM through a pipe (which tells no size), and
// a large file cut short.
TEST_F(HostImageFile, ReadsFilesLargerThanABlock)
{
    auto pixel16 = [](int32_t x, int32_t y) { return uint16_t((x + y * 1024) % 65536 * 7 % 65536); };
    std::string every16 = "P5\n1024 640\n65535\n";
    for (int32_t y = 0; y < 640; ++y)
        for (int32_t x = 0; x < 1024; ++x)
            every16 += {char(pixel16(x, y) >> 8), char(pixel16(x, y) & 255)};
    const std::string longComment = "P6\n# " + std::string(1536 * 1024, 'c') + "\n3 2\n255\nABCDEFGHIJKLMNOPQR";
    auto sample32 = [](int32_t x, int32_t y, int32_t k) { return float(x * 3 + k) / 7.0f - float(y) * 0.25f; };
    std::string bigEndianPfm = "PF\n300 300\n1.0\n";
    for (int32_t fileRow = 0; fileRow < 300; ++fileRow)
        for (int32_t x = 0; x < 300; ++x)
            for (int32_t k = 0; k < 3; ++k) {
                const float v = sample32(x, 299 - fileRow, k);
                uint32_t bits;
                std::memcpy(&bits, &v, 4);
                bigEndianPfm += {char(bits >> 24), char(bits >> 16), char(bits >> 8), char(bits)};
            }
    const std::string cutShort = "P5\n2000 1000\n255\n" + std::string(1500 * 1000, 'x');

    const struct {
        const char* name;
        const std::string& content;
        bool throughPipe;
        bool reads;
    } cases[] = {
        {"every 16-bit value", every16, false, true},
        {"a comment longer than a block", longComment, false, true},
        {"big-endian PFM", bigEndianPfm, false, true},
        {"every 16-bit value through a pipe", every16, true, true},
        {"cut short", cutShort, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempPath(std::string("large-") + c.name + (c.content[1] == 'F' ? ".pfm" : ".pnm"));
        std::filesystem::remove(path);
        std::thread writer;
        if (c.throughPipe) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            writer = std::thread([&] { std::ofstream(path, std::ios::binary) << c.content; });
        } else {
            std::ofstream(path, std::ios::binary) << c.content;
        }
        HostDocument doc;
        std::string error;
        const bool read = HostImageRead(path, &doc, &error);
        if (writer.joinable())
            writer.join();
        std::filesystem::remove(path);
        ASSERT_EQ(read, c.reads) << error;
        if (!c.reads) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        if (c.content == longComment) {
            ASSERT_EQ(doc.pixels.size(), 18u);
            EXPECT_EQ(std::string(doc.pixels.begin(), doc.pixels.end()), "ABCDEFGHIJKLMNOPQR");
        } else if (c.content == every16) {
            ASSERT_EQ(doc.depth, 16);
            for (int32_t y = 0; y < 640; ++y)
                for (int32_t x = 0; x < 1024; ++x)
                    ASSERT_EQ(HostDocumentGetSample(doc, x, y, 0), HostSample16FromFile(pixel16(x, y))) << x << "," << y;
        } else {
            ASSERT_EQ(doc.depth, 32);
            for (int32_t y = 0; y < 300; ++y)
                for (int32_t x = 0; x < 300; ++x)
                    for (int32_t k = 0; k < 3; ++k)
                        ASSERT_EQ(HostDocumentGetSample(doc, x, y, k), sample32(x, y, k)) << x << "," << y;
        }
    }
}

#if defined(TARVOLA_HAVE_OIIO)
// OpenImageIO's own Netpbm reader sees the same pixels our writer put in (its 16-bit path rounds
// its own way, by at most one unit).
TEST_F(HostImageFile, OpenImageIOReadsOurNetpbmFiles)
{
    const FileCase cases[] = {
        {"x-grey8.pgm", 1, false, 8, 0}, {"x-rgb16.ppm", 3, false, 16, 1}, {"x-rgb32.pfm", 3, false, 32, 0}};
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.file);
        const HostDocument doc = RampDocument(c.colorPlanes, c.alpha, c.depth);
        const std::string path = TempPath(c.file);
        std::string error;
        ASSERT_TRUE(HostImageWrite(doc, path, path, &error)) << error;
        HostDocument back;
        HostInputFile file;
        ASSERT_TRUE(file.Open(path, &error)) << error;
        ASSERT_TRUE(HostOiioRead(file, path, "pnm", 0, &back, &error)) << error;
        ExpectSameDocument(doc, back, c.tolerance);
    }
}
#endif

#if defined(TARVOLA_HAVE_OIIO)
// A library that ends the program around the host ends it with exit code 1 and one line, the
// library's reason after the name of the file written, and the files being written are removed,
// where the program ended with nothing said and left them beside their targets: a child writes a
// JPEG of 66000 x 1 pixels, which libjpeg's writer ends the program over, straight through
// OpenImageIO's writer (the check of a writer made ready refuses it before the render), a file
// of its own written beside another target first. An OpenEXR read before makes OpenEXR's thread
// pool, whose teardown at the end, before the line, would join threads the child has not.
TEST_F(HostImageFile, ALibraryEndingTheProgramLeavesOneLineAndNothingBeside)
{
    const std::string output = TempPath("wide.jpg");
    const std::string other = TempPath("record.txt");
    const std::string errors = TempPath("errors.txt");
    const std::string exr = TempPath("read-before.exr");
    std::string error;
    HostDocument doc;
    ASSERT_TRUE(HostImageWrite(RampDocument(3, false, 32), exr, exr, &error)) << error;
    ASSERT_TRUE(HostImageRead(exr, &doc, &error)) << error;
    ASSERT_TRUE(HostDocumentCreate(&doc, 66000, 1, 1, false, 8));
    const pid_t child = ::fork();
    if (child == 0) {
        const int told = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(told, 2);
        HostOutputFile first, second;
        if (!first.Create(other, &error) || std::fputs("written\n", first.Stream()) < 0 ||
            !second.Create(output, &error))
            ::_exit(100);
        HostOiioWrite(doc, second.Stream(), "jpeg", output, &error);
        ::_exit(101);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(errors, std::ios::binary);
    const std::string told((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(told, "tarvola-host: cannot write " + output + ": Maximum supported image dimension is 65500 pixels\n");
    EXPECT_FALSE(LeftBeside(folder, "wide.jpg"));
    EXPECT_FALSE(LeftBeside(folder, "record.txt"));
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_FALSE(std::filesystem::exists(other));
}
#endif

#if defined(TARVOLA_HAVE_OIIO)
// A library that crashes around the host ends the program with exit code 1 and one line that
// says so, and the files being written are removed: a reader whose reading of an OpenEXR crashes
// inside OpenImageIO's library (in the memory check it calls there, which faults), a file of its
// own being written beside. OpenEXR's decoder crashes so where an allocation fails it, and the
// program ended by SIGSEGV with nothing said. And where memory runs short inside the library all
// the same, the reason says so, never that the file is damaged: a reader of a render of 200
// channels in DWAA that admits it whatever its memory, under address spaces of 400 MB to 1.6 GB
// (within which OpenEXR's decoding ran short, a bad_alloc told as "the file is damaged", or
// crashed), reads it, or says in one line that the memory ran short or that the libraries
// crashed, and never ends by a signal. (Each reader is a program started afresh: a fork of a
// process whose OpenEXR has started its threads has none of them.)
TEST_F(HostImageFile, ALibraryShortOfMemorySaysSoInOneLine)
{
    const std::string render = TempPath("render.exr");
    std::string names = "R,G,B,A";
    for (int c = 4; c < 200; ++c)
        names += ",aov" + std::to_string(c / 4) + "." + "RGBA"[c % 4];
    ASSERT_EQ(std::system(("oiiotool --pattern constant:color=0.125,0.25,0.375,0.5 8192x64 4 --pattern "
                           "fill:top=0.25:bottom=0.9 8192x64 196 --chappend --chnames " +
                           names + " -d half --compression dwaa -o '" + render + "'")
                              .c_str()),
              0);
    const std::string errors = TempPath("errors.txt");
    struct Outcome {
        int status;
        std::string told;
    };
    auto readAdmittingAll = [&](const std::string& limit, const char* crash) {
        const std::string command = std::string(TARVOLA_READ_ADMITTING_ALL_PATH) + " " + limit + " '" + render +
                                    "' " + crash + " 2>'" + errors + "'";
        const int status = std::system(command.c_str());
        std::ifstream in(errors, std::ios::binary);
        return Outcome{status, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())};
    };
    const Outcome crashed = readAdmittingAll("none", "crash");
    ASSERT_TRUE(WIFEXITED(crashed.status)) << crashed.status;
    EXPECT_EQ(WEXITSTATUS(crashed.status), 1);
    EXPECT_EQ(crashed.told, "tarvola-host: cannot read " + render +
                                ": OpenImageIO's libraries crashed (SIGSEGV), as they may when memory runs short\n");
    EXPECT_FALSE(LeftBeside(folder, "render.exr.written"));

    int read = 0, shortOfMemory = 0;
    for (int megabytes = 400; megabytes <= 1600; megabytes += 100) {
        SCOPED_TRACE(megabytes);
        const Outcome outcome = readAdmittingAll(std::to_string(megabytes), "");
        ASSERT_TRUE(WIFEXITED(outcome.status)) << outcome.status << ": " << outcome.told;
        if (WEXITSTATUS(outcome.status) == 0) {
            ++read;
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(outcome.status), 1) << outcome.told;
        EXPECT_EQ(outcome.told.find("damaged"), std::string::npos) << outcome.told;
        const bool memory = outcome.told.find("the memory ran short") != std::string::npos ||
                            outcome.told == "out of memory" ||
                            outcome.told.find("OpenImageIO's libraries crashed") != std::string::npos;
        // Below what OpenImageIO's libraries take to load, they are not loaded at all.
        EXPECT_TRUE(memory || outcome.told.find("cannot load") != std::string::npos) << outcome.told;
        shortOfMemory += memory ? 1 : 0;
    }
    EXPECT_GT(read, 0);
    EXPECT_GT(shortOfMemory, 0);
}
#endif

// OpenImageIO reports a GIF's alpha channel as channel 4 of its four: an index past the channels
// is no alpha channel, and the fourth is taken, as for any file of four; and where every pixel is
// opaque the document has no transparency. The opaque GIF Pillow writes (8 x 6) reads as RGB,
// with the colours Pillow reads from it.
TEST_F(HostImageFile, AGifReportingItsAlphaPastItsChannelsReadsOpaque)
{
    const std::string gif = TARVOLA_SOURCE_DIR "/tests/fuzz/corpus/image_reader/opaque.gif";
    HostDocument doc;
    std::string error;
    ASSERT_TRUE(HostImageRead(gif, &doc, &error)) << error;
    ASSERT_EQ(doc.width, 8);
    ASSERT_EQ(doc.height, 6);
    ASSERT_EQ(doc.colorPlanes, 3);
    ASSERT_FALSE(doc.hasAlpha);
    FILE* pipe = popen(("/usr/bin/python3 -c 'import sys; from PIL import Image; "
                        "print(*Image.open(sys.argv[1]).convert(\"RGBA\").tobytes())' '" + gif + "'")
                           .c_str(),
                       "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<int> pillow;
    for (int v; std::fscanf(pipe, "%d", &v) == 1;)
        pillow.push_back(v);
    ASSERT_EQ(pclose(pipe), 0);
    ASSERT_EQ(pillow.size(), size_t(8 * 6 * 4));
    for (int32_t y = 0; y < doc.height; ++y)
        for (int32_t x = 0; x < doc.width; ++x) {
            for (int32_t p = 0; p < 3; ++p)
                EXPECT_EQ(HostDocumentGetSample(doc, x, y, p), pillow[size_t((y * 8 + x) * 4 + p)]) << x << "," << y;
            EXPECT_EQ(pillow[size_t((y * 8 + x) * 4 + 3)], 255) << x << "," << y;
        }
}

// Files of the fuzzer's that make a library allocate for what they claim are refused from their
// headers, before the library reads them, with the claim named: an OpenEXR float attribute 36
// bytes long, which OpenEXR reads as 4 and then finds tiles of 4096 x 4096 inside (256 MB for a
// file of 577 bytes), a channel list that ends before its attribute (OpenEXR reads an attribute
// hidden after it), an attribute and tiles claiming gigabytes, a PNG chunk claiming 1.8 GB, an
// uncompressed TIFF of 881 bytes whose one strip of 97 bytes libtiff read as 12 x 63496 pixels
// (whose directory's fields also claim more than the file holds), one like it whose directory is
// sound, and OpenEXR data windows of 983041 x 8 and 262144 x 64 pixels of 12 float channels in
// files of 7 and 1 KB (OpenEXR set up its buffers of every channel of a chunk for them, and the
// fuzzer's harness spent up to 160 s on one, before the file was found short).
TEST_F(HostImageFile, ClaimsTheFuzzerFoundAreRefusedFromTheHeader)
{
    const struct {
        const char* file;
        const char* mentions;
    } cases[] = {
        {"float-hides-huge-tiles.exr", "attribute screenWindwWidth is not as long as its type float"},
        {"channels-hide-an-attribute.exr", "the channels of attribute channels do not end where it does"},
        {"attribute-claims-gigabytes.exr", "claims more bytes than the file holds"},
        {"tiles-claim-gigabytes.exr", "has a side above"},
        {"chunk-claims-gigabytes.png", "a chunk claims more bytes than the file holds"},
        {"one-strip-for-many.tif", "a field of its directory claims more bytes than the file holds"},
        {"rows-past-the-strip.tif", "too short for the uncompressed pixels it claims"},
        // A data window far beyond the file's bytes, in the picture's channels.
        {"window-far-beyond.exr", "the file is too short for the 983041x8 image it claims"},
        {"window-far-beyond-zip.exr", "the file is too short for the 262144x64 image it claims"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        HostDocument doc;
        std::string error;
        EXPECT_FALSE(HostImageRead(std::string(TARVOLA_SOURCE_DIR "/tests/fuzz/corpus/image_reader/") + c.file, &doc,
                                   &error));
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

// A PBM, the 1-bit Netpbm, is named as what it is, under any Netpbm name; the ASCII kinds are no
// binary Netpbm image.
TEST_F(HostImageFile, ReportsBadFiles)
{
    const struct {
        const char* file;
        std::string content;
        const char* told;  // how the reason starts; null: any reason
    } cases[] = {
        {"truncated.ppm", "P6\n4 4\n255\nabc", nullptr},
        {"badheader.pgm", "P5\n-4 4\n255\n", nullptr},
        {"badmaxval.pgm", "P5\n1 1\n70000\nab", nullptr},
        {"notnetpbm.pgm", "hello", "not a binary Netpbm image"},
        {"badpam.pam", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 5\nMAXVAL 255\nENDHDR\nabcde", nullptr},
        {"zeroscale.pfm", "Pf\n1 1\n0\nabcd", nullptr},
        {"huge.pgm", "P5\n99999999 99999999\n255\n", nullptr},
        {"nodata.pgm", "P5\n40000 40000\n255\n", nullptr},
        {"bilevel.pgm", std::string("P4\n8 2\n\xFF\x00", 10),
         "it is a PBM, a 1-bit Netpbm image, which tarvola-host does not read; it reads binary PGM, PPM, PAM and PFM "
         "images"},
        {"bilevel.pnm", std::string("P4\n8 2\n\xFF\x00", 10), "it is a PBM, a 1-bit Netpbm image"},
        {"ascii.pgm", "P2\n1 1\n255\n7\n", "not a binary Netpbm image"},
        {"ascii.pnm", "P1\n1 1\n1\n", "not a binary Netpbm image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = TempPath(c.file);
        std::ofstream(path, std::ios::binary) << c.content;
        HostDocument doc;
        std::string error;
        EXPECT_FALSE(HostImageRead(path, &doc, &error));
        EXPECT_FALSE(error.empty());
        if (c.told) {
            EXPECT_EQ(error.rfind(c.told, 0), 0u) << error;
        }
    }
    HostDocument doc;
    std::string error;
    EXPECT_FALSE(HostImageRead(TempPath("does-not-exist.ppm"), &doc, &error));
}

// The host holds a document of at most 4096 MB, whatever the memory: a picture whose document
// would be larger is refused from its header with a line that says so, where it was refused as an
// "unsupported image size" or "too large" once the reader had its pixels under way. An OpenEXR
// patch of 4 x 4 in a display window of 30000 x 15000, a float RGBA document of 6.7 GB, a PFM of
// 30000 x 15000 and a PPM of 40000 x 40000 (files as long as their pixels, holding none), each
// read with memory enough; and the bound itself, a float RGBA picture of 16384 x 16384 and an
// 8-bit grey one of 65536 x 65536 held, one row more not.
TEST_F(HostImageFile, APictureLargerThanTheDocumentHeldIsRefusedFromItsHeader)
{
    const std::string exr = TempPath("patch.exr");
    ASSERT_EQ(std::system(("oiiotool --pattern constant:color=0.2,0.3,0.4,1 4x4 4 --origin +10+10 --fullsize "
                           "30000x15000+0+0 -d half -o '" + exr + "'")
                              .c_str()),
              0);
    auto sized = [&](const char* name, const std::string& header, uint64_t pixelBytes) {
        const std::string path = TempPath(name);
        std::ofstream(path, std::ios::binary) << header;
        std::filesystem::resize_file(path, header.size() + pixelBytes);
        return path;
    };
    const std::string pfm = sized("wide.pfm", "PF\n30000 15000\n-1.0\n", uint64_t(30000) * 15000 * 12);
    const std::string ppm = sized("wide.ppm", "P6\n40000 40000\n255\n", uint64_t(40000) * 40000 * 3);
    const struct {
        const std::string& path;
        const char* told;
    } cases[] = {
        {exr, "the 30000x15000 image makes a document larger than the 4096 MB tarvola-host holds"},
        {pfm, "the 30000x15000 image makes a document larger than the 4096 MB tarvola-host holds"},
        {ppm, "the 40000x40000 image makes a document larger than the 4096 MB tarvola-host holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        HostDocument doc;
        std::string error;
        EXPECT_FALSE(HostImageRead(c.path, &doc, &error, [](const HostImageShape&, std::string*) { return true; }));
        EXPECT_EQ(error, c.told);
        EXPECT_TRUE(doc.pixels.empty());
    }
    std::string error;
    EXPECT_TRUE(HostDocumentHeld(16384, 16384, 4, 32, &error));
    EXPECT_FALSE(HostDocumentHeld(16384, 16385, 4, 32, &error));
    EXPECT_TRUE(HostDocumentHeld(65536, 65536, 1, 8, &error));
    EXPECT_FALSE(HostDocumentHeld(65536, 65537, 1, 8, &error));
}

// A PAM is read as its tuple type says, where the type is one of a grey or RGB image with or
// without transparency, its DEPTH that type's and a bilevel type's MAXVAL 1; without a TUPLTYPE
// it is read by its DEPTH. Any other type (CMYK, whose black was read as transparency), or a
// DEPTH or MAXVAL that does not match it, is refused. TUPLTYPE's value is the rest of its line,
// without the blanks about it, and several TUPLTYPE lines are joined by a space. Each picture is
// 2 x 1 pixels, samples from 0 to MAXVAL.
TEST_F(HostImageFile, PamsAreReadAsTheirTupleTypeSays)
{
    const struct {
        const char* name;
        const char* header;  // between the size and ENDHDR
        int32_t depth;       // samples a pixel in the file
        int64_t maxval;
        int16_t colorPlanes;  // read: the document's shape
        bool alpha;
        const char* refused;  // else the reason
    } cases[] = {
        {"grey", "DEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\n", 1, 255, 1, false, nullptr},
        {"RGB", "DEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\n", 3, 255, 3, false, nullptr},
        {"grey and alpha", "DEPTH 2\nMAXVAL 65535\nTUPLTYPE GRAYSCALE_ALPHA\n", 2, 65535, 1, true, nullptr},
        {"RGB and alpha", "DEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\n", 4, 255, 3, true, nullptr},
        {"black and white", "DEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\n", 1, 1, 1, false, nullptr},
        {"black and white with alpha", "DEPTH 2\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE_ALPHA\n", 2, 1, 1, true, nullptr},
        {"no tuple type, by its depth", "DEPTH 4\nMAXVAL 255\n", 4, 255, 3, true, nullptr},
        {"blanks about the type", "DEPTH 4\nMAXVAL 255\nTUPLTYPE \t RGB_ALPHA \t\n", 4, 255, 3, true, nullptr},
        {"CMYK", "DEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\n", 4, 255, 0, false,
         "its tuple type CMYK is none that tarvola-host reads (GRAYSCALE, RGB, GRAYSCALE_ALPHA, RGB_ALPHA, "
         "BLACKANDWHITE, BLACKANDWHITE_ALPHA)"},
        {"a type and more on its line", "DEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA extra\n", 4, 255, 0, false,
         "its tuple type RGB_ALPHA extra is none that tarvola-host reads"},
        {"two TUPLTYPE lines", "DEPTH 4\nMAXVAL 255\nTUPLTYPE RGB\nTUPLTYPE _ALPHA\n", 4, 255, 0, false,
         "its tuple type RGB _ALPHA is none"},
        {"RGB of depth 4", "DEPTH 4\nMAXVAL 255\nTUPLTYPE RGB\n", 4, 255, 0, false,
         "its tuple type RGB has DEPTH 3, not 4"},
        {"grey of depth 3", "TUPLTYPE GRAYSCALE\nDEPTH 3\nMAXVAL 255\n", 3, 255, 0, false,
         "its tuple type GRAYSCALE has DEPTH 1, not 3"},
        {"black and white of maxval 255", "DEPTH 1\nMAXVAL 255\nTUPLTYPE BLACKANDWHITE\n", 1, 255, 0, false,
         "its tuple type BLACKANDWHITE has MAXVAL 1, not 255"},
        {"a TUPLTYPE without a type", "DEPTH 1\nMAXVAL 255\nTUPLTYPE \n", 1, 255, 0, false, "bad PAM header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Pixel x's sample k: MAXVAL at the first pixel's first sample, 0 at the second's, and the
        // middle between.
        std::string pam = std::string("P7\nWIDTH 2\nHEIGHT 1\n") + c.header + "ENDHDR\n";
        auto sample = [&](int x, int k) { return x == 0 && k == 0 ? c.maxval : x == 1 && k == 0 ? 0 : c.maxval / 2; };
        for (int x = 0; x < 2; ++x)
            for (int k = 0; k < c.depth; ++k) {
                const int64_t v = sample(x, k);
                if (c.maxval > 255)
                    pam += char(v >> 8);
                pam += char(v & 255);
            }
        const std::string path = TempPath("tuple.pam");
        std::ofstream(path, std::ios::binary) << pam;
        HostDocument doc;
        std::string error;
        const bool read = HostImageRead(path, &doc, &error);
        if (c.refused) {
            EXPECT_FALSE(read);
            EXPECT_EQ(error.rfind(c.refused, 0), 0u) << error;
            continue;
        }
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(doc.colorPlanes, c.colorPlanes);
        EXPECT_EQ(doc.hasAlpha, c.alpha);
        const double full = doc.depth == 16 ? 32768.0 : 255.0;
        for (int x = 0; x < 2; ++x)
            for (int k = 0; k < c.depth; ++k)
                EXPECT_NEAR(HostDocumentGetSample(doc, x, 0, k), double(sample(x, k)) / double(c.maxval) * full, 0.5)
                    << x << "," << k;
    }
}

TEST_F(HostImageFile, RefusesFormatsThatCannotHoldTheDocument)
{
    std::string error;
    EXPECT_FALSE(HostImageWrite(RampDocument(3, false, 32), TempPath("float.ppm"), "float.ppm", &error));
    EXPECT_FALSE(HostImageWrite(RampDocument(3, false, 8), TempPath("byte.pfm"), "byte.pfm", &error));
    EXPECT_FALSE(HostImageWrite(RampDocument(3, true, 32), TempPath("alpha.pfm"), "alpha.pfm", &error));
}

TEST_F(HostImageFile, ReplacingWriteLeavesTheTargetWholeOnFailure)
{
    const std::string target = TempPath("keep.ppm");
    std::ofstream(target, std::ios::binary) << "old";
    std::string error;
    EXPECT_FALSE(HostImageWrite(RampDocument(3, false, 32), target, target, &error));
    std::ifstream in(target, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "old");
    EXPECT_FALSE(LeftBeside(std::filesystem::path(target).parent_path(), "keep.ppm"));
    ASSERT_TRUE(HostImageWrite(RampDocument(3, false, 8), target, target, &error)) << error;
    HostDocument back;
    EXPECT_TRUE(HostImageRead(target, &back, &error));
}

}  // namespace
