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
        {"equirectangular unchanged, 8-bit", kRgb8, 1, 1, {}, 0x274da1d9b1c431e3ull},
        {"Mollweide turned, 8-bit", kRgb8, 1, 46, {turned[0], turned[1], turned[2]}, 0x7e6deea7204ed34bull},
        {"Hammer with a 30-degree graticule, 16-bit with transparency", kRgb16Alpha, 1, 11,
         {Enumerated("Tgky", kEnumGridType, 6)}, 0x02c50ece6da7e3fbull},
        {"Robinson, 32-bit float", kRgb32, 1, 80, {turned[1]}, 0x00a01303f6a2b0b6ull},
        {"stereographic little planet, grey", kGrey8, 1, 16, {Float("0034", -90.0), Float("0037", 110.0)},
         0xbed1c5fdfcad48a9ull},
        {"rectilinear, multiply blend, 16-bit", kRgb16Alpha, 1, 14,
         {Enumerated("GLUE", kEnumGlueType, 9), Float("0037", 80.0)}, 0xf0e09bc2f61c1cceull},
        {"Omnimax, difference blend, 8-bit", kRgb8, 1, 43, {Enumerated("GLUE", kEnumGlueType, 4)},
         0xc956d5896b41bcaaull},
        {"pinwheel, 32-bit float", kRgb32, 1, 19, {turned[0]}, 0x512012d12f33a79eull},
        {"goggles with indicatrix marks, 8-bit", kRgb8, 1, 23, {Flag("0033")}, 0x5f851b3930c7e3b1ull},
        {"gores 12, flipped, 16-bit", kRgb16Alpha, 1, 36, {Flag("0011")}, 0x759972222627fe99ull},
        {"folding sphere, 8-bit", kRgb8, 1, 288, {}, 0x63069a14a3cc3661ull},
        {"Winkel Tripel from a mirror ball, 8-bit", kRgb8, 2, 35, {turned[2]}, 0xdeb1b0b37070f307ull},
        {"equirectangular from a horizontal cross, 16-bit", kRgb16Alpha, 27, 1, {},
         0x459552057c6753beull},
        {"Mercator from a circular fisheye, 32-bit float", kRgb32, 8, 62, {}, 0x3e5bbe1504f6a0ccull},
        {"Lagrange from Mollweide, grey", kGrey8, 7, 69, {turned[0], turned[1]}, 0xcac0fd077d0be62aull},
        {"sinusoidal from Robinson, sharpened, 8-bit", kRgb8, 17, 13, {Float("0039", 40.0)},
         0xdf25d37ad16d3631ull},
        {"annulus from gores, screen blend, 8-bit", kRgb8, 12, 59, {Enumerated("GLUE", kEnumGlueType, 10)},
         0x324f819bdc0df374ull},
        {"cylindrical over several pieces, 8-bit", kWideRgb8, 1, 17, {turned[0], turned[1], turned[2]},
         0xb16ffb063d204818ull},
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

// Nets of geodesic solids: the face lookup of a net of many small triangles, across several
// pieces and bands, with the edges drawn along the seams. The sums are those of the GCC builds
// (the native and Windows modules): built by Clang, the geodesic solids come out rounded
// otherwise, so that their nets draw other pixels.
TEST_F(RenderChecksum, GeodesicNets)
{
#if defined(__clang__)
    GTEST_SKIP() << "the geodesic solids round otherwise when built by Clang";
#endif
    const DescriptorItem edges = DescriptorItemInteger(KeyOf("0029"), 1);
    const DescriptorItem gaps = DescriptorItemInteger(KeyOf("0028"), 1);
    const HostCase cases[] = {
        {"geodesic 12 I 5, 8-bit", {420, 300, 3, false, 8}, 1, 194, {Float("0034", 20.0)},
         0x9bbe71b8467beb7cull},
        {"geodesic 4 I 2, edges, 16-bit with transparency", kRgb16Alpha, 1, 177,
         {Float("0035", -35.0), edges}, 0xcee3be3c66e41be0ull},
        {"geodesic 8 I 3, transparent gaps, grey", kGrey8, 1, 187, {gaps}, 0x1b60b45f2d4715b2ull},
    };
    for (const HostCase& c : cases) {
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
        0x0ull, 0x1fb148daa6e59c2cull, 0xb38584ec6a8e49f9ull,
        0x934a3ee2a23b8f8aull, 0x34eec359e03311c2ull, 0xa17c49fc19165db0ull,
        0xdbf5c1faa447f70cull, 0x15328bfec3524317ull, 0xcbc96f5593019d27ull,
        0xb6b8a42be8bc5f80ull, 0x8e1042c2340fbcdaull, 0x4a975c173a567be4ull,
        0x3aa0b843df4b6a0eull, 0x495a564d761c7decull, 0x6bcf606ff472884eull,
        0x9844042a0b36cff9ull, 0x1c19feeebaf9e5a9ull, 0xac0abc0f350e7e5dull,
        0x1530cadffc51e7c9ull, 0xc922091a0dfc612dull, 0x383db67c94cd9f93ull,
        0x9eea53d919d85e3cull, 0x5b53e21850a3e630ull, 0x1a121f6af53adfadull,
        0xf26fff41122b3113ull, 0x1f5da7776d491603ull, 0x016a20a9b925e42eull,
        0x556ec125d975f3ddull, 0xb6c751ee9d234b3bull, 0x0ull,
        0xc31a57b01bdde8cdull, 0x81450ead4c6ece34ull, 0x06af8d298bb2e534ull,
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
        EXPECT_EQ(Hex(DocumentChecksum(out)), Hex(0x81839a0bf71720dbull));
    }
    {
        HostDocument doc = SourceDocument(kRgb16Alpha);
        doc.mask.assign(size_t(doc.width) * doc.height, 0);
        for (int32_t y = 0; y < doc.height; ++y)
            for (int32_t x = 0; x < doc.width; ++x)
                doc.mask[size_t(y) * doc.width + x] = uint8_t((x * 255) / (doc.width - 1));
        const HostDocument out = PlayCase(doc, 1, 16, {Float("0037", 140.0)});
        EXPECT_EQ(Hex(DocumentChecksum(out)), Hex(0x630e460eab7f0db6ull));
    }
}

// More pieces than a machine has workers (5 x 3 of them, the last column and row narrow), so
// that every worker slot renders several pieces one after another and the pieces reach the
// host out of order: under a graded mask, with transparency, and at each depth.
TEST_F(RenderChecksum, ManyPiecesUnderAMask)
{
    struct Case {
        const char* name;
        Source source;
        int32_t output;
        uint64_t expected;
    } cases[] = {
        {"Mollweide, 16-bit with transparency", {1100, 540, 3, true, 16}, 46, 0x84fd8e7322454277ull},
        {"stereographic, 8-bit", {1100, 540, 3, false, 8}, 16, 0x9afe8e3e5b6b8ddcull},
        {"Mercator, 32-bit float", {1100, 540, 3, false, 32}, 62, 0x0ff7e2f768d50f81ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostDocument doc = SourceDocument(c.source);
        doc.mask.assign(size_t(doc.width) * doc.height, 0);
        for (int32_t y = 0; y < doc.height; ++y)
            for (int32_t x = 0; x < doc.width; ++x)
                doc.mask[size_t(y) * doc.width + x] = uint8_t(((x + 2 * y) * 255) / (doc.width + 2 * doc.height));
        const HostDocument out = PlayCase(doc, 1, c.output, {Float("0034", 15.0), Float("0037", 150.0)});
        EXPECT_EQ(Hex(DocumentChecksum(out)), Hex(c.expected));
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
        {46, 1, 0xf01368ad994d242full}, {46, 2, 0xad59d12d41e4c8e1ull}, {46, 3, 0x2551545a655d9ff7ull},
        {23, 1, 0x93fbe503f3fd34d9ull}, {23, 2, 0xb8be790e7d02ed73ull}, {23, 3, 0x44337580ddd616a6ull},
        {36, 1, 0xd841fba5a33db5eaull}, {36, 2, 0x86299ef09fd677eaull}, {36, 3, 0x72622c680ef7eb11ull},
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
