// The presets and memory-dots pages: parsed by tidy and by a reader of the tests' own, every
// picture they name found and decoded at its stated size, the captions against the names, one
// page shown by headless Chromium (its screenshot kept under artifacts/), and failures that
// leave no page behind.
#include <fstream>
#include <sstream>

#include "ExportRoadFixture.h"
#include "export/GalleryPages.h"
#include "host/SettingsStream.h"
#include "host/TempStores.h"
#include "projection/ProjectionCodes.h"

namespace {

struct PageReading {
    std::vector<std::vector<std::string>> images;  // src, width, height, exists, decoded size
    std::vector<std::string> captions;
    std::vector<std::string> alts;
    int32_t rows = 0;
    bool crlf = false;
};

class GalleryPagesTest : public ExportRoadFixture {
protected:
    PageReading ReadPage(const std::string& page)
    {
        const CommandResult run = RunCommand("/usr/bin/python3 '" + std::string(TARVOLA_SOURCE_DIR) +
                                                 "/tests/export/page_check.py' '" + PathOf(page) + "'",
                                             true);
        EXPECT_EQ(run.status, 0) << run.output;
        PageReading reading;
        std::istringstream in(run.output);
        std::string line;
        while (std::getline(in, line)) {
            const size_t blank = line.find(' ');
            const std::string key = line.substr(0, blank);
            const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
            if (key == "img") {
                std::istringstream fields(rest);
                std::vector<std::string> image(5);
                for (std::string& field : image)
                    fields >> field;
                reading.images.push_back(image);
            } else if (key == "caption") {
                reading.captions.push_back(rest);
            } else if (key == "alt") {
                reading.alts.push_back(rest);
            } else if (key == "rows") {
                reading.rows = std::stoi(rest);
            } else if (key == "crlf") {
                reading.crlf = rest == "1";
            }
        }
        return reading;
    }
    // tidy's findings; errors make its status 2.
    void ExpectTidyFindsNoError(const std::string& page)
    {
        const CommandResult run = RunCommand("tidy -q -e '" + PathOf(page) + "'", true);
        EXPECT_LT(WEXITSTATUS(run.status), 2) << run.output;
        EXPECT_EQ(run.output.find("Error:"), std::string::npos) << run.output;
    }
    // Every picture found and decoded at the size the page gives the frame's pictures.
    static void ExpectPicturesFound(const PageReading& reading)
    {
        for (const auto& image : reading.images) {
            SCOPED_TRACE(image[0]);
            EXPECT_EQ(image[3], "1");
            const std::string name = image[0].substr(image[0].rfind('/') + 1);
            const std::map<std::string, std::string> frames = {
                {"top.gif", "94x2"}, {"left.gif", "3x88"}, {"right.gif", "3x88"}, {"bottom.gif", "94x5"}};
            if (frames.count(name)) {
                EXPECT_EQ(image[4], frames.at(name));
            }
        }
    }
    std::string ReadText(const std::string& name) const
    {
        std::ifstream in(folder / name, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    void SavePreset(const std::filesystem::path& path, int32_t output)
    {
        gSettings->outputProjection = output;
        PathRecord record{};
        PathRecordFromBuffer(&record, path.c_str(), int32_t(path.string().size()));
        ASSERT_EQ(WriteSettingsFile(gWorkState, &record), 0);
    }
};

}  // namespace

// Seven presets, one named with a Latin-1 letter: a full row of five and a row of two with three
// blank cells, each row followed by its spacer row; the captions are the presets' names, the
// pictures their cleaned names, escaped in the address; the page read by tidy, by the reader of
// the tests and by Chromium.
TEST_F(GalleryPagesTest, PresetsPageParsesAndFindsItsPictures)
{
    if (!HaveTool("command -v tidy", "tidy") || !HaveTool("/usr/bin/python3 -c 'import PIL'", "python3-pil"))
        return;
    StartRun(DirectionDocument(128, 64, 8));
    const std::filesystem::path presets = folder / "presets";
    std::filesystem::create_directories(presets);
    const int32_t outputs[] = {kOutputCube, kOutputOctahedron, kOutputTetrahedron, kOutputIcosahedron,
                               kOutputDodecahedron, kOutputEquirectangular};
    for (int32_t i = 0; i < 6; ++i)
        SavePreset(presets / ("sky " + std::to_string(i + 1) + ".r2u"), outputs[i]);
    SavePreset(presets / "my caf\xE9.r2u", kOutputCube);
    WriteFileBytes((presets / "notes.txt").string(), {'x'});
    StrCopy(gSettings->sourceFolder, presets.c_str(), kPathChars);
    const SettingsRecord before = *gSettings;

    ASSERT_EQ(Export(kExportActionPresetsPage, "presets.html"), kExportDone);
    EXPECT_EQ(std::memcmp(gSettings, &before, sizeof before), 0);
    ExpectTidyFindsNoError("presets.html");
    const PageReading page = ReadPage("presets.html");
    EXPECT_TRUE(page.crlf);
    const std::vector<std::string> captions = {"my caf\u00e9", "sky 1", "sky 2", "sky 3", "sky 4", "sky 5", "sky 6"};
    EXPECT_EQ(page.captions, captions);
    ASSERT_EQ(page.alts.size(), captions.size());
    // The cleaned name's byte 137 is written as the entity &#137;, which browsers read as
    // windows-1252's per-mille sign.
    EXPECT_EQ(page.alts[0], "my caf\u2030.jpg");
    EXPECT_EQ(page.rows, 4);
    ASSERT_EQ(page.images.size(), 5 * captions.size());
    ExpectPicturesFound(page);
    EXPECT_EQ(page.images[2][0], "web_images/my%20caf%89.jpg");
    EXPECT_TRUE(std::filesystem::exists(folder / "web_images" / "my caf\x89.jpg"));
    EXPECT_EQ(page.images[7][0], "web_images/sky%201.jpg");
    EXPECT_EQ(page.images[7][1], "88");
    EXPECT_NE(page.images[7][4], "-");
    // The frame pictures are the sizes the task gives them, each ending with the GIF trailer.
    const std::map<std::string, size_t> lengths = {
        {"top.gif", 125}, {"left.gif", 154}, {"right.gif", 155}, {"bottom.gif", 224}};
    for (const auto& [name, length] : lengths) {
        const std::vector<uint8_t> bytes = ReadFileBytes((folder / "web_images" / name).string());
        ASSERT_EQ(bytes.size(), length) << name;
        EXPECT_EQ(bytes.back(), 0x3B) << name;
    }

    // Chromium lays the page out; its screenshot is kept for a look. It binds a socket in its
    // temporary folder, whose address holds 108 bytes: it is given a short folder of its own,
    // whatever the test's is.
    const std::filesystem::path artifacts = std::filesystem::current_path() / "artifacts";
    std::filesystem::create_directories(artifacts);
    const std::filesystem::path shot = artifacts / "presets-page.png";
    std::filesystem::remove(shot);
    const ShortFolder chromiumFolder;
    ASSERT_FALSE(chromiumFolder.Path().empty()) << "no folder could be made under /tmp";
    const CommandResult chromium = RunCommand(
        "TMPDIR='" + chromiumFolder.Path().string() +
            "' timeout 60 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir='" +
            (chromiumFolder.Path() / "profile").string() + "' --window-size=800,600 --screenshot='" + shot.string() +
            "' 'file://" + PathOf("presets.html") + "'",
        true);
    ASSERT_TRUE(std::filesystem::exists(shot)) << chromium.output;
    const CommandResult size =
        RunCommand("/usr/bin/python3 -c 'import sys; from PIL import Image; print(\"%dx%d\" % Image.open(sys.argv[1]).size)' '" +
                   shot.string() + "'");
    EXPECT_EQ(size.output, "800x600\n");
}

// Memory dots 1 and 3, each rendered at most 300 pixels on its longer side: captions "dot 1" and
// "dot 3" in one row with two blank cells, a 300 x 150 picture framed by a table 306 wide and
// 157 high, and the user's settings as they were.
TEST_F(GalleryPagesTest, MemoryDotsPageRendersEachDotAndKeepsTheSettings)
{
    if (!HaveTool("command -v tidy", "tidy") || !HaveTool("/usr/bin/python3 -c 'import PIL'", "python3-pil"))
        return;
    StartRun(DirectionDocument(128, 64, 8));
    const SettingsRecord user = *gSettings;
    gSettings->outputProjection = kOutputCube;
    ASSERT_EQ(SaveMemoryDot(gWorkState, 0), 0);
    gSettings->outputProjection = kOutputOctahedron;
    ASSERT_EQ(SaveMemoryDot(gWorkState, 2), 0);
    *gSettings = user;
    uint8_t filled[kGalleryDots] = {};
    filled[0] = filled[2] = 1;
    ASSERT_EQ(ExportMemoryDotsPage(gWorkState, PathOf("dots.html").c_str(), filled, nullptr), kExportDone);
    EXPECT_EQ(std::memcmp(gSettings, &user, sizeof user), 0);

    ExpectTidyFindsNoError("dots.html");
    const PageReading page = ReadPage("dots.html");
    EXPECT_EQ(page.captions, (std::vector<std::string>{"dot 1", "dot 3"}));
    EXPECT_EQ(page.alts, (std::vector<std::string>{"dot 1.jpg", "dot 3.jpg"}));
    EXPECT_EQ(page.rows, 2);  // the row of pictures and its spacer row
    ASSERT_EQ(page.images.size(), 10u);
    ExpectPicturesFound(page);
    for (int32_t cell = 0; cell < 2; ++cell) {
        const auto& picture = page.images[5 * cell + 2];
        EXPECT_EQ(picture[0], "web_images/dot%20" + std::to_string(2 * cell + 1) + ".jpg");
        EXPECT_EQ(picture[1], "300");
        EXPECT_EQ(picture[2], "150");
        EXPECT_EQ(picture[4], "300x150");
        EXPECT_EQ(page.images[5 * cell][1], "306");  // the top of the frame
    }
    const std::string text = ReadText("dots.html");
    EXPECT_NE(text.find("width=\"306\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\" height=\"157\">"),
              std::string::npos);
    // The two dots show different solids: their pictures differ.
    EXPECT_NE(ReadFileBytes((folder / "web_images" / "dot 1.jpg").string()),
              ReadFileBytes((folder / "web_images" / "dot 3.jpg").string()));
}

// Where a dot's picture is transparent (a net with transparent gaps) the page shows the
// dialog preview's checkerboard, 8-pixel squares of white and 204 grey, not black: read back by
// PIL from the page's JPEG.
TEST_F(GalleryPagesTest, MemoryDotsPicturesShowTheCheckerboardWhereTransparent)
{
    if (!HaveTool("/usr/bin/python3 -c 'import PIL'", "python3-pil"))
        return;
    StartRun(DirectionDocument(128, 64, 8));
    const SettingsRecord user = *gSettings;
    gSettings->outputProjection = kOutputCube;
    gSettings->transparentGaps = 1;
    ASSERT_EQ(SaveMemoryDot(gWorkState, 0), 0);
    *gSettings = user;
    uint8_t filled[kGalleryDots] = {};
    filled[0] = 1;
    ASSERT_EQ(ExportMemoryDotsPage(gWorkState, PathOf("dots.html").c_str(), filled, nullptr), kExportDone);
    // The top-left corner of the cube's net is empty: the centres of its first squares.
    const CommandResult run = RunCommand("/usr/bin/python3 -c \"from PIL import Image; i = Image.open('" +
                                             (folder / "web_images" / "dot 1.jpg").string() +
                                             "').convert('RGB'); print(*[c for p in [(3, 3), (12, 3), (3, 12), "
                                             "(12, 12)] for c in i.getpixel(p)])\"",
                                         true);
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream in(run.output);
    const int32_t expected[4] = {255, 204, 204, 255};
    for (int32_t square = 0; square < 4; ++square)
        for (int32_t channel = 0; channel < 3; ++channel) {
            int32_t value = -1;
            in >> value;
            EXPECT_NEAR(value, expected[square], 6) << "square " << square << " channel " << channel;
        }
}

// A page that cannot be written, or whose picture cannot be made, ends with the error and
// leaves no page; the user's settings stay as they were even when a dot cannot be loaded.
TEST_F(GalleryPagesTest, FailuresLeaveNoPage)
{
    StartRun(DirectionDocument(128, 64, 8));
    const SettingsRecord user = *gSettings;
    uint8_t filled[kGalleryDots] = {};
    filled[4] = 1;  // no file was saved for this dot
    EXPECT_NE(ExportMemoryDotsPage(gWorkState, PathOf("dots.html").c_str(), filled, nullptr), kExportDone);
    EXPECT_FALSE(Exists("dots.html"));
    EXPECT_EQ(std::memcmp(gSettings, &user, sizeof user), 0);

    EXPECT_EQ(ExportPresetsPage(gWorkState, PathOf("missing/presets.html").c_str(), folder.c_str()),
              kExportOpenFailed);
    EXPECT_FALSE(Exists("missing"));
}

// A writer begun on memory full of set bits writes its captions plain: the page sets every
// flag it reads.
TEST_F(GalleryPagesTest, CaptionsArePlainWhateverTheWriterHeld)
{
    GalleryWriter writer;
    std::memset(static_cast<void*>(&writer), 0xFF, sizeof writer);
    ASSERT_EQ(GalleryPageBegin(PathOf("plain.html").c_str(), nullptr, &writer, kGalleryMemoryDots, 5), kNoErr);
    GalleryStartRow(&writer);
    GalleryWriteItem(PathOf("dot 1.jpg").c_str(), &writer, 20, 10);
    ASSERT_EQ(GalleryPageEnd(&writer), kNoErr);
    const std::string text = ReadText("plain.html");
    EXPECT_NE(text.find("Arial\">dot 1</font>"), std::string::npos) << text;
    EXPECT_EQ(text.find("<b>dot 1"), std::string::npos);
}

// Only a page just written as an .html (or .htm) file is handed to the system's viewer.
TEST(GalleryPages, OnlyHtmlPagesAreShown)
{
    const std::pair<const char*, bool> cases[] = {
        {"/x/page.html", true}, {"/x/PAGE.HTM", true},  {"/x/page.html.exe", false},
        {"/x/page.bat", false}, {"/x/html", false},     {".html", false},
    };
    for (const auto& [path, shown] : cases)
        EXPECT_EQ(GalleryPageIsShown(path), shown) << path;
}
