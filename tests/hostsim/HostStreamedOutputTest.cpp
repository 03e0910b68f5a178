// The Netpbm output written while the module stores it: whatever the order of the stores, and
// rows stored again after they were written, the file that takes the target's place is byte for
// byte the one HostImageWrite writes of the document as the run left it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "TempFolderTest.h"
#include "hostsim/HostImageFile.h"
#include "hostsim/HostStreamedOutput.h"

namespace {

std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes a pattern of the pass into the document's rectangle as the session stores output:
// the listener hears before and after.
void Store(HostStreamedOutput* output, HostDocument* doc, const VRect& rect, int32_t pass)
{
    output->Storing();
    const double full = doc->depth == 8 ? 255.0 : doc->depth == 16 ? 32768.0 : 1.0;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x)
            for (int32_t p = 0; p < HostDocumentPlanes(*doc); ++p) {
                const double t = double((x * 7 + y * 13 + p * 29 + pass * 17) % 64) / 63.0;
                HostDocumentSetSample(doc, x, y, p, doc->depth == 32 ? t * 2.5 - 0.25 : std::round(t * full));
            }
    output->Stored(rect);
}

// The filter rectangle in 256 x 256 pieces, row by row, as the render stores them.
void StorePieces(HostStreamedOutput* output, HostDocument* doc, const VRect& filter, int32_t pass)
{
    for (int32_t top = filter.top; top < filter.bottom; top += 256)
        for (int32_t left = filter.left; left < filter.right; left += 256)
            Store(output, doc, VRect{top, left, std::min(top + 256, filter.bottom), std::min(left + 256, filter.right)},
                  pass);
}

struct StreamCase {
    const char* file;
    int16_t colorPlanes;
    bool alpha;
    int32_t depth;
    VRect filter;  // inside a 700 x 1300 document
};

class HostStreamedOutputTest : public TempFolderTest {};

TEST_F(HostStreamedOutputTest, WritesWhatTheWriterWritesOfTheFinalDocument)
{
    // Several blocks of rows each (a block is about a megabyte), a selection that leaves rows and
    // columns unstored, and the bottom-up rows of PFM.
    const VRect whole{0, 0, 1300, 700};
    const StreamCase cases[] = {
        {"rgb8.ppm", 3, false, 8, whole},   {"rgb16.ppm", 3, false, 16, whole}, {"grey16.pgm", 1, false, 16, whole},
        {"rgbA8.pam", 3, true, 8, whole},   {"rgb32.pfm", 3, false, 32, whole}, {"grey32.pfm", 1, false, 32, whole},
        {"selected8.ppm", 3, false, 8, {97, 31, 1211, 650}}, {"selected32.pfm", 3, false, 32, {97, 31, 1211, 650}},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.file);
        HostDocument doc;
        ASSERT_TRUE(HostDocumentCreate(&doc, 700, 1300, c.colorPlanes, c.alpha, c.depth));
        const std::filesystem::path target = folder / c.file;
        std::ofstream(target, std::ios::binary) << "old";
        {
            HostStreamedOutput output;
            ASSERT_TRUE(output.Begin(doc, c.filter, target.string(), c.file));
            StorePieces(&output, &doc, c.filter, 1);
            // The thread has written blocks by now; some of their rows are stored again, and
            // the target is still the old file.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_EQ(FileBytes(target), "old");
            Store(&output, &doc, VRect{c.filter.top + 5, c.filter.left + 3, c.filter.top + 400, c.filter.left + 40}, 2);
            Store(&output, &doc, VRect{c.filter.bottom - 1, c.filter.left, c.filter.bottom, c.filter.right}, 3);
            std::string error;
            ASSERT_TRUE(output.Finish(&error)) << error;
            EXPECT_EQ(FileBytes(target), "old");
            ASSERT_TRUE(output.File().Commit(&error)) << error;
        }
        const std::filesystem::path reference = folder / (std::string("reference-") + c.file);
        std::string error;
        ASSERT_TRUE(HostImageWrite(doc, reference.string(), c.file, &error)) << error;
        EXPECT_EQ(FileBytes(target), FileBytes(reference));
        EXPECT_FALSE(LeftBeside(folder, c.file));
    }
}

// An output not finished, or finished and never committed, leaves the target as it was.
TEST_F(HostStreamedOutputTest, AnUnfinishedOutputLeavesTheTargetAsItWas)
{
    HostDocument doc;
    ASSERT_TRUE(HostDocumentCreate(&doc, 700, 1300, 3, false, 8));
    const std::filesystem::path target = folder / "kept.ppm";
    std::ofstream(target, std::ios::binary) << "old";
    {
        HostStreamedOutput output;
        ASSERT_TRUE(output.Begin(doc, VRect{0, 0, 1300, 700}, target.string(), "kept.ppm"));
        StorePieces(&output, &doc, VRect{0, 0, 1300, 700}, 1);
    }
    EXPECT_EQ(FileBytes(target), "old");
    EXPECT_FALSE(LeftBeside(folder, "kept.ppm"));
    {
        HostStreamedOutput output;
        ASSERT_TRUE(output.Begin(doc, VRect{0, 0, 1300, 700}, target.string(), "kept.ppm"));
        StorePieces(&output, &doc, VRect{0, 0, 1300, 700}, 1);
        std::string error;
        ASSERT_TRUE(output.Finish(&error)) << error;
    }
    EXPECT_EQ(FileBytes(target), "old");
    EXPECT_FALSE(LeftBeside(folder, "kept.ppm"));
}

TEST_F(HostStreamedOutputTest, FormatsItCannotWriteAreLeftToTheWriter)
{
    // The caller then writes after the run, which tells why; nothing is made here.
    HostDocument doc;
    ASSERT_TRUE(HostDocumentCreate(&doc, 8, 8, 3, false, 32));
    HostStreamedOutput output;
    EXPECT_FALSE(output.Begin(doc, VRect{0, 0, 8, 8}, (folder / "float.ppm").string(), "float.ppm"));
    EXPECT_FALSE(output.Begin(doc, VRect{0, 0, 8, 8}, (folder / "float.png").string(), "float.png"));
    EXPECT_FALSE(output.Begin(doc, VRect{0, 0, 8, 8}, (folder / "missing" / "float.pfm").string(), "float.pfm"));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
