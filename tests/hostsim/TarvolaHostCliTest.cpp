// The tarvola-host program: a successful run over the real module, and the errors that must end
// with one clear line, a non-zero exit and no output file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <sstream>

#include "HostCliFixture.h"
#include "TempFolderTest.h"
#include "host/EnumCodes.h"
#include "hostsim/HostImageFile.h"
#include "hostsim/HostKeys.h"
#include "hostsim/HostMessageText.h"
#include "hostsim/HostPlatform.h"

namespace {

// A run the module cannot do ends with its cause in words, not only a number: a cross input on
// a one-pixel document has no faces to cut.
TEST_F(TarvolaHostCli, AFailedRunSaysWhy)
{
    const std::string tiny = Path("tiny.ppm");
    std::string error;
    ASSERT_TRUE(HostImageWrite(PatternDocument(1, 1, 3, false, 8), tiny, tiny, &error)) << error;
    for (const char* cross : {"Tiky=Ti28", "Tiky=Ti29"}) {
        SCOPED_TRACE(cross);
        const RunResult run = Run({"--module", TARVOLA_MODULE_PATH, "--set", cross, tiny, Path("tiny-out.ppm")});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.errors.find("could not make its image of the document"), std::string::npos) << run.errors;
        EXPECT_FALSE(fs::exists(Path("tiny-out.ppm")));
    }
}

void StartAsNohupDoes()
{
    StartAsAShellDoes();
    ::signal(SIGHUP, SIG_IGN);
}

// An interrupt while the output is being written removes the half-written files (the output's and
// the record's made before it), whichever of the signals that end a program it is, and leaves the
// old output and record as they were: each is sent the moment the file beside the output is
// made, while a large PNG of noise (slow to pack) is still to be written into it. A signal the
// program is started with ignored, as nohup starts it with SIGHUP, stays ignored: that run ends
// with its output and record.
TEST_F(TarvolaHostCli, AnInterruptDuringTheWriteLeavesNoPartialFile)
{
    const std::string big = Path("big.ppm");
    std::string error;
    ASSERT_TRUE(HostImageWrite(NoiseDocument(1500, 1000, false, 8), big, big, &error)) << error;
    const std::string output = Path("interrupted.png");
    const std::string record = Path("interrupted.txt");
    struct Case {
        int signal;
        bool ignored;
    };
    std::vector<Case> cases;
    for (const int signal : kSentSignals)
        cases.push_back({signal, false});
    cases.push_back({SIGHUP, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.ignored ? ", ignored" : ""));
        std::ofstream(output) << "the old output";
        std::ofstream(record) << "the old record";
        const CreationWatch watch(dir_);
        const pid_t child = Start({"--module", TARVOLA_MODULE_PATH, "--record", record, big, output}, "interrupted",
                                  c.ignored ? StartAsNohupDoes : StartAsAShellDoes);
        const bool made = !watch.Await("interrupted.png~", child).empty();
        ::kill(child, c.signal);
        const RunResult run = Finish(child, "interrupted");
        EXPECT_TRUE(made);
        if (c.ignored) {
            EXPECT_EQ(run.exitCode, 0) << run.errors;
            EXPECT_EQ(FileBytes(output).rfind("\x89PNG", 0), 0u);
            EXPECT_NE(FileBytes(record).find("Toky="), std::string::npos);
        } else {
            EXPECT_EQ(run.exitCode, -c.signal) << run.errors;
            EXPECT_EQ(FileBytes(output), "the old output");
            EXPECT_EQ(FileBytes(record), "the old record");
        }
        EXPECT_TRUE(LeftBeside().empty());
    }
}

// A full disk, here a file-size limit that every write beyond fails against, never destroys a
// file: with the output the input, every writer's failure ends the run with the cause, the input
// is untouched and no half-written file is left. The signal the limit sends is left as a shell
// leaves it under ulimit -f, where it would end the program, or ignored by the caller, as a full
// disk sends none: either way the write fails and says so. A record, written before an output of
// OpenImageIO's, meets a lower limit the same way, and leaves the output and the old record as
// they were.
TEST_F(TarvolaHostCli, AFullDiskLeavesTheTargetAsItWas)
{
    const struct {
        const char* name;
        bool alpha;
        int32_t depth;
        bool record;
    } formats[] = {
        {"photo.png", false, 8, false},  {"photo.jpg", false, 8, false},  {"photo.tif", false, 16, false},
        {"photo.exr", false, 32, false}, {"photo.hdr", false, 32, false}, {"photo.ppm", false, 8, false},
        {"photo.pam", true, 16, false},  {"photo.pfm", false, 32, false}, {"photo.png", false, 8, true},
    };
    const std::string record = Path("photo.txt");
    for (const auto& format : formats) {
        const std::string photo = Path(format.name);
        const rlim_t limit = format.record ? 256 : 2048;
        std::vector<std::string> args = {"--module", TARVOLA_MODULE_PATH, "--set", "Toky=Mollweide"};
        if (format.record)
            args.insert(args.end(), {"--record", record});
        args.insert(args.end(), {photo, photo});
        for (const bool ignored : {false, true}) {
            SCOPED_TRACE(std::string(format.name) + (format.record ? " and a record" : "") +
                         (ignored ? ", SIGXFSZ ignored" : ", SIGXFSZ as a shell leaves it"));
            std::string error;
            ASSERT_TRUE(HostImageWrite(NoiseDocument(64, 48, format.alpha, format.depth), photo, photo, &error))
                << error;
            std::ofstream(record) << "the old record";
            const std::string before = FileBytes(photo);
            const RunResult run = RunUnderFileSizeLimit(args, limit, ignored);
            const std::string& told = run.errors;
            EXPECT_EQ(run.exitCode, 1) << told;
            // The file named (a long path by its start and its end), and the cause.
            EXPECT_EQ(told.rfind("tarvola-host: cannot write ", 0), 0u) << told;
            EXPECT_NE(told.find(std::string("/") + (format.record ? "photo.txt" : format.name) + ": File too large"),
                      std::string::npos)
                << told;
            EXPECT_EQ(FileBytes(photo), before);
            EXPECT_EQ(FileBytes(record), "the old record");
            EXPECT_TRUE(LeftBeside().empty());
        }

        // Without the limit the same run writes more than the limit allows: the limit was met.
        const std::string free = Path(std::string("unlimited-") + format.name);
        const std::string freeRecord = Path("unlimited.txt");
        const RunResult run = Run({"--module", TARVOLA_MODULE_PATH, "--set", "Toky=Mollweide", "--record", freeRecord,
                                   photo, free});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_GT(fs::file_size(format.record ? freeRecord : free), uintmax_t(limit));
    }
}

// Typos are refused with the key, what it takes and, for an enumeration, the nearest names;
// they must not fall back to the default silently.
TEST_F(TarvolaHostCli, TyposAreRefused)
{
    const struct {
        const char* setting;
        std::vector<const char*> told;
    } cases[] = {
        {"Toky=cubo", {"Toky", "\"cubo\" is not an output projection", "\"cube\""}},
        {"Toky=0x12345678", {"Toky", "is not an output projection"}},
        {"Tiky=equirectangulr", {"Tiky", "is not an input projection", "\"equirectangular\""}},
        {"GLUE=nromal", {"GLUE", "is not a blend mode", "\"normal\""}},
        {"0034=1e308", {"0034", "at most 3.4e38"}},
        {"0011=maybe", {"0011", "true, false, 1 or 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        const RunResult run = Run({"--module", TARVOLA_MODULE_PATH, "--set", c.setting, input_, Path("typo.ppm")});
        EXPECT_EQ(run.exitCode, 2);
        for (const char* text : c.told)
            EXPECT_NE(run.errors.find(text), std::string::npos) << run.errors;
        EXPECT_FALSE(fs::exists(Path("typo.ppm")));
    }
}

// A tiny PNG that claims 30000 x 30000 pixels is refused at once, before its pixels are made.
TEST_F(TarvolaHostCli, AnImageTooShortForItsSizeIsRefused)
{
    const std::string header = BigEndian32(30000) + BigEndian32(30000) + std::string{8, 2, 0, 0, 0};
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) +
                            PngChunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
                            PngChunk("IEND", "");
    const std::string input = Path("claims-big.png");
    std::ofstream(input, std::ios::binary) << png;
    const auto start = std::chrono::steady_clock::now();
    const RunResult run = Run({"--module", TARVOLA_MODULE_PATH, input, Path("big-out.png")});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("too short for the 30000x30000 image"), std::string::npos) << run.errors;
    EXPECT_LT(seconds, 10.0);
    EXPECT_FALSE(fs::exists(Path("big-out.png")));
}

// A JPEG cut short is refused, not read with grey rows where its data ends.
TEST_F(TarvolaHostCli, ATruncatedJpegIsRefused)
{
    const std::string whole = Path("whole.jpg");
    std::string error;
    ASSERT_TRUE(HostImageWrite(NoiseDocument(64, 48, false, 8), whole, whole, &error)) << error;
    const std::string bytes = FileBytes(whole);
    const std::string cut = Path("cut.jpg");
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const RunResult run = Run({"--module", TARVOLA_MODULE_PATH, cut, Path("cut-out.png")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors.rfind("tarvola-host: cannot read ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find("/cut.jpg: the file is damaged"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("Premature end of JPEG file"), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(Path("cut-out.png")));
    EXPECT_EQ(Run({"--module", TARVOLA_MODULE_PATH, whole, Path("whole-out.png")}).exitCode, 0);
}

// Integer samples other than unsigned 8- and 16-bit ones are refused with one line naming them,
// before the module loads (a module that is not there is never reached), where OpenImageIO handed
// them over as other values (a signed grid's negative heights as 0, 32-bit counts as fractions of
// 1): signed 8-, 16- and 32-bit and unsigned 32-bit TIFFs, and OpenEXR's unsigned integers in every
// channel or in its alpha alone, as oiiotool writes them. Their unsigned 8- and 16-bit and float
// twins are read, and so is an OpenEXR whose unsigned integers are in a channel beside its picture
// (an id): the run goes on to load the module.
TEST_F(TarvolaHostCli, IntegerSamplesItDoesNotReadAreRefusedBeforeTheModuleLoads)
{
    const struct {
        const char* file;
        const char* types;  // oiiotool's data formats
        const char* told;   // null: read
    } cases[] = {
        {"int8.tif", "-d int8", "its samples are signed 8-bit integers"},
        {"int16.tif", "-d int16", "its samples are signed 16-bit integers"},
        {"int32.tif", "-d int32", "its samples are signed 32-bit integers"},
        {"uint32.tif", "-d uint32", "its samples are unsigned 32-bit integers"},
        {"uint32.exr", "-d uint32", "its samples are unsigned 32-bit integers"},
        {"uint32-alpha.exr", "-d uint32 -d R=half -d G=half -d B=half", "its channel A holds unsigned 32-bit integers"},
        {"uint32-id.exr", "--chnames R,G,B,id -d half -d id=uint", nullptr},
        {"uint8.tif", "-d uint8", nullptr},
        {"uint16.tif", "-d uint16", nullptr},
        {"half.exr", "-d half", nullptr},
        {"double.tif", "-d double", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string input = Path(c.file);
        ASSERT_EQ(std::system(("oiiotool --pattern constant:color=0.5,0.25,0.125,1 8x4 4 --chnames R,G,B,A " +
                               std::string(c.types) + " -o " + ShellQuote(input))
                                  .c_str()),
                  0);
        const RunResult run = Run({"--module", Path("no-module.so"), input, Path("out.png")});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(Lines(run.errors), 1u) << run.errors;
        if (c.told) {
            EXPECT_EQ(run.errors, "tarvola-host: cannot read " + HostMessageQuote(input) + ": " + c.told +
                                      ", which tarvola-host does not read; it reads unsigned 8- and 16-bit integers "
                                      "and floats\n");
        } else {
            EXPECT_NE(run.errors.find("cannot load the module"), std::string::npos) << run.errors;
        }
        EXPECT_FALSE(fs::exists(Path("out.png")));
    }
}

// A JPEG holds at most 65500 pixels a side, a PNG 1000000 (libpng's limit): a wider or taller
// output is refused with one line before the module loads (a module that is not there is never
// reached), and nothing is written, the record neither, where libjpeg ended the program after the
// render without a word and left two files beside the targets, and libpng failed once the render
// was done. A side at the limit goes on to load the module.
TEST_F(TarvolaHostCli, AnOutputSideBeyondJpegOrPngIsRefusedBeforeTheModuleLoads)
{
    const struct {
        const char* output;
        int32_t width, height;
        const char* told;  // null: allowed
    } cases[] = {
        {"long.jpg", 66000, 1, "JPEG holds images of at most 65500 pixels a side, not 66000x1"},
        {"long.jpg", 1, 65501, "JPEG holds images of at most 65500 pixels a side, not 1x65501"},
        {"long.jpg", 65500, 2, nullptr},
        {"long.png", 1000001, 1, "PNG holds images of at most 1000000 pixels a side, not 1000001x1"},
        {"long.png", 1, 1000001, "PNG holds images of at most 1000000 pixels a side, not 1x1000001"},
        {"long.png", 1000000, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.output << " " << c.width << "x" << c.height);
        const std::string input = Path("long.pgm");
        std::string error;
        ASSERT_TRUE(HostImageWrite(PatternDocument(c.width, c.height, 1, false, 8), input, input, &error)) << error;
        const std::string output = Path(c.output);
        const RunResult run =
            Run({"--module", Path("no-module.so"), "--record", Path("record.txt"), input, output});
        EXPECT_EQ(run.exitCode, 1);
        if (c.told) {
            EXPECT_EQ(run.errors, "tarvola-host: cannot write " + HostMessageQuote(output) + ": " + c.told + "\n");
        } else {
            EXPECT_NE(run.errors.find("cannot load the module"), std::string::npos) << run.errors;
            EXPECT_EQ(Lines(run.errors), 1u) << run.errors;
        }
        EXPECT_FALSE(fs::exists(output));
        EXPECT_FALSE(fs::exists(Path("record.txt")));
        EXPECT_TRUE(LeftBeside().empty());
    }
}

TEST_F(TarvolaHostCli, PlaysTheModuleAndRecordsItsDescriptor)
{
    const std::string output = Path("out.ppm");
    const std::string record = Path("record.txt");
    const RunResult run = Run({"--module", TARVOLA_MODULE_PATH, "--set", "0008=30", "--record", record, input_, output});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(run.errors.empty()) << run.errors;
    HostDocument out;
    std::string error;
    ASSERT_TRUE(HostImageRead(output, &out, &error)) << error;
    EXPECT_EQ(out.width, 6);
    EXPECT_EQ(out.height, 4);
    EXPECT_EQ(out.depth, 8);
    std::ifstream in(record);
    std::string line;
    bool sawVersion = false;
    while (std::getline(in, line))
        sawVersion = sawVersion || line == "Vers=47";
    EXPECT_TRUE(sawVersion);
    EXPECT_FALSE(fs::exists(output + ".partial"));
}

// Every scripting key set on the command line comes back in the recorded descriptor, and the
// record played back records the same again.
TEST_F(TarvolaHostCli, EveryKeyRoundTripsThroughSetAndRecord)
{
    auto code = [](FourCC type, int32_t index) {
        FourCC value = 0;
        EnumIndexToCode(index, type, &value);
        return std::string{char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    };
    const std::map<std::string, std::string> settings = {
        {"Vers", "47"},       {"0001", "200"},      {"0002", "3"},       {"0003", "255"},
        {"0004", "0"},        {"0005", "128"},      {"0006", "1"},       {"Tiky", code(kEnumInputType, 7)},
        {"0008", "30"},       {"0009", "-15"},      {"Toky", code(kEnumOutputType, 81)},
        {"0011", "true"},     {"hqpr", "1"},        {"0012", "45"},      {"0013", "20"},
        {"0014", "90"},       {"GLUE", code(kEnumGlueType, 2)},          {"0017", "true"},
        {"0018", "30"},       {"0019", "false"},    {"0020", "false"},   {"0021", "512"},
        {"0022", "true"},     {"0023", "true"},     {"0024", "7"},       {"0025", "true"},
        {"0026", "300"},      {"0027", "10"},       {"0028", "false"},   {"0029", "true"},
        {"0030", "true"},     {"0031", "true"},     {"Tgky", code(kEnumGridType, 4)},
        {"0033", "true"},     {"0034", "12.5"},     {"0035", "-33.25"},  {"0036", "7.75"},
        {"0037", "95.5"},     {"0038", "25"},       {"0039", "40"},
    };
    auto readRecord = [](const std::string& file) {
        std::map<std::string, std::string> keys;
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            const size_t equals = line.find('=');
            if (equals != std::string::npos)
                keys[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return keys;
    };
    std::vector<std::string> args = {"--module", TARVOLA_MODULE_PATH};
    for (const auto& [key, value] : settings) {
        args.push_back("--set");
        args.push_back(key + "=" + value);
    }
    args.insert(args.end(), {"--record", Path("first.txt"), input_, Path("first.ppm")});
    const RunResult run = Run(args, "first");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::map<std::string, std::string> recorded = readRecord(Path("first.txt"));
    // Each whole-degree key is recorded as the truncated float of its pair: the float keys
    // were given too and are the exact values.
    std::map<std::string, std::string> expected = settings;
    for (const auto& [whole, exact] : std::map<std::string, std::string>{
             {"0008", "0034"}, {"0012", "0035"}, {"0009", "0036"}, {"0014", "0037"}, {"0013", "0038"}, {"0027", "0039"}})
        expected[whole] = std::to_string(int(std::strtod(settings.at(exact).c_str(), nullptr)));
    for (const auto& [key, value] : expected) {
        ASSERT_TRUE(recorded.count(key)) << key;
        const double number = std::strtod(value.c_str(), nullptr);
        if (value.find('.') != std::string::npos)
            EXPECT_DOUBLE_EQ(std::strtod(recorded.at(key).c_str(), nullptr), number) << key;
        else
            EXPECT_EQ(recorded.at(key), value) << key;
    }
    // The preview quality is recorded but never played back.
    EXPECT_EQ(recorded.at("0032"), "3");

    std::vector<std::string> again = {"--module", TARVOLA_MODULE_PATH};
    for (const auto& [key, value] : recorded) {
        again.push_back("--set");
        again.push_back(key + "=" + value);
    }
    again.insert(again.end(), {"--record", Path("second.txt"), input_, Path("second.ppm")});
    const RunResult second = Run(again, "second");
    ASSERT_EQ(second.exitCode, 0) << second.errors;
    EXPECT_EQ(readRecord(Path("second.txt")), recorded);
}

TEST_F(TarvolaHostCli, TakesTheNamesTheListsShow)
{
    const std::string output = Path("quincunx.ppm");
    const std::string record = Path("names.txt");
    const RunResult run = Run({"--module", TARVOLA_MODULE_PATH, "--set", "Toky=Peirce quincunx",
                               "--set", "Tiky=gores: 12", "--set", "GLUE=hard light", "--record",
                               record, input_, output});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(fs::exists(output));
    std::ifstream in(record);
    std::string line;
    std::set<std::string> lines;
    while (std::getline(in, line))
        lines.insert(line);
    EXPECT_EQ(lines.count("Toky=To95"), 1u);
    EXPECT_EQ(lines.count("Tiky=Ti12"), 1u);
    EXPECT_EQ(lines.count("GLUE=GL11"), 1u);
}

TEST_F(TarvolaHostCli, FindsTheModuleBesideItself)
{
    if (fs::path(TARVOLA_HOST_PATH).parent_path() != fs::path(TARVOLA_MODULE_PATH).parent_path())
        GTEST_SKIP() << "the module is not built beside the host";
    const RunResult run = Run({input_, Path("out.ppm")});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
}

// OpenImageIO is no part of the program's start: its library is loaded for the formats that need
// it, from beside the program. A copy of the program without it still reads and writes Netpbm
// files, and says what is missing for the others; a file of that name that is no such library
// is named as the cause; the library put beside the copy serves it. An OpenEXR whose data window
// claims far more than its bytes hold is refused from its header, without the library.
TEST_F(TarvolaHostCli, LoadsOpenImageIOOnlyForFormatsThatNeedIt)
{
    FILE* pipe = popen(("readelf -d " + ShellQuote(TARVOLA_HOST_PATH)).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string dynamic;
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        dynamic.append(chunk, got);
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_NE(dynamic.find("(NEEDED)"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("OpenImageIO"), std::string::npos) << dynamic;

    const fs::path alone = dir_ / "alone";
    fs::create_directories(alone);
    const std::string program = (alone / "tarvola-host").string();
    fs::copy_file(TARVOLA_HOST_PATH, program);
    std::string error;
    const std::string png = Path("in.png");
    ASSERT_TRUE(HostImageWrite(PatternDocument(6, 4, 3, false, 8), png, png, &error)) << error;
    const std::string module = TARVOLA_MODULE_PATH;
    const fs::path helper = fs::path(program).parent_path() / kHostImageLibraryFile;
    const struct {
        const char* name;
        const char* besideIt;  // "": nothing; "text": a text file of the library's name; "library"
        std::string input, output;
        const char* mentions;  // null: the run succeeds
    } cases[] = {
        {"Netpbm without the library", "", input_, Path("out.ppm"), nullptr},
        {"PNG output without the library", "", input_, Path("out.png"), "needs tarvola-host-images.so"},
        {"PNG input without the library", "", png, Path("out.ppm"), "needs tarvola-host-images.so"},
        {"an OpenEXR's claim without the library", "",
         TARVOLA_SOURCE_DIR "/tests/fuzz/corpus/image_reader/window-far-beyond.exr", Path("out.ppm"),
         "the file is too short for the 983041x8 image it claims"},
        {"a text file in its place", "text", png, Path("out.ppm"), "tarvola-host-images.so"},
        {"the library beside the program", "library", png, Path("out.png"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(helper);
        if (std::string(c.besideIt) == "text")
            std::ofstream(helper) << "plain text";
        else if (std::string(c.besideIt) == "library")
            fs::copy_file(fs::path(TARVOLA_HOST_PATH).parent_path() / kHostImageLibraryFile, helper);
        fs::remove(c.output);
        const RunResult run = Run({"--module", module, c.input, c.output}, "alone", program);
        if (!c.mentions) {
            EXPECT_EQ(run.exitCode, 0) << run.errors;
            HostDocument out;
            EXPECT_TRUE(HostImageRead(c.output, &out, &error)) << error;
            continue;
        }
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.errors.find(c.mentions), std::string::npos) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        EXPECT_FALSE(fs::exists(c.output));
    }
}

TEST_F(TarvolaHostCli, ErrorsEndWithOneLineAndNoOutput)
{
    std::ofstream(Path("notamodule.so")) << "plain text";
    std::string error;
    ASSERT_TRUE(HostImageWrite(PatternDocument(6, 4, 3, false, 8), Path("rgbmask.ppm"), "rgbmask.ppm", &error));
    const std::string module = TARVOLA_MODULE_PATH;
    const std::string output = Path("out.ppm");
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {"missing input", {"--module", module, Path("none.ppm"), output}, "cannot read"},
        {"unknown key", {"--module", module, "--set", "QQQQ=1", input_, output}, "unknown key QQQQ"},
        {"bad value", {"--module", module, "--set", "0008=abc", input_, output}, "bad value"},
        {"module missing", {"--module", Path("nothere.so"), input_, output}, "cannot load the module"},
        {"not a module", {"--module", Path("notamodule.so"), input_, output}, "cannot load the module"},
        {"unknown option", {"--frobnicate", input_, output}, "unknown option"},
        {"bad selection", {"--select", "1,2,3", input_, output}, "bad selection"},
        {"selection outside", {"--module", module, "--select", "4,0,5,2", input_, output}, "outside"},
        {"colour mask", {"--module", module, "--mask", Path("rgbmask.ppm"), input_, output}, "not a grey image"},
        {"unwritable output", {"--module", module, input_, Path("no/such/folder/out.ppm")}, "cannot write"},
        {"output format", {"--module", module, input_, Path("out.pfm")}, "cannot write"},
    };
    // The runs are independent processes; start them together to keep the test short.
    std::vector<std::future<RunResult>> runs;
    for (const auto& c : cases)
        runs.push_back(std::async(std::launch::async, [&] { return Run(c.args, c.name); }));
    for (size_t i = 0; i < runs.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const RunResult run = runs[i].get();
        EXPECT_NE(run.exitCode, 0);
        EXPECT_EQ(run.errors.rfind("tarvola-host: ", 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find(c.mentions), std::string::npos) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        EXPECT_FALSE(fs::exists(output));
        EXPECT_FALSE(fs::exists(Path("out.pfm")));
    }
}

// Each failure is told on one line of at most a few hundred characters, every character of it
// printable: what it quotes of the user's input (option values, keys, file names) and of the
// libraries' words is cut to about 60 characters, "..." in the middle, its control bytes escaped,
// and no library writes a line of its own (libpng told its error before the host's; OpenImageIO
// gathered a line per broken strip of a TIFF, 32 of them here).
TEST_F(TarvolaHostCli, EachErrorIsOneShortPrintableLine)
{
    const std::string module = TARVOLA_MODULE_PATH;
    const std::string output = Path("out.ppm");
    // A PNG whose header claims an empty image, its CRC right.
    const std::string header = BigEndian32(0) + BigEndian32(16) + std::string{8, 2, 0, 0, 0};
    std::ofstream(Path("empty-header.png"), std::ios::binary)
        << std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IEND", "");
    // A float TIFF of 32 strips, the deflate stream of each broken.
    const std::string tiff = Path("broken-strips.tif");
    ASSERT_EQ(
        std::system(("oiiotool --pattern noise 64x1024 3 -d float --compression zip -o " + ShellQuote(tiff)).c_str()),
        0);
    std::string bytes = FileBytes(tiff);
    uint32_t directory = 0;
    uint16_t fields = 0;
    std::memcpy(&directory, bytes.data() + 4, 4);
    std::memcpy(&fields, bytes.data() + directory, 2);
    int broken = 0;
    for (uint16_t i = 0; i < fields; ++i) {
        uint16_t tag = 0;
        uint32_t count = 0, offsets = 0;
        std::memcpy(&tag, bytes.data() + directory + 2 + 12 * i, 2);
        std::memcpy(&count, bytes.data() + directory + 2 + 12 * i + 4, 4);
        std::memcpy(&offsets, bytes.data() + directory + 2 + 12 * i + 8, 4);
        for (uint32_t k = 0; tag == 273 && k < count; ++k, ++broken) {
            uint32_t strip = 0;
            std::memcpy(&strip, bytes.data() + offsets + 4 * k, 4);
            bytes.replace(strip, 2, "\x0b\x30");  // no deflate stream begins so
        }
    }
    ASSERT_EQ(broken, 32);
    std::ofstream(tiff, std::ios::binary) << bytes;
    // A JPEG cut short under a name with a terminal's escape sequence, which OpenImageIO quotes too.
    std::string error;
    const std::string jpeg = Path("a\x1b[31mred.jpg");
    ASSERT_TRUE(HostImageWrite(NoiseDocument(64, 48, false, 8), jpeg, jpeg, &error)) << error;
    const std::string whole = FileBytes(jpeg);
    std::ofstream(jpeg, std::ios::binary) << whole.substr(0, 600);
    const std::string longValue(100000, '7');
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> told;  // what the line holds
        bool ascii;                     // nothing but printable ASCII
    } cases[] = {
        {"a damaged PNG", {Path("empty-header.png"), output}, {"Invalid IHDR data"}, true},
        {"a TIFF of broken strips", {tiff, output}, {"the file is damaged"}, true},
        {"a long --set value", {"--set", "0034=1" + longValue, input_, output}, {"\"1777", "777...777"}, true},
        {"a long --set key", {"--set", longValue + "=1", input_, output}, {"unknown key 777", "777...777"}, true},
        {"binary bytes in a --set value",
         {"--set", "Toky=\x1b[2J\x07\x01\x7f\xff", input_, output},
         {"\"\\x1B[2J\\x07\\x01\\x7F\\xFF\""},
         true},
        {"binary bytes in a number",
         {"--set", "0037=9\x1b]0;title\x07", input_, output},
         {"\"9\\x1B]0;title\\x07\""},
         true},
        {"a --set without =", {"--set", "\x1b[2J", input_, output}, {"KEY=VALUE: \\x1B[2J"}, true},
        {"a file name with a newline", {Path("new\nline.xyz"), output}, {"new\\nline.xyz"}, true},
        {"a long file name",
         {Path(std::string(200, 'n') + ".ppm"), output},
         {"...nnnn", "nnnn.ppm: cannot open"},
         true},
        {"a file name with escape bytes", {jpeg, output}, {"a\\x1B[31mred.jpg", "Premature end"}, true},
        {"an output name with a newline", {input_, Path("no\nfolder/out.ppm")}, {"no\\nfolder"}, true},
        {"a module name with a newline", {"--module", Path("no\nmodule.so"), input_, output}, {"no\\nmodule.so"}, true},
        {"an unknown option with escape bytes", {"--\x1b[31m", input_, output}, {"--\\x1B[31m"}, true},
        {"a selection with escape bytes", {"--select", "1,2,3,\x1b[31m", input_, output}, {"1,2,3,\\x1B[31m"}, true},
        {"a UTF-8 file name with a bidirectional override",
         {Path("caf\xc3\xa9\xe2\x80\xaegnp.xyz"), output},
         {"caf\xc3\xa9\\u202Egnp.xyz"},
         false},
    };
    // The runs are independent processes; start them together to keep the test short.
    std::vector<std::future<RunResult>> runs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::vector<std::string> args = cases[i].args;
        if (args[0] != "--module")
            args.insert(args.begin(), {"--module", module});
        runs.push_back(
            std::async(std::launch::async, [this, args, i] { return Run(args, "line" + std::to_string(i)); }));
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const RunResult run = runs[i].get();
        const std::string& line = run.errors;
        EXPECT_NE(run.exitCode, 0);
        if (line.empty()) {
            ADD_FAILURE() << "no error told";
            continue;
        }
        EXPECT_EQ(line.rfind("tarvola-host: ", 0), 0u) << line.substr(0, 400);
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line.substr(0, 400);
        EXPECT_EQ(line.back(), '\n');
        EXPECT_LE(line.size(), 400u);
        const auto unprintable = std::find_if(line.begin(), line.end() - 1, [&](char byte) {
            return uint8_t(byte) < 0x20 || byte == 0x7f || (uint8_t(byte) >= 0x80 && c.ascii);
        });
        EXPECT_EQ(unprintable, line.end() - 1)
            << "byte " << unprintable - line.begin() << " of " << line.substr(0, 400);
        for (const std::string& told : c.told)
            EXPECT_NE(line.find(told), std::string::npos) << told << " in " << line.substr(0, 400);
        EXPECT_FALSE(fs::exists(output));
    }
}

TEST_F(TarvolaHostCli, AcceptsSelectionsMasksAndTheDialogRequest)
{
    std::string error;
    HostDocument mask;
    HostDocumentCreate(&mask, 6, 4, 1, false, 8);
    HostDocumentSetSample(&mask, 2, 1, 0, 255);
    ASSERT_TRUE(HostImageWrite(mask, Path("mask.pgm"), "mask.pgm", &error));
    const std::string module = TARVOLA_MODULE_PATH;
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--select", "1,1,3,2"}, std::vector<std::string>{"--mask", Path("mask.pgm")},
          std::vector<std::string>{"--dialog"}}) {
        std::vector<std::string> args = {"--module", module};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(input_);
        args.push_back(Path("out.ppm"));
        const RunResult run = Run(args);
        EXPECT_EQ(run.exitCode, 0) << options[0] << ": " << run.errors;
    }
}

TEST_F(TarvolaHostCli, HelpDescribesTheOptions)
{
    const std::string out = Path("help.txt");
    const int status = std::system((ShellQuote(TARVOLA_HOST_PATH) + " --help >" + ShellQuote(out)).c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    for (const char* option : {"--module", "--set", "--record", "--select", "--mask", "--dialog"})
        EXPECT_NE(text.str().find(option), std::string::npos) << option;
    // Enumerations are named, and the example it gives is taken.
    const std::string help = text.str();
    EXPECT_NE(help.find("enumerations by name"), std::string::npos) << help;
    const size_t example = help.find("(Toky=");
    ASSERT_NE(example, std::string::npos) << help;
    DescriptorItem item;
    std::string error;
    EXPECT_TRUE(HostKeyParseSetting(help.substr(example + 1, help.find(')', example) - example - 1), &item, &error))
        << error;
}

// The real module played in-process: every lock undone, every buffer freed, the image kept. The
// module keeps its stores in the test's own temporary folder.
using HostSessionWithModule = TempFolderTest;

TEST_F(HostSessionWithModule, LeavesNoLocksOrBuffersBehind)
{
    HostModule module;
    std::string error;
    ASSERT_TRUE(HostModuleLoad(TARVOLA_MODULE_PATH, &module, &error)) << error;
    {
        HostSession session(module.entry, PatternDocument(40, 20, 3, true, 16));
        session.SetDescriptor({});
        EXPECT_EQ(session.Play(), kNoErr);
        EXPECT_EQ(session.LockedHandleCount(), 0);
        EXPECT_EQ(session.LiveBufferCount(), 0);
        EXPECT_EQ(session.Counters().badCalls, 0);
        std::vector<DescriptorItem> recorded;
        EXPECT_TRUE(session.GetDescriptor(&recorded));
    }
    HostModuleUnload(&module);
}

}  // namespace
