// The same documents rendered by the 64-bit module's threaded pieces and by the 32-bit module's
// row driver: the pictures agree, up to where the 32-bit module composites on the document's
// integer scale instead of in 1.15 fixed point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "build32/ModuleEntry.h"
#include "host/EnumCodes.h"
#include "host/HostAccess.h"
#include "plugin/PluginEntry.h"
#include "host/TempStores.h"
#include "hostsim/HostSession.h"
#include "render/RenderEntry.h"
#include "projection/ProjectionCodes.h"
#include "Module32Test.h"

namespace {

struct DocumentKind {
    const char* name;
    int16_t planes;
    int32_t depth;
    bool selection;
    // Largest difference allowed, in the document's own units.
    double tolerance;
};

struct SettingsCase {
    const char* name;
    int32_t output;
    int32_t grid;  // grid spacing code, 1 none
    int32_t edges;
    int32_t glue;
    double latitude;
};

HostDocument Document(const DocumentKind& kind, int32_t width, int32_t height)
{
    HostDocument doc;
    HostDocumentCreate(&doc, width, height, kind.planes, false, kind.depth);
    const double full = kind.depth == 8 ? 255.0 : kind.depth == 16 ? 32768.0 : 1.0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t p = 0; p < kind.planes; ++p) {
                const double v = 0.5 + 0.45 * std::sin(0.13 * x + 0.29 * y + 1.7 * p) * std::cos(0.05 * x * p);
                HostDocumentSetSample(&doc, x, y, p, kind.depth == 32 ? v : std::floor(v * full));
            }
    if (kind.selection)
        HostDocumentSelectRect(&doc, VRect{height / 4, width / 3, height - 3, width - 5});
    return doc;
}

HostDocument Render(PluginMainProc entry, const HostDocument& doc, const SettingsCase& s)
{
    HostSession host(entry, doc);
    FourCC output = 0;
    FourCC glue = 0;
    EnumIndexToCode(s.output, kEnumOutputType, &output);
    EnumIndexToCode(s.glue, kEnumGlueType, &glue);
    host.SetDescriptor({DescriptorItemInteger(MakeFourCC('V', 'e', 'r', 's'), 47),
                        DescriptorItemEnumerated(MakeFourCC('T', 'o', 'k', 'y'), kEnumOutputType, output),
                        DescriptorItemEnumerated(MakeFourCC('G', 'L', 'U', 'E'), kEnumGlueType, glue),
                        DescriptorItemInteger(MakeFourCC('0', '0', '1', '5'), s.grid),
                        DescriptorItemInteger(MakeFourCC('0', '0', '2', '9'), s.edges),
                        DescriptorItemFloat(MakeFourCC('0', '0', '3', '4'), s.latitude)});
    EXPECT_EQ(host.Play(), 0);
    return host.Document();
}

class DifferentialRenderTest : public Module32Test {};

TEST_F(DifferentialRenderTest, RowDriverDrawsWhatThePiecesDraw)
{
    // 8-bit: the 32-bit module truncates the rendered colour to bytes once, the 64-bit module
    // first to 1/32768 and then to bytes: one step apart at most; a blend mode on bytes (products
    // shifted by 8 bits, not divided by 255) adds a step. 16-bit: the same 1.15 values, one step
    // for the spreading done on integers. Grey documents mix their luma with weights of 1/256 in
    // the 32-bit module: a few steps (about 130 of 32768 at 16 bits). Float documents composite
    // alike: equal.
    const DocumentKind kinds[] = {
        {"rgb8", 3, 8, false, 1.0},
        {"rgb8 selected", 3, 8, true, 1.0},
        {"grey8", 1, 8, false, 3.0},
        {"rgb16", 3, 16, false, 1.0},
        {"grey16", 1, 16, false, 160.0},
        {"rgbfloat", 3, 32, false, 0.0},
    };
    const SettingsCase settings[] = {
        {"Mollweide with graticule", kOutputMollweide, 5, 0, kGlueNormal, 20.0},
        {"cube net with edges", kOutputCube, 1, 1, kGlueNormal, 0.0},
        {"little planet, multiply", kOutputStereographic, 1, 0, kGlueMultiply, -90.0},
    };
    for (const DocumentKind& kind : kinds) {
        // Taller than one piece of the 64-bit render, so that its piece seams are crossed.
        const HostDocument doc = Document(kind, 96, 300);
        for (const SettingsCase& s : settings) {
            SCOPED_TRACE(std::string(kind.name) + ", " + s.name);
            const HostDocument pieces = Render(PluginDispatch, doc, s);
            const HostDocument rows = Render(ModuleEntryDispatch, doc, s);
            RestoreModule64Choices();
            double worst = 0.0;
            int32_t differing = 0;
            for (int32_t y = 0; y < doc.height; ++y)
                for (int32_t x = 0; x < doc.width; ++x)
                    for (int32_t p = 0; p < kind.planes; ++p) {
                        const double d = std::fabs(HostDocumentGetSample(pieces, x, y, p) -
                                                   HostDocumentGetSample(rows, x, y, p));
                        worst = std::max(worst, d);
                        differing += d > 0.0 ? 1 : 0;
                    }
            const double blendStep = kind.depth == 8 && s.glue != kGlueNormal ? 1.0 : 0.0;
            EXPECT_LE(worst, kind.tolerance + blendStep) << differing << " samples differ";
            int32_t changed = 0;
            for (size_t i = 0; i < doc.pixels.size(); ++i)
                changed += doc.pixels[i] != rows.pixels[i] ? 1 : 0;
            EXPECT_GT(changed, int32_t(doc.pixels.size() / 4)) << "the render left the document as it was";
        }
    }
}

}  // namespace
