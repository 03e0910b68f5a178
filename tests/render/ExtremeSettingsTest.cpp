// Settings at the ends of their types, as a recorded action or a damaged preset may hand them
// over: every output and every input is played with the float keys at the largest and smallest
// finite values and the integer keys at their extremes. Each run must finish with the module's
// answer and a document of numbers; in the build that checks float-to-integer conversions, a
// count or an index taken from such a value unclamped stops the run.
#include "RenderFrameFixture.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <set>

#include "projection/ProjectionCodes.h"

namespace {

class ExtremeSettings : public RenderFrameFixture {
protected:
    static DescriptorItem Float(const char* key, double value)
    {
        return DescriptorItemFloat(MakeFourCC(key[0], key[1], key[2], key[3]), value);
    }
    static DescriptorItem Integer(const char* key, int32_t value)
    {
        return DescriptorItemInteger(MakeFourCC(key[0], key[1], key[2], key[3]), value);
    }

    // Latitude, longitude, spin, field of view, tabs and sharpening all at one value, and the
    // whole-degree and size keys at an integer extreme.
    static std::vector<DescriptorItem> Extremes(double value, int32_t whole)
    {
        std::vector<DescriptorItem> items;
        for (const char* key : {"0034", "0035", "0036", "0037", "0038", "0039"})
            items.push_back(Float(key, value));
        for (const char* key : {"0008", "0009", "0012", "0013", "0014", "0027", "0018", "0021", "0024", "0026"})
            items.push_back(Integer(key, whole));
        // Graticule, indicatrix marks, edges, gaps and anamorphosis on: their counts too.
        for (const char* key : {"0029", "0028", "0030", "0033"})
            items.push_back(Integer(key, 1));
        return items;
    }

    static void Play(int32_t input, int32_t output, const std::vector<DescriptorItem>& more)
    {
        HostSession host(PluginDispatch, SmoothDocument(24, 12));
        std::vector<DescriptorItem> items = {Integer("Vers", 47), EnumeratedItem("Tiky", kEnumInputType, input),
                                             EnumeratedItem("Toky", kEnumOutputType, output),
                                             EnumeratedItem("Tgky", kEnumGridType, 7)};
        items.insert(items.end(), more.begin(), more.end());
        host.SetDescriptor(items);
        const OSErr result = host.Play();
        // The module may refuse a setting it cannot draw (its image of the document), never fail
        // otherwise.
        EXPECT_TRUE(result == 0 || result == 999) << result;
        EXPECT_EQ(host.LockedHandleCount(), 0);
        EXPECT_EQ(host.LiveBufferCount(), 0);
        const HostDocument& out = host.Document();
        for (int32_t y = 0; y < out.height; ++y)
            for (int32_t x = 0; x < out.width; ++x)
                for (int32_t p = 0; p < 3; ++p)
                    ASSERT_TRUE(std::isfinite(HostDocumentGetSample(out, x, y, p))) << x << "," << y;
    }

    // The settings indexes of an enumeration's enumerators (a few share one index).
    static std::set<int32_t> Indexes(FourCC type)
    {
        int32_t count = 0;
        const EnumItem* items = EnumTerminologyItems(type, &count);
        std::set<int32_t> indexes;
        for (int32_t i = 0; i < count; ++i) {
            int32_t index = 0;
            if (EnumCodeToIndex(type, items[i].code, &index))
                indexes.insert(index);
        }
        return indexes;
    }
};

struct Extreme {
    const char* name;
    double value;
    int32_t whole;
};
const Extreme kExtremes[] = {
    {"largest", FLT_MAX, INT32_MAX},
    {"most negative", -FLT_MAX, INT32_MIN},
    {"tiny", FLT_MIN, -1},
    // Past the int range yet finite, and a few turns back: the values between clamp and wrap.
    {"beyond the integers", 3.0e9, 1000},
    {"turns back", -1000.0, -1000},
};

// One test per extreme, so that the three sweeps of some 300 outputs run side by side.
class ExtremeSettingsOfOutputs : public ExtremeSettings, public testing::WithParamInterface<Extreme> {};

}  // namespace

TEST_P(ExtremeSettingsOfOutputs, EveryOutputFinishes)
{
    const std::set<int32_t> outputs = Indexes(kEnumOutputType);
    ASSERT_GT(outputs.size(), 250u);
    for (const int32_t output : outputs) {
        SCOPED_TRACE(testing::Message() << "output " << output);
        Play(kInputEquirectangular, output, Extremes(GetParam().value, GetParam().whole));
    }
}

INSTANTIATE_TEST_SUITE_P(Extremes, ExtremeSettingsOfOutputs, testing::ValuesIn(kExtremes),
                         [](const testing::TestParamInfo<Extreme>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 c = c == ' ' ? '_' : c;
                             return name;
                         });

TEST_F(ExtremeSettings, EveryInputFinishes)
{
    for (const Extreme& extreme : kExtremes)
        for (int32_t input = 1; input <= 32; ++input) {
            SCOPED_TRACE(testing::Message() << extreme.name << ", input " << input);
            Play(input, kOutputEquirectangular, Extremes(extreme.value, extreme.whole));
        }
}
