// The whole filter played by the stand-in host: every input projection into the outputs the
// module draws, with turned views, at every document depth.
#include "RenderFrameFixture.h"

#include <cmath>

#include "host/EnumCodes.h"

namespace {

class EndToEndHost : public RenderFrameFixture {
protected:
    // A smooth equirectangular picture: red follows longitude, green latitude.
    static HostDocument Smooth(int32_t width, int32_t height, int32_t depth)
    {
        HostDocument doc;
        HostDocumentCreate(&doc, width, height, 3, false, depth);
        const double full = depth == 8 ? 255.0 : depth == 16 ? 32768.0 : 1.0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const double u = (x + 0.5) / width, v = (y + 0.5) / height;
                HostDocumentSetSample(&doc, x, y, 0, std::floor((0.5 + 0.4 * std::sin(6.283185307 * u)) * full));
                HostDocumentSetSample(&doc, x, y, 1, std::floor((0.5 + 0.4 * std::cos(3.14159265 * v)) * full));
                HostDocumentSetSample(&doc, x, y, 2, std::floor(0.25 * full));
            }
        return doc;
    }

    static DescriptorItem Enumerated(const char* key, FourCC type, int32_t index)
    {
        FourCC code = 0;
        EnumIndexToCode(index, type, &code);
        return DescriptorItemEnumerated(MakeFourCC(key[0], key[1], key[2], key[3]), type, code);
    }

    static DescriptorItem Angle(const char* key, double degrees)
    {
        return DescriptorItemFloat(MakeFourCC(key[0], key[1], key[2], key[3]), degrees);
    }

    // Plays the filter; the share of pixels that differ from the white backdrop.
    static double Play(const HostDocument& doc, int32_t input, int32_t output, std::vector<DescriptorItem> more,
                       HostDocument* result = nullptr)
    {
        HostSession host(PluginDispatch, doc);
        std::vector<DescriptorItem> items = {DescriptorItemInteger(MakeFourCC('V', 'e', 'r', 's'), 47),
                                             Enumerated("Tiky", kEnumInputType, input),
                                             Enumerated("Toky", kEnumOutputType, output)};
        items.insert(items.end(), more.begin(), more.end());
        host.SetDescriptor(items);
        EXPECT_EQ(host.Play(), 0) << input << " -> " << output;
        EXPECT_EQ(host.LockedHandleCount(), 0);
        EXPECT_EQ(host.LiveBufferCount(), 0);
        const double full = doc.depth == 8 ? 255.0 : doc.depth == 16 ? 32768.0 : 1.0;
        int32_t drawn = 0;
        for (int32_t y = 0; y < doc.height; ++y)
            for (int32_t x = 0; x < doc.width; ++x) {
                bool backdrop = true;
                for (int32_t p = 0; p < 3; ++p)
                    backdrop = backdrop && HostDocumentGetSample(host.Document(), x, y, p) >= full * 0.999;
                drawn += backdrop ? 0 : 1;
            }
        if (result)
            *result = host.Document();
        return double(drawn) / (doc.width * doc.height);
    }
};

}  // namespace

TEST_F(EndToEndHost, EveryInputIntoTheWorldAndPanoramicOutputs)
{
    const HostDocument doc = Smooth(64, 32, 8);
    // Outputs with a body of their own: world maps, azimuthal and panoramic views.
    const int32_t outputs[] = {1, 11, 16, 17, 35, 46, 62, 69, 80, 138};
    for (int32_t input = 1; input <= 32; ++input) {
        for (const int32_t output : outputs) {
            SCOPED_TRACE(testing::Message() << "input " << input << " output " << output);
            Play(doc, input, output, {Angle("0034", 20.0), Angle("0035", -35.0), Angle("0036", 10.0)});
        }
    }
    // From the equirectangular input every one of these outputs draws most of its frame.
    for (const int32_t output : outputs)
        EXPECT_GT(Play(doc, 1, output, {}), 0.3) << output;
}

TEST_F(EndToEndHost, TurningByHalfATurnShiftsTheMapByHalfItsWidth)
{
    for (const int32_t depth : {8, 16, 32}) {
        SCOPED_TRACE(depth);
        const HostDocument doc = Smooth(64, 32, depth);
        HostDocument still, turned;
        Play(doc, 1, 1, {}, &still);
        Play(doc, 1, 1, {Angle("0035", 180.0)}, &turned);
        const double full = depth == 8 ? 255.0 : depth == 16 ? 32768.0 : 1.0;
        double worst = 0.0;
        for (int32_t y = 2; y < 30; ++y)
            for (int32_t x = 2; x < 62; ++x)
                for (int32_t p = 0; p < 3; ++p) {
                    const double a = HostDocumentGetSample(still, (x + 32) % 64, y, p);
                    const double b = HostDocumentGetSample(turned, x, y, p);
                    worst = std::max(worst, std::fabs(a - b) / full);
                }
        EXPECT_LT(worst, 2.5 / 255.0);
    }
}

// A filter that changes nothing returns every level as it was: constant documents of every
// 8-bit level, and a sweep of the 16-bit ones, through the default settings. A store that
// truncated would take a level off each pass.
TEST_F(EndToEndHost, TheIdentityKeepsEveryLevel)
{
    struct Sweep {
        int32_t depth;
        int32_t full;
        int32_t step;
    } sweeps[] = {{8, 255, 1}, {16, 32768, 331}};
    for (const Sweep& sweep : sweeps) {
        // Each document carries three levels, one per channel.
        std::vector<int32_t> levels;
        for (int32_t level = 0; level < sweep.full; level += sweep.step)
            levels.push_back(level);
        levels.push_back(sweep.full - 1);
        levels.push_back(sweep.full);
        while (levels.size() % 3 != 0)
            levels.push_back(sweep.full / 2);
        for (size_t first = 0; first < levels.size(); first += 3) {
            HostDocument doc;
            HostDocumentCreate(&doc, 16, 8, 3, false, sweep.depth);
            for (int32_t y = 0; y < doc.height; ++y)
                for (int32_t x = 0; x < doc.width; ++x)
                    for (int32_t p = 0; p < 3; ++p)
                        HostDocumentSetSample(&doc, x, y, p, levels[first + size_t(p)]);
            HostDocument result;
            Play(doc, 1, 1, {}, &result);
            int32_t changed = 0;
            for (int32_t y = 0; y < doc.height; ++y)
                for (int32_t x = 0; x < doc.width; ++x)
                    for (int32_t p = 0; p < 3; ++p)
                        changed += HostDocumentGetSample(result, x, y, p) != levels[first + size_t(p)] ? 1 : 0;
            EXPECT_EQ(changed, 0) << sweep.depth << "-bit levels " << levels[first] << ", " << levels[first + 1]
                                  << ", " << levels[first + 2] << " come back as "
                                  << HostDocumentGetSample(result, 0, 0, 0) << ", "
                                  << HostDocumentGetSample(result, 0, 0, 1) << ", "
                                  << HostDocumentGetSample(result, 0, 0, 2);
        }
    }
}
