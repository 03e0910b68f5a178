// The commands of the README and of the pages of docs/, run as a reader would type them (from the
// top of the tree, on the sample image that set-up writes), and what the pages say of their
// results and of the program's options.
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
#include <utility>
#include <vector>

#include "hostsim/HostImageFile.h"

namespace {

namespace fs = std::filesystem;

const char kHostCommand[] = "build/native/tarvola-host";

// A page's indented command blocks that run tarvola-host, continuation lines joined.
std::vector<std::string> PageHostCommands(const std::string& page)
{
    std::vector<std::string> commands;
    std::istringstream in(page);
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

const char kHelpParagraph[] = "`tarvola-host --help` lists the options";

// The options a page says --help lists: the backticked "--" words of that paragraph.
std::vector<std::string> PageHelpOptions(const std::string& page)
{
    std::vector<std::string> options;
    const size_t start = page.find(kHelpParagraph);
    if (start == std::string::npos)
        return options;
    const size_t end = page.find("\n\n", start);
    const std::string paragraph = page.substr(start, end - start);
    for (size_t at = paragraph.find("`--"); at != std::string::npos; at = paragraph.find("`--", at + 1)) {
        const size_t stop = paragraph.find_first_of(" `", at + 1);
        options.push_back(paragraph.substr(at + 1, stop - at - 1));
    }
    return options;
}

// The options a --help text lists: the first word of each line that starts with "  --".
std::vector<std::string> HelpTextOptions(const std::string& help)
{
    std::vector<std::string> options;
    std::istringstream in(help);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("  --", 0) == 0)
            options.push_back(line.substr(2, line.find(' ', 2) - 2));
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

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ReadmeCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The README first, then the pages of docs/, by name.
        const fs::path root = TARVOLA_SOURCE_DIR;
        pages_.emplace_back("README.md", ReadText(root / "README.md"));
        ASSERT_FALSE(pages_[0].second.empty());
        std::vector<fs::path> docs;
        std::error_code none;
        for (const fs::directory_entry& entry : fs::directory_iterator(root / "docs", none))
            if (entry.path().extension() == ".md")
                docs.push_back(entry.path());
        std::sort(docs.begin(), docs.end());
        for (const fs::path& page : docs)
            pages_.emplace_back("docs/" + page.filename().string(), ReadText(page));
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

    std::vector<std::pair<std::string, std::string>> pages_;  // name, text
    fs::path sample_;
    fs::path dir_;
};

// Every tarvola-host command of the pages runs, and its picture shows what the README says: the
// Mollweide map, the README's main job, keeps the sample's centre in its centre and the backdrop
// in its corners, the little planet shows the sample's nadir in its centre and records the view
// it was given, and the icosahedron's net lies on the backdrop with its glue tabs in the tab
// colour it records.
TEST_F(ReadmeCommands, EveryCommandDoesWhatTheReadmeSays)
{
    std::vector<std::pair<std::string, std::string>> commands;  // page, command
    for (const auto& [name, text] : pages_)
        for (const std::string& command : PageHostCommands(text))
            commands.emplace_back(name, command);
    ASSERT_GE(commands.size(), 2u);
    HostDocument sample;
    std::string error;
    ASSERT_TRUE(HostImageRead(sample_.string(), &sample, &error)) << error;
    const int32_t w = sample.width;
    const int32_t h = sample.height;
    bool sawMollweide = false;
    bool sawPlanet = false;
    bool sawNet = false;
    for (const auto& [page, command] : commands) {
        SCOPED_TRACE(page + ": " + command);
        const std::string output = LastWord(command);
        ASSERT_EQ(Shell(command + " --record record.txt"), 0);
        HostDocument out;
        ASSERT_TRUE(HostImageRead((dir_ / output).string(), &out, &error)) << error;
        EXPECT_EQ(out.width, w);
        EXPECT_EQ(out.height, h);
        const std::map<std::string, std::string> record = ReadRecord(dir_ / "record.txt");
        if (command.find("Toky=Mollweide") != std::string::npos) {
            sawMollweide = sawMollweide || page == "README.md";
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
        if (command.find("Toky=icosahedron") != std::string::npos) {
            sawNet = true;
            for (const auto& [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1}})
                for (int32_t p = 0; p < 3; ++p)
                    EXPECT_EQ(HostDocumentGetSample(out, x, y, p), 255.0) << x << "," << y;
            const double tab[3] = {std::stod(record.at("0001")), std::stod(record.at("0002")),
                                   std::stod(record.at("0003"))};
            int64_t tabPixels = 0;
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    tabPixels += HostDocumentGetSample(out, x, y, 0) == tab[0] &&
                                 HostDocumentGetSample(out, x, y, 1) == tab[1] &&
                                 HostDocumentGetSample(out, x, y, 2) == tab[2];
            EXPECT_GT(tabPixels, int64_t(w) * h / 200) << "few pixels in the tab colour";
        }
    }
    EXPECT_TRUE(sawMollweide) << "the README runs no Mollweide command";
    EXPECT_TRUE(sawPlanet);
    EXPECT_TRUE(sawNet);
}

// The paragraph that says what --help lists names the options --help lists, all of them and
// no other.
TEST_F(ReadmeCommands, HelpListsTheOptionsTheReadmeNames)
{
    std::vector<std::string> named;
    std::string where;
    for (const auto& [name, text] : pages_) {
        if (text.find(kHelpParagraph) == std::string::npos)
            continue;
        EXPECT_TRUE(where.empty()) << "both " << where << " and " << name << " say what --help lists";
        where = name;
        named = PageHelpOptions(text);
    }
    ASSERT_FALSE(where.empty()) << "no page says " << kHelpParagraph;
    SCOPED_TRACE(where);
    ASSERT_GE(named.size(), 5u);
    ASSERT_EQ(Shell(std::string(kHostCommand) + " --help > help.txt"), 0);
    const std::string help = ReadText(dir_ / "help.txt");
    for (const std::string& option : named)
        EXPECT_NE(help.find("  " + option + " "), std::string::npos) << option << " is not in --help";
    const std::vector<std::string> listed = HelpTextOptions(help);
    ASSERT_GE(listed.size(), 5u) << help;
    for (const std::string& option : listed)
        EXPECT_NE(std::find(named.begin(), named.end(), option), named.end()) << option << " is not named";
}

}  // namespace
