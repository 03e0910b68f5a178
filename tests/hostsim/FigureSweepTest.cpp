// Figures drawn whole and the right way up, read through the sweep's direction sources
// (OutputSweep.h): Werner's heart, the waffle and the eight-cell Reuleaux shapes show the whole
// sphere their figures are made of and lie inside their frames, and the world maps among the
// flat shapes and nets stand north up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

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

// North is up and east to the right: over the pixels that read the source, the distance from
// the north pole grows downwards and the longitude grows to the right (both correlations
// clearly positive), as on the equirectangular map itself.
TEST(FigureSweep, WorldMapsStandNorthUp)
{
    for (const int32_t output : {kOutputEquirectangular, kOutputHexagon, kOutputBalloon,
                                 kOutputPaperlock}) {
        SCOPED_TRACE(output);
        const sweep::Image image = DrawFigure(output, 256, 128);
        double n = 0.0, sx = 0.0, sy = 0.0, su = 0.0, sv = 0.0;
        double sxx = 0.0, syy = 0.0, suu = 0.0, svv = 0.0, sxu = 0.0, syv = 0.0;
        for (int32_t y = 0; y < image.height; ++y)
            for (int32_t x = 0; x < image.width; ++x) {
                const sweep::Pixel& p = image.At(x, y);
                if (!p.readable)
                    continue;
                n += 1.0;
                sx += x, sy += y, su += p.u, sv += p.v;
                sxx += double(x) * x, syy += double(y) * y, suu += p.u * p.u, svv += p.v * p.v;
                sxu += x * p.u, syv += y * p.v;
            }
        ASSERT_GT(n, 1000.0);
        const auto correlation = [n](double sa, double sb, double saa, double sbb, double sab) {
            return (n * sab - sa * sb) / std::sqrt((n * saa - sa * sa) * (n * sbb - sb * sb));
        };
        EXPECT_GT(correlation(sy, sv, syy, svv, syv), 0.5);
        EXPECT_GT(correlation(sx, su, sxx, suu, sxu), 0.5);
    }
}
