// tarvola-host: plays the filter module over an image file like an image editor would, and
// writes the filtered image.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "host/EnumCodes.h"
#include "hostsim/HostDescriptor.h"
#include "hostsim/HostExceptionWords.h"
#include "hostsim/HostImageFile.h"
#include "hostsim/HostKeys.h"
#include "hostsim/HostMessageText.h"
#include "hostsim/HostOutputFile.h"
#include "hostsim/HostPlatform.h"
#include "hostsim/HostRunMemory.h"
#include "hostsim/HostSession.h"
#include "projection/ProjectionCodes.h"
#if TARVOLA_HOST_THREADS
#include "hostsim/HostStreamedOutput.h"
#endif

namespace {

const char kUsage[] =
    "usage: tarvola-host [options] INPUT OUTPUT\n"
    "Plays the filter module over INPUT and writes the result to OUTPUT.\n"
    "\n"
    "options:\n"
    "  --module PATH     the module to play (default: " TARVOLA_MODULE_FILE " beside this program)\n"
    "  --set KEY=VALUE   a scripting key the module plays back (repeatable); integers, floats,\n"
    "                    booleans (0, 1, true, false), enumerations by name (Toky=Mollweide)\n"
    "                    or four-character code\n"
    "  --record FILE     write the descriptor the module recorded, as KEY=VALUE lines\n"
    "  --select X,Y,W,H  a rectangular selection\n"
    "  --mask FILE       a grey image of the document's size as the selection mask\n"
    "  --dialog          ask the module for its dialog\n"
    "  --help            show this text\n";

struct Options {
    std::string input;
    std::string output;
    std::string module;
    std::string record;
    std::string mask;
    bool select = false;
    VRect selection{};
    bool dialog = false;
    std::vector<DescriptorItem> settings;
};

// The files a run reads and writes, their names taken as it starts: a module (its file dialog)
// or a library that moves the current folder meanwhile moves none of them.
struct RunFiles {
    HostFileName input;
    HostFileName output;
    HostFileName record;
    HostFileName mask;
    std::string module;
};

RunFiles TakeFileNames(const Options& options)
{
    RunFiles files;
    files.input = options.input;
    files.output = options.output;
    files.record = options.record;
    files.mask = options.mask;
    files.module = options.module;
    if (files.module.empty()) {
        const std::string folder = HostExecutableFolder();
        if (!folder.empty())
            files.module = (std::filesystem::path(folder) / TARVOLA_MODULE_FILE).string();
    } else {
        // A module named without a folder is the one in the current folder, not one of the
        // system's library path.
        std::error_code failure;
        const std::filesystem::path whole = std::filesystem::absolute(options.module, failure);
        if (!failure)
            files.module = whole.string();
    }
    return files;
}

// What a module's result code means, in words: the protocol's codes and the module's own.
std::string ResultInWords(OSErr result)
{
    switch (result) {
    case 1:
        return "it refused the document (its message is above)";
    case 3:
        return "it could not allocate its work buffers";
    case 99:
        return "it could not open a file";
    case 999:
        return "it could not make its image of the document (too small or too large for its input "
               "projection, or out of memory)";
    case kReadErr:
        return "a file could not be read";
    case kWriteErr:
        return "a file could not be written";
    case kFileNotFoundErr:
        return "a file was not found";
    case kMemFullErr:
        return "out of memory";
    case kUserCanceledErr:
        return "cancelled";
    case kFilterBadParameters:
        return "its parameter or data handle was missing";
    default:
        return result > 0 ? "an error of its own" : "an error of the host";
    }
}

// Every failure is told on one line: what it quotes of the user's input and of the libraries'
// words is already escaped and cut, and the line as a whole is held to one line of a terminal
// here, whatever reached it.
void PrintError(const std::string& message)
{
    std::fprintf(stderr, "tarvola-host: %s\n", HostMessageEscaped(message, kHostMessageChars).c_str());
}

int Fail(const std::string& message)
{
    PrintError(message);
    return 1;
}

// A mistake on the command line.
int UsageError(const std::string& message)
{
    PrintError(message);
    return 2;
}

bool ParseSelection(const std::string& text, VRect* rect)
{
    long long v[4];
    const char* p = text.c_str();
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        v[i] = std::strtoll(p, &end, 10);
        if (end == p || v[i] < INT32_MIN || v[i] > INT32_MAX)
            return false;
        if (i < 3 && *end != ',')
            return false;
        if (i == 3 && *end != '\0')
            return false;
        p = end + 1;
    }
    if (v[2] <= 0 || v[3] <= 0 || v[0] + v[2] > INT32_MAX || v[1] + v[3] > INT32_MAX)
        return false;
    *rect = VRect{int32_t(v[1]), int32_t(v[0]), int32_t(v[1] + v[3]), int32_t(v[0] + v[2])};
    return true;
}

// Returns -1 to go on, else the exit code.
int ParseArguments(int argc, char** argv, Options* options)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--dialog") {
            options->dialog = true;
            continue;
        }
        if (arg == "--module" || arg == "--set" || arg == "--record" || arg == "--select" || arg == "--mask") {
            if (i + 1 >= argc)
                return UsageError(arg + " needs a value");
            const std::string value = argv[++i];
            if (arg == "--module") {
                options->module = value;
            } else if (arg == "--record") {
                options->record = value;
            } else if (arg == "--mask") {
                options->mask = value;
            } else if (arg == "--select") {
                if (!ParseSelection(value, &options->selection))
                    return UsageError("bad selection " + HostMessageQuote(value) + " (expected X,Y,W,H)");
                options->select = true;
            } else {
                DescriptorItem item;
                std::string error;
                if (!HostKeyParseSetting(value, &item, &error))
                    return UsageError(error);
                options->settings.push_back(item);
            }
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-')
            return UsageError("unknown option " + HostMessageQuote(arg));
        positional.push_back(arg);
    }
    if (positional.size() != 2)
        return UsageError("expected INPUT and OUTPUT (see --help)");
    if (options->select && !options->mask.empty())
        return UsageError("--select and --mask exclude each other");
    options->input = positional[0];
    options->output = positional[1];
    return -1;
}

// What the run does with the input, for the memory it takes: the module renders it, its filter
// rectangle, selection and input projection as the options give them, with as many workers as
// the module starts, and writes the output's format.
HostRunPlan PlanOfRun(const Options& options)
{
    HostRunPlan plan;
    plan.render = true;
    plan.output = HostNetpbmHandles(options.output) ? HostOutputKind::kNetpbm : HostOutputKind::kOiio;
    plan.outputName = options.output;
    plan.imageLibrary = HostImageNeedsLibrary(options.input) || HostImageNeedsLibrary(options.output) ||
                        (!options.mask.empty() && HostImageNeedsLibrary(options.mask));
    plan.processors = HostProcessorCount();
    plan.selection = options.select || !options.mask.empty();
    if (options.select) {
        plan.filterWidth = int64_t(options.selection.right) - options.selection.left;
        plan.filterHeight = int64_t(options.selection.bottom) - options.selection.top;
    }
    // The module cuts a cube cross into faces of their own; the last key given holds.
    const FourCC inputKey = MakeFourCC('T', 'i', 'k', 'y');
    for (const DescriptorItem& item : options.settings) {
        int32_t input = -1;
        if (item.key != inputKey || !EnumCodeToIndex(kEnumInputType, item.enumValue, &input))
            continue;
        plan.crossColumns = input == kInputHorizontalCross ? 4 : input == kInputVerticalCross ? 3 : 0;
        plan.crossRows = input == kInputHorizontalCross ? 3 : input == kInputVerticalCross ? 4 : 0;
    }
    return plan;
}

// Turns a grey image into the document's 8-bit selection mask.
bool LoadMask(const HostFileName& path, HostDocument* doc, std::string* error)
{
    HostDocument mask;
    // The selection is made while the mask is held, beside the input the program holds; the
    // selection during the render was counted with the input.
    HostRunPlan plan;
    plan.mask = true;
    plan.imageLibrary = HostImageNeedsLibrary(path.path);
    plan.processors = HostProcessorCount();
    const HostMemoryCheck fits = [&](const HostImageShape& shape, std::string* why) {
        return HostRunMemoryFits(shape, plan, why);
    };
    if (!HostImageRead(path, &mask, error, fits))
        return false;
    if (mask.colorPlanes != 1) {
        *error = "not a grey image";
        return false;
    }
    if (mask.width != doc->width || mask.height != doc->height) {
        *error = "its size differs from the input's";
        return false;
    }
    doc->mask.resize(size_t(doc->width) * size_t(doc->height));
    const double full = mask.depth == 8 ? 255.0 : mask.depth == 16 ? double(kHostFull16) : 1.0;
    for (int32_t y = 0; y < doc->height; ++y) {
        for (int32_t x = 0; x < doc->width; ++x) {
            const double v = HostDocumentGetSample(mask, x, y, 0) / full;
            const double clamped = v > 1.0 ? 1.0 : v > 0.0 ? v : 0.0;
            doc->mask[size_t(y) * size_t(doc->width) + size_t(x)] = uint8_t(clamped * 255.0 + 0.5);
        }
    }
    return true;
}

// A record refused for naming an image the run reads or writes: a mistake on the command line.
int RecordIsImage(const Options& options, const char* what)
{
    return UsageError("--record " + HostMessageQuote(options.record) + " is the " + what + " image");
}

// Whether two paths name one file: the same file where both exist, else the same absolute path.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code failure;
    if (std::filesystem::equivalent(a, b, failure))
        return true;
    const std::filesystem::path first = std::filesystem::weakly_canonical(a, failure);
    if (failure)
        return false;
    return first == std::filesystem::weakly_canonical(b, failure) && !failure;
}

// The record may not take the place of an image the run reads or writes; a character device
// (/dev/null) takes whatever is written to it.
int CheckRecordPath(const Options& options)
{
    if (options.record.empty())
        return -1;
    std::error_code failure;
    if (std::filesystem::is_character_file(std::filesystem::status(options.record, failure)))
        return -1;
    const struct {
        const std::string& path;
        const char* what;
    } images[] = {{options.output, "output"}, {options.input, "input"}, {options.mask, "mask"}};
    for (const auto& image : images)
        if (!image.path.empty() && SameFile(options.record, image.path))
            return RecordIsImage(options, image.what);
    if (std::filesystem::is_directory(std::filesystem::symlink_status(options.record, failure)))
        return UsageError("--record " + HostMessageQuote(options.record) + " is a folder");
    return -1;
}

// Settles where the output and the record go, before the module loads: every name that cannot be
// written is refused here, with nothing changed. A device or a pipe is opened (a FIFO's reader
// waited for once every name has been looked at), and two names that lead to one pipe, or to one
// file through the program's descriptors, are refused as one file named twice is, and so is a
// record through a descriptor open on the input or the mask.
int SettleTargets(const Options& options, const HostDocument& doc, RunFiles* files)
{
    std::string error;
    if (!HostImageWriterReady(doc, options.output, &error))
        return Fail("cannot write " + HostMessageQuote(options.output) + ": " + error);
    const struct {
        HostFileName* file;
        const std::string& named;
    } targets[] = {{&files->output, options.output}, {&files->record, options.record}};
    for (const bool mayWait : {false, true})
        for (const auto& target : targets)
            if (!target.named.empty() && !HostFileOpenTarget(target.file, mayWait, &error))
                return Fail("cannot write " + HostMessageQuote(target.named) + ": " + error);
    if (options.record.empty())
        return -1;
    if (HostFileTargetsMeet(files->record, files->output))
        return RecordIsImage(options, "output");
    // A descriptor open on the input or the mask, which the check of names tells only where /proc
    // shows where the descriptor leads.
    if (HostFileTargetIsFile(files->record, files->input))
        return RecordIsImage(options, "input");
    if (!options.mask.empty() && HostFileTargetIsFile(files->record, files->mask))
        return RecordIsImage(options, "mask");
    return -1;
}

// Writes the recorded descriptor, as KEY=VALUE lines, into a file made beside its target, and
// hands it to the disk, where a full or failing disk shows; the caller commits it.
bool WriteRecord(const std::vector<DescriptorItem>& items, HostOutputFile* file, const HostFileName& path,
                 std::string* error)
{
    if (!file->Create(path, error))
        return false;
    for (const DescriptorItem& item : items) {
        const std::string line = HostKeyFormatItem(item) + "\n";
        if (std::fwrite(line.data(), 1, line.size(), file->Stream()) != line.size()) {
            *error = file->Explained(std::strerror(errno));
            return false;
        }
    }
    return file->Settle(error);
}

// What a commit that failed left changed beside the failed file: what was at its own name where
// it could not be put back (a folder put there meanwhile), the other file where it took its place
// before the failed one and could not be taken back (the output, or the record where the output is
// a file reached through a descriptor), and the other target where it was written before the
// failure and keeps its new bytes (a file reached through a descriptor, a device, a pipe).
std::string ReplacedInWords(const HostCommitFailure& failure, const std::string& output, const std::string& record)
{
    const auto named = [&](size_t index) {
        return index == 0 ? "the output " + HostMessageQuote(output) : "the record " + HostMessageQuote(record);
    };
    std::string words;
    for (const HostCommitFailure::Replaced& replaced : failure.replaced) {
        const bool itself = replaced.index == failure.failed;
        words += itself ? "; what was at its name "
                        : "; " + named(replaced.index) + " was replaced before that, and its old file ";
        words += replaced.oldFile.empty() ? "cannot be put back on this file system"
                                          : "could not be put back: it is " + HostMessageQuote(replaced.oldFile);
    }
    for (const size_t index : failure.leftNew)
        words += "; " + named(index) + " was written before that and stays new";
    return words;
}

int Run(const Options& options, RunFiles files)
{
    if (files.module.empty())
        return Fail("cannot tell the folder this program is in, where its module is (/proc is not mounted, and it "
                    "was not started by a path): give --module");
    HostDocument doc;
    std::string error;
    const HostRunPlan plan = PlanOfRun(options);
    const HostMemoryCheck fits = [&](const HostImageShape& shape, std::string* why) {
        return HostRunMemoryFits(shape, plan, why);
    };
    if (!HostImageRead(files.input, &doc, &error, fits))
        return Fail("cannot read " + HostMessageQuote(options.input) + ": " + error);
    if (!options.mask.empty() && !LoadMask(files.mask, &doc, &error))
        return Fail("cannot use the mask " + HostMessageQuote(options.mask) + ": " + error);
    if (options.select) {
        const VRect& s = options.selection;
        if (s.left < 0 || s.top < 0 || s.right > doc.width || s.bottom > doc.height)
            return Fail("the selection lies outside the " + std::to_string(doc.width) + "x" +
                        std::to_string(doc.height) + " image");
        HostDocumentSelectRect(&doc, s);
    }
    const VRect filter = HostDocumentFilterRect(doc);
    if (filter.bottom <= filter.top)
        return Fail("the selection is empty");
    const int refused = SettleTargets(options, doc, &files);
    if (refused >= 0)
        return refused;

    HostModule module;
    if (!HostModuleLoad(files.module, &module, &error)) {
        const std::string& named = options.module.empty() ? files.module : options.module;
        return Fail("cannot load the module " + HostMessageQuote(named) + ": " +
                    HostMessageAboutFile(error, files.module));
    }

    int exitCode = 0;
    {
        HostConfig config;
        config.playInfo = options.dialog ? kPlayDisplay : kPlayDontDisplay;
        // The module never asks for input it has written: no second copy of a large document.
        config.keepRunSource = false;
        // The module's large work buffers (its cell grids) are touched only where it writes, as
        // under an image editor; the tests keep the marking pattern.
        config.markFreshBuffers = false;
        HostSession session(module.entry, std::move(doc), config);
        // A Netpbm output is written as the module stores it (and made before the run, where
        // other formats are made after it); the session goes on hearing the stores until Play
        // returns. A host that starts no threads writes every output after the run.
        HostOutputFile written;
        HostOutputFile* output = &written;
        std::function<bool()> writeOutput = [&] {
            return HostImageWriteBeside(session.Document(), files.output, options.output, &written, &error);
        };
#if TARVOLA_HOST_THREADS
        HostStreamedOutput streamed;
        if (streamed.Begin(session.Document(), filter, files.output, options.output)) {
            session.SetStoreListener(&streamed);
            writeOutput = [&] { return streamed.Finish(&error); };
            output = &streamed.File();
        }
#endif
        // A descriptor is always handed over, so that a run starts from the module's defaults
        // and the given keys, as a recorded action plays back.
        session.SetDescriptor(options.settings);
        const OSErr result = session.Play();
        session.SetStoreListener(nullptr);
        // A module that recorded nothing leaves an empty record.
        std::vector<DescriptorItem> recorded;
        if (!session.GetDescriptor(&recorded))
            recorded.clear();
        // An output streamed during the render is finished first, so that a disk it filled is told
        // of it; the record is then written and on the disk before any other output is written,
        // where a full disk stops the run early. The two then take their places together, both or
        // neither: a record that cannot be written leaves the output as it was, and an output the
        // record. A device or a pipe named as either gets its bytes last, once the other is in its
        // place.
        HostOutputFile record;
        const bool recording = !options.record.empty();
        const bool streaming = output != &written;
        HostOutputFile* const together[] = {output, &record};
        HostCommitFailure failure;
        const auto outputFailed = [&] {
            return Fail("cannot write " + HostMessageQuote(options.output) + ": " + output->Explained(error));
        };
        if (result != kNoErr)
            exitCode = Fail("the module failed: " + ResultInWords(result) + " (result " +
                            std::to_string(result) + ")");
        else if (streaming && !writeOutput())
            exitCode = outputFailed();
        else if (recording && !WriteRecord(recorded, &record, files.record, &error))
            exitCode = Fail("cannot write " + HostMessageQuote(options.record) + ": " + error);
        else if (!streaming && !writeOutput())
            exitCode = outputFailed();
        else if (!HostOutputFilesCommit(together, recording ? 2 : 1, &failure, &error))
            exitCode = Fail("cannot write " +
                            HostMessageQuote(failure.failed == 0 ? options.output : options.record) + ": " + error +
                            ReplacedInWords(failure, options.output, options.record));
    }
    HostModuleUnload(&module);
    return exitCode;
}

}  // namespace

// Nothing thrown ends the program uncaught: the files being written are removed on the way out,
// and the cause is reported like any other error.
int main(int argc, char** argv)
{
    // Before the program opens anything: the descriptors it was started with are the only ones a
    // name may lead to.
    HostNoteStartingDescriptors();
    HostNoteProgramPath(argc > 0 ? argv[0] : nullptr);
    // Before anything is written, the module's stores among them: a signal removes what is half
    // written, and a write past the file-size limit fails as a write.
    HostInstallInterruptHandler();
    // Under a limit on the address space or the data, what a run reserves is what its check
    // counted, and its threads' stacks are small.
    if (HostMemoryLimited()) {
        HostUseOneHeap();
        HostSetDefaultThreadStack(kHostLimitedThreadStack);
    }
    int code = 0;
    try {
        Options options;
        code = ParseArguments(argc, argv, &options);
        if (code < 0)
            code = CheckRecordPath(options);
        if (code < 0)
            code = Run(options, TakeFileNames(options));
    } catch (...) {
        code = Fail(HostExceptionInWords(std::current_exception(), "stopped"));
    }
    // The libraries' own teardown is skipped: every file the program writes is written and closed
    // by now, and a library that failed for want of memory (OpenImageIO) may leave its globals so
    // that their teardown ends the program by an abort after its error was told.
    std::fflush(stdout);
    std::_Exit(code);
}
