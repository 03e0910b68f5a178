// Colours recorded into a host's action play back as recorded: for every 8-bit value v, the
// backdrop colour's scripting keys set to v fill the corners of a world map with v itself in an
// 8-bit document (the colour choosers record exactly such values).
#include "RenderFrameFixture.h"

#include <algorithm>

#include "projection/ProjectionCodes.h"

namespace {

class RecordedColour : public RenderFrameFixture {};

DescriptorItem Key(const char (&key)[5], int32_t value)
{
    return DescriptorItemInteger(MakeFourCC(key[0], key[1], key[2], key[3]), value);
}

}  // namespace

TEST_F(RecordedColour, EveryEightBitValueRendersAsRecorded)
{
    HostDocument source;
    ASSERT_TRUE(HostDocumentCreate(&source, 32, 16, 3, false, 8));
    // Three values a play, one per channel: red v, green v + 1, blue v + 2.
    for (int32_t v = 0; v < 256; v += 3) {
        const int32_t values[3] = {v, std::min(v + 1, 255), std::min(v + 2, 255)};
        SCOPED_TRACE(v);
        HostSession host(PluginDispatch, source);
        host.SetDescriptor({Key("Vers", 47), EnumeratedItem("Toky", kEnumOutputType, kOutputMollweide),
                            Key("0004", values[0]), Key("0005", values[1]), Key("0006", values[2])});
        ASSERT_EQ(host.Play(), 0);
        // The top-left corner lies outside the map's ellipse.
        for (int32_t p = 0; p < 3; ++p)
            EXPECT_EQ(HostDocumentGetSample(host.Document(), 0, 0, p), values[p]) << "channel " << p;
    }
}
