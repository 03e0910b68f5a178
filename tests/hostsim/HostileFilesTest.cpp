// tarvola-host among hostile files and folders and short of memory: links planted where it
// writes, a record that would take an image's place, inputs that are no regular files or claim far
// more pixels than they hold, formats it does not offer, damaged files, stores of the module that
// are pipes, folders or devices, and limits of the address space at which its libraries give
// out. Every run ends with the output written whole or with one line of error and nothing
// replaced, never by a signal and never waiting.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <future>
#include <iterator>
#include <vector>

#include "HostCliFixture.h"
#include "hostsim/HostPlatform.h"

namespace {

class HostileFiles : public TarvolaHostCli {
protected:
    // The folder the planted links point into: a victim file and an empty folder.
    void PlantVictim()
    {
        fs::create_directories(dir_ / "elsewhere" / "folder");
        std::ofstream(dir_ / "elsewhere" / "victim") << "precious";
    }
    void ExpectVictimUntouched() const
    {
        EXPECT_EQ(FileBytes((dir_ / "elsewhere" / "victim").string()), "precious");
        EXPECT_TRUE(fs::is_empty(dir_ / "elsewhere" / "folder"));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "elsewhere"), fs::directory_iterator()), 2);
    }

    // An uncompressed 512 x 256 TIFF of colour ramps written by oiiotool, the picture that the
    // cut TIFFs are made from; its path, or empty when oiiotool failed.
    std::string PlainTiff() const
    {
        const std::string plain = Path("plain.tif");
        const std::string command =
            "oiiotool --pattern fill:topleft=1,0,0:topright=0,1,0:bottomleft=0,0,1:bottomright=1,1,1 512x256 3 "
            "-d uint8 --compression none -o " +
            ShellQuote(plain);
        return std::system(command.c_str()) == 0 ? plain : std::string();
    }

    // Runs each argument list in a process of its own, all at once; their results in order.
    std::vector<RunResult> RunAll(const std::vector<std::vector<std::string>>& runs) const
    {
        std::vector<std::future<RunResult>> started;
        for (size_t i = 0; i < runs.size(); ++i)
            started.push_back(std::async(std::launch::async, [&, i] { return Run(runs[i], "run" + std::to_string(i)); }));
        std::vector<RunResult> results;
        for (auto& run : started)
            results.push_back(run.get());
        return results;
    }
};

// What a link planted at a writer's name points to, in the folder "elsewhere".
const char* const kLinkTargets[] = {"victim", "never made", "folder"};

// Every format tarvola-host writes, each from an input of a shape it holds.
struct Written {
    const char* output;
    int16_t colorPlanes;
    bool alpha;
    int32_t depth;
};
const Written kWritten[] = {
    {"out.ppm", 3, false, 8}, {"out.pgm", 1, false, 8},  {"out.pnm", 3, false, 16}, {"out.pam", 3, true, 8},
    {"out.pfm", 3, false, 32}, {"out.png", 3, true, 16}, {"out.jpg", 3, false, 8},  {"out.tif", 1, false, 16},
    {"out.exr", 3, false, 32}, {"out.hdr", 3, false, 32},
};

// Writes bytes to a file of the test's folder; its path.
std::string WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

}  // namespace

// A link planted at the output's name, or at the name the old writer wrote beside it, is never
// followed: the link's target keeps its bytes (a dangling one's is not made, a folder stays
// empty) and the output's name becomes the new file; nothing is left beside it. The same for
// every format and for the record.
TEST_F(HostileFiles, PlantedLinksAreNeverFollowed)
{
    PlantVictim();
    const std::string module = TARVOLA_MODULE_PATH;
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string written;  // the output or record
        std::string planted;  // where the link is: the written name, or the old name beside it
    };
    std::vector<Case> cases;
    for (const Written& written : kWritten) {
        const char* extension = written.depth == 32 ? ".pfm" : written.alpha ? ".pam" : written.colorPlanes == 1 ? ".pgm" : ".ppm";
        const std::string input = Path(std::string("in-") + written.output + extension);
        std::string error;
        ASSERT_TRUE(HostImageWrite(PatternDocument(6, 4, written.colorPlanes, written.alpha, written.depth), input,
                                   input, &error))
            << error;
        for (const char* target : kLinkTargets) {
            const std::string output = Path(std::string(target) + "-" + written.output);
            cases.push_back({std::string(written.output) + " over a link to " + target, {"--module", module, input, output},
                             output, output});
        }
        const std::string output = Path(std::string("beside-") + written.output);
        cases.push_back({std::string(written.output) + " beside a link", {"--module", module, input, output}, output,
                         output + ".partial"});
    }
    for (const char* target : kLinkTargets) {
        const std::string record = Path(std::string("record over ") + target + ".txt");
        cases.push_back({std::string("the record over a link to ") + target,
                         {"--module", module, "--record", record, input_, Path(std::string(target) + "-rec.ppm")}, record,
                         record});
    }
    std::vector<std::vector<std::string>> runs;
    for (const Case& c : cases) {
        const std::string target = c.planted == c.written ? fs::path(c.planted).filename().string() : "victim";
        const char* pointed = "victim";
        for (const char* known : kLinkTargets)
            if (target.find(known) != std::string::npos)
                pointed = known;
        fs::create_symlink(dir_ / "elsewhere" / pointed, c.planted);
        runs.push_back(c.args);
    }
    const std::vector<RunResult> results = RunAll(runs);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(results[i].exitCode, 0) << results[i].errors;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(cases[i].written)));
    }
    ExpectVictimUntouched();
    EXPECT_TRUE(LeftBeside().empty());
}

// The record may not take the place of the input or the output, however named, nor of a folder,
// and a record that cannot be written stops the run before the output is replaced.
TEST_F(HostileFiles, TheRecordIsCheckedBeforeTheOutputIsReplaced)
{
    const std::string output = Path("out.ppm");
    WriteBytes(output, "the old output");
    fs::create_directory(Path("folder.txt"));
    const struct {
        const char* name;
        std::string record;
        int exitCode;
        const char* mentions;
    } cases[] = {
        {"in a folder that does not exist", Path("none/rec.txt"), 1, "No such file or directory"},
        {"the output", output, 2, "is the output image"},
        {"the output by another name", (dir_ / "." / "out.ppm").string(), 2, "is the output image"},
        {"the input", input_, 2, "is the input image"},
        {"a folder", Path("folder.txt"), 2, "is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = Run({"--module", TARVOLA_MODULE_PATH, "--record", c.record, input_, output});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
        EXPECT_NE(run.errors.find(c.mentions), std::string::npos) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        EXPECT_EQ(FileBytes(output), "the old output");
        EXPECT_TRUE(fs::is_directory(Path("folder.txt")));
        EXPECT_TRUE(LeftBeside().empty());
    }
}

// Inputs that are no regular files are refused at once, or read no further than the size they
// declare: a pipe or a folder named as a PNG, the endless zeros of a device named as a Netpbm
// image or a PNG, a pipe whose header never ends, and a pipe that declares a large image and
// ends.
TEST_F(HostileFiles, InputsThatAreNoRegularFilesAreRefusedOrBounded)
{
    const std::string pipe = Path("pipe.png");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directory(Path("folder.png"));
    fs::create_symlink("/dev/zero", Path("zeros.ppm"));
    fs::create_symlink("/dev/zero", Path("zeros.png"));
    // Writers into pipes, each a process of its own that the pipe's closing ends.
    auto feed = [&](const std::string& name, const std::string& shell) {
        const std::string path = Path(name);
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        const std::string command = "(" + shell + ") >" + ShellQuote(path) + " 2>/dev/null &";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return path;
    };
    const std::string endless = feed("endless.pgm", "printf 'P5\\n#'; exec tr '\\0' a </dev/zero");
    const std::string declares = feed("declares.pgm", "printf 'P5\\n20000 20000\\n255\\n'");
    const struct {
        const char* name;
        std::string input;
        const char* mentions;
    } cases[] = {
        {"a pipe named as a PNG", pipe, "not a regular file"},
        {"a folder named as a PNG", Path("folder.png"), "not a regular file"},
        {"endless zeros as Netpbm", Path("zeros.ppm"), "not a binary Netpbm image"},
        {"endless zeros as a PNG", Path("zeros.png"), "not a regular file"},
        {"a header without end", endless, "bad Netpbm header"},
        {"a pipe that ends before its pixels", declares, "truncated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = Run({"--module", TARVOLA_MODULE_PATH, c.input, Path("out.ppm")});
        EXPECT_EQ(run.exitCode, 1) << run.errors;
        EXPECT_NE(run.errors.find(c.mentions), std::string::npos) << run.errors;
        EXPECT_FALSE(fs::exists(Path("out.ppm")));
    }
}

// A file that declares far more pixels than it can hold is refused from its header, in every
// format read through OpenImageIO, before anything is allocated for its pixels: under an address
// space of 1.5 GB, which none of these claims fits, the refusal names the claim, not the memory.
// An OpenEXR's display window, the picture read, is no such claim: its rest beyond the data is
// transparent, not in the file. One around 8 x 6 pixels is refused from the header too, never as
// damaged: of 60000 x 60000 as larger than the host holds, whatever the memory, which was checked
// first and named the memory instead; of 12000 x 6000 by the memory it needs.
TEST_F(HostileFiles, ClaimsBeyondTheFileAreRefusedBeforeAllocating)
{
    std::string error;
    const HostDocument small = PatternDocument(8, 6, 3, false, 8);
    for (const char* name : {"small.jpg", "small.tif", "small.hdr", "small.exr"})
        ASSERT_TRUE(HostImageWrite(name == std::string("small.exr") ? PatternDocument(8, 6, 3, false, 32) : small,
                                   Path(name), name, &error))
            << error;
    // Each file with its declared size raised to 60000 x 60000 (the GIF's screen to 65535 x 65535).
    auto patched = [&](const char* name, const std::function<void(std::string*)>& patch) {
        std::string bytes = FileBytes(Path(name));
        patch(&bytes);
        return WriteBytes(dir_ / (std::string("claims-") + name), bytes);
    };
    auto big16 = [](std::string* bytes, size_t at, bool bigEndian) {
        (*bytes)[at] = char(bigEndian ? 0xEA : 0x60);
        (*bytes)[at + 1] = char(bigEndian ? 0x60 : 0xEA);
    };
    const std::string jpeg = patched("small.jpg", [&](std::string* b) {
        const size_t frame = b->find("\xFF\xC0");
        big16(b, frame + 5, true);
        big16(b, frame + 7, true);
    });
    const std::string tiff = patched("small.tif", [&](std::string* b) {
        // The first directory's width and length (tags 256 and 257) of this little-endian file.
        uint32_t directory = 0;
        std::memcpy(&directory, b->data() + 4, 4);
        uint16_t count = 0;
        std::memcpy(&count, b->data() + directory, 2);
        for (uint16_t i = 0; i < count; ++i) {
            const size_t entry = directory + 2 + 12 * size_t(i);
            uint16_t tag = 0;
            std::memcpy(&tag, b->data() + entry, 2);
            if (tag == 256 || tag == 257)
                big16(b, entry + 8, false);
        }
    });
    const std::string exr = patched("small.exr", [&](std::string* b) {
        const size_t window = b->find(std::string("dataWindow\0box2i\0", 17));
        const int32_t corner = 59999;
        std::memcpy(b->data() + window + 17 + 4 + 8, &corner, 4);
        std::memcpy(b->data() + window + 17 + 4 + 12, &corner, 4);
    });
    // The display window, the picture read, of width x height around the data.
    const size_t window = FileBytes(Path("small.exr")).find(std::string("displayWindow\0box2i\0", 20));
    ASSERT_NE(window, std::string::npos);
    auto displayed = [&](int32_t width, int32_t height) {
        std::string bytes = FileBytes(Path("small.exr"));
        const int32_t right = width - 1;
        const int32_t bottom = height - 1;
        std::memcpy(bytes.data() + window + 20 + 4 + 8, &right, 4);
        std::memcpy(bytes.data() + window + 20 + 4 + 12, &bottom, 4);
        return WriteBytes(dir_ / ("claims-display-" + std::to_string(width) + ".exr"), bytes);
    };
    const std::string exrDisplay = displayed(60000, 60000);
    const std::string exrWindow = displayed(12000, 6000);
    const std::string hdr = patched("small.hdr", [&](std::string* b) {
        const size_t size = b->find("-Y 6 +X 8\n");
        b->replace(size, 10, "-Y 60000 +X 60000\n");
    });
    const std::string gif = WriteBytes(dir_ / "claims.gif", std::string("GIF89a\xFF\xFF\xFF\xFF\x80\0\0", 13) +
                                                                 std::string(6, '\0') + "," + std::string(8, '\0') +
                                                                 std::string("\x02\x02\x44\x01\0;", 6));
    // (A PNG's claim: TarvolaHostCli.AnImageTooShortForItsSizeIsRefused.)
    const struct {
        const std::string& input;
        const char* told;
        const char* untold;
    } cases[] = {
        {jpeg, "too short for the", "memory"},
        {tiff, "too short for the", "memory"},
        {exr, "too short for the", "memory"},
        {exrDisplay, "the 60000x60000 image makes a document larger than the 4096 MB tarvola-host holds", "memory"},
        {exrWindow, "the 12000x6000 image needs ", "damaged"},
        {hdr, "too short for the", "memory"},
        {gif, "too short for the", "memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const pid_t child = Start({"--module", TARVOLA_MODULE_PATH, c.input, Path("out.ppm")}, "claim", [] {
            const rlimit space{rlim_t(1536) << 20, rlim_t(1536) << 20};
            ::setrlimit(RLIMIT_AS, &space);
        });
        const RunResult run = Finish(child, "claim");
        EXPECT_EQ(run.exitCode, 1) << run.errors;
        EXPECT_EQ(Lines(run.errors), 1u) << run.errors;
        EXPECT_NE(run.errors.find(c.told), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find(c.untold), std::string::npos) << run.errors;
        EXPECT_FALSE(fs::exists(Path("out.ppm")));
    }
}

// OpenImageIO is offered the formats the host names alone, by extension and by content: a DPX
// or a BMP is refused by its name, and by its content under a PNG's name (OpenImageIO would try
// every reader it has on it); a JPEG under a PNG's name is read as what it is, and nothing is
// written in a format the host does not name.
TEST_F(HostileFiles, OnlyTheNamedFormatsReachOpenImageIO)
{
    const std::string dpx = Path("picture.dpx");
    const std::string bmp = Path("picture.bmp");
    ASSERT_EQ(std::system(("oiiotool " + ShellQuote(input_) + " -o " + ShellQuote(dpx) + " && convert " +
                           ShellQuote(input_) + " " + ShellQuote(bmp))
                              .c_str()),
              0);
    std::string error;
    const std::string jpeg = Path("photo.jpg");
    ASSERT_TRUE(HostImageWrite(PatternDocument(6, 4, 3, false, 8), jpeg, jpeg, &error)) << error;
    fs::copy_file(dpx, Path("dpx.png"));
    fs::copy_file(bmp, Path("bmp.png"));
    fs::copy_file(jpeg, Path("jpeg.png"));
    fs::copy_file(input_, Path("netpbm.png"));
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* mentions;  // null: the run succeeds
    } cases[] = {
        {"a DPX", {dpx, Path("out.ppm")}, "not a type of image file tarvola-host reads"},
        {"a BMP", {bmp, Path("out.ppm")}, "not a type of image file tarvola-host reads"},
        {"a DPX named as a PNG", {Path("dpx.png"), Path("out.ppm")}, "none of the formats read through OpenImageIO"},
        {"a BMP named as a PNG", {Path("bmp.png"), Path("out.ppm")}, "none of the formats read through OpenImageIO"},
        {"a Netpbm image named as a PNG", {Path("netpbm.png"), Path("out.ppm")}, "none of the formats"},
        {"a JPEG named as a PNG", {Path("jpeg.png"), Path("out.ppm")}, nullptr},
        {"a BMP written", {input_, Path("out.bmp")}, "not a type of image file tarvola-host writes"},
        {"a GIF written", {input_, Path("out.gif")}, "not a type of image file tarvola-host writes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--module", TARVOLA_MODULE_PATH};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult run = Run(args);
        if (!c.mentions) {
            EXPECT_EQ(run.exitCode, 0) << run.errors;
            fs::remove(c.args[1]);
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << run.errors;
        EXPECT_NE(run.errors.find(c.mentions), std::string::npos) << run.errors;
        EXPECT_FALSE(fs::exists(c.args[1]));
    }
}

// A TIFF cut short, or one whose second strip's compressed data is broken, is refused as damaged,
// never read as an image with its missing part black or made up. (OpenImageIO reports a broken
// strip of an 8-bit TIFF; of a 16-bit one it decodes itself, it reports nothing.)
TEST_F(HostileFiles, ReadsTheLibraryReportsIncompleteAreRefused)
{
    const std::string whole = Path("whole.tif");
    std::string error;
    ASSERT_TRUE(HostImageWrite(NoiseDocument(64, 48, false, 8), whole, whole, &error)) << error;
    const std::string bytes = FileBytes(whole);
    const std::string cut = WriteBytes(dir_ / "cut.tif", bytes.substr(0, bytes.size() - 1));
    // The second strip's offset, from the StripOffsets entry (tag 273) of the first directory.
    uint32_t directory = 0;
    std::memcpy(&directory, bytes.data() + 4, 4);
    uint16_t count = 0;
    std::memcpy(&count, bytes.data() + directory, 2);
    uint32_t second = 0;
    for (uint16_t i = 0; i < count; ++i) {
        const size_t entry = directory + 2 + 12 * size_t(i);
        uint16_t tag = 0;
        uint32_t offsets = 0;
        std::memcpy(&tag, bytes.data() + entry, 2);
        std::memcpy(&offsets, bytes.data() + entry + 8, 4);
        if (tag == 273)
            std::memcpy(&second, bytes.data() + offsets + 4, 4);
    }
    ASSERT_GT(second, 0u);
    std::string broken = bytes;
    broken.replace(second, 2, "\x0b\x30");  // no deflate stream begins so
    const std::string damaged = WriteBytes(dir_ / "broken.tif", broken);
    for (const std::string& input : {cut, damaged}) {
        SCOPED_TRACE(input);
        const RunResult run = Run({"--module", TARVOLA_MODULE_PATH, input, Path("out.ppm")});
        EXPECT_EQ(run.exitCode, 1) << run.errors;
        EXPECT_NE(run.errors.find("the file is damaged"), std::string::npos) << run.errors;
        EXPECT_FALSE(fs::exists(Path("out.ppm")));
    }
    EXPECT_EQ(Run({"--module", TARVOLA_MODULE_PATH, whole, Path("out.ppm")}).exitCode, 0);
}

// The value of a field of a little-endian TIFF's first directory, as its entry holds it (a
// number that fits there, else where the values lie); 0 when there is no such field.
uint32_t TiffFieldValue(const std::string& bytes, uint16_t tag)
{
    uint32_t directory = 0;
    std::memcpy(&directory, bytes.data() + 4, 4);
    uint16_t count = 0;
    std::memcpy(&count, bytes.data() + directory, 2);
    for (uint16_t i = 0; i < count; ++i) {
        const size_t entry = directory + 2 + 12 * size_t(i);
        uint16_t found = 0, type = 0;
        uint32_t value = 0;
        std::memcpy(&found, bytes.data() + entry, 2);
        std::memcpy(&type, bytes.data() + entry + 2, 2);
        std::memcpy(&value, bytes.data() + entry + 8, 4);
        if (found == tag)
            return type == 3 ? value & 0xFFFF : value;
    }
    return 0;
}

// A TIFF cut short is refused as damaged whatever its compression, never read with its missing
// part made up (libjpeg fills a JPEG-compressed strip's missing end in without a word): each
// compression OpenImageIO reads, in files oiiotool or ImageMagick writes (with their directories
// first or last), cut by the last byte and cut to half, while the whole file reads.
TEST_F(HostileFiles, TiffsCutShortAreRefusedWhateverTheirCompression)
{
    const std::string plain = PlainTiff();
    ASSERT_FALSE(plain.empty());
    const struct {
        const char* name;
        const char* command;  // before the output's name
        uint32_t compression;  // the TIFF's code of it
    } cases[] = {
        {"none", "oiiotool {} --compression none -o", 1},     {"LZW", "oiiotool {} --compression lzw -o", 5},
        {"Deflate", "oiiotool {} --compression zip -o", 8},   {"PackBits", "oiiotool {} --compression packbits -o", 32773},
        {"JPEG", "oiiotool {} --compression jpeg -o", 7},     {"JPEG, directory last", "convert {} -compress JPEG", 7},
        {"LZMA", "convert {} -compress LZMA", 34925},         {"Zstandard", "convert {} -compress Zstd", 50000},
        {"WebP", "convert {} -compress WebP", 50001},         {"CCITT group 4", "convert {} -compress Group4", 4},
        {"CCITT group 3", "convert {} -compress Fax", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string command = c.command;
        command.replace(command.find("{}"), 2, ShellQuote(plain));
        const std::string whole = Path("whole.tif");
        ASSERT_EQ(std::system((command + " " + ShellQuote(whole)).c_str()), 0);
        const std::string bytes = FileBytes(whole);
        ASSERT_EQ(bytes.compare(0, 4, "II*\0", 4), 0);
        ASSERT_EQ(TiffFieldValue(bytes, 259), c.compression);  // Compression
        HostDocument doc;
        std::string error;
        EXPECT_TRUE(HostImageRead(whole, &doc, &error)) << error;
        for (const size_t kept : {bytes.size() - 1, bytes.size() / 2}) {
            SCOPED_TRACE(kept);
            const std::string cut = WriteBytes(dir_ / "cut.tif", bytes.substr(0, kept));
            EXPECT_FALSE(HostImageRead(cut, &doc, &error));
            EXPECT_NE(error.find("the file is damaged"), std::string::npos) << error;
        }
    }
}

// The bytes of a value of each TIFF field type (1 to 12).
size_t TiffValueBytes(uint16_t type)
{
    constexpr size_t kBytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type < std::size(kBytes) ? kBytes[type] : 0;
}

// A little-endian TIFF whose strip or tile that ends last in the file is cut to half its bytes,
// the file cut with it and its first directory rewritten to match, as a tool that mends a cut
// file's directory leaves it: that piece's byte count halved, and every offset past the cut moved
// down (a directory kept last, the values it holds elsewhere). Every piece still lies in the file.
std::string CutLastPieceWithItsDirectory(const std::string& bytes)
{
    std::string out = bytes;
    auto get = [&](size_t at, size_t size) {
        uint32_t value = 0;
        std::memcpy(&value, out.data() + at, size);
        return value;
    };
    auto put = [&](size_t at, size_t size, uint32_t value) { std::memcpy(out.data() + at, &value, size); };
    const uint32_t directory = get(4, 4);
    const uint16_t count = uint16_t(get(directory, 2));
    // Each field's entry and where its values lie.
    struct Field {
        uint16_t tag;
        size_t entry, values, size, count;
    };
    std::vector<Field> fields;
    for (uint16_t i = 0; i < count; ++i) {
        const size_t entry = directory + 2 + 12 * size_t(i);
        const size_t size = TiffValueBytes(uint16_t(get(entry + 2, 2)));
        const size_t n = get(entry + 4, 4);
        fields.push_back({uint16_t(get(entry, 2)), entry, size * n > 4 ? get(entry + 8, 4) : entry + 8, size, n});
    }
    auto field = [&](uint16_t strips, uint16_t tiles) {
        for (const Field& f : fields)
            if (f.tag == strips || f.tag == tiles)
                return f;
        ADD_FAILURE() << "no field " << strips << " or " << tiles;
        return Field{};
    };
    const Field offsets = field(273, 324), counts = field(279, 325);
    size_t last = 0;
    for (size_t k = 0; k < offsets.count; ++k)
        if (get(offsets.values + k * offsets.size, offsets.size) + get(counts.values + k * counts.size, counts.size) >
            get(offsets.values + last * offsets.size, offsets.size) +
                get(counts.values + last * counts.size, counts.size))
            last = k;
    const size_t start = get(offsets.values + last * offsets.size, offsets.size);
    const size_t length = get(counts.values + last * counts.size, counts.size);
    const size_t cut = start + length / 2, end = start + length;
    put(counts.values + last * counts.size, counts.size, uint32_t(length / 2));
    auto moved = [&](size_t at, size_t size) {
        if (get(at, size) >= end)
            put(at, size, uint32_t(get(at, size) - (end - cut)));
    };
    for (size_t k = 0; k < offsets.count; ++k)
        moved(offsets.values + k * offsets.size, offsets.size);
    for (const Field& f : fields)
        if (f.size * f.count > 4)
            moved(f.entry + 8, 4);
    moved(directory + 2 + 12 * size_t(count), 4);
    moved(4, 4);
    return out.erase(cut, end - cut);
}

// An old-style JPEG TIFF (compression 6) as the writers of its day made one: its directory first,
// then a strip that is a whole JPEG stream, which the directory also names as its
// JPEGInterchangeFormat; of the stream, the bytes kept, the directory saying so.
std::string OldStyleJpegTiff(const std::string& jpeg, uint16_t width, uint16_t height, size_t kept)
{
    const struct {
        uint16_t tag, type;
        uint32_t count, value;
    } fields[] = {
        {256, 3, 1, width}, {257, 3, 1, height}, {258, 3, 3, 0},      {259, 3, 1, 6},      {262, 3, 1, 6},
        {273, 4, 1, 0},     {277, 3, 1, 3},      {278, 3, 1, height}, {279, 4, 1, uint32_t(kept)},
        {513, 4, 1, 0},     {514, 4, 1, uint32_t(kept)},
    };
    const uint32_t bitsAt = 8 + 2 + 12 * uint32_t(std::size(fields)) + 4;
    const uint32_t streamAt = bitsAt + 6;
    std::string out("II*\0\x08\0\0\0", 8);
    auto append = [&](uint32_t value, size_t size) { out.append(reinterpret_cast<const char*>(&value), size); };
    append(uint32_t(std::size(fields)), 2);
    for (const auto& f : fields) {
        append(f.tag, 2);
        append(f.type, 2);
        append(f.count, 4);
        append(f.tag == 258 ? bitsAt : f.tag == 273 || f.tag == 513 ? streamAt : f.value, 4);
    }
    append(0, 4);
    for (int sample = 0; sample < 3; ++sample)
        append(8, 2);
    return out + jpeg.substr(0, kept);
}

// A JPEG-compressed TIFF cut with its directory (a piece's byte count halved and the file ending
// where that piece now ends, so that every strip and tile lies in the file) is refused as damaged
// with one line of error and nothing written, never read with the missing part grey: in strips
// and tiles, with the directory first or last, and in old-style JPEG, whose strips hold no end
// marker (libjpeg's warning tells it). The files whole are read.
TEST_F(HostileFiles, JpegTiffsCutWithTheirDirectoryAreRefused)
{
    const std::string plain = PlainTiff();
    ASSERT_FALSE(plain.empty());
    std::string error;
    const std::string jpeg = Path("photo.jpg");
    ASSERT_TRUE(HostImageWrite(NoiseDocument(96, 64, false, 8), jpeg, jpeg, &error)) << error;
    const std::string stream = FileBytes(jpeg);
    const struct {
        const char* name;
        const char* command;  // writes the whole file, given the plain one and the name
    } cases[] = {
        {"strips, directory first", "oiiotool {} --compression jpeg -o"},
        {"strips, directory last", "convert {} -compress JPEG"},
        {"tiles, directory last", "convert {} -compress JPEG -define tiff:tile-geometry=64x64"},
        {"old-style JPEG", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string whole = Path("whole.tif");
        std::string cut;
        if (c.command) {
            std::string command = c.command;
            command.replace(command.find("{}"), 2, ShellQuote(plain));
            ASSERT_EQ(std::system((command + " " + ShellQuote(whole)).c_str()), 0);
            const std::string bytes = FileBytes(whole);
            ASSERT_EQ(TiffFieldValue(bytes, 259), 7u);  // Compression: JPEG
            cut = CutLastPieceWithItsDirectory(bytes);
            ASSERT_LT(cut.size(), bytes.size());
        } else {
            WriteBytes(whole, OldStyleJpegTiff(stream, 96, 64, stream.size()));
            cut = OldStyleJpegTiff(stream, 96, 64, stream.size() / 2);
        }
        EXPECT_EQ(Run({"--module", TARVOLA_MODULE_PATH, whole, Path("whole.ppm")}).exitCode, 0);
        EXPECT_TRUE(fs::exists(Path("whole.ppm")));
        const std::string input = WriteBytes(dir_ / "cut.tif", cut);
        const RunResult run = Run({"--module", TARVOLA_MODULE_PATH, input, Path("out.ppm")});
        EXPECT_EQ(run.exitCode, 1) << run.errors;
        EXPECT_NE(run.errors.find("the file is damaged"), std::string::npos) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        EXPECT_FALSE(fs::exists(Path("out.ppm")));
        fs::remove(Path("whole.ppm"));
    }
}

// An uncompressed tiled TIFF of 16 x 16 pixels of four float samples, sample k of pixel (x, y)
// (x + 16 y + 256 k) / 1024, whose tiles are tileSide pixels square: in one plane, or in a plane
// per sample. Its directory lies last, each tile's data (the picture's 16 x 16 pixels of it)
// after the header.
std::string TiledFloatTiff(uint32_t tileSide, bool planar)
{
    std::string data;
    const int tiles = planar ? 4 : 1;
    for (int tile = 0; tile < tiles; ++tile)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                for (int k = planar ? tile : 0; k < (planar ? tile + 1 : 4); ++k) {
                    const float v = float(x + 16 * y + 256 * k) / 1024.0f;
                    data.append(reinterpret_cast<const char*>(&v), 4);
                }
    const uint32_t tileBytes = uint32_t(data.size()) / uint32_t(tiles);
    std::string values;
    auto place = [&](const std::vector<uint32_t>& numbers, size_t size) {
        const uint32_t at = uint32_t(8 + data.size() + values.size());
        for (const uint32_t n : numbers)
            values.append(reinterpret_cast<const char*>(&n), size);
        return at;
    };
    std::vector<uint32_t> offsets, counts;
    for (int tile = 0; tile < tiles; ++tile) {
        offsets.push_back(8 + uint32_t(tile) * tileBytes);
        counts.push_back(tileBytes);
    }
    // Four values fit an entry only when they are bytes; two of SHORT.
    auto placed = [&](const std::vector<uint32_t>& numbers, size_t size) {
        return numbers.size() * size <= 4 ? numbers[0] : place(numbers, size);
    };
    const struct {
        uint16_t tag, type;
        uint32_t count, value;
    } fields[] = {
        {256, 4, 1, 16},
        {257, 4, 1, 16},
        {258, 3, 4, place({32, 32, 32, 32}, 2)},
        {259, 3, 1, 1},
        {262, 3, 1, 2},
        {277, 3, 1, 4},
        {284, 3, 1, planar ? 2u : 1u},
        {322, 4, 1, tileSide},
        {323, 4, 1, tileSide},
        {324, 4, uint32_t(tiles), uint32_t(placed(offsets, 4))},
        {325, 4, uint32_t(tiles), uint32_t(placed(counts, 4))},
        {338, 3, 1, 2},
        {339, 3, 4, place({3, 3, 3, 3}, 2)},
    };
    std::string out("II*\0", 4);
    const uint32_t directory = uint32_t(8 + data.size() + values.size());
    out.append(reinterpret_cast<const char*>(&directory), 4);
    out += data + values;
    const uint16_t count = uint16_t(std::size(fields));
    out.append(reinterpret_cast<const char*>(&count), 2);
    for (const auto& f : fields) {
        out.append(reinterpret_cast<const char*>(&f.tag), 2);
        out.append(reinterpret_cast<const char*>(&f.type), 2);
        out.append(reinterpret_cast<const char*>(&f.count), 4);
        out.append(reinterpret_cast<const char*>(&f.value), 4);
    }
    return out + std::string(4, '\0');
}

// An uncompressed tiled TIFF whose tiles claim more bytes than 64 bits count is refused as
// claiming more than it holds, where their count wrapped and it passed: tiles of 2^30 x 2^30
// pixels in four planes of floats, whose bytes (2^64) wrap to 0. It holds its 16 x 16 pixels in
// the file; with tiles of 16 x 16, in planes or not, it reads, with its values.
TEST_F(HostileFiles, TiffTilesClaimingMoreThanSixtyFourBitsCountAreRefused)
{
    const struct {
        const char* name;
        uint32_t tileSide;
        bool planar;
        bool reads;
    } cases[] = {
        {"tiles of 2^30 in four planes", 1u << 30, true, false},
        {"tiles of 16 in four planes", 16, true, true},
        {"tiles of 16", 16, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = WriteBytes(dir_ / "tiled.tif", TiledFloatTiff(c.tileSide, c.planar));
        HostDocument doc;
        std::string error;
        const bool read = HostImageRead(input, &doc, &error);
        ASSERT_EQ(read, c.reads) << error;
        if (!read) {
            EXPECT_EQ(error, "the file is too short for the uncompressed pixels it claims (damaged?)");
            continue;
        }
        ASSERT_EQ(doc.depth, 32);
        ASSERT_TRUE(doc.hasAlpha);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                for (int32_t k = 0; k < 4; ++k)
                    ASSERT_EQ(HostDocumentGetSample(doc, x, y, k), double(float(x + 16 * y + 256 * k) / 1024.0f))
                        << x << "," << y << "," << k;
    }
}

// Short of memory, every run ends with its output or with one line of error: under limits of the
// address space from where the module cannot run to where everything fits, closest where
// OpenImageIO's libraries give out as they load and start (350 to 500 MB here), reading a PNG and
// writing each format through OpenImageIO ends with the exit code 0 or 1, never by a signal, and
// leaves nothing beside the output.
TEST_F(HostileFiles, ShortOfMemoryEveryRunEndsWithItsOutputOrAnError)
{
    std::string error;
    const std::string big = Path("big.ppm");
    ASSERT_TRUE(HostImageWrite(NoiseDocument(1024, 512, false, 8), big, big, &error)) << error;
    const std::string png = Path("big.png");
    ASSERT_TRUE(HostImageWrite(NoiseDocument(1024, 512, false, 8), png, png, &error)) << error;
    // Read by the children that Start makes, each round's runs at once.
    static rlim_t limit = 0;
    const char* const outputs[] = {"out.png", "out.tif", "out.exr", "out.jpg", "out.hdr", "read-png.ppm"};
    int succeeded = 0;
    for (const rlim_t megabytes : {150, 300, 350, 380, 400, 420, 450, 500, 600, 800}) {
        limit = megabytes << 20;
        std::vector<pid_t> children;
        for (const char* output : outputs) {
            const std::string input = output == std::string("read-png.ppm") ? png : big;
            children.push_back(Start({"--module", TARVOLA_MODULE_PATH, input, Path(output)}, output, [] {
                const rlimit space{limit, limit};
                ::setrlimit(RLIMIT_AS, &space);
            }));
        }
        for (size_t i = 0; i < children.size(); ++i) {
            SCOPED_TRACE(testing::Message() << megabytes << " MB, " << outputs[i]);
            const RunResult run = Finish(children[i], outputs[i]);
            EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.exitCode << " " << run.errors;
            if (run.exitCode == 1) {
                EXPECT_EQ(run.errors.rfind("tarvola-host: ", 0), 0u) << run.errors;
                EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
                // The library is there: a run that cannot load it or make a writer says why,
                // never that it is missing or that the type has no writer.
                EXPECT_EQ(run.errors.find("which is not there"), std::string::npos) << run.errors;
                EXPECT_EQ(run.errors.find("no writer"), std::string::npos) << run.errors;
                EXPECT_FALSE(fs::exists(Path(outputs[i])));
            }
            succeeded += run.exitCode == 0 ? 1 : 0;
            fs::remove(Path(outputs[i]));
        }
        ASSERT_TRUE(LeftBeside().empty()) << megabytes << " MB";
    }
    // The limits span both ends: some runs fit.
    EXPECT_GT(succeeded, 0);
}

// Under a limit of the address space OpenImageIO is first loaded in a child process. A library
// whose start-up hangs there (log4cplus, loaded with OpenImageIO, waits for ever on the threads
// of a pool that could not start them) is ended past the bound, and the reason says so; one that
// loads passes.
TEST(HostLibraryInChild, AStartUpThatHangsIsEndedPastTheBound)
{
    std::string error;
    EXPECT_FALSE(HostLibraryLoadsInChild(TARVOLA_HANGING_LIBRARY_PATH, 0.5, &error));
    EXPECT_NE(error.find("had not finished loading after 0.5 s"), std::string::npos) << error;
    error.clear();
    EXPECT_TRUE(HostLibraryLoadsInChild(TARVOLA_MODULE_PATH, 60.0, &error)) << error;
}

// Pipes, folders and devices planted in the temporary folder at every name of the module's
// stores: the run reads and writes none of them and ends as it would without them.
TEST_F(HostileFiles, StoresThatAreNoRegularFilesNeitherBlockNorStopARun)
{
    std::vector<std::string> names = {"Tarvola 2 cached settings D", "Tarvola 2 memdot map 2", "Tarvola 2 undo 0",
                                      "Tarvola 2 undo 1"};
    for (int dot = 0; dot <= 25; ++dot)
        names.push_back("Tarvola 2 A memory dot " + std::to_string(dot) + ".r2u");
    const struct {
        const char* what;
        int (*plant)(const char*);
    } plantings[] = {
        {"pipes", [](const char* path) { return ::mkfifo(path, 0600); }},
        {"folders", [](const char* path) { return ::mkdir(path, 0700); }},
        {"devices", [](const char* path) { return ::mknod(path, S_IFCHR | 0600, makedev(1, 5)); }},
    };
    for (const auto& planting : plantings) {
        SCOPED_TRACE(planting.what);
        for (const std::string& name : names)
            fs::remove_all(Path(name));
        if (planting.plant(Path(names[0]).c_str()) != 0) {
            ASSERT_EQ(errno, EPERM);
            std::printf("note: no %s can be made here (no privilege to make devices)\n", planting.what);
            continue;
        }
        for (size_t i = 1; i < names.size(); ++i)
            ASSERT_EQ(planting.plant(Path(names[i]).c_str()), 0) << names[i];
        // A run that waited on a pipe would be ended here, and fail.
        for (const bool dialog : {false, true}) {
            std::vector<std::string> args = {"--module", TARVOLA_MODULE_PATH, input_, Path("out.ppm")};
            if (dialog)
                args.insert(args.begin(), "--dialog");
            const pid_t child = Start(args, "stores", [] { ::alarm(60); });
            const RunResult run = Finish(child, "stores");
            EXPECT_EQ(run.exitCode, 0) << run.errors;
            EXPECT_TRUE(fs::is_regular_file(Path("out.ppm")));
        }
        for (const std::string& name : names)
            EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(Path(name)))) << name;
    }
}
