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
        return RunMeasuredUnder(args, tag, RLIMIT_AS, addressSpace);
    }
    // The same under a limit of the resource given (RLIMIT_AS, RLIMIT_DATA); a run that has not
    // ended after kMostSeconds is ended by SIGALRM.
    static constexpr unsigned kMostSeconds = 300;
    MeasuredRun RunMeasuredUnder(const std::vector<std::string>& args, const std::string& tag, int resource,
                                 rlim_t bytes) const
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
            const rlimit limit{bytes, bytes};
            ::setrlimit(resource, &limit);
            ::alarm(kMostSeconds);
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

// An OpenEXR render of RGBA (premultiplied 0.125, 0.25, 0.375, 0.5), a depth Z running down the
// picture and empty layers of four channels, `channels` in all, of width x height half samples so
// compressed: oiiotool's arguments that make it. Its many channels compress to next to nothing.
std::string RenderOfLayers(int channels, int width, int height, const char* compression)
{
    const std::string size = " " + std::to_string(width) + "x" + std::to_string(height) + " ";
    std::string names = "R,G,B,A,Z";
    for (int c = 5; c < channels; ++c)
        names += ",aov" + std::to_string((c - 5) / 4) + "." + "RGBA"[(c - 5) % 4];
    return "--pattern constant:color=0.125,0.25,0.375,0.5" + size + "4 --pattern fill:top=0.25:bottom=0.9" + size +
           "1 --chappend --pattern constant:color=0" + size + std::to_string(channels - 5) + " --chappend --chnames " +
           names + " -d half --compression " + compression;
}

// A refusal's figure is what the run needs, under a limit on the address space (ulimit -v) or on
// the data (ulimit -d): each input, refused under 150 MB, runs given that figure and 5 per cent
// more, and its output is whole, as oiiotool reads it; given the figure itself (where a run hung or
// crashed below what it needed), it ends, with its output or one line. OpenEXR
// decodes every channel of a chunk of 16 to 256 rows, which the figure counted of the picture
// alone: a render of 73 to 201 channels given its figure failed as damaged, or ended by SIGSEGV
// with nothing said. Under a limit on the data, what a run was given was refused again with a
// larger figure once OpenImageIO was loaded, or it hung, as OpenImageIO's threads did not start.
// The first refusal came from a lower bound the header gave, and a run given it was refused again
// with a larger figure once OpenImageIO had the file open (of 8192 x 4096, 1385 MB, then 1517).
// The renders' outputs are their RGBA, within DWA's loss: its colour the greatest of each channel,
// and the least too where the picture fills its 2:1 frame.
TEST_F(RunMemory, ARunGivenItsRefusalsFigureIsAdmitted)
{
    const struct {
        const char* name;
        std::string made;   // oiiotool's arguments that make the input
        const char* input;  // its name
        int resource;
        int width, height, channels;  // the output's
        bool rgba;                    // the output is the renders' RGBA
        bool atItsFigure;             // a run is given the figure itself too
    } cases[] = {
        {"half RGB", "--pattern fill:top=0.2,0.4,0.6:bottom=0.9,0.5,0.1 4096x2048 3 -d half", "large.exr", RLIMIT_AS,
         4096, 2048, 3, false, false},
        {"half RGBA", "--pattern fill:top=0.2,0.4,0.6,1:bottom=0.9,0.5,0.1,0.5 4096x2048 4 -d half", "large.exr",
         RLIMIT_AS, 4096, 2048, 4, false, false},
        {"8-bit PNG, ulimit -d", "--pattern fill:top=0.2,0.4,0.6:bottom=0.9,0.5,0.1 4096x2048 3 -d uint8", "large.png",
         RLIMIT_DATA, 4096, 2048, 3, false, true},
        {"float RGBA, ulimit -d", "--pattern fill:top=0.2,0.4,0.6,1:bottom=0.9,0.5,0.1,0.5 4096x2048 4 -d float",
         "large.exr", RLIMIT_DATA, 4096, 2048, 4, false, true},
        {"73 channels, DWAB", RenderOfLayers(73, 1024, 512, "dwab"), "render.exr", RLIMIT_AS, 1024, 512, 4, true,
         false},
        {"201 channels, DWAB, ulimit -d", RenderOfLayers(201, 1024, 512, "dwab"), "render.exr", RLIMIT_DATA, 1024,
         512, 4, true, true},
        {"201 channels, DWAA", RenderOfLayers(201, 1024, 512, "dwaa"), "render.exr", RLIMIT_AS, 1024, 512, 4, true,
         false},
        {"200 channels, DWAA, 8192 x 128", RenderOfLayers(200, 8192, 128, "dwaa"), "render.exr", RLIMIT_AS, 8192, 128,
         4, true, true},
        {"73 channels, PIZ, ulimit -d", RenderOfLayers(73, 1024, 512, "piz"), "render.exr", RLIMIT_DATA, 1024, 512,
         4, true, true},
        {"201 channels, ZIP", RenderOfLayers(201, 1024, 512, "zip"), "render.exr", RLIMIT_AS, 1024, 512, 4, true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = Path(c.input);
        const std::string output = Path("large-out.exr");
        ASSERT_EQ(std::system(("oiiotool " + c.made + " -o " + ShellQuote(input)).c_str()), 0);
        const MeasuredRun refused = RunMeasuredUnder({input, output}, "refused", c.resource, rlim_t(150) * kMB);
        ASSERT_EQ(refused.exitCode, 1) << refused.errors;
        EXPECT_EQ(std::count(refused.errors.begin(), refused.errors.end(), '\n'), 1) << refused.errors;
        const std::string told = "the " + std::to_string(c.width) + "x" + std::to_string(c.height) + " image needs ";
        const size_t at = refused.errors.find(told);
        ASSERT_NE(at, std::string::npos) << refused.errors;
        const uint64_t needed = std::stoull(refused.errors.substr(at + told.size()));
        EXPECT_NE(refused.errors.find(" MB of memory, more than the 150 MB the program may have"), std::string::npos)
            << refused.errors;
        EXPECT_FALSE(fs::exists(output));

        if (c.atItsFigure) {
            const MeasuredRun exact = RunMeasuredUnder({input, output}, "exact", c.resource, rlim_t(needed) * kMB);
            EXPECT_TRUE(exact.exitCode == 0 || (exact.exitCode == 1 && Lines(exact.errors) == 1))
                << "given " << needed << " MB: exit " << exact.exitCode << ": " << exact.errors;
            fs::remove(output);
        }

        const MeasuredRun run =
            RunMeasuredUnder({input, output}, "admitted", c.resource, rlim_t(double(needed) * 1.05) * kMB);
        ASSERT_EQ(run.exitCode, 0) << "given " << needed << " MB and 5 per cent: " << run.errors;
        EXPECT_TRUE(run.errors.empty()) << run.errors;
        // oiiotool reads every pixel of it: the renders' least and greatest of each channel.
        const std::string stats = "oiiotool --stats " + ShellQuote(output);
        EXPECT_EQ(std::system((stats + " | grep -q ': *" + std::to_string(c.width) + " x *" + std::to_string(c.height) +
                               ", " + std::to_string(c.channels) + " channel'")
                                  .c_str()),
                  0);
        if (c.rgba) {
            FILE* pipe = popen((stats + " | sed -n 's/.*Stats \\(Min\\|Max\\): \\([^(]*\\).*/\\2/p'").c_str(), "r");
            ASSERT_NE(pipe, nullptr);
            std::vector<double> ranges;
            for (double v; std::fscanf(pipe, "%lf", &v) == 1;)
                ranges.push_back(v);
            ASSERT_EQ(pclose(pipe), 0);
            const double rgba[] = {0.125, 0.25, 0.375, 0.5};
            ASSERT_EQ(ranges.size(), 8u);
            for (size_t i = c.width == 2 * c.height ? 0 : 4; i < ranges.size(); ++i)
                EXPECT_NEAR(ranges[i], rgba[i % 4], 3e-3) << (i < 4 ? "least" : "greatest") << ", channel " << i % 4;
        }
        fs::remove(input);
        fs::remove(output);
    }
}

// Without a limit, OpenEXR decodes a render's chunks of all its channels on a thread a processor,
// two buffers a thread: the peak of a run of a render of many channels stays within the figure
// its header gave, which counted the picture alone and was far short (1374 MB against some 220
// for a render of 201 channels in DWAB of 2048 x 1024); here of 1024 x 512, in DWAB and ZIP. What
// the program holds with a 1 x 1 OpenEXR is taken from a run of one; the figure is that of the
// shape the header puts to the memory check, on the threads it chose. And where the memory does
// not hold the buffers of those threads, the header asks about fewer, each shape smaller, and the
// render is read on the first the check admits.
TEST_F(RunMemory, AManyChannelRenderPeaksWithinItsFigure)
{
    const std::string one = Path("one.exr");
    ASSERT_EQ(std::system(("oiiotool --pattern constant:color=0.1,0.2,0.3,1 1x1 4 -d half -o " + ShellQuote(one))
                              .c_str()),
              0);
    const MeasuredRun base = RunMeasured({one, Path("one-out.exr")}, "base");
    ASSERT_EQ(base.exitCode, 0) << base.errors;
    for (const char* compression : {"dwab", "zip"}) {
        SCOPED_TRACE(compression);
        const std::string input = Path("render.exr");
        const std::string output = Path("render-out.exr");
        ASSERT_EQ(
            std::system(("oiiotool " + RenderOfLayers(201, 1024, 512, compression) + " -o " + ShellQuote(input))
                            .c_str()),
            0);
        std::vector<HostImageShape> asked;
        HostDocument doc;
        std::string error;
        ASSERT_TRUE(HostImageRead(input, &doc, &error, [&](const HostImageShape& shape, std::string*) {
            asked.push_back(shape);
            return true;
        })) << error;
        doc = HostDocument();
        ASSERT_FALSE(asked.empty());
        HostRunPlan plan;
        plan.render = true;
        plan.output = HostOutputKind::kOiio;
        plan.outputName = output;
        plan.processors = HostProcessorCount();
        const uint64_t figure = base.peakBytes + HostRunPeakBytes(asked.front(), plan);
        const MeasuredRun run = RunMeasured({input, output}, "render");
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_LE(run.peakBytes, figure) << "peak " << run.peakBytes / kMB << " MB, figure " << figure / kMB << " MB";

        std::vector<uint64_t> readers;
        ASSERT_TRUE(HostImageRead(input, &doc, &error, [&](const HostImageShape& shape, std::string* why) {
            readers.push_back(shape.readerBytes);
            *why = "refused here";
            return readers.size() > 1;
        })) << error;
        EXPECT_EQ(doc.width, 1024);
        EXPECT_TRUE(doc.hasAlpha);
        ASSERT_GE(readers.size(), 2u);
        EXPECT_LT(readers[1], readers[0]);
        doc = HostDocument();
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
