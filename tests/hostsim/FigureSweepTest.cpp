// Figures drawn whole and the right way up, read through the sweep's direction sources
// (OutputSweep.h): Werner's heart, the waffle and the eight-cell Reuleaux shapes show the whole
// sphere their figures are made of and lie inside their frames, and the world maps among the
// flat shapes and nets stand north up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OutputSweep.h"
#include "projection/ProjectionCodes.h"

namespace {

sweep::Image DrawFigure(int32_t output, int32_t width, int32_t height)
{
    sweep::Folder folder(width, height);
    sweep::Image image;
    std::string error;
    EXPECT_TRUE(sweep::Draw(folder, output, {}, &image, &error)) << error;
    return image;
}

struct CoverageCase {
    int32_t output;
    int32_t width;
    int32_t height;
    int32_t bands;  // of the sphere's cells: coarser for a smaller figure
    int32_t cellsPerBand;
    double share;
};

// Each figure is made of the whole sphere: Werner's heart, the waffle's two cubes of half faces,
// the eight cells of one octant each. The waffle's pieces are small and squeeze the poles, so it
// is drawn large and read in coarse cells, of which the slivers at the poles may get no pixel.
const CoverageCase kWholeFigures[] = {
    {kOutputWerner, 720, 360, 36, 72, 0.998},      {kOutputWerner, 480, 480, 36, 72, 0.998},
    {kOutputReuleaux8, 720, 360, 36, 72, 0.998},   {kOutputOctreleaux, 720, 360, 36, 72, 0.998},
    {kOutputWaffle, 2048, 1024, 18, 36, 0.99},
};

}  // namespace

TEST(FigureSweep, WholeFiguresShowTheWholeSphere)
{
    for (const CoverageCase& c : kWholeFigures) {
        SCOPED_TRACE(testing::Message() << c.output << " at " << c.width << " x " << c.height);
        const sweep::Image image = DrawFigure(c.output, c.width, c.height);
        EXPECT_GE(sweep::SphereShare(image, c.bands, c.cellsPerBand), c.share);
    }
}

// The waffle's outer rows keep half the gap between rows from the frame's top and bottom.
TEST(FigureSweep, WafflePiecesLieInsideTheFrame)
{
    const sweep::Image image = DrawFigure(kOutputWaffle, 512, 256);
    int32_t shown = 0;
    int32_t atTheRim = 0;
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) {
            if (image.At(x, y).cover <= 0.0)
                continue;
            ++shown;
            atTheRim += (y < 4 || y >= image.height - 4) ? 1 : 0;
        }
    EXPECT_GT(shown, image.width * image.height / 20);
    EXPECT_EQ(atTheRim, 0);
}

// The world maps among the flat shapes, each drawn either north up (upright) or, where its
// construction puts a pole at its middle or its corners and no turn that keeps its outline stands
// it north up, at least with north no lower than south (as the generator of the flat shapes' tables
// says beside each). East lies to the right where the map's middle meridian is not the source's
// seam; elsewhere the sense of every output is the sweep's own test.
namespace {

struct NorthCase {
    int32_t output;
    bool upright;
    bool eastRight;
};

const NorthCase kWorldMaps[] = {
    {kOutputEquirectangular, true, true},
    {kOutputBalloon, true, true},
    {kOutputPaperlock, true, true},
    {kOutput5Star, true, true},
    {kOutputPentagon, true, true},
    {kOutput3Star, true, true},
    {kOutputTriangle, true, true},
    {kOutputRhombus2, true, false},  // lon 180 down its middle
    {kOutput6Star, true, true},
    {kOutputHexagon, true, true},
    {kOutputLeeTetrahedric, true, true},
    {kOutputRectangularTet, true, true},
    {kOutputNaphthalene, true, false},  // lon 180 down its middle
    {kOutputAdamsDiamonds, true, true},
    {kOutputPointy, true, true},
    // The stars drawn through the 6-star's table.
    {kOutputAstercurve5, true, true},
    {kOutputAstercurve7, true, true},
    {kOutputAstercurve8, true, true},
    // Poles at the middle or the corners.
    {kOutputSquare, false, false},
    {kOutputRhombus1, false, false},
    {kOutputPentalene, false, true},
    {kOutputPhenathene, false, false},
    {kOutputAnthracene, false, true},
};

double Correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    const double n = double(a.size());
    double sa = 0.0, sb = 0.0, saa = 0.0, sbb = 0.0, sab = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        sa += a[i], sb += b[i], saa += a[i] * a[i], sbb += b[i] * b[i], sab += a[i] * b[i];
    }
    return (n * sab - sa * sb) / std::sqrt((n * saa - sa * sa) * (n * sbb - sb * sb));
}

}  // namespace

// North is up: over the pixels that read the source, the distance from the north pole grows
// downwards (clearly positive correlation), and the pixels within about 4 degrees of the north
// pole lie no lower than those of the south pole; east is to the right: the longitude grows to
// the right, as on the equirectangular map itself.
TEST(FigureSweep, WorldMapsStandNorthUp)
{
    for (const NorthCase& c : kWorldMaps) {
        SCOPED_TRACE(OutputProjectionName(c.output));
        const sweep::Image image = DrawFigure(c.output, 256, 128);
        std::vector<double> xs, ys, us, vs;
        double northY = 0.0, southY = 0.0;
        int32_t north = 0, south = 0;
        for (int32_t y = 0; y < image.height; ++y)
            for (int32_t x = 0; x < image.width; ++x) {
                const sweep::Pixel& p = image.At(x, y);
                if (!p.readable)
                    continue;
                xs.push_back(x), ys.push_back(y), us.push_back(p.u), vs.push_back(p.v);
                if (p.v < 0.025)
                    northY += y, ++north;
                if (p.v > 0.975)
                    southY += y, ++south;
            }
        ASSERT_GT(xs.size(), 1000u);
        // The balloon's mouth leaves out the south pole; a map that is not upright shows both.
        if (!c.upright) {
            ASSERT_GT(north, 0);
            ASSERT_GT(south, 0);
        }
        // Two pixels of slack: a pole at a side corner lies level with the other.
        if (north > 0 && south > 0) {
            EXPECT_LE(northY / north, southY / south + 2.0);
        }
        if (c.upright) {
            EXPECT_GT(Correlation(ys, vs), 0.5);
        }
        if (c.eastRight) {
            EXPECT_GT(Correlation(xs, us), 0.5);
        }
    }
}
