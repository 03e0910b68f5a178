// Figures drawn whole and the right way up, played through the stand-in host from a float source
// that carries each pixel's direction: Werner's heart, the waffle and the eight-cell Reuleaux
// shapes show the whole sphere their figures are made of and lie inside their frames; the disc
// sphere gives no NaN; the world maps among the flat shapes and nets stand north up.
#include "RenderFrameFixture.h"
#include "SphereCoverage.h"

#include <cmath>

#include "projection/ProjectionCodes.h"

namespace {

class FigureHost : public RenderFrameFixture {
protected:
    static HostDocument Render(int32_t output, const HostDocument& source)
    {
        HostSession host(PluginDispatch, source);
        host.SetDescriptor({DescriptorItemInteger(MakeFourCC('V', 'e', 'r', 's'), 47),
                            EnumeratedItem("Tiky", kEnumInputType, kInputEquirectangular),
                            EnumeratedItem("Toky", kEnumOutputType, output)});
        EXPECT_EQ(host.Play(), 0);
        return host.Document();
    }
};

struct CoverageCase {
    int32_t output;
    int32_t width;
    int32_t height;
    double share;  // of the sphere's cells, all but what the size leaves without pixels
};

// Each figure is made of the whole sphere: Werner's heart, the waffle's two cubes of half faces,
// the eight cells of one octant each. The waffle's pieces are small and squeeze the poles, so it
// is drawn large and may leave a cell at each pole without a pixel.
const CoverageCase kWholeFigures[] = {
    {kOutputWerner, 512, 256, 1.0},     {kOutputWerner, 384, 384, 1.0},
    {kOutputReuleaux8, 512, 256, 1.0},  {kOutputOctreleaux, 512, 256, 1.0},
    {kOutputWaffle, 2048, 1024, 0.99},
};

}  // namespace

TEST_F(FigureHost, WholeFiguresShowTheWholeSphere)
{
    for (const CoverageCase& c : kWholeFigures) {
        SCOPED_TRACE(testing::Message() << c.output << " at " << c.width << " x " << c.height);
        const HostDocument out = Render(c.output, DirectionDocument(c.width, c.height));
        EXPECT_GE(SphereCoverage(out), c.share);
    }
}

// The waffle's outer rows keep the gap between rows from the frame's top and bottom.
TEST_F(FigureHost, WafflePiecesLieInsideTheFrame)
{
    const HostDocument out = Render(kOutputWaffle, DirectionDocument(512, 256));
    int32_t shown = 0;
    int32_t atTheRim = 0;
    double u = 0.0;
    double v = 0.0;
    for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x) {
            if (!DirectionShownAt(out, x, y, &u, &v))
                continue;
            ++shown;
            atTheRim += (y < 4 || y >= out.height - 4) ? 1 : 0;
        }
    EXPECT_GT(shown, out.width * out.height / 20);
    EXPECT_EQ(atTheRim, 0);
}

// The back side's fades work in square roots; the resampling kernel's undershoot where the
// source's longitude wraps from 1 to 0 went below 0 there and came back as NaN.
TEST_F(FigureHost, DiscSphereGivesNoNaN)
{
    const HostDocument out = Render(kOutputDiscSphere, DirectionDocument(1024, 512));
    int32_t nans = 0;
    for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x)
            for (int32_t p = 0; p < 3; ++p)
                nans += std::isnan(HostDocumentGetSample(out, x, y, p)) ? 1 : 0;
    EXPECT_EQ(nans, 0);
}

// North is up and east to the right: over the pixels that show the source, the distance from
// the north pole grows downwards and the longitude grows to the right (both correlations
// clearly positive), as on the equirectangular map itself.
TEST_F(FigureHost, WorldMapsStandNorthUp)
{
    for (const int32_t output : {kOutputEquirectangular, kOutputHexagon, kOutputBalloon,
                                 kOutputPaperlock}) {
        SCOPED_TRACE(output);
        const HostDocument out = Render(output, DirectionDocument(256, 128));
        double n = 0.0, sx = 0.0, sy = 0.0, su = 0.0, sv = 0.0;
        double sxx = 0.0, syy = 0.0, suu = 0.0, svv = 0.0, sxu = 0.0, syv = 0.0;
        for (int32_t y = 0; y < out.height; ++y)
            for (int32_t x = 0; x < out.width; ++x) {
                double u = 0.0;
                double v = 0.0;
                if (!DirectionShownAt(out, x, y, &u, &v))
                    continue;
                n += 1.0;
                sx += x, sy += y, su += u, sv += v;
                sxx += double(x) * x, syy += double(y) * y, suu += u * u, svv += v * v;
                sxu += x * u, syv += y * v;
            }
        ASSERT_GT(n, 1000.0);
        const auto correlation = [n](double sa, double sb, double saa, double sbb, double sab) {
            return (n * sab - sa * sb) / std::sqrt((n * saa - sa * sa) * (n * sbb - sb * sb));
        };
        EXPECT_GT(correlation(sy, sv, syy, svv, syv), 0.5);
        EXPECT_GT(correlation(sx, su, sxx, suu, sxu), 0.5);
    }
}
