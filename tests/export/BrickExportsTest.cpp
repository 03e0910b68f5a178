// The brick sphere's exports: plan pictures in every depth, the plan pass over all layers with
// its colour count, the plan as a layered Photoshop document read back by psd-tools, the
// statistics page to the byte, and the LDraw model read back by a reader of its own against
// the page.
#include "BrickTestSupport.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "base/KernelTable.h"
#include "export/BrickExports.h"
#include "export/DateText.h"
#include "export/ExportDescriptor.h"
#include "export/PsdWriter.h"
#include "ExportTestSupport.h"
#include "host/FilePrimitives.h"
#include "host/HostAccess.h"

namespace {

class BrickExportsTest : public BrickFixture {
protected:
    void SetUp() override
    {
        BrickFixture::SetUp();
        std::memset(static_cast<void*>(&record_), 0, sizeof record_);
        savedRecord_ = gFilterRecord;
        gFilterRecord = &record_;
    }
    void TearDown() override
    {
        gFilterRecord = savedRecord_;
        BrickFixture::TearDown();
    }
    std::string Path(const char* name) const { return (folder / name).string(); }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    FilterRecord record_;
    FilterRecord* savedRecord_ = nullptr;
};

Rgba8 Bands(int32_t, int32_t y)
{
    // Six bands of latitude in six of the palette's colours.
    static const Rgba8 colours[6] = {{0, 0, 0, 255},       {52, 77, 153, 255},   {251, 225, 11, 255},
                                     {242, 0, 42, 255},    {139, 172, 150, 255}, {203, 149, 137, 255}};
    return colours[(y * 6) / 48];
}

Boolean AlwaysAbort()
{
    return true;
}

}  // namespace

// Pass 0 lays every cell white in a grey frame; pass 1 the filled ones in their colour in a
// black frame, hidden ones with a black dot; neighbours share their frame line.
TEST_F(BrickExportsTest, PlanLayerPixelsInEveryDepth)
{
    SetSource(96, 48, Bands);
    Build(20, true, false, 0xFFF);
    struct Case {
        int32_t format;
        uint32_t opaque;
    };
    const Case cases[] = {{kPixelRgba8, 255}, {kPixelRgba16, 32768}, {kPixelRgbaFloat, 0x3F800000u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        TiledImage image{};
        const int32_t side = 9 * grid_.nx + 1;
        ASSERT_EQ(side, 73);
        ASSERT_TRUE(TiledImageCreate(&image, side, side, c.format, kAddressClamp));
        auto expectChannel = [&](int32_t x, int32_t y, int32_t value8, uint32_t raw, int32_t channel) {
            int32_t ch[4];
            TiledImageGetChannels(x, y, &image, 0, &ch[0], &ch[1], &ch[2], &ch[3]);
            if (c.format == kPixelRgbaFloat) {
                float f;
                std::memcpy(&f, &ch[channel], sizeof f);
                EXPECT_FLOAT_EQ(f, float(value8) / 255.0f) << x << " " << y;
            } else {
                EXPECT_EQ(uint32_t(ch[channel]), raw) << x << " " << y << " channel " << channel;
            }
        };
        // The 16-bit level nearest the 8-bit one: 203 is 26086 (26085.9), 230 is 29555 (29555.45).
        auto to16 = [](int32_t v) { return uint32_t(std::lround(double(v) * 32768.0 / 255.0)); };
        auto raw = [&](int32_t v) { return c.format == kPixelRgba16 ? to16(v) : uint32_t(v); };
        for (int32_t z : {0, 3, 10, 19}) {
            DrawBrickPlanLayer(&grid_, &image, z);
            for (int32_t y = 0; y < grid_.ny; ++y) {
                for (int32_t x = 0; x < grid_.nx; ++x) {
                    const int32_t colour = BrickCellColour(&grid_, x, y, z);
                    const bool hidden = colour != kBrickEmpty && !Visible(x, y, z);
                    int32_t rgb[3];
                    BrickPlanPaletteColour(colour, &rgb[0], &rgb[1], &rgb[2]);
                    const int32_t px = 9 * x, py = 9 * y;
                    for (int32_t ch = 0; ch < 3; ++ch) {
                        // The cell's inside, beside the dot.
                        expectChannel(px + 2, py + 7, rgb[ch], raw(rgb[ch]), ch);
                        expectChannel(px + 4, py + 4, hidden ? 0 : rgb[ch], raw(hidden ? 0 : rgb[ch]), ch);
                        // The left frame line is shared with the left neighbour: black when
                        // either cell is filled, else grey.
                        const bool leftFilled = x > 0 && BrickCellColour(&grid_, x - 1, y, z) != kBrickEmpty;
                        const int32_t frame = colour != kBrickEmpty || leftFilled ? 0 : 230;
                        expectChannel(px, py + 5, frame, raw(frame), ch);
                    }
                    expectChannel(px + 3, py + 3, 255, c.opaque, 3);
                }
            }
        }
        TiledImageRelease(&image);
    }
}

// All layers in turn as the export road draws them: the first builds the grid, the last counts
// its colours into the work buffer and frees the cells.
TEST_F(BrickExportsTest, PlanPassBuildsCountsAndFrees)
{
    SetSource(96, 48, Bands);
    settings_->brickLayers = 12;
    settings_->brickColorset = 0xFFF;
    // An independent count of the same model.
    Build(12, false, false, 0xFFF);
    uint32_t totals[kBrickColourCount] = {}, visible[kBrickColourCount] = {};
    ForEachCell([&](int32_t x, int32_t y, int32_t z) {
        totals[BrickCellColour(&grid_, x, y, z)] += 1;
        visible[BrickCellColour(&grid_, x, y, z)] += Visible(x, y, z) ? 1 : 0;
    });

    TiledImage image{};
    ASSERT_TRUE(TiledImageCreate(&image, 9 * 14 + 1, 9 * 14 + 1, kPixelRgba8, kAddressClamp));
    ExportDescriptor plan;
    ExportDescriptorInit(&plan);
    plan.kind = kExportSpherePlan;
    plan.layerCount = 12;
    uint8_t cancel = 0;
    for (int32_t n = 1; n <= 12; ++n) {
        ASSERT_EQ(RenderSpherePlanLayer(state_, &image, n, &cancel, &plan), 0) << n;
        EXPECT_EQ(plan.brickGrid.cells == nullptr, n == 12) << n;
    }
    EXPECT_EQ(cancel, 0);
    const BrickColourCounts& counts = buffer_->brickCounts;
    EXPECT_EQ(counts.counted, 1);
    for (int32_t i = 0; i < kBrickColourCount; ++i) {
        EXPECT_EQ(counts.totals[i], totals[i]) << i;
        EXPECT_EQ(counts.visible[i], visible[i]) << i;
    }
    // A host that reports an abort sets the cancel flag; the layer is drawn all the same.
    record_.abortProc = AlwaysAbort;
    ASSERT_EQ(RenderSpherePlanLayer(state_, &image, 1, &cancel, &plan), 0);
    EXPECT_EQ(cancel, 1);
    BrickGridFree(&plan.brickGrid);
    TiledImageRelease(&image);
}

// Without cells a layer is left alone and the failure reported, so that the picture is not
// written as if drawn, and the counts stay as they were.
TEST_F(BrickExportsTest, PlanLayerWithoutCellsReportsTheFailure)
{
    SetUniformSource(Rgba8{242, 0, 42, 255});
    settings_->brickLayers = 0;  // no cell across
    TiledImage image{};
    ASSERT_TRUE(TiledImageCreate(&image, 10, 10, kPixelRgba8, kAddressClamp));
    TiledImagePutRgba8(3, 3, &image, 0, 1, 2, 3, 4);
    buffer_->brickCounts.counted = 0;
    ExportDescriptor plan;
    ExportDescriptorInit(&plan);
    plan.kind = kExportSpherePlan;
    plan.layerCount = 3;
    uint8_t cancel = 0;
    EXPECT_EQ(RenderSpherePlanLayer(state_, &image, 1, &cancel, &plan), kMemFullErr);
    EXPECT_EQ(RenderSpherePlanLayer(state_, &image, 2, &cancel, &plan), kMemFullErr);
    int32_t r, g, b, a;
    TiledImageGetRgba8(3, 3, &image, 0, &r, &g, &b, &a);
    EXPECT_EQ(r + g + b + a, 10);
    EXPECT_EQ(buffer_->brickCounts.counted, 0);
    TiledImageRelease(&image);
}

TEST_F(BrickExportsTest, StatisticsPageToTheByte)
{
    settings_->brickLayers = 20;
    BrickColourCounts& counts = buffer_->brickCounts;
    for (int32_t i = 0; i < kBrickColourCount; ++i) {
        counts.totals[i] = uint32_t(i * 1000 + 7);
        counts.visible[i] = uint32_t(i * 3);
    }
    counts.totals[12] = 123456;  // wider than its field
    counts.counted = 1;
    const std::string path = Path("Sphere statistics.html");
    {
        std::ofstream older(path, std::ios::binary);
        older << std::string(5000, 'x');
    }
    ASSERT_EQ(WriteSphereStatsPage(state_, path.c_str()), 0);
    const std::string br = "<br>\r";
    const std::string expected =
        "<html><head><title>Sphere statistics</title></head><body><pre>"
        "Cell count for 20-layer sphere:" + br + "(A 2x4 brick counts as 8 cells)" + br + br + br +
        "color      total   visible" + br + br +
        "black       1007         3" + br + "blue        2007         6" + br + "green       3007         9" + br +
        "red         4007        12" + br + "white       5007        15" + br + "yellow      6007        18" + br +
        "light grey  7007        21" + br + "dark grey   8007        24" + br + "brown       9007        27" + br +
        "sand red   10007        30" + br + "tan        11007        33" + br + "green-gray 123456        36" + br +
        "</pre></body></html>" + br;
    EXPECT_EQ(Read(path), expected);
    EXPECT_EQ(WriteSphereStatsPage(state_, Path("no/such/folder/page.html").c_str()), kFileOpenErr);
}

// Counts that no count of this export made are not shown: the page counts a model of its own.
TEST_F(BrickExportsTest, StatisticsPageNeverShowsStaleCounts)
{
    SetSource(96, 48, Bands);
    settings_->brickLayers = 10;
    settings_->brickColorset = 0xFFF;
    BrickColourCounts& counts = buffer_->brickCounts;
    for (uint32_t& t : counts.totals)
        t = 99999;
    BrickColourCountsForget(&counts);
    ASSERT_EQ(WriteSphereStatsPage(state_, Path("page.html").c_str()), 0);
    EXPECT_EQ(counts.counted, 1);
    Build(10, false, false, 0xFFF);
    uint32_t filled = 0;
    ForEachCell([&](int32_t x, int32_t y, int32_t z) { filled += BrickCellColour(&grid_, x, y, z) != kBrickEmpty; });
    uint32_t counted = 0;
    for (int32_t i = 1; i < kBrickColourCount; ++i)
        counted += counts.totals[i];
    EXPECT_EQ(counted, filled);
    EXPECT_EQ(Read(Path("page.html")).find("99999"), std::string::npos);
    // No model can be made: no page either.
    settings_->brickLayers = 0;
    BrickColourCountsForget(&counts);
    EXPECT_EQ(WriteSphereStatsPage(state_, Path("none.html").c_str()), kMemFullErr);
    EXPECT_FALSE(std::filesystem::exists(Path("none.html")));
}

// Bit k of the colour set (check box 11 + k) alone gives a sphere of one colour, the one the
// statistics page lists in row k + 1: the boxes, the bits and the page's names agree.
TEST_F(BrickExportsTest, EachColourBitGivesThePageRowOfItsColour)
{
    SetSource(96, 48, Bands);
    settings_->brickLayers = 10;
    const char* const kNames[12] = {"black", "blue",      "green", "red",      "white", "yellow",
                                    "light grey", "dark grey", "brown", "sand red", "tan",   "green-gray"};
    for (int32_t k = 0; k < 12; ++k) {
        SCOPED_TRACE(kNames[k]);
        settings_->brickColorset = 1 << k;
        BrickColourCountsForget(&buffer_->brickCounts);
        ASSERT_EQ(WriteSphereStatsPage(state_, Path("page.html").c_str()), 0);
        // Rows: the name, its total and visible counts, each ended by "<br>" and a return.
        std::istringstream page(Read(Path("page.html")));
        std::string line;
        std::vector<std::string> counted;
        while (std::getline(page, line, '\r')) {
            for (const char* name : kNames) {
                const std::string start = std::string(name) + std::string(11 - std::strlen(name), ' ');
                if (line.rfind(start, 0) != 0)
                    continue;
                std::istringstream numbers(line.substr(11));
                int64_t total = 0, visible = 0;
                numbers >> total >> visible;
                if (total > 0)
                    counted.push_back(name);
                EXPECT_LE(visible, total) << line;
            }
        }
        EXPECT_EQ(counted, std::vector<std::string>{kNames[k]});
    }
}

// The sphere plan written as a layered Photoshop document and read back by psd-tools: one layer
// per brick layer, named from the bottom to the top, each the plan picture of its layer.
TEST_F(BrickExportsTest, PlanLayersReadBackThroughPsdTools)
{
    if (!HavePsdTools())
        return;
    SetSource(96, 48, Bands);
    const int32_t layers = 6;
    settings_->brickLayers = layers;
    settings_->brickColorset = 0xFFF;
    BuildLanczosKernelTable(&buffer_->kernelTable);
    // The model the plan must show, built on its own.
    Build(layers, false, false, 0xFFF);
    const int32_t side = SpherePlanSide(layers, 0);
    ASSERT_EQ(side, 9 * 7 + 1);
    for (int32_t bytes : {1, 2, 4}) {
        SCOPED_TRACE(bytes);
        ExportDescriptor d;
        ExportDescriptorInit(&d);
        d.kind = kExportSpherePlan;
        d.layerCount = layers;
        d.width = side;
        d.height = side;
        d.bytesPerChannel = bytes;
        PathRecord path{};
        const std::string file = Path("Sphere plan.psd");
        StrCopy(path.path, file.c_str(), kPathChars);
        uint8_t cancel = 0;
        ASSERT_EQ(WritePsdFile(state_, &path, &cancel, &d, RenderSpherePlanLayer), kPsdWritten);
        EXPECT_EQ(d.brickGrid.cells, nullptr);
        // Each layer's pixels as psd-tools reports them, on 0..1.
        auto stored = [bytes](int32_t v) {
            if (bytes == 2) {
                const int32_t v16 = int32_t(std::lround(double(v) * 32768.0 / 255.0));
                return float(v16 >= 32768 ? 65535 : 2 * v16) / 65535.0f;
            }
            return float(v) / 255.0f;
        };
        const std::string prefix = Path("expected");
        for (int32_t n = 1; n <= layers; ++n) {
            std::vector<int32_t> rgb(size_t(side) * side * 3, 0);
            const int32_t z = n - 1;
            for (int32_t pass = 0; pass < 2; ++pass)
                for (int32_t y = 0; y < grid_.ny; ++y)
                    for (int32_t x = 0; x < grid_.nx; ++x) {
                        const int32_t c = pass == 0 ? 0 : BrickCellColour(&grid_, x, y, z);
                        if (pass == 1 && c == kBrickEmpty)
                            continue;
                        int32_t colour[3];
                        BrickPlanPaletteColour(c, &colour[0], &colour[1], &colour[2]);
                        const bool hidden = c != kBrickEmpty && !Visible(x, y, z);
                        for (int32_t j = 0; j < 10; ++j)
                            for (int32_t i = 0; i < 10; ++i) {
                                const bool border = i == 0 || j == 0 || i == 9 || j == 9;
                                const bool dot = hidden && (i == 4 || i == 5) && (j == 4 || j == 5);
                                for (int32_t ch = 0; ch < 3; ++ch)
                                    rgb[(size_t(9 * y + j) * side + 9 * x + i) * 3 + ch] =
                                        border ? (c ? 0 : 230) : (dot ? 0 : colour[ch]);
                            }
                    }
            std::vector<float> values;
            for (size_t p = 0; p < rgb.size() / 3; ++p) {
                for (int32_t ch = 0; ch < 3; ++ch)
                    values.push_back(stored(rgb[p * 3 + ch]));
                values.push_back(stored(255));
            }
            std::vector<uint8_t> raw(values.size() * 4);
            std::memcpy(raw.data(), values.data(), raw.size());
            WriteFileBytes(prefix + "-layer" + std::to_string(n) + ".f32", raw);
        }
        const CommandResult read = RunCommand("/usr/bin/python3 '" TARVOLA_SOURCE_DIR "/tests/export/psd_reader.py' '" +
                                                  file + "' '" + prefix + "'",
                                              true);
        ASSERT_EQ(read.status, 0) << read.output;
        std::map<std::string, std::string> values;
        std::istringstream out(read.output);
        std::string key, value;
        while (out >> key && std::getline(out, value))
            values[key] = value.empty() ? value : value.substr(1);
        EXPECT_EQ(values["1.layers"], std::to_string(layers));
        EXPECT_EQ(values["1.layer1.name"], "1 bottom");
        EXPECT_EQ(values["1.layer6.name"], "6 top");
        EXPECT_EQ(values["1.layer1.opacity"], "255");
        EXPECT_EQ(values["1.layer2.opacity"], "230");
        for (int32_t n = 1; n <= layers; ++n) {
            const std::string k = "1.layer" + std::to_string(n) + ".";
            EXPECT_EQ(values[k + "size"], std::to_string(side) + "x" + std::to_string(side)) << n;
            EXPECT_LT(std::stod(values[k + "difference"]), 1e-6) << n;
        }
    }
    // A plan whose model cannot be made is not written at all.
    settings_->brickLayers = 0;
    ExportDescriptor none;
    ExportDescriptorInit(&none);
    none.kind = kExportSpherePlan;
    none.layerCount = 3;
    none.width = none.height = 28;
    PathRecord path{};
    StrCopy(path.path, Path("none.psd").c_str(), kPathChars);
    uint8_t cancel = 0;
    EXPECT_EQ(WritePsdFile(state_, &path, &cancel, &none, RenderSpherePlanLayer), kMemFullErr);
    EXPECT_FALSE(std::filesystem::exists(Path("none.psd")));
}

// The model read by a reader of its own: its layout, and per colour as many parts as the
// statistics page of the same settings counts.
TEST_F(BrickExportsTest, LDrawModelMatchesTheStatisticsPage)
{
    SetSource(96, 48, Bands);
    for (bool plates : {true, false}) {
        SCOPED_TRACE(plates ? "plates" : "bricks");
        settings_->brickLayers = 20;
        settings_->brickPlates = plates ? 1 : 0;
        settings_->brickColorset = 0xFFF;
        const std::string model = Path(plates ? "plates.ldr" : "bricks.ldr");
        const std::string page = Path(plates ? "plates.html" : "bricks.html");
        ASSERT_EQ(ExportBrickSphereLDraw(state_, model.c_str()), 0);
        BrickColourCountsForget(&buffer_->brickCounts);
        ASSERT_EQ(WriteSphereStatsPage(state_, page.c_str()), 0);
        const std::string report = Path("report.txt");
        const std::string command = "/usr/bin/python3 " TARVOLA_SOURCE_DIR "/tests/export/ldraw_check.py '" + model + "' '" +
                                    page + "' 20 " + (plates ? "1" : "0") + " > '" + report + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::map<std::string, std::map<std::string, int64_t>> read;
        std::istringstream lines(Read(report));
        std::string line;
        while (std::getline(lines, line)) {
            const size_t a = line.find('\t'), b = line.find('\t', a + 1);
            read[line.substr(0, a)][line.substr(a + 1, b - a - 1)] = std::stoll(line.substr(b + 1));
        }
        int64_t pageTotal = 0;
        for (int32_t i = 1; i < kBrickColourCount; ++i) {
            const int64_t total = read["total"][BrickColourName(i)];
            pageTotal += total;
            const auto& byColour = read["colour"];
            const auto found = byColour.find(std::to_string(BrickLDrawColour(i)));
            EXPECT_EQ(found == byColour.end() ? 0 : found->second, total) << BrickColourName(i);
        }
        EXPECT_EQ(read["parts"][""], pageTotal);
        EXPECT_GT(pageTotal, 100);
        EXPECT_EQ(read["colour"].size(), 6u);  // the six bands of the source
        EXPECT_EQ(read["layer"].size(), 20u);
    }
}

TEST_F(BrickExportsTest, LDrawWithoutCellsWritesNoFile)
{
    settings_->brickLayers = 0;
    EXPECT_EQ(ExportBrickSphereLDraw(state_, Path("none.ldr").c_str()), 1);
    EXPECT_FALSE(std::filesystem::exists(Path("none.ldr")));
    settings_->brickLayers = 10;
    EXPECT_EQ(ExportBrickSphereLDraw(state_, Path("no/such/folder/x.ldr").c_str()), kFileOpenErr);
}

// A layer without filled cells writes its step and comment lines only; lines end with CR LF.
TEST_F(BrickExportsTest, LDrawLayersAndTheirLines)
{
    SetUniformSource(Rgba8{242, 0, 42, 255});
    Build(20, true, false, 63);
    // Clear layer 7 (the eighth) and leave one brick in layer 8.
    for (int32_t y = 0; y < grid_.ny; ++y)
        for (int32_t x = 0; x < grid_.nx; ++x) {
            BrickCellSetColour(&grid_, x, y, 7, kBrickEmpty);
            BrickCellSetColour(&grid_, x, y, 8, x == 2 && y == 5 ? kBrickBlue : kBrickEmpty);
        }
    const std::string path = Path("layers.ldr");
    ASSERT_EQ(WriteLDrawFile(&grid_, path.c_str()), 0);
    const std::string text = Read(path);
    EXPECT_NE(text.find("\r\n0 Layer 1 of 20\r\n"), std::string::npos);
    EXPECT_EQ(text.find("0 STEP\r\n0 Layer 1 of"), std::string::npos);
    EXPECT_NE(text.find("\r\n0 STEP\r\n0 Layer 8 of 20\r\n0 STEP\r\n0 Layer 9 of 20\r\n"
                        "1 1 -40 16 -20 1 0 0 0 1 0 0 0 1 3024.DAT\r\n0 STEP\r\n0 Layer 10 of 20\r\n"),
              std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 5), "\r\n0\r\n");
}

TEST(DateText, FormatsDayMonthYearAndTime)
{
    struct Case {
        int32_t day, month, year, hour, minute, second;
        const char* text;
    };
    const Case cases[] = {
        {14, 12, 2026, 9, 5, 3, "on 14 December 2026 at 09:05:03"},
        {1, 1, 2000, 0, 0, 0, "on 1 January 2000 at 00:00:00"},
        {31, 13, 1999, 23, 59, 59, "on 31  1999 at 23:59:59"},
    };
    for (const Case& c : cases) {
        char text[kDateTextSize];
        FormatDateText(text, c.day, c.month, c.year, c.hour, c.minute, c.second);
        EXPECT_STREQ(text, c.text);
    }
    char now[kDateTextSize];
    FormatUtcDateText(now);
    EXPECT_EQ(std::string(now).rfind("on ", 0), 0u);
}
