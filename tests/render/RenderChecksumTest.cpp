// Whole renders through the stand-in host compared with checksums recorded from a known-good
// build: documents of every depth, outputs of several families, inputs of several kinds, blend
// modes, overlays, a selection, a mask, and the preview at each antialiasing quality. A change
// that means to keep every pixel (a reorganisation, a speed-up) must leave every sum as it is.
// A change that means to alter pixels updates the sums it alters, and says why.
#include "RenderFrameFixture.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "host/EnumCodes.h"
#include "render/RenderEntry.h"

namespace {

// FNV-1a over the bytes: any changed bit changes the sum.
uint64_t Checksum(const uint8_t* bytes, size_t count)
{
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < count; ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

std::string Hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
    return text;
}

FourCC KeyOf(const char* key)
{
    return MakeFourCC(key[0], key[1], key[2], key[3]);
}

DescriptorItem Enumerated(const char* key, FourCC type, int32_t index)
{
    FourCC code = 0;
    EnumIndexToCode(index, type, &code);
    return DescriptorItemEnumerated(KeyOf(key), type, code);
}

DescriptorItem Float(const char* key, double value)
{
    return DescriptorItemFloat(KeyOf(key), value);
}

DescriptorItem Flag(const char* key)
{
    return DescriptorItemBoolean(KeyOf(key), true);
}

// What a case renders from: an equirectangular-looking picture with smooth ramps, a fine
// checker that the samplers must filter, and a transparency ramp when asked.
struct Source {
    int32_t width, height;
    int16_t colorPlanes;
    bool alpha;
    int32_t depth;
};

HostDocument SourceDocument(const Source& s)
{
    HostDocument doc;
    EXPECT_TRUE(HostDocumentCreate(&doc, s.width, s.height, s.colorPlanes, s.alpha, s.depth));
    const double full = s.depth == 8 ? 255.0 : s.depth == 16 ? double(kHostFull16) : 1.0;
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x) {
            const double u = (x + 0.5) / s.width, v = (y + 0.5) / s.height;
            const double checker = ((x / 3 + y / 3) & 1) ? 0.12 : 0.0;
            const double values[4] = {0.45 + 0.4 * std::sin(6.283185307 * u) + checker,
                                      0.5 + 0.35 * std::cos(3.14159265 * v) - checker,
                                      0.2 + 0.6 * u * v + checker, 0.3 + 0.7 * u};
            const int32_t planes = HostDocumentPlanes(doc);
            for (int32_t p = 0; p < planes; ++p) {
                const double value = p == s.colorPlanes ? values[3] : values[p];
                // Float documents keep some light above full scale.
                const double scaled = s.depth == 32 ? value * 1.25 : std::floor(value * full);
                HostDocumentSetSample(&doc, x, y, p, scaled);
            }
        }
    return doc;
}

struct HostCase {
    const char* name;
    Source source;
    int32_t input;
    int32_t output;
    std::vector<DescriptorItem> settings;
    uint64_t expected;
};

const Source kRgb8 = {96, 48, 3, false, 8};
const Source kRgb16Alpha = {96, 48, 3, true, 16};
const Source kRgb32 = {96, 48, 3, false, 32};
const Source kGrey8 = {80, 40, 1, false, 8};
const Source kWideRgb8 = {300, 140, 3, false, 8};  // more than one piece across and down

std::vector<HostCase> HostCases()
{
    const DescriptorItem turned[] = {Float("0034", 20.0), Float("0035", -35.0), Float("0036", 10.0)};
    return {
        {"equirectangular unchanged, 8-bit", kRgb8, 1, 1, {}, 0x98c8864a3e29483dull},
        {"Mollweide turned, 8-bit", kRgb8, 1, 46, {turned[0], turned[1], turned[2]}, 0xe319139c9079cba1ull},
        {"Hammer with a 30-degree graticule, 16-bit with transparency", kRgb16Alpha, 1, 11,
         {Enumerated("Tgky", kEnumGridType, 6)}, 0x89bbee30a64df749ull},
        {"Robinson, 32-bit float", kRgb32, 1, 80, {turned[1]}, 0x00a01303f6a2b0b6ull},
        {"stereographic little planet, grey", kGrey8, 1, 16, {Float("0034", -90.0), Float("0037", 110.0)},
         0x03113427d65f9d3full},
        {"rectilinear, multiply blend, 16-bit", kRgb16Alpha, 1, 14,
         {Enumerated("GLUE", kEnumGlueType, 9), Float("0037", 80.0)}, 0xf39e79b2bd613a0eull},
        {"Omnimax, difference blend, 8-bit", kRgb8, 1, 43, {Enumerated("GLUE", kEnumGlueType, 4)},
         0xf5813802231314faull},
        {"pinwheel, 32-bit float", kRgb32, 1, 19, {turned[0]}, 0x512012d12f33a79eull},
        {"goggles with indicatrix marks, 8-bit", kRgb8, 1, 23, {Flag("0033")}, 0xb501a1bb7e8302e3ull},
        {"gores 12, flipped, 16-bit", kRgb16Alpha, 1, 36, {Flag("0011")}, 0x13d7b4202439183full},
        {"folding sphere, 8-bit", kRgb8, 1, 288, {}, 0x8768434b470c756bull},
        {"Winkel Tripel from a mirror ball, 8-bit", kRgb8, 2, 35, {turned[2]}, 0xc6efd4a4243cc8c3ull},
        {"equirectangular from a horizontal cross, 16-bit", kRgb16Alpha, 27, 1, {},
         0x9a5f8dd5bd500110ull},
        {"Mercator from a circular fisheye, 32-bit float", kRgb32, 8, 62, {}, 0x3e5bbe1504f6a0ccull},
        {"Lagrange from Mollweide, grey", kGrey8, 7, 69, {turned[0], turned[1]}, 0xc602637e0be68641ull},
        {"sinusoidal from Robinson, sharpened, 8-bit", kRgb8, 17, 13, {Float("0039", 40.0)},
         0xb30c9492c1266958ull},
        {"annulus from gores, screen blend, 8-bit", kRgb8, 12, 59, {Enumerated("GLUE", kEnumGlueType, 10)},
         0x1144722d8d22591full},
        {"cylindrical over several pieces, 8-bit", kWideRgb8, 1, 17, {turned[0], turned[1], turned[2]},
         0xd846cee11c6b1f3cull},
    };
}

HostDocument PlayCase(HostDocument doc, int32_t input, int32_t output, const std::vector<DescriptorItem>& more)
{
    HostSession host(PluginDispatch, doc);
    std::vector<DescriptorItem> items = {DescriptorItemInteger(KeyOf("Vers"), 47),
                                         Enumerated("Tiky", kEnumInputType, input),
                                         Enumerated("Toky", kEnumOutputType, output)};
    items.insert(items.end(), more.begin(), more.end());
    host.SetDescriptor(items);
    EXPECT_EQ(host.Play(), 0);
    return host.Document();
}

uint64_t DocumentChecksum(const HostDocument& doc)
{
    return Checksum(doc.pixels.data(), doc.pixels.size());
}

class RenderChecksum : public RenderFrameFixture {};

}  // namespace

TEST_F(RenderChecksum, HostDocuments)
{
    for (const HostCase& c : HostCases()) {
        SCOPED_TRACE(c.name);
        const HostDocument out = PlayCase(SourceDocument(c.source), c.input, c.output, c.settings);
        EXPECT_EQ(Hex(DocumentChecksum(out)), Hex(c.expected));
    }
}

// Every input projection but the soccer ball (whose solid has tests of its own) into a turned
// Mollweide map.
TEST_F(RenderChecksum, EveryInput)
{
    // By input code; 0 and 29 unused.
    const uint64_t expected[33] = {
        0x0ull, 0x3bb06a018a068489ull, 0x2695e4dca7890fffull,
        0x0b5e37a2a83db647ull, 0xa599d6d90a4089fbull, 0xcc633dad436b6f3bull,
        0x85e996f2a8381489ull, 0x71d43889693a4194ull, 0x386672d7a38a96acull,
        0x2e95d9fa44f74bf3ull, 0xc63888400dab75f4ull, 0xccf76d69a5567e63ull,
        0x52bb6122a5883232ull, 0xef36285ed1e1f6fbull, 0xd628c8358827456full,
        0x5bd0dff521413ae4ull, 0x416b57dac18cc815ull, 0x85aaf3b87da70b16ull,
        0x0bc89312ff8259c0ull, 0x18bb98317fedc0d0ull, 0xcf3764e298e30eadull,
        0xbbffce6782b8714full, 0x69e0960415dc84d5ull, 0xeff25cd8ce7c3e99ull,
        0x47ec0d44db43ba52ull, 0xed77fd3973e9673dull, 0x901418537a6c4475ull,
        0x814d4f4ea8435e77ull, 0x60bb51f12b6ffb52ull, 0x0ull,
        0x7b584fa822016bb1ull, 0x2bdb7646544a38caull, 0x0fa592463cd39ccaull,
    };
    const Source source = {64, 32, 3, false, 8};
    for (int32_t input = 1; input <= 32; ++input) {
        if (input == 29)
            continue;
        SCOPED_TRACE(input);
        const HostDocument out = PlayCase(SourceDocument(source), input, 46,
                                          {Float("0034", 25.0), Float("0035", 40.0), Float("0036", -15.0)});
        EXPECT_EQ(Hex(DocumentChecksum(out)), Hex(expected[input]));
    }
}

// Only the selected pixels change: the rectangle of a selection, and the graded mask mixes the
// render with what lay underneath.
TEST_F(RenderChecksum, SelectionAndMask)
{
    {
        HostDocument doc = SourceDocument(kRgb8);
        HostDocumentSelectRect(&doc, VRect{6, 10, 40, 70});
        const HostDocument out = PlayCase(doc, 1, 46, {Float("0035", 30.0)});
        EXPECT_EQ(Hex(DocumentChecksum(out)), Hex(0x5d50e7736ea99ba9ull));
    }
    {
        HostDocument doc = SourceDocument(kRgb16Alpha);
        doc.mask.assign(size_t(doc.width) * doc.height, 0);
        for (int32_t y = 0; y < doc.height; ++y)
            for (int32_t x = 0; x < doc.width; ++x)
                doc.mask[size_t(y) * doc.width + x] = uint8_t((x * 255) / (doc.width - 1));
        const HostDocument out = PlayCase(doc, 1, 16, {Float("0037", 140.0)});
        EXPECT_EQ(Hex(DocumentChecksum(out)), Hex(0xea8c39bc8400a74aull));
    }
}

// The preview into the module's own 8-bit buffer, the one render whose antialiasing quality is
// chosen: each quality draws its own pixels.
TEST_F(RenderChecksum, PreviewAtEachQuality)
{
    struct Case {
        int32_t output;
        int32_t quality;
        uint64_t expected;
    } cases[] = {
        {46, 1, 0xa01fe0a3806ea384ull}, {46, 2, 0xe3e8f937ac833082ull}, {46, 3, 0xcff4342e803b1504ull},
        {23, 1, 0x597ce9ef5c432059ull}, {23, 2, 0x0895f6b4ba261247ull}, {23, 3, 0xb3e9a120ad1310fcull},
        {36, 1, 0x1be1d257387d3228ull}, {36, 2, 0xf1bd7d991d01eaf1ull}, {36, 3, 0x82642f266f3d6983ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "output " << c.output << " quality " << c.quality);
        HostSession host(PluginDispatch, SourceDocument(kRgb8));
        ASSERT_EQ(host.CallSelector(kSelectorParameters), 0);
        ASSERT_EQ(host.CallSelector(kSelectorPrepare), 0);
        ASSERT_EQ(host.CallSelector(kSelectorStart), 0);
        EnterRun(host);
        gSettings->outputProjection = c.output;
        gSettings->previewQuality = c.quality;
        gSettings->zoomDivisor = 1;
        gWorkState->previewFrame = HostGetFilterRect();
        ComputePassRect(gWorkState, 1);
        const int32_t planeSize = gWorkState->planarPlaneSize;
        std::vector<uint8_t> planar(size_t(planeSize) * 3, 0);
        gWorkState->planarBuffer = planar.data();
        gWorkState->planarPlanes = 3;
        gWorkState->planarBytes = planeSize * 3;
        RenderToTarget(kRunOwnBuffer);
        EXPECT_EQ(result, 0);
        gWorkState->planarBuffer = nullptr;
        gWorkState->planarBytes = 0;
        LeaveRun(host);
        EXPECT_EQ(host.CallSelector(kSelectorFinish), 0);
        EXPECT_EQ(planeSize, kRgb8.width * kRgb8.height);
        EXPECT_EQ(Hex(Checksum(planar.data(), planar.size())), Hex(c.expected));
    }
}
