// The pole rows of world maps: corners on a pole of an equirectangular source have no longitude
// of their own, and must not widen the footprint of the pixels they bound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "host/EnumCodes.h"
#include "hostsim/HostSession.h"
#include "plugin/PluginEntry.h"
#include "projection/ProjectionCodes.h"
#include "TempFolderTest.h"

namespace {

class PoleRows : public TempFolderTest {
protected:
    // Plays the module with the input, the output and sharpening 0, at zero angles.
    static HostDocument Play(const HostDocument& doc, int32_t output)
    {
        HostSession host(PluginDispatch, doc);
        FourCC input = 0;
        FourCC code = 0;
        EnumIndexToCode(kInputEquirectangular, kEnumInputType, &input);
        EnumIndexToCode(output, kEnumOutputType, &code);
        host.SetDescriptor({DescriptorItemEnumerated(MakeFourCC('T', 'i', 'k', 'y'), kEnumInputType, input),
                            DescriptorItemEnumerated(MakeFourCC('T', 'o', 'k', 'y'), kEnumOutputType, code),
                            DescriptorItemFloat(MakeFourCC('0', '0', '3', '9'), 0.0)});
        EXPECT_EQ(host.Play(), 0);
        return host.Document();
    }
};

// Equirectangular to itself gives back a smooth source within one step on every row, the two
// pole rows included: colours that turn with the longitude, and a ramp in latitude.
TEST_F(PoleRows, EquirectangularToItselfKeepsEveryRow)
{
    HostDocument doc;
    ASSERT_TRUE(HostDocumentCreate(&doc, 256, 128, 3, false, 8));
    for (int32_t y = 0; y < doc.height; ++y)
        for (int32_t x = 0; x < doc.width; ++x) {
            const double u = (x + 0.5) / doc.width;
            const double v = (y + 0.5) / doc.height;
            HostDocumentSetSample(&doc, x, y, 0, std::round(255 * (0.5 + 0.4 * std::cos(2 * M_PI * u))));
            HostDocumentSetSample(&doc, x, y, 1, std::round(255 * (0.2 + 0.7 * v)));
            HostDocumentSetSample(&doc, x, y, 2, std::round(255 * (0.5 + 0.4 * std::sin(2 * M_PI * u))));
        }
    const HostDocument out = Play(doc, kOutputEquirectangular);
    for (int32_t y = 0; y < doc.height; ++y) {
        double worst = 0.0;
        for (int32_t x = 0; x < doc.width; ++x)
            for (int32_t p = 0; p < 3; ++p)
                worst = std::max(worst, std::fabs(HostDocumentGetSample(out, x, y, p) -
                                                  HostDocumentGetSample(doc, x, y, p)));
        EXPECT_LE(worst, 1.0) << "row " << y;
    }
}

// Outputs whose outline has a pole line draw it from the source's pole rows: a source whose top
// tenth is red and bottom tenth blue shows red along the top of the map and blue along its foot.
TEST_F(PoleRows, PoleLinesComeFromThePoleRows)
{
    HostDocument doc;
    ASSERT_TRUE(HostDocumentCreate(&doc, 256, 128, 3, false, 8));
    for (int32_t y = 0; y < doc.height; ++y)
        for (int32_t x = 0; x < doc.width; ++x) {
            const bool top = y < doc.height / 10;
            const bool bottom = y >= doc.height - doc.height / 10;
            HostDocumentSetSample(&doc, x, y, 0, top ? 255 : 0);
            HostDocumentSetSample(&doc, x, y, 1, top || bottom ? 0 : 255);
            HostDocumentSetSample(&doc, x, y, 2, bottom ? 255 : 0);
        }
    for (const int32_t output : {int32_t(kOutputEquirectangular), int32_t(kOutputEqualAreaCylinder)}) {
        SCOPED_TRACE(output);
        const HostDocument out = Play(doc, output);
        for (int32_t x = 0; x < out.width; x += 7) {
            EXPECT_GE(HostDocumentGetSample(out, x, 0, 0), 200.0) << x;
            EXPECT_LE(HostDocumentGetSample(out, x, 0, 1), 60.0) << x;
            EXPECT_GE(HostDocumentGetSample(out, x, out.height - 1, 2), 200.0) << x;
            EXPECT_LE(HostDocumentGetSample(out, x, out.height - 1, 1), 60.0) << x;
        }
    }
}

}  // namespace
