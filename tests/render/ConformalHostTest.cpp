// The conformal and petal outputs played whole through the stand-in host from an
// equirectangular source: each draws most of its frame, no sample is not a number, and no
// pixel inside a figure's outline is left at the backdrop.
#include "RenderFrameFixture.h"

#include <cmath>
#include <deque>

#include "host/EnumCodes.h"
#include "projection/OutputWindow.h"
#include "projection/PetalParams.h"
#include "projection/ProjectionCodes.h"

namespace {

class ConformalHost : public RenderFrameFixture {
protected:
    static void FrameWindow(int32_t code, Viewport* window)
    {
        OutputWindowFields fields{};
        PetalWindow petal;
        const bool hasPetal = PetalWindowOf(code, &petal);
        SetOutputWindow(code, 0, window, 1.0f, &fields, 0, 90.0f, hasPetal ? &petal : nullptr);
    }

    // The output's frame at the aspect of its window, about 120 pixels across.
    static void FrameSize(int32_t code, int32_t* width, int32_t* height)
    {
        Viewport window;
        FrameWindow(code, &window);
        const double aspect = (window.ymax - window.ymin) / (window.xmax - window.xmin);
        *width = aspect < 0.5 ? 200 : 120;
        *height = int32_t(std::lround(*width * aspect));
    }
};

// The output's code as the enumerator that scripting records for it.
const int32_t kOutputs[] = {
    kOutputAdams1,     kOutputAdams2,     kOutputTrecunx,    kOutputQuadracunx,
    kOutputPeirceQuincunx, kOutputSexacunx, kOutputSeptecunx, kOutputGuyou,
    kOutputDoubleGuyou, kOutputWideRect,  kOutputEllipse,    kOutputChevron,
    kOutputEqualSquarea, kOutputSquareFish1, kOutputSquareFish2, kOutputSprocket6,
    kOutput2Clover,    kOutput3Clover,    kOutput4Clover,    kOutput5Clover,
    kOutput6Clover,    kOutput3Malta,     kOutput4Malta,     kOutput5Malta,
    kOutput6Malta,     kOutputCalyx3,     kOutputCalyx4,     kOutputCalyx5,
    kOutputCalyx6,     kOutput3Incurvate, kOutput4Incurvate, kOutputSprocket4,
    kOutputSprocket5,  kOutput3Floret,    kOutput4Floret,    kOutput5Floret,
    kOutput6Floret,
};

}  // namespace

TEST_F(ConformalHost, EachOutputDrawsItsFigureWhole)
{
    for (const int32_t output : kOutputs) {
        SCOPED_TRACE(output);
        int32_t width = 0, height = 0;
        FrameSize(output, &width, &height);
        HostSession host(PluginDispatch, SmoothDocument(width, height));
        host.SetDescriptor({DescriptorItemInteger(MakeFourCC('V', 'e', 'r', 's'), 47),
                            EnumeratedItem("Tiky", kEnumInputType, kInputEquirectangular),
                            EnumeratedItem("Toky", kEnumOutputType, output)});
        ASSERT_EQ(host.Play(), 0);
        const HostDocument& out = host.Document();
        std::vector<uint8_t> backdrop(size_t(width) * height, 0);
        int32_t drawn = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                bool white = true;
                for (int32_t p = 0; p < 3; ++p) {
                    const double v = HostDocumentGetSample(out, x, y, p);
                    ASSERT_TRUE(std::isfinite(v)) << x << ", " << y;
                    white = white && v >= 0.999;
                }
                backdrop[size_t(y) * width + x] = white ? 1 : 0;
                drawn += white ? 0 : 1;
            }
        // The sprocket-4 draws half its window exactly: half the thorn's cells.
        EXPECT_GE(2 * drawn, width * height);
        // Every backdrop pixel is reached from the frame's edge without crossing the figure:
        // none is a hole inside it.
        std::deque<int32_t> open;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if ((x == 0 || y == 0 || x == width - 1 || y == height - 1) &&
                    backdrop[size_t(y) * width + x] == 1) {
                    backdrop[size_t(y) * width + x] = 2;
                    open.push_back(y * width + x);
                }
        while (!open.empty()) {
            const int32_t at = open.front();
            open.pop_front();
            const int32_t x = at % width, y = at / width;
            const int32_t next[8][2] = {{x + 1, y},     {x - 1, y},     {x, y + 1},
                                        {x, y - 1},     {x + 1, y + 1}, {x - 1, y - 1},
                                        {x + 1, y - 1}, {x - 1, y + 1}};
            for (const auto& n : next) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= width || n[1] >= height)
                    continue;
                uint8_t& b = backdrop[size_t(n[1]) * width + n[0]];
                if (b == 1) {
                    b = 2;
                    open.push_back(n[1] * width + n[0]);
                }
            }
        }
        // Near a flower's centre the slivers between two petals narrow below a pixel and may
        // leave a backdrop pixel cut off from the edge; elsewhere none may be.
        Viewport window;
        FrameWindow(output, &window);
        const double centreX = -window.xmin / (window.xmax - window.xmin) * width;
        const double centreY = -window.ymin / (window.ymax - window.ymin) * height;
        const bool petals = HasPetalParams(output);
        int32_t holes = 0;
        for (size_t i = 0; i < backdrop.size(); ++i) {
            if (backdrop[i] != 1)
                continue;
            const double dx = double(i % width) + 0.5 - centreX;
            const double dy = double(i / width) + 0.5 - centreY;
            if (petals && std::hypot(dx, dy) < 0.25 * std::min(width, height))
                continue;
            ++holes;
        }
        EXPECT_EQ(holes, 0);
    }
}
