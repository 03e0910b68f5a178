// The graticule through the whole filter: where its lines fall on an equirectangular, a Mollweide
// and an equal-area cylindrical map of a white document, against positions computed here from
// the maps' formulas.
#include "RenderFrameFixture.h"

#include <cmath>
#include <functional>
#include <string>

#include "host/EnumCodes.h"

namespace {

constexpr int32_t kWidth = 720;
constexpr int32_t kHeight = 360;
constexpr double kPi = 3.14159265358979323846;

HostDocument RenderGrid(const char* output, const char* input = "equirectangular")
{
    HostDocument doc;
    HostDocumentCreate(&doc, kWidth, kHeight, 3, false, 8);
    std::fill(doc.pixels.begin(), doc.pixels.end(), uint8_t(255));
    FourCC outputCode = 0, gridCode = 0;
    EXPECT_TRUE(EnumNameToCode(kEnumOutputType, output, &outputCode));
    EXPECT_TRUE(EnumNameToCode(kEnumGridType, "10 degrees", &gridCode));
    FourCC inputCode = 0;
    EXPECT_TRUE(EnumNameToCode(kEnumInputType, input, &inputCode));
    HostSession host(PluginDispatch, doc);
    host.SetDescriptor({DescriptorItemInteger(MakeFourCC('V', 'e', 'r', 's'), 47),
                        DescriptorItemEnumerated(MakeFourCC('T', 'i', 'k', 'y'), kEnumInputType, inputCode),
                        DescriptorItemEnumerated(MakeFourCC('T', 'o', 'k', 'y'), kEnumOutputType, outputCode),
                        DescriptorItemEnumerated(MakeFourCC('T', 'g', 'k', 'y'), kEnumGridType, gridCode)});
    EXPECT_EQ(host.Play(), 0);
    return host.Document();
}

double Ink(const HostDocument& doc, int32_t x, int32_t y)
{
    return 255.0 - HostDocumentGetSample(doc, x, y, 0);
}

// The ink of a line lies on the grid's corner points, and each pixel shows the ink of its
// lower-right corner: a line through the point p of the picture inks the pixels around p - 0.5
// (pixel i covering i to i + 1). The ink-weighted centre of the pixels near the expected place
// must be there, and halfway to the next line there is no ink.
void ExpectLineAt(double position, double spacing, const std::function<double(int32_t)>& inkAt)
{
    const double expected = position - 0.5;
    const int32_t reach = int32_t(spacing / 2.0 - 1.0);
    const int32_t near = int32_t(std::floor(expected));
    double total = 0.0, moment = 0.0, peak = 0.0;
    for (int32_t i = near - reach; i <= near + reach; ++i) {
        total += inkAt(i);
        moment += inkAt(i) * (i + 0.5);
        peak = std::max(peak, inkAt(i));
    }
    EXPECT_GT(peak, 40.0) << "line at " << position;
    if (total > 0.0) {
        EXPECT_NEAR(moment / total, expected, 0.6) << "line at " << position;
    }
    const int32_t between = int32_t(std::floor(expected + spacing / 2.0));
    EXPECT_EQ(inkAt(between), 0.0) << "between lines, at " << between;
}

// The Mollweide auxiliary angle: 2t + sin 2t = pi sin(latitude), by Newton's method.
double MollweideTheta(double latitude)
{
    double t = latitude;
    for (int i = 0; i < 50; ++i) {
        const double f = 2.0 * t + std::sin(2.0 * t) - kPi * std::sin(latitude);
        const double d = 2.0 + 2.0 * std::cos(2.0 * t);
        if (std::fabs(d) < 1e-12)
            break;
        t -= f / d;
    }
    return t;
}

}  // namespace

using GraticuleHost = RenderFrameFixture;

TEST_F(GraticuleHost, EquirectangularLinesEveryTenDegrees)
{
    const HostDocument doc = RenderGrid("equirectangular");
    const double step = kWidth / 36.0;  // pixels per ten degrees
    for (int32_t k = 1; k < 36; ++k) {
        SCOPED_TRACE(testing::Message() << "meridian " << k);
        ExpectLineAt(k * step, step, [&](int32_t x) { return Ink(doc, x, kHeight / 2 + 7); });
    }
    for (int32_t k = 3; k < 16; ++k) {  // the parallels from 60 north to 60 south
        SCOPED_TRACE(testing::Message() << "parallel " << k);
        ExpectLineAt(k * step, step, [&](int32_t y) { return Ink(doc, kWidth / 2 + 7, y); });
    }
}

TEST_F(GraticuleHost, MollweideLinesOnTheMeridiansAndParallels)
{
    const HostDocument doc = RenderGrid("Mollweide");
    // The ellipse fills the frame: x = W/2 (1 + lambda cos(theta) / pi), y = H/2 (1 - sin(theta)).
    // Row 73 lies near 45 degrees north; its centre shows the lines that pass half a pixel lower.
    const int32_t row = 73;
    const double theta = std::asin(1.0 - 2.0 * (row + 1.0) / kHeight);
    const double spacing = kWidth / 36.0 * std::cos(theta);
    for (int32_t k = -16; k <= 16; ++k) {
        SCOPED_TRACE(testing::Message() << "meridian " << k * 10 << " at 45 north");
        const double x = kWidth / 2.0 * (1.0 + (k * 10.0 * kPi / 180.0) * std::cos(theta) / kPi);
        ExpectLineAt(x, spacing, [&](int32_t c) { return Ink(doc, c, row); });
    }
    for (int32_t k = -6; k <= 6; ++k) {
        SCOPED_TRACE(testing::Message() << "parallel " << k * 10);
        const double t = MollweideTheta(k * 10.0 * kPi / 180.0);
        const double y = kHeight / 2.0 * (1.0 - std::sin(t));
        const double gap = kHeight / 2.0 * (std::sin(MollweideTheta((k * 10.0 + 5.0) * kPi / 180.0)) - std::sin(t));
        // Along a column between meridians, where only the parallels cross.
        ExpectLineAt(y, 2.0 * std::fabs(gap), [&](int32_t r) { return Ink(doc, kWidth / 2 + 9, r); });
    }
}

// The cells past the last row of the equal-area cylinder lie off its map and have no direction
// (not a number). The grid cells touching them, and the gores input read there, must take them
// for no line and no gore, and never convert them to integers (the float-cast check of
// scripts/test's sanitizer run catches that); the lines elsewhere stay in place.
TEST_F(GraticuleHost, EqualAreaCylinderLinesUpToTheEdgeOfItsMap)
{
    for (const char* input : {"equirectangular", "gores: 12"}) {
        SCOPED_TRACE(input);
        const HostDocument doc = RenderGrid("equal-area cylindrical", input);
        if (std::string(input) != "equirectangular")
            continue;  // the gores of a white document show only the grid, and not where it was
        // x = W/2 (1 + lambda / pi), y = H/2 (1 - sin(latitude)).
        const double step = kWidth / 36.0;
        for (int32_t k = 1; k < 36; ++k) {
            SCOPED_TRACE(testing::Message() << "meridian " << k);
            ExpectLineAt(k * step, step, [&](int32_t x) { return Ink(doc, x, kHeight / 2 + 7); });
        }
        for (int32_t k = -4; k <= 4; ++k) {
            SCOPED_TRACE(testing::Message() << "parallel " << k * 10);
            const double y = kHeight / 2.0 * (1.0 - std::sin(k * 10.0 * kPi / 180.0));
            const double gap = kHeight / 2.0 * std::fabs(std::sin((k * 10.0 + 5.0) * kPi / 180.0) -
                                                         std::sin(k * 10.0 * kPi / 180.0));
            ExpectLineAt(y, 2.0 * gap, [&](int32_t r) { return Ink(doc, kWidth / 2 + 9, r); });
        }
    }
}
