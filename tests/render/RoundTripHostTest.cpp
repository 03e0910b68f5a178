// Every projection that is both an output and an input: a float equirectangular source drawn in
// the output at its default frame and read back by the input of the same name gives the source
// back wherever the output shows it, at 25 dB or more, played through the stand-in host.
#include "RenderFrameFixture.h"

#include <cmath>
#include <optional>
#include <string>

#include "projection/ProjectionCodes.h"

namespace {

// Blue of every source pixel: a pixel of the round trip that keeps it shows the source alone,
// not the backdrop nor a blend with it at the rim of what the output covers.
constexpr double kSourceBlue = 0.25;

// A pattern with detail all over the sphere, red and green of the longitude and latitude
// fractions u and v (v from the north pole): a turn, a shift or a mirror of a few degrees
// changes it everywhere.
void PatternAt(double u, double v, double* red, double* green)
{
    const double lambda = (u - 0.5) * 2.0 * M_PI;
    const double phi = (0.5 - v) * M_PI;
    *red = 0.5 + 0.4 * std::sin(12.0 * lambda) * std::cos(9.0 * phi);
    *green = 0.5 + 0.4 * std::cos(7.0 * lambda + 5.0 * phi);
}

HostDocument SpherePatternDocument(int32_t width, int32_t height)
{
    HostDocument doc;
    HostDocumentCreate(&doc, width, height, 3, false, 32);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            double red = 0.0;
            double green = 0.0;
            PatternAt((x + 0.5) / width, (y + 0.5) / height, &red, &green);
            HostDocumentSetSample(&doc, x, y, 0, red);
            HostDocumentSetSample(&doc, x, y, 1, green);
            HostDocumentSetSample(&doc, x, y, 2, kSourceBlue);
        }
    return doc;
}

struct RoundTripCase {
    const char* name;
    int32_t output;
    int32_t input;
    // The document: the shape of the output's default window (a square for the discs, 2:1 for
    // the world maps), or another shape the pair is to read back as well.
    int32_t width;
    int32_t height;
    // A field of view other than the default, where the output's frame depends on it.
    std::optional<double> fov = std::nullopt;
};

// The stereographic pair is drawn at 90 degrees: the input reads the hemisphere in front
// across the source's square, which the output's square shows at a field of view of 90
// degrees; at the default 120 degrees the output shows more than the hemisphere and the two
// frames cannot agree.
const RoundTripCase kPairs[] = {
    {"equirectangular", kOutputEquirectangular, kInputEquirectangular, 512, 256},
    {"mirror ball", kOutputMirrorBall, kInputMirrorBall, 256, 256},
    {"polar", kOutputPolar, kInputPolar, 256, 256},
    {"orthographic", kOutputOrthographic, kInputOrthographic, 256, 256},
    {"cylindrical", kOutputCylindrical, kInputCylindrical, 512, 256},
    {"Mollweide", kOutputMollweide, kInputMollweide, 512, 256},
    {"stereographic", kOutputStereographic, kInputStereographic, 256, 256, 90.0},
    {"Robinson", kOutputRobinson, kInputRobinson, 512, 256},
    {"Mercator", kOutputMercator, kInputMercator, 512, 256},
    {"Lagrange", kOutputLagrange, kInputLagrange, 256, 256},
    {"Winkel Tripel", kOutputWinkelTripel, kInputWinkelTripel, 512, 313},
    {"Winkel Tripel in a 2:1 document", kOutputWinkelTripel, kInputWinkelTripel, 512, 256},
    {"Hammer", kOutputHammer, kInputHammer, 512, 256},
    {"equal-area cylinder", kOutputEqualAreaCylinder, kInputEqualAreaCylinder, 512, 256},
    {"zenith & nadir", kOutputZenithAndNadir, kInputZenithAndNadir, 512, 256},
    {"gores 12", kOutputGores12, kInputGores12, 512, 256},
    // The crosses fill a frame of four by three and three by four faces, which their inputs cut
    // into faces; the soccer ball's input finds the net where the output fits it in any frame.
    {"horizontal cross", kOutputHorizontalCross, kInputHorizontalCross, 512, 384},
    {"vertical cross", kOutputVerticalCross, kInputVerticalCross, 384, 512},
    {"soccer", kOutputSoccerBall, kInputSoccer, 512, 256},
};

class RoundTripHost : public RenderFrameFixture {
protected:
    static HostDocument Play(const HostDocument& source, int32_t input, int32_t output,
                             std::optional<double> fov)
    {
        HostSession host(PluginDispatch, source);
        std::vector<DescriptorItem> items = {
            DescriptorItemInteger(MakeFourCC('V', 'e', 'r', 's'), 47),
            EnumeratedItem("Tiky", kEnumInputType, input),
            EnumeratedItem("Toky", kEnumOutputType, output)};
        if (fov)
            items.push_back(DescriptorItemFloat(MakeFourCC('0', '0', '3', '7'), *fov));
        host.SetDescriptor(items);
        EXPECT_EQ(host.Play(), 0);
        return host.Document();
    }

    // The pattern drawn in the output and read back into an equirectangular map of the same
    // document size: the peak signal-to-noise ratio over the pixels that show the source, and
    // the share of the map they make.
    static void RoundTrip(const RoundTripCase& c, double* psnr, double* covered)
    {
        const HostDocument drawn =
            Play(SpherePatternDocument(c.width, c.height), kInputEquirectangular, c.output, c.fov);
        const HostDocument back = Play(drawn, c.input, kOutputEquirectangular, c.fov);
        // The equirectangular map lies in the document as its 2:1 window fits there.
        const double mapWidth = std::min(double(c.width), 2.0 * c.height);
        const double mapHeight = mapWidth / 2.0;
        const double left = (c.width - mapWidth) / 2.0;
        const double top = (c.height - mapHeight) / 2.0;
        double squares = 0.0;
        int32_t shown = 0;
        for (int32_t y = 0; y < back.height; ++y)
            for (int32_t x = 0; x < back.width; ++x) {
                if (std::fabs(HostDocumentGetSample(back, x, y, 2) - kSourceBlue) > 1e-3)
                    continue;
                double red = 0.0;
                double green = 0.0;
                PatternAt((x + 0.5 - left) / mapWidth, (y + 0.5 - top) / mapHeight, &red, &green);
                const double dr = HostDocumentGetSample(back, x, y, 0) - red;
                const double dg = HostDocumentGetSample(back, x, y, 1) - green;
                squares += dr * dr + dg * dg;
                ++shown;
            }
        *covered = shown / (mapWidth * mapHeight);
        *psnr = shown > 0 ? 10.0 * std::log10(2.0 * shown / std::max(squares, 1e-12)) : 0.0;
    }
};

}  // namespace

TEST_F(RoundTripHost, EachOutputIsReadBackByItsInput)
{
    for (const RoundTripCase& c : kPairs) {
        SCOPED_TRACE(c.name);
        double psnr = 0.0;
        double covered = 0.0;
        RoundTrip(c, &psnr, &covered);
        RecordProperty(c.name, std::to_string(psnr) + " dB");
        EXPECT_GE(psnr, 25.0);
        // Every output of the list shows a good part of the sphere.
        EXPECT_GT(covered, 0.1);
    }
}
