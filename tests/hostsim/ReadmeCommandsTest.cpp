// The README's own commands, run as a reader would type them (from the top of the tree, on the
// sample image that set-up writes), and what the README says of their results.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hostsim/HostImageFile.h"

namespace {

namespace fs = std::filesystem;

const char kHostCommand[] = "build/native/tarvola-host";

// The README's indented command blocks that run tarvola-host, continuation lines joined.
std::vector<std::string> ReadmeHostCommands(const std::string& readme)
{
    std::vector<std::string> commands;
    std::istringstream in(readme);
    std::string line;
    std::string pending;
    while (std::getline(in, line)) {
        if (line.rfind("    ", 0) != 0) {
            pending.clear();
            continue;
        }
        std::string text = line.substr(4);
        text.erase(0, text.find_first_not_of(' '));
        const bool continues = !text.empty() && text.back() == '\\';
        if (continues)
            text.pop_back();
        pending += text;
        if (continues)
            continue;
        if (pending.rfind(kHostCommand, 0) == 0)
            commands.push_back(pending);
        pending.clear();
    }
    return commands;
}

// The options the README says --help lists: the backticked "--" words of that paragraph.
std::vector<std::string> ReadmeHelpOptions(const std::string& readme)
{
    std::vector<std::string> options;
    const size_t start = readme.find("`tarvola-host --help` lists the options");
    if (start == std::string::npos)
        return options;
    const size_t end = readme.find("\n\n", start);
    const std::string paragraph = readme.substr(start, end - start);
    for (size_t at = paragraph.find("`--"); at != std::string::npos; at = paragraph.find("`--", at + 1)) {
        const size_t stop = paragraph.find_first_of(" `", at + 1);
        options.push_back(paragraph.substr(at + 1, stop - at - 1));
    }
    return options;
}

std::string LastWord(const std::string& command)
{
    std::istringstream in(command);
    std::string word;
    std::string last;
    while (in >> word)
        last = word;
    return last;
}

// Per-channel range of an image's pixels over rows [top, bottom) and columns [left, right).
struct ColourRange {
    double lo[3] = {1e9, 1e9, 1e9};
    double hi[3] = {-1e9, -1e9, -1e9};
};

ColourRange RangeOf(const HostDocument& doc, int32_t top, int32_t bottom, int32_t left, int32_t right)
{
    ColourRange range;
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x)
            for (int32_t p = 0; p < 3; ++p) {
                const double v = HostDocumentGetSample(doc, x, y, p);
                range.lo[p] = std::min(range.lo[p], v);
                range.hi[p] = std::max(range.hi[p], v);
            }
    return range;
}

// True when the pixel's every channel lies within the range, give or take a few levels.
bool WithinRange(const HostDocument& doc, int32_t x, int32_t y, const ColourRange& range)
{
    for (int32_t p = 0; p < 3; ++p) {
        const double v = HostDocumentGetSample(doc, x, y, p);
        if (v < range.lo[p] - 6 || v > range.hi[p] + 6)
            return false;
    }
    return true;
}

std::map<std::string, std::string> ReadRecord(const fs::path& file)
{
    std::map<std::string, std::string> keys;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return keys;
}

class ReadmeCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ifstream in(fs::path(TARVOLA_SOURCE_DIR) / "README.md");
        std::stringstream text;
        text << in.rdbuf();
        readme_ = text.str();
        ASSERT_FALSE(readme_.empty());
        sample_ = fs::path(TARVOLA_SOURCE_DIR) / "build" / "sample.png";
        ASSERT_TRUE(fs::exists(sample_)) << sample_ << " is missing: scripts/setup writes it";

        // A tree of the test's own with the program and the sample where the README has them.
        dir_ = fs::temp_directory_path() / ("tarvola-readme-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "build" / "native");
        fs::create_symlink(TARVOLA_HOST_PATH, dir_ / kHostCommand);
        fs::create_symlink(sample_, dir_ / "build" / "sample.png");
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Runs a command line with the shell in the test's tree; the exit code.
    int Shell(const std::string& command) const
    {
        const std::string line = "cd '" + dir_.string() + "' && TMPDIR='" + dir_.string() + "' " + command;
        const int status = std::system(line.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string readme_;
    fs::path sample_;
    fs::path dir_;
};

// Every tarvola-host command of the README runs, and its picture shows what the README says:
// the Mollweide map keeps the sample's centre in its centre and the backdrop in its corners,
// the little planet shows the sample's nadir in its centre and records the view it was given.
TEST_F(ReadmeCommands, EveryCommandDoesWhatTheReadmeSays)
{
    const std::vector<std::string> commands = ReadmeHostCommands(readme_);
    ASSERT_GE(commands.size(), 2u);
    HostDocument sample;
    std::string error;
    ASSERT_TRUE(HostImageRead(sample_.string(), &sample, &error)) << error;
    const int32_t w = sample.width;
    const int32_t h = sample.height;
    bool sawMollweide = false;
    bool sawPlanet = false;
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const std::string output = LastWord(command);
        ASSERT_EQ(Shell(command + " --record record.txt"), 0);
        HostDocument out;
        ASSERT_TRUE(HostImageRead((dir_ / output).string(), &out, &error)) << error;
        EXPECT_EQ(out.width, w);
        EXPECT_EQ(out.height, h);
        const std::map<std::string, std::string> record = ReadRecord(dir_ / "record.txt");
        if (command.find("Toky=Mollweide") != std::string::npos) {
            sawMollweide = true;
            EXPECT_TRUE(WithinRange(out, w / 2, h / 2, RangeOf(sample, h / 2 - 4, h / 2 + 4, w / 2 - 4, w / 2 + 4)));
            for (const auto& [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}})
                for (int32_t p = 0; p < 3; ++p)
                    EXPECT_EQ(HostDocumentGetSample(out, x, y, p), 255.0) << x << "," << y;
        }
        if (command.find("Toky=stereographic") != std::string::npos &&
            command.find("0034=-90") != std::string::npos) {
            sawPlanet = true;
            EXPECT_TRUE(WithinRange(out, w / 2, h / 2, RangeOf(sample, h - h / 50, h, 0, w)))
                << "the centre does not show the sample's bottom rows";
            EXPECT_EQ(record.at("0034"), "-90");
            EXPECT_EQ(record.at("0008"), "-90");
            EXPECT_EQ(record.at("0037"), "110");
            EXPECT_EQ(record.at("0014"), "110");
        }
    }
    EXPECT_TRUE(sawMollweide);
    EXPECT_TRUE(sawPlanet);
}

// --help lists every option the README names.
TEST_F(ReadmeCommands, HelpListsTheOptionsTheReadmeNames)
{
    const std::vector<std::string> options = ReadmeHelpOptions(readme_);
    ASSERT_GE(options.size(), 5u);
    ASSERT_EQ(Shell(std::string(kHostCommand) + " --help > help.txt"), 0);
    std::ifstream in(dir_ / "help.txt");
    std::stringstream help;
    help << in.rdbuf();
    for (const std::string& option : options)
        EXPECT_NE(help.str().find("  " + option + " "), std::string::npos) << option;
}

}  // namespace
