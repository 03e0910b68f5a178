// Every blend mode through the whole filter: the rendered pixel laid over the document's own.
#include "RenderFrameFixture.h"

#include <cmath>

#include "host/EnumCodes.h"
#include "render/BlendModes.h"

namespace {

// The document is 64 × 32, split into halves at x = 32.
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 32;
const uint8_t kLeft[3] = {200, 60, 30};
const uint8_t kRight[3] = {40, 170, 220};

// Two flat halves: turned by half a turn, each half of the output shows the other half's colour
// over its own.
HostDocument TwoHalves()
{
    HostDocument doc;
    // The document has three planes, each filled from kLeft or kRight by x.
    HostDocumentCreate(&doc, kWidth, kHeight, 3, false, 8);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            for (int32_t p = 0; p < 3; ++p)
                HostDocumentSetSample(&doc, x, y, p, x < kWidth / 2 ? kLeft[p] : kRight[p]);
    return doc;
}

// Blends in float with alpha 1 on both pixels. The result is clamped to 0..1 and truncated by
// ×255, so 0.5 gives 127, the sample the host document should hold.
int32_t Expected(const uint8_t top[3], const uint8_t under[3], int32_t mode, int32_t plane)
{
    const float t[4] = {top[0] / 255.0f, top[1] / 255.0f, top[2] / 255.0f, 1.0f};
    const float u[4] = {under[0] / 255.0f, under[1] / 255.0f, under[2] / 255.0f, 1.0f};
    float out[4];
    BlendPixel(t, u, out, mode);
    return int32_t(std::fmin(std::fmax(out[plane], 0.0f), 1.0f) * 255.0f);
}

}  // namespace

using BlendHost = RenderFrameFixture;

TEST_F(BlendHost, EveryModeGivesItsBlendAtTheProbePoints)
{
    const HostDocument doc = TwoHalves();
    // Mode indices 1 to 62 are turned into the glue enumeration's code before being put in the
    // descriptor.
    for (int32_t mode = 1; mode <= 62; ++mode) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        FourCC glue = 0;
        EnumIndexToCode(mode, kEnumGlueType, &glue);
        HostSession host(PluginDispatch, doc);
        host.SetDescriptor({DescriptorItemInteger(MakeFourCC('V', 'e', 'r', 's'), 47),
                            DescriptorItemEnumerated(MakeFourCC('G', 'L', 'U', 'E'), kEnumGlueType, glue),
                            DescriptorItemFloat(MakeFourCC('0', '0', '3', '5'), 180.0)});
        // Play must return 0 before any sample is read.
        ASSERT_EQ(host.Play(), 0);
        const struct {
            int32_t x, y;
            const uint8_t* top;
            const uint8_t* under;
        } probes[] = {{16, 16, kRight, kLeft}, {48, 16, kLeft, kRight}, {8, 12, kRight, kLeft}};
        // A tolerance of 2 levels absorbs the difference between the filter's rounding and
        // Expected's truncation.
        for (const auto& probe : probes)
            for (int32_t p = 0; p < 3; ++p)
                EXPECT_NEAR(HostDocumentGetSample(host.Document(), probe.x, probe.y, p),
                            Expected(probe.top, probe.under, mode, p), 2.0)
                    << "probe " << probe.x << "," << probe.y << " plane " << p;
    }
}
