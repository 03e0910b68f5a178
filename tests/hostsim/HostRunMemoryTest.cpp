// The memory a run of tarvola-host takes, against the estimate it makes from the input's header:
// the peak of runs at three sizes and each depth, of grey, RGB and RGBA images, with a selection,
// a mask and a cube cross, measured as each run ends; and a file whose run cannot fit refused from
// its header at once, where one that fits still renders.
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "HostCliFixture.h"
#include "hostsim/HostPlatform.h"
#include "hostsim/HostRunMemory.h"

namespace {

struct MeasuredRun {
    int exitCode;
    std::string errors;
    uint64_t peakBytes;  // the largest resident memory of the run (VmHWM)
    double seconds;
};

class RunMemory : public TarvolaHostCli {
protected:
    // Runs tarvola-host with the arguments under a limit of its address space (none by default)
    // and reads its peak of resident memory as it ends: it runs traced, so that it stops at its
    // exit with its memory still its own. (Its rusage would count the test's own memory too, which
    // the child starts with.)
    MeasuredRun RunMeasured(const std::vector<std::string>& args, const std::string& tag,
                            rlim_t addressSpace = RLIM_INFINITY) const
    {
        const std::string errors = Path(tag + ".stderr");
        std::vector<std::string> words = {TARVOLA_HOST_PATH, "--module", TARVOLA_MODULE_PATH};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            const rlimit limit{addressSpace, addressSpace};
            ::setrlimit(RLIMIT_AS, &limit);
            ::setenv("TMPDIR", dir_.c_str(), 1);
            const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 2);
            ::execv(TARVOLA_HOST_PATH, argv.data());
            ::_exit(127);
        }
        MeasuredRun run{-1000, std::string(), 0, 0.0};
        int status = 0;
        // The stop at the start of the program, where the stop at its exit is asked for.
        ::waitpid(child, &status, 0);
        if (WIFSTOPPED(status)) {
            const intptr_t options = PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL;
            ::ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(options));
            ::ptrace(PTRACE_CONT, child, nullptr, nullptr);
            for (;;) {
                ::waitpid(child, &status, 0);
                if (!WIFSTOPPED(status))
                    break;
                int forward = WSTOPSIG(status);
                if (status >> 8 == (SIGTRAP | PTRACE_EVENT_EXIT << 8)) {
                    run.peakBytes = StatusKilobytes(child, "VmHWM:") << 10;
                    forward = 0;
                }
                ::ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(intptr_t(forward)));
            }
        }
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1000;
        run.errors = FileBytes(errors);
        return run;
    }

    static uint64_t StatusKilobytes(pid_t pid, const std::string& field)
    {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind(field, 0) == 0)
                return std::stoull(line.substr(field.size()));
        return 0;
    }
};

// A PNG of width x height pixels of zeros, made without holding them: a piece of zeros is deflated
// once and its output repeated (each piece ends in a full flush, after which the next decodes on
// its own), then the rest; the stream's check value is then that of all the zeros. A 36000 x
// 36000 RGB image takes 3.8 MB. The chunks given go between the header and the pixels (a
// palette's PLTE and tRNS).
void WriteZeroPng(const std::string& path, uint32_t width, uint32_t height, int bits, int colourType,
                  const std::string& chunks = std::string())
{
    const uint64_t channels = colourType == 0 || colourType == 3 ? 1 : colourType == 4 ? 2 : colourType == 2 ? 3 : 4;
    const uint64_t total = uint64_t(height) * (1 + (uint64_t(width) * channels * uint64_t(bits) + 7) / 8);
    constexpr size_t kPiece = size_t(1) << 22;
    const std::vector<uint8_t> zeros(kPiece);
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 9), Z_OK);
    auto deflated = [&](size_t count, int flush) {
        std::string out;
        z.next_in = const_cast<Bytef*>(zeros.data());
        z.avail_in = uInt(count);
        do {
            char buffer[1 << 16];
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
        return out;
    };
    const uint64_t pieces = total / kPiece;
    std::string stream;
    if (pieces > 0) {
        stream = deflated(kPiece, Z_FULL_FLUSH);
        const std::string again = deflated(kPiece, Z_FULL_FLUSH);
        for (uint64_t i = 1; i < pieces; ++i)
            stream += again;
    }
    stream += deflated(size_t(total - pieces * kPiece), Z_FINISH);
    deflateEnd(&z);
    const uint32_t check = uint32_t(total % 65521) << 16 | 1;
    stream.replace(stream.size() - 4, 4, BigEndian32(check));
    const std::string header =
        BigEndian32(width) + BigEndian32(height) + std::string{char(bits), char(colourType), 0, 0, 0};
    std::ofstream(path, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8) << PngChunk("IHDR", header)
                                          << chunks << PngChunk("IDAT", stream) << PngChunk("IEND", "");
}

constexpr uint64_t kMB = uint64_t(1) << 20;

// One run of the table: a zero image of the shape in the input's format, rendered into the
// output's, with the options given.
struct PeakCase {
    const char* what;
    int32_t width;
    int32_t height;
    int16_t colorPlanes;
    bool alpha;
    int32_t depth;
    const char* input;   // its extension
    const char* output;
    std::vector<std::string> options;  // "mask" stands for a grey PNG mask of the image's size
};

// The peak of a run stays within the estimate the host makes from the input's header: what it
// held then (read here from a run of a 1 x 1 image of the same formats, which holds the program,
// its libraries and the module) and what the run adds, at three sizes and each depth, of grey,
// RGB and RGBA documents, read and written through OpenImageIO and as Netpbm files, with a
// selection, with a mask and from a cube cross (whose faces the module copies). And the estimate
// is not far above: counted with a single worker, which leaves out the grids of the others (each
// counted whole, where the ordinary render writes 16 of its 258 rows: 10 MB a processor more than
// it writes), it stays within 1.6 times the peak, on one processor as on many. What it then
// counts beyond the peak is the one grid whole, OpenImageIO's writer at its largest (as measured
// up to 8192 x 4096) and the module's fixed allowance of 16 MB: here 7 to 45 per cent of the peak
// on one processor. Each run uses the workers the module starts for the processors it may run on.
TEST_F(RunMemory, MeasuredPeaksStayWithinTheEstimate)
{
    const std::vector<PeakCase> cases = {
        {"8-bit RGB", 1024, 512, 3, false, 8, ".png", ".png", {}},
        {"8-bit RGB", 2048, 1024, 3, false, 8, ".png", ".png", {}},
        {"8-bit RGB", 4096, 2048, 3, false, 8, ".png", ".png", {}},
        {"16-bit RGB", 1024, 512, 3, false, 16, ".png", ".png", {}},
        {"16-bit RGB", 2048, 1024, 3, false, 16, ".png", ".png", {}},
        {"16-bit RGB", 4096, 2048, 3, false, 16, ".png", ".png", {}},
        {"float RGB", 1024, 512, 3, false, 32, ".exr", ".exr", {}},
        {"float RGB", 2048, 1024, 3, false, 32, ".exr", ".exr", {}},
        {"float RGB", 4096, 2048, 3, false, 32, ".exr", ".exr", {}},
        {"8-bit grey", 2048, 1024, 1, false, 8, ".png", ".png", {}},
        {"16-bit RGBA into a TIFF", 2048, 1024, 3, true, 16, ".png", ".tif", {}},
        {"float grey and alpha", 2048, 1024, 1, true, 32, ".exr", ".exr", {}},
        {"8-bit Netpbm", 4096, 2048, 3, false, 8, ".ppm", ".ppm", {}},
        {"float Netpbm", 4096, 2048, 3, false, 32, ".pfm", ".pfm", {}},
        {"8-bit RGB, a selection", 4096, 2048, 3, false, 8, ".ppm", ".ppm", {"--select", "200,100,2000,1400"}},
        {"8-bit RGB, a mask", 2048, 1024, 3, false, 8, ".png", ".png", {"--mask", "mask"}},
        {"8-bit RGB cross", 4096, 3072, 3, false, 8, ".ppm", ".ppm", {"--set", "Tiky=horizontal cross"}},
    };
    std::string error;
    std::map<std::string, uint64_t> basePeaks;
    for (const PeakCase& c : cases) {
        const std::string name = std::string(c.what) + " " + std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(name);
        const std::string kind = std::to_string(c.colorPlanes) + (c.alpha ? "a" : "") + "-" + std::to_string(c.depth);
        const std::string input = Path("in-" + kind + c.input);
        const std::string output = Path(std::string("out") + c.output);
        HostDocument doc;
        ASSERT_TRUE(HostDocumentCreate(&doc, c.width, c.height, c.colorPlanes, c.alpha, c.depth));
        ASSERT_TRUE(HostImageWrite(doc, input, input, &error)) << error;
        doc = HostDocument();
        // What the program holds with a 1 x 1 image of the same formats.
        const std::string key = std::string(c.input) + c.output;
        if (!basePeaks.count(key)) {
            HostDocument one;
            ASSERT_TRUE(HostDocumentCreate(&one, 1, 1, c.colorPlanes, c.alpha, c.depth));
            const std::string oneInput = Path("one-" + kind + c.input);
            ASSERT_TRUE(HostImageWrite(one, oneInput, oneInput, &error)) << error;
            const MeasuredRun base = RunMeasured({oneInput, Path(std::string("one-out") + c.output)}, "base");
            ASSERT_EQ(base.exitCode, 0) << base.errors;
            basePeaks[key] = base.peakBytes;
        }

        HostRunPlan plan;
        plan.render = true;
        plan.output = std::string(c.output) == ".ppm" || std::string(c.output) == ".pfm" ? HostOutputKind::kNetpbm
                                                                                        : HostOutputKind::kOiio;
        plan.outputName = output;
        plan.processors = HostProcessorCount();
        const bool netpbm = std::string(c.input) == ".ppm" || std::string(c.input) == ".pfm";
        const int32_t planes = c.colorPlanes + (c.alpha ? 1 : 0);
        const HostImageShape shape{c.width, c.height, planes, c.depth,
                                   netpbm ? 0 : HostImageReaderBytes(c.width, c.height, planes, 1)};
        std::vector<std::string> args = c.options;
        uint64_t maskPeak = 0;
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--select") {
                plan.selection = true;
                plan.filterWidth = 2000;
                plan.filterHeight = 1400;
            } else if (args[i] == "--set") {
                plan.crossColumns = 4;
                plan.crossRows = 3;
            } else if (args[i] == "mask") {
                plan.selection = true;
                args[i] = Path("mask.png");
                HostDocument mask;
                ASSERT_TRUE(HostDocumentCreate(&mask, c.width, c.height, 1, false, 8));
                std::fill(mask.pixels.begin(), mask.pixels.end(), uint8_t(255));
                ASSERT_TRUE(HostImageWrite(mask, args[i], args[i], &error)) << error;
                // Its check counts the input as the program holds it then.
                HostRunPlan maskPlan;
                maskPlan.mask = true;
                maskPeak = uint64_t(c.width) * uint64_t(c.height) * uint64_t(planes * c.depth / 8) +
                           HostRunPeakBytes(HostImageShape{c.width, c.height, 1, 8,
                                                           HostImageReaderBytes(c.width, c.height, 1, 1)},
                                            maskPlan);
            }
        }
        args.push_back(input);
        args.push_back(output);
        const MeasuredRun run = RunMeasured(args, "run");
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const uint64_t base = basePeaks[key];
        const uint64_t estimate = base + std::max(HostRunPeakBytes(shape, plan), maskPeak);
        HostRunPlan oneWorker = plan;
        oneWorker.processors = 1;
        const uint64_t oneWorkerEstimate = base + std::max(HostRunPeakBytes(shape, oneWorker), maskPeak);
        SCOPED_TRACE(testing::Message() << "peak " << run.peakBytes / kMB << " MB, estimate " << estimate / kMB
                                        << " MB, with one worker " << oneWorkerEstimate / kMB << " MB");
        EXPECT_LE(run.peakBytes, estimate);
        EXPECT_LE(double(oneWorkerEstimate), 1.6 * double(run.peakBytes));
        fs::remove(input);
        fs::remove(output);
    }
}

// A PNG of 36000 x 36000 RGB pixels of zeros (3.8 MB), whose run takes more than 10 GB, is refused
// from its header at once under an address space of 6 GiB, in one line that names the memory it
// needs and the 6144 MB the program may have; nothing is written. Where the program read it as far
// as that limit let it, it worked for 24 s up to 3.9 GB before it failed. A 12000 x 6000 PNG renders
// under the same limit.
TEST_F(RunMemory, AnImageWhoseRunCannotFitIsRefusedFromItsHeader)
{
    const rlim_t sixGiB = rlim_t(6) << 30;
    const std::string huge = Path("huge.png");
    WriteZeroPng(huge, 36000, 36000, 8, 2);
    ASSERT_LT(fs::file_size(huge), uint64_t(8) << 20);
    for (const char* output : {"huge-out.png", "huge-out.ppm"}) {
        SCOPED_TRACE(output);
        const MeasuredRun run = RunMeasured({huge, Path(output)}, "huge", sixGiB);
        EXPECT_EQ(run.exitCode, 1) << run.errors;
        EXPECT_LT(run.seconds, 1.0);
        EXPECT_LT(run.peakBytes, uint64_t(64) << 20);
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        const std::string told = "the 36000x36000 image needs ";
        const size_t at = run.errors.find(told);
        ASSERT_NE(at, std::string::npos) << run.errors;
        const uint64_t needed = std::stoull(run.errors.substr(at + told.size()));
        EXPECT_GT(needed, uint64_t(10) << 10) << run.errors;
        EXPECT_NE(run.errors.find(" MB of memory, more than the 6144 MB the program may have"), std::string::npos)
            << run.errors;
        EXPECT_FALSE(fs::exists(Path(output)));
    }
    fs::remove(huge);

    const std::string wide = Path("wide.png");
    WriteZeroPng(wide, 12000, 6000, 8, 2);
    const MeasuredRun run = RunMeasured({wide, Path("wide-out.ppm")}, "wide", sixGiB);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(run.errors.empty()) << run.errors;
    HostDocument back;
    std::string error;
    ASSERT_TRUE(HostImageRead(Path("wide-out.ppm"), &back, &error)) << error;
    EXPECT_EQ(back.width, 12000);
    EXPECT_EQ(back.height, 6000);
}

// A refusal's figure is what the run needs: a 4096 x 2048 OpenEXR of half RGB, and of RGBA,
// refused under an address space of 600 MB, runs given that figure and 5 per cent more, and its
// output is whole, as oiiotool reads it. The first refusal came from a lower bound the header
// gave, and a run given it was refused again with a larger figure once OpenImageIO had the file
// open (of 8192 x 4096, 1385 MB, then 1517).
TEST_F(RunMemory, ARunGivenItsRefusalsFigureIsAdmitted)
{
    const struct {
        const char* name;
        const char* pattern;  // oiiotool's
        int channels;
    } cases[] = {
        {"RGB", "fill:top=0.2,0.4,0.6:bottom=0.9,0.5,0.1 4096x2048 3", 3},
        {"RGBA", "fill:top=0.2,0.4,0.6,1:bottom=0.9,0.5,0.1,0.5 4096x2048 4", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = Path("large.exr");
        const std::string output = Path("large-out.exr");
        ASSERT_EQ(std::system(("oiiotool --pattern " + std::string(c.pattern) + " -d half -o " + ShellQuote(input))
                                  .c_str()),
                  0);
        const MeasuredRun refused = RunMeasured({input, output}, "refused", rlim_t(600) * kMB);
        ASSERT_EQ(refused.exitCode, 1) << refused.errors;
        EXPECT_EQ(std::count(refused.errors.begin(), refused.errors.end(), '\n'), 1) << refused.errors;
        const std::string told = "the 4096x2048 image needs ";
        const size_t at = refused.errors.find(told);
        ASSERT_NE(at, std::string::npos) << refused.errors;
        const uint64_t needed = std::stoull(refused.errors.substr(at + told.size()));
        EXPECT_NE(refused.errors.find(" MB of memory, more than the 600 MB the program may have"), std::string::npos)
            << refused.errors;
        EXPECT_FALSE(fs::exists(output));

        const MeasuredRun run = RunMeasured({input, output}, "admitted", rlim_t(double(needed) * 1.05) * kMB);
        ASSERT_EQ(run.exitCode, 0) << "given " << needed << " MB and 5 per cent: " << run.errors;
        EXPECT_TRUE(run.errors.empty()) << run.errors;
        // oiiotool reads every pixel of it.
        EXPECT_EQ(std::system(("oiiotool --stats " + ShellQuote(output) + " | grep -q ': 4096 x 2048, " +
                               std::to_string(c.channels) + " channel'")
                                  .c_str()),
                  0);
        fs::remove(input);
        fs::remove(output);
    }
}

// A palette PNG is read as an RGB document, of three planes, and with a transparency chunk as an
// RGBA one: its header's check counted four planes in every palette, so that one of 40000 x 30000
// (an RGB document of 3.6 GB) was refused as larger than the host holds. Without the chunk, the
// memory check is asked about three planes of 8 bits and, under an address space of 6 GiB, the
// run is refused by the memory it needs; with it, by the 4096 MB the host holds, before the memory
// is looked at.
TEST_F(RunMemory, APalettePngIsCountedAsTheRgbItMakes)
{
    const struct {
        const char* name;
        std::string chunks;
        const char* told;
    } cases[] = {
        {"a palette", PngChunk("PLTE", std::string(3, '\0')), "the 40000x30000 image needs "},
        {"a palette and its transparency",
         PngChunk("PLTE", std::string(3, '\0')) + PngChunk("tRNS", std::string(1, '\0')),
         "the 40000x30000 image makes a document larger than the 4096 MB tarvola-host holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = Path("palette.png");
        WriteZeroPng(input, 40000, 30000, 8, 3, c.chunks);
        ASSERT_LT(fs::file_size(input), uint64_t(2) << 20);
        std::vector<HostImageShape> asked;
        HostDocument doc;
        std::string error;
        EXPECT_FALSE(HostImageRead(input, &doc, &error, [&](const HostImageShape& shape, std::string* why) {
            asked.push_back(shape);
            *why = "refused here";
            return false;
        }));
        if (c.chunks.find("tRNS") != std::string::npos) {
            EXPECT_TRUE(asked.empty()) << "the memory check is asked about a document the host does not hold";
        } else {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].planes, 3);
            EXPECT_EQ(asked[0].depth, 8);
        }
        const MeasuredRun run = RunMeasured({input, Path("palette-out.png")}, "palette", rlim_t(6) << 30);
        EXPECT_EQ(run.exitCode, 1) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        EXPECT_NE(run.errors.find(c.told), std::string::npos) << run.errors;
        EXPECT_FALSE(fs::exists(Path("palette-out.png")));
        fs::remove(input);
    }
}

}  // namespace
