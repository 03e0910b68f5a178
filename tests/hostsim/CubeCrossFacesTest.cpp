// The faces of the cube's crosses against ffmpeg's v360 cube faces, drawn from one source of
// letters: each square of our cross is v360's face of the same direction, the letters reading
// the same way round (v360's faces, as its rectilinear views, show the sphere as the
// equirectangular source does). Of the eight ways to turn and mirror v360's face, the one that
// matches is the one the cross lays the face in. And a cross laid from v360's faces reads back
// by our cross input as the source.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ShellQuote.h"
#include "hostsim/HostDocument.h"
#include "hostsim/HostImageFile.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kFace = 120;  // pixels on a side of a face

// v360's six-by-one order of the faces.
enum Face { kRight, kLeft, kUp, kDown, kFront, kBack };

struct Square {
    int32_t column;
    int32_t row;
    Face face;
    int32_t quarterTurns;  // the turn the cross gives v360's face, counter-clockwise
};

struct Cross {
    const char* output;
    int32_t columns;
    int32_t rows;
    std::vector<Square> squares;
};

const Cross kCrosses[] = {
    {"horizontal cross", 4, 3,
     {{1, 0, kUp, 0}, {0, 1, kLeft, 0}, {1, 1, kFront, 0}, {2, 1, kRight, 0}, {3, 1, kBack, 0},
      {1, 2, kDown, 0}}},
    // The back face hangs below the down face, upside down.
    {"vertical cross", 3, 4,
     {{1, 0, kUp, 0}, {0, 1, kLeft, 0}, {1, 1, kFront, 0}, {2, 1, kRight, 0}, {1, 2, kDown, 0},
      {1, 3, kBack, 2}}},
};

// An equirectangular source of letters F (which no turn or mirror takes onto itself) on a grid
// of 40 pixels, in colours that change across and down the whole image.
HostDocument LetterSource(int32_t width, int32_t height)
{
    HostDocument doc;
    HostDocumentCreate(&doc, width, height, 3, false, 8);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const int32_t gx = x % 40;
            const int32_t gy = y % 40;
            const bool stem = gx >= 10 && gx < 15 && gy >= 6 && gy < 34;
            const bool top = gx >= 10 && gx < 30 && gy >= 6 && gy < 11;
            const bool middle = gx >= 10 && gx < 25 && gy >= 18 && gy < 22;
            HostDocumentSetSample(&doc, x, y, 0, x * 255 / width);
            HostDocumentSetSample(&doc, x, y, 1, y * 255 / height);
            HostDocumentSetSample(&doc, x, y, 2, stem || top || middle ? 255 : 40);
        }
    return doc;
}

class CubeCrossFaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("tarvola-cross-faces-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    bool Run(const std::string& command) const
    {
        return std::system(("TMPDIR=" + ShellQuote(folder.string()) + " " + command + " 2>/dev/null").c_str()) == 0;
    }

    std::string Path(const std::string& name) const { return (folder / name).string(); }

    // Plays tarvola-host with these settings over one file of the folder into another.
    bool Draw(const std::string& settings, const std::string& in, const std::string& out,
              HostDocument* result) const
    {
        std::string error;
        return Run(ShellQuote(TARVOLA_HOST_PATH) + " " + settings + " " + ShellQuote(Path(in)) + " " +
                   ShellQuote(Path(out))) &&
               HostImageRead(Path(out), result, &error);
    }

    // The letter source in the cross's frame (written as source.ppm) and v360's six faces of it.
    void SourceAndFaces(const Cross& cross, HostDocument* faces) const
    {
        std::string error;
        ASSERT_TRUE(HostImageWrite(LetterSource(cross.columns * kFace, cross.rows * kFace), Path("source.ppm"),
                                   "source.ppm", &error))
            << error;
        ASSERT_TRUE(Run("ffmpeg -nostdin -hide_banner -loglevel error -y -i " + ShellQuote(Path("source.ppm")) +
                        " -vf v360=input=e:output=c6x1:w=" + std::to_string(6 * kFace) +
                        ":h=" + std::to_string(kFace) + ":interp=cubic " + ShellQuote(Path("v360.ppm"))));
        ASSERT_TRUE(HostImageRead(Path("v360.ppm"), faces, &error)) << error;
        ASSERT_EQ(faces->width, 6 * kFace);
    }

    fs::path folder;
};

// Sample c of pixel (x, y) of v360's face f, turned q quarter turns counter-clockwise and then,
// when mirrored, flipped left to right.
double FaceSample(const HostDocument& faces, Face f, int32_t q, bool mirrored, int32_t x, int32_t y, int32_t c)
{
    if (mirrored)
        x = kFace - 1 - x;
    for (int32_t turn = 0; turn < q; ++turn) {
        // Turning the face counter-clockwise takes its pixel (x, y) to (y, n - 1 - x).
        const int32_t was = x;
        x = kFace - 1 - y;
        y = was;
    }
    return HostDocumentGetSample(faces, f * kFace + x, y, c);
}

// The mean difference (0 to 1) between a square of the cross and v360's face, turned and
// mirrored, over the square but for its outer two pixels.
double Difference(const HostDocument& cross, const Square& s, const HostDocument& faces, int32_t q, bool mirrored)
{
    double sum = 0.0;
    int32_t count = 0;
    for (int32_t y = 2; y < kFace - 2; ++y)
        for (int32_t x = 2; x < kFace - 2; ++x)
            for (int32_t c = 0; c < 3; ++c) {
                const double ours = HostDocumentGetSample(cross, s.column * kFace + x, s.row * kFace + y, c);
                sum += std::fabs(ours - FaceSample(faces, s.face, q, mirrored, x, y, c)) / 255.0;
                ++count;
            }
    return sum / count;
}

TEST_F(CubeCrossFaces, EachSquareIsV360sFaceTheRightWayRound)
{
    for (const Cross& cross : kCrosses) {
        SCOPED_TRACE(cross.output);
        HostDocument faces;
        ASSERT_NO_FATAL_FAILURE(SourceAndFaces(cross, &faces));
        // The crosses have no tabs: the net fills a frame of its own shape.
        HostDocument crossImage;
        ASSERT_TRUE(Draw("--set " + ShellQuote(std::string("Toky=") + cross.output), "source.ppm", "cross.ppm",
                         &crossImage));
        ASSERT_EQ(crossImage.width, cross.columns * kFace);
        ASSERT_EQ(crossImage.height, cross.rows * kFace);

        for (const Square& s : cross.squares) {
            SCOPED_TRACE("square " + std::to_string(s.column) + "," + std::to_string(s.row));
            const double laid = Difference(crossImage, s, faces, s.quarterTurns, false);
            EXPECT_LT(laid, 0.02);
            // Every other turn or mirror of the face differs by far more: the letters read one
            // way only.
            for (int32_t q = 0; q < 4; ++q)
                for (bool mirrored : {false, true}) {
                    if (q == s.quarterTurns && !mirrored)
                        continue;
                    EXPECT_GT(Difference(crossImage, s, faces, q, mirrored), 4.0 * laid)
                        << q << " quarter turns" << (mirrored ? ", mirrored" : "");
                }
        }
    }
}

// The cross input reads a cross laid from v360's faces as the source: its equirectangular map
// is the one the equirectangular output draws from the source itself, over the 2:1 band it
// keeps in the cross's frame (but for the rows at the poles), and far from its mirror image.
TEST_F(CubeCrossFaces, AV360CrossReadsBackByTheCrossInput)
{
    for (const Cross& cross : kCrosses) {
        SCOPED_TRACE(cross.output);
        HostDocument faces;
        ASSERT_NO_FATAL_FAILURE(SourceAndFaces(cross, &faces));
        HostDocument laid;
        HostDocumentCreate(&laid, cross.columns * kFace, cross.rows * kFace, 3, false, 8);
        for (const Square& s : cross.squares)
            for (int32_t y = 0; y < kFace; ++y)
                for (int32_t x = 0; x < kFace; ++x)
                    for (int32_t c = 0; c < 3; ++c)
                        HostDocumentSetSample(&laid, s.column * kFace + x, s.row * kFace + y, c,
                                              FaceSample(faces, s.face, s.quarterTurns, false, x, y, c));
        std::string error;
        ASSERT_TRUE(HostImageWrite(laid, Path("laid.ppm"), "laid.ppm", &error)) << error;
        HostDocument back;
        HostDocument direct;
        ASSERT_TRUE(Draw("--set " + ShellQuote(std::string("Tiky=") + cross.output) + " --set Toky=equirectangular",
                         "laid.ppm", "back.ppm", &back));
        ASSERT_TRUE(Draw("--set Toky=equirectangular", "source.ppm", "direct.ppm", &direct));
        const int32_t bandWidth = std::min(back.width, 2 * back.height);
        const int32_t left = (back.width - bandWidth) / 2;
        const int32_t top = (back.height - bandWidth / 2) / 2;
        double same = 0.0;
        double mirrored = 0.0;
        int64_t count = 0;
        for (int32_t y = top + 2; y < top + bandWidth / 2 - 2; ++y)
            for (int32_t x = left; x < left + bandWidth; ++x)
                for (int32_t c = 0; c < 3; ++c) {
                    const double want = HostDocumentGetSample(direct, x, y, c);
                    same += std::fabs(HostDocumentGetSample(back, x, y, c) - want) / 255.0;
                    mirrored += std::fabs(HostDocumentGetSample(back, 2 * left + bandWidth - 1 - x, y, c) - want) / 255.0;
                    ++count;
                }
        EXPECT_LT(same / count, 0.03);
        EXPECT_GT(mirrored, 5.0 * same);
    }
}

}  // namespace
