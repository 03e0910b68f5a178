// The tarvola-host program: a successful run over the real module, and the errors that must end
// with one clear line, a non-zero exit and no output file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "ScriptedModule.h"
#include "hostsim/HostImageFile.h"
#include "hostsim/HostPlatform.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int exitCode;
    std::string errors;
};

class TarvolaHostCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("tarvola-host-cli-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        input_ = Path("in.ppm");
        std::string error;
        ASSERT_TRUE(HostImageWrite(PatternDocument(6, 4, 3, false, 8), input_, input_, &error)) << error;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Runs tarvola-host with the arguments (each quoted for the shell).
    RunResult Run(const std::vector<std::string>& args, const std::string& tag = "run") const
    {
        std::string command = Quote(TARVOLA_HOST_PATH);
        for (const std::string& arg : args)
            command += " " + Quote(arg);
        const std::string errors = Path(tag + ".stderr");
        command += " 2>" + Quote(errors);
        const int status = std::system(command.c_str());
        std::ifstream in(errors);
        std::stringstream text;
        text << in.rdbuf();
        return RunResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
    }

    static std::string Quote(const std::string& text)
    {
        std::string quoted = "'";
        for (char c : text)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }

    fs::path dir_;
    std::string input_;
};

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

TEST_F(TarvolaHostCli, FindsTheModuleBesideItself)
{
    if (fs::path(TARVOLA_HOST_PATH).parent_path() != fs::path(TARVOLA_MODULE_PATH).parent_path())
        GTEST_SKIP() << "the module is not built beside the host";
    const RunResult run = Run({input_, Path("out.ppm")});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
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
    const int status = std::system((Quote(TARVOLA_HOST_PATH) + " --help >" + Quote(out)).c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    for (const char* option : {"--module", "--set", "--record", "--select", "--mask", "--dialog"})
        EXPECT_NE(text.str().find(option), std::string::npos) << option;
}

// The real module played in-process: every lock undone, every buffer freed, the image kept.
TEST(HostSessionWithModule, LeavesNoLocksOrBuffersBehind)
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
