// advanceState of the stand-in host against a scripted module: rectangles, planes, rates,
// paddings, the mask, the 32-bit rectangles and the storing of the module's output.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ScriptedModule.h"

namespace {

// Reads one sample from a served buffer: the row starts rowBytes apart, and within a row the
// pixels are interleaved, stride samples each, so sample k of pixel col lies at col * stride + k
// samples of depth / 8 bytes. 16-bit samples come back as integers and 32-bit ones as floats,
// through memcpy so that unaligned buffers can be read.
double ServedSample(const void* data, int32_t rowBytes, int32_t depth, int32_t stride, int32_t row, int32_t col,
                    int32_t k)
{
    const uint8_t* p = static_cast<const uint8_t*>(data) + size_t(row) * size_t(rowBytes) +
                       size_t(col * stride + k) * size_t(depth / 8);
    if (depth == 16) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    if (depth == 32) {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    return *p;
}

// One request to advanceState with the sample it must produce. The document is PatternDocument's,
// where the tests expect the sample at x, y, plane k to be 10x + 40y + k.
struct InCase {
    const char* name;
    VRect rect;
    int16_t lo, hi;
    Fixed rate;
    int16_t padding;
    // Expected sample at request pixel (row, col) and plane index k within lo..hi:
    // a document position, or pad when docX/docY is -1.
    int32_t probeRow, probeCol, probeK;
    // Document position the probe maps to; with a rate of 2 the request rectangle is in halved
    // coordinates, so request column 3 of a rectangle starting at column 0 reads document column
    // 6.
    int32_t docX, docY;  // -1: outside and padded
    double padValue;
};

// Each test installs a lambda in gModuleScript that captures the test's locals by reference;
// clearing it after each test keeps a later session from calling into a lambda whose locals are
// gone.
class HostAdvanceTest : public ::testing::Test {
protected:
    void TearDown() override { gModuleScript = nullptr; }
};

TEST_F(HostAdvanceTest, ServesRequestedRectanglesPlanesRatesAndPaddings)
{
    // Worked example, "edge replication below right": top 4, left 6, probe row 3, col 2 asks for
    // document (8, 7), which clamps to the last pixel (6, 4) of the 7 x 5 document. "pad value"
    // probes (0, -1), above the document, so the pad 77 is served; "no padding leaves zero" reads
    // (8, 6) and expects 0.
    const InCase cases[] = {
        {"whole image", {0, 0, 5, 7}, 0, 2, 1 << 16, kPaddingNone, 4, 6, 2, 6, 4, 0},
        {"sub rect, planes 1..2", {1, 2, 3, 5}, 1, 2, 1 << 16, kPaddingNone, 1, 2, 0, 4, 2, 0},
        {"rate 2", {0, 0, 3, 4}, 0, 2, 2 << 16, kPaddingNone, 2, 3, 1, 6, 4, 0},
        {"rate 2 offset", {1, 1, 2, 3}, 0, 0, 2 << 16, kPaddingNone, 0, 1, 0, 4, 2, 0},
        {"edge replication above left", {-2, -3, 1, 1}, 0, 2, 1 << 16, kPaddingEdgeReplication, 0, 0, 1, 0, 0, 0},
        {"edge replication below right", {4, 6, 8, 9}, 0, 2, 1 << 16, kPaddingEdgeReplication, 3, 2, 2, 6, 4, 0},
        {"pad value", {-1, -1, 2, 2}, 0, 2, 1 << 16, 77, 0, 1, 0, -1, -1, 77},
        {"pad value inside", {-1, -1, 2, 2}, 0, 2, 1 << 16, 77, 1, 1, 0, 0, 0, 0},
        {"no padding leaves zero", {3, 5, 7, 9}, 0, 2, 1 << 16, kPaddingNone, 3, 3, 0, -1, -1, 0},
    };
    for (const InCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostDocument doc = PatternDocument(7, 5, 3, false, 8);
        OSErr advanceResult = -1;
        double got = -1;
        int32_t rowBytes = 0;
        // The script answers only the start selector; the request, the call to advanceState and
        // the read all happen inside that one call, while inData is still valid.
        gModuleScript = [&](int16_t selector, FilterRecord* r, intptr_t*, int16_t*) {
            if (selector != kSelectorStart)
                return;
            // The config turns the big-document form off, so the request goes through the 16-bit
            // Rect, whose fields run top, left, bottom, right like VRect's.
            r->inRect = Rect{int16_t(c.rect.top), int16_t(c.rect.left), int16_t(c.rect.bottom), int16_t(c.rect.right)};
            r->inLoPlane = c.lo;
            r->inHiPlane = c.hi;
            r->inputRate = c.rate;
            r->inputPadding = c.padding;
            advanceResult = r->advanceState();
            rowBytes = r->inRowBytes;
            got = ServedSample(r->inData, r->inRowBytes, 8, c.hi - c.lo + 1, c.probeRow, c.probeCol, c.probeK);
        };
        HostConfig config;
        config.bigDocument = false;
        HostSession session(ScriptedPluginMain, doc, config);
        EXPECT_EQ(session.CallSelector(kSelectorStart), kNoErr);
        ASSERT_EQ(advanceResult, kNoErr);
        // The row must hold at least width times planes bytes at 8 bits; any padding at its end is
        // allowed.
        EXPECT_GE(rowBytes, (c.rect.right - c.rect.left) * (c.hi - c.lo + 1));
        // The expected plane is offset by lo, since sample 0 of a request for planes 1..2 is
        // document plane 1.
        const double expected = c.docX < 0 ? c.padValue : HostDocumentGetSample(doc, c.docX, c.docY, c.lo + c.probeK);
        EXPECT_EQ(got, expected);
    }
}

// The input and the mask are the document's own memory where a request asks for whole pixels
// (every plane; the mask has one) inside the document at full rate, and copies otherwise; either
// way the module sees the same samples.
TEST_F(HostAdvanceTest, LendsTheDocumentOnlyForWholePixelsInsideAtFullRate)
{
    // inLent and maskLent tell whether the request qualifies for lending; the host lends only when
    // its config also allows it.
    const struct {
        const char* name;
        VRect rect;
        int16_t lo, hi;
        Fixed rate;
        bool inLent, maskLent;
    } cases[] = {
        {"whole image", {0, 0, 5, 7}, 0, 3, 1 << 16, true, true},
        {"inside", {1, 2, 4, 6}, 0, 3, 1 << 16, true, true},
        {"colour planes only", {1, 2, 4, 6}, 0, 2, 1 << 16, false, true},
        {"rate 2", {0, 0, 2, 3}, 0, 3, 2 << 16, false, false},
        {"across the edge", {-1, 5, 3, 9}, 0, 3, 1 << 16, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Indexed by the bool lend, so seen[1] holds what a lending host served and seen[0] what a
        // copying host served.
        std::vector<double> seen[2];
        for (const bool lend : {true, false}) {
            HostDocument doc = PatternDocument(7, 5, 3, true, 16);
            // A 7 x 5 mask whose bytes i * 7 differ from pixel to pixel, so that a misplaced mask
            // row shows up in the comparison.
            doc.mask.assign(35, 0);
            for (size_t i = 0; i < doc.mask.size(); ++i)
                doc.mask[i] = uint8_t(i * 7);
            HostConfig config;
            config.lendDocument = lend;
            // Set only after the session is built; the script reads it during CallSelector, by
            // which time it points at the running session.
            HostSession* session = nullptr;
            gModuleScript = [&](int16_t selector, FilterRecord* r, intptr_t*, int16_t*) {
                if (selector != kSelectorStart)
                    return;
                r->bigDocumentData->PluginUsing32BitCoordinates = 1;
                r->bigDocumentData->inRect32 = r->bigDocumentData->maskRect32 = c.rect;
                r->inLoPlane = c.lo;
                r->inHiPlane = c.hi;
                r->inputRate = r->maskRate = c.rate;
                r->inputPadding = r->maskPadding = kPaddingEdgeReplication;
                ASSERT_EQ(r->advanceState(), kNoErr);
                const HostDocument& held = session->Document();
                const auto* in = static_cast<const uint8_t*>(r->inData);
                const auto* mask = static_cast<const uint8_t*>(r->maskData);
                // Lending is recognised by the served pointer lying inside the session's own
                // document buffers.
                const bool inLent = in >= held.pixels.data() && in < held.pixels.data() + held.pixels.size();
                const bool maskLent = mask >= held.mask.data() && mask < held.mask.data() + held.mask.size();
                EXPECT_EQ(inLent, lend && c.inLent);
                EXPECT_EQ(maskLent, lend && c.maskLent);
                if (inLent) {
                    // A lent buffer must be walked with the document's own row length, not one
                    // sized to the request.
                    EXPECT_EQ(size_t(r->inRowBytes), HostDocumentRowBytes(held));
                }
                const int32_t stride = c.hi - c.lo + 1;
                for (int32_t y = 0; y < c.rect.bottom - c.rect.top; ++y)
                    for (int32_t x = 0; x < c.rect.right - c.rect.left; ++x) {
                        for (int32_t k = 0; k < stride; ++k)
                            seen[lend].push_back(ServedSample(in, r->inRowBytes, 16, stride, y, x, k));
                        seen[lend].push_back(ServedSample(mask, r->maskRowBytes, 8, 1, y, x, 0));
                    }
            };
            HostSession played(ScriptedPluginMain, doc, config);
            session = &played;
            EXPECT_EQ(played.CallSelector(kSelectorStart), kNoErr);
        }
        EXPECT_FALSE(seen[0].empty());
        EXPECT_EQ(seen[0], seen[1]);
    }
}

// The same pad value, 255, is expected as 255 at 8 bits, 32768 at 16 bits and 1.0 at 32 bits; the
// 1 x 1 rectangle lies wholly above and left of the document, so the one sample read is padding.
TEST_F(HostAdvanceTest, PadValueFollowsTheDepth)
{
    const struct {
        int32_t depth;
        double expected;
    } cases[] = {{8, 255.0}, {16, 32768.0}, {32, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        double got = -1;
        gModuleScript = [&](int16_t selector, FilterRecord* r, intptr_t*, int16_t*) {
            if (selector != kSelectorStart)
                return;
            SetRect16(&r->inRect, -1, -1, 0, 0);
            r->inputPadding = 255;
            r->advanceState();
            got = ServedSample(r->inData, r->inRowBytes, c.depth, 1, 0, 0, 0);
        };
        HostSession session(ScriptedPluginMain, PatternDocument(3, 3, 1, false, c.depth));
        session.CallSelector(kSelectorStart);
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(HostAdvanceTest, RefusesBadRequests)
{
    // Every case breaks one rule: a rectangle reaching outside with kPaddingErrorOutside, plane 3
    // of a 3-plane document, a negative plane, a padding past 255, or a rate of zero.
    const struct {
        const char* name;
        VRect rect;
        int16_t lo, hi;
        int16_t padding;
        Fixed rate;
    } cases[] = {
        {"error outside", {-1, 0, 2, 2}, 0, 2, kPaddingErrorOutside, 1 << 16},
        {"plane beyond the image", {0, 0, 2, 2}, 0, 3, kPaddingNone, 1 << 16},
        {"negative plane", {0, 0, 2, 2}, -1, 0, kPaddingNone, 1 << 16},
        {"padding out of range", {0, 0, 2, 2}, 0, 0, 256, 1 << 16},
        {"zero rate", {0, 0, 2, 2}, 0, 0, kPaddingNone, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OSErr result = 0;
        // Starts non-null so that the test sees advanceState set inData to null on refusal.
        void* data = reinterpret_cast<void*>(1);
        gModuleScript = [&](int16_t selector, FilterRecord* r, intptr_t*, int16_t*) {
            if (selector != kSelectorStart)
                return;
            r->bigDocumentData->PluginUsing32BitCoordinates = 1;
            r->bigDocumentData->inRect32 = c.rect;
            r->inLoPlane = c.lo;
            r->inHiPlane = c.hi;
            r->inputPadding = c.padding;
            r->inputRate = c.rate;
            result = r->advanceState();
            data = r->inData;
        };
        HostSession session(ScriptedPluginMain, PatternDocument(4, 4, 3, false, 8));
        session.CallSelector(kSelectorStart);
        // A refused request must still be logged once, with the same error the module got back.
        EXPECT_NE(result, kNoErr);
        EXPECT_EQ(data, nullptr);
        ASSERT_EQ(session.AdvanceLog().size(), 1u);
        EXPECT_EQ(session.AdvanceLog()[0].result, result);
    }
}

// The 16-bit rectangle reads document (0, 0), sample 0; the 32-bit one, top 3 and left 2, reads x
// 2, y 3, sample 2 * 10 + 3 * 40 = 140, so the sample shows which rectangle was used.
TEST_F(HostAdvanceTest, Uses32BitRectanglesOnlyWhenTheModuleSaysSo)
{
    for (const bool say32 : {false, true}) {
        SCOPED_TRACE(say32);
        double got = -1;
        gModuleScript = [&](int16_t selector, FilterRecord* r, intptr_t*, int16_t*) {
            if (selector != kSelectorStart)
                return;
            SetRect16(&r->inRect, 0, 0, 1, 1);
            r->bigDocumentData->inRect32 = VRect{3, 2, 4, 3};
            r->bigDocumentData->PluginUsing32BitCoordinates = say32 ? 1 : 0;
            r->inLoPlane = r->inHiPlane = 0;
            r->advanceState();
            got = ServedSample(r->inData, r->inRowBytes, 8, 1, 0, 0, 0);
        };
        HostSession session(ScriptedPluginMain, PatternDocument(5, 5, 1, false, 8));
        session.CallSelector(kSelectorStart);
        EXPECT_EQ(got, say32 ? 2 * 10 + 3 * 40 : 0);
        EXPECT_EQ(session.AdvanceLog().at(0).used32Bit, say32);
    }
}

// A 300 x 200 RGB document with transparency: three colour planes plus the transparency plane make
// 4 planes, and the selection sets the filter rectangle in both the 16-bit record and the
// big-document data.
TEST_F(HostAdvanceTest, TellsTheDocumentThroughBothRecordForms)
{
    HostDocument doc = PatternDocument(300, 200, 3, true, 16);
    HostDocumentSelectRect(&doc, VRect{10, 20, 110, 220});
    HostSession session(ScriptedPluginMain, doc);
    const FilterRecord& r = session.Record();
    EXPECT_EQ(r.imageSize.h, 300);
    EXPECT_EQ(r.imageSize.v, 200);
    EXPECT_EQ(r.planes, 4);
    EXPECT_EQ(r.imageMode, kModeRGB48);
    EXPECT_EQ(r.depth, 16);
    EXPECT_EQ(r.filterCase, kFilterCaseEditableTransparencyWithSelection);
    EXPECT_EQ(r.inLayerPlanes, 3);
    EXPECT_EQ(r.inTransparencyMask, 1);
    EXPECT_TRUE(r.haveMask);
    EXPECT_EQ(r.filterRect.top, 10);
    EXPECT_EQ(r.filterRect.right, 220);
    const BigDocumentData& big = *r.bigDocumentData;
    EXPECT_EQ(big.filterRect32.left, 20);
    EXPECT_EQ(big.filterRect32.bottom, 110);
    // floatCoord32 is the filter rectangle's top left corner, h from left 20 and v from top 10.
    EXPECT_EQ(big.floatCoord32.h, 20);
    EXPECT_EQ(big.floatCoord32.v, 10);
    EXPECT_EQ(big.wholeSize32.h, 300);
}

// The selection covers x and y from 2 to 5 of the 8 x 8 document, so the full-rate mask is 255
// there and 0 elsewhere.
TEST_F(HostAdvanceTest, ServesTheMaskAtItsRate)
{
    HostDocument doc = PatternDocument(8, 8, 3, false, 32);
    HostDocumentSelectRect(&doc, VRect{2, 2, 6, 6});
    std::vector<uint8_t> full, halved;
    int32_t fullRowBytes = 0, halvedRowBytes = 0;
    gModuleScript = [&](int16_t selector, FilterRecord* r, intptr_t*, int16_t*) {
        if (selector != kSelectorStart)
            return;
        // The first request leaves maskRate as the session set it; the expected 8 x 8 mask shows
        // it is full rate.
        SetRect16(&r->maskRect, 0, 0, 8, 8);
        r->advanceState();
        fullRowBytes = r->maskRowBytes;
        full.assign(static_cast<uint8_t*>(r->maskData), static_cast<uint8_t*>(r->maskData) + 8 * r->maskRowBytes);
        // At rate 2 the 4 x 4 rectangle covers the whole document, mask pixel i reading document
        // pixel 2i.
        SetRect16(&r->maskRect, 0, 0, 4, 4);
        r->maskRate = 2 << 16;
        r->advanceState();
        halvedRowBytes = r->maskRowBytes;
        halved.assign(static_cast<uint8_t*>(r->maskData), static_cast<uint8_t*>(r->maskData) + 4 * r->maskRowBytes);
    };
    HostSession session(ScriptedPluginMain, doc);
    session.CallSelector(kSelectorStart);
    ASSERT_FALSE(full.empty());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(full[size_t(y * fullRowBytes + x)], (x >= 2 && x < 6 && y >= 2 && y < 6) ? 255 : 0);
    // Every second pixel: 0, 2, 4, 6.
    EXPECT_EQ(halved[size_t(0 * halvedRowBytes + 0)], 0);
    // Pixels 1 and 2 read document 2 and 4, inside the selection; pixel 3 reads 6, outside it.
    EXPECT_EQ(halved[size_t(1 * halvedRowBytes + 1)], 255);
    EXPECT_EQ(halved[size_t(2 * halvedRowBytes + 2)], 255);
    EXPECT_EQ(halved[size_t(3 * halvedRowBytes + 3)], 0);
}

// Without a selection no mask is served even when maskRect is set, and with sampling support off
// the host ignores inputRate.
TEST_F(HostAdvanceTest, NoMaskWithoutASelectionAndNoRatesWithoutSampling)
{
    void* mask = reinterpret_cast<void*>(1);
    double sample = -1;
    gModuleScript = [&](int16_t selector, FilterRecord* r, intptr_t*, int16_t*) {
        if (selector != kSelectorStart)
            return;
        SetRect16(&r->maskRect, 0, 0, 2, 2);
        SetRect16(&r->inRect, 1, 1, 2, 2);
        r->inLoPlane = r->inHiPlane = 0;
        // Were the rate of 3 honoured, pixel (1, 1) would read document (3, 3), sample 150; the
        // expected 50 is document (1, 1).
        r->inputRate = 3 << 16;
        r->advanceState();
        mask = r->maskData;
        sample = ServedSample(r->inData, r->inRowBytes, 8, 1, 0, 0, 0);
    };
    HostConfig config;
    config.samplingSupport = false;
    HostSession session(ScriptedPluginMain, PatternDocument(6, 6, 1, false, 8), config);
    EXPECT_EQ(session.Record().samplingSupport, 0);
    session.CallSelector(kSelectorStart);
    EXPECT_EQ(mask, nullptr);
    EXPECT_EQ(sample, 1 * 10 + 1 * 40);
}

// The module writes planes 1..2 of a 2 x 2 out rectangle that reaches past the filter rectangle;
// the document changes when the module moves on, and only inside the filter rectangle.
TEST_F(HostAdvanceTest, StoresOutputInsideTheFilterRectangle)
{
    // The selection puts the filter rectangle over x and y from 0 to 2, so of the out rectangle's
    // four pixels only (2, 2) lies inside it.
    HostDocument doc = PatternDocument(6, 6, 3, false, 8);
    HostDocumentSelectRect(&doc, VRect{0, 0, 3, 3});
    bool sawOriginal = false;
    bool changedBeforeNextRequest = true;
    HostSession* current = nullptr;
    gModuleScript = [&](int16_t selector, FilterRecord* r, intptr_t*, int16_t*) {
        if (selector != kSelectorStart)
            return;
        // Two planes over two pixels make four bytes per row of outData.
        SetRect16(&r->outRect, 2, 2, 4, 4);
        r->outLoPlane = 1;
        r->outHiPlane = 2;
        r->advanceState();
        uint8_t* out = static_cast<uint8_t*>(r->outData);
        // outData starts with the document's current samples: document (2, 2), plane 1 is 2 * 10 +
        // 2 * 40 + 1.
        sawOriginal = out[0] == 2 * 10 + 2 * 40 + 1;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                out[y * r->outRowBytes + x] = 200;
        // The writes sit in the host's buffer until the next advanceState, so the document must
        // still be unchanged here.
        changedBeforeNextRequest = HostDocumentGetSample(current->Document(), 2, 2, 1) == 200;
        // The empty out rectangle asks for nothing new; this call is what stores the written
        // rectangle into the document.
        SetRect16(&r->outRect, 0, 0, 0, 0);
        r->advanceState();
    };
    HostSession session(ScriptedPluginMain, doc);
    current = &session;
    session.CallSelector(kSelectorStart);
    EXPECT_TRUE(sawOriginal);
    EXPECT_FALSE(changedBeforeNextRequest);
    const HostDocument& after = session.Document();
    EXPECT_EQ(HostDocumentGetSample(after, 2, 2, 0), 2 * 10 + 2 * 40);  // plane 0 untouched
    EXPECT_EQ(HostDocumentGetSample(after, 2, 2, 1), 200);
    EXPECT_EQ(HostDocumentGetSample(after, 2, 2, 2), 200);
    EXPECT_EQ(HostDocumentGetSample(after, 3, 2, 1), 3 * 10 + 2 * 40 + 1);  // outside the filter rectangle
    EXPECT_EQ(HostDocumentGetSample(after, 2, 3, 1), 2 * 10 + 3 * 40 + 1);
}

// Input is served as the run started, whatever output the run has stored; the next run reads
// what this one wrote. Without the kept copy the input follows the stored output.
TEST_F(HostAdvanceTest, InputIsTheDocumentAsTheRunStarted)
{
    // With keepRunSource the host serves input from a copy taken as the run started; without it,
    // input is read from the document that stored output has already changed.
    struct Case {
        bool keep;
        int32_t inputAfterWrite;
    };
    const Case cases[] = {{true, 1 * 10 + 1 * 40 + 0}, {false, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep);
        int32_t read = -1;
        gModuleScript = [&](int16_t selector, FilterRecord* r, intptr_t*, int16_t*) {
            if (selector != kSelectorStart)
                return;
            SetRect16(&r->outRect, 0, 0, 3, 3);
            r->outLoPlane = 0;
            r->outHiPlane = 2;
            r->advanceState();
            uint8_t* out = static_cast<uint8_t*>(r->outData);
            for (int y = 0; y < 3; ++y)
                std::memset(out + y * r->outRowBytes, 200, 9);
            SetRect16(&r->outRect, 0, 0, 0, 0);
            // This call both stores the 200s over pixels 0..2 and asks for input pixel (1, 1),
            // plane 0.
            SetRect16(&r->inRect, 1, 1, 2, 2);
            r->inLoPlane = 0;
            r->inHiPlane = 0;
            r->advanceState();
            read = static_cast<const uint8_t*>(r->inData)[0];
            SetRect16(&r->inRect, 0, 0, 0, 0);
        };
        HostConfig config;
        config.keepRunSource = c.keep;
        HostSession session(ScriptedPluginMain, PatternDocument(6, 6, 3, false, 8), config);
        session.CallSelector(kSelectorStart);
        EXPECT_EQ(read, c.inputAfterWrite);
        EXPECT_EQ(HostDocumentGetSample(session.Document(), 1, 1, 0), 200);
        // Finishing ends the run, so the next start takes the stored output as its source in both
        // cases.
        session.CallSelector(kSelectorFinish);
        session.CallSelector(kSelectorStart);
        EXPECT_EQ(read, 200) << "a new run starts from the stored output";
    }
}

// A module that fills its output during continue calls, one row per call, and asks for the
// next row by leaving outRect set.
TEST_F(HostAdvanceTest, PlayServesEveryContinueAndStoresItsOutput)
{
    // Play drives the module through start and then continue until outRect is empty; here 3 rows
    // give 3 continues.
    int32_t continues = 0;
    gModuleScript = [&](int16_t selector, FilterRecord* r, intptr_t*, int16_t*) {
        if (selector == kSelectorStart) {
            // Start asks for row 0 but writes nothing; outData for the row is served before each
            // continue call.
            SetRect16(&r->outRect, 0, 0, 1, 4);
        } else if (selector == kSelectorContinue) {
            ++continues;
            const int16_t row = r->outRect.top;
            uint8_t* out = static_cast<uint8_t*>(r->outData);
            for (int x = 0; x < 4; ++x)
                out[x] = uint8_t(100 + row);
            // After row 2, the last of the 3-row document, an empty rectangle ends the loop.
            if (row + 1 < 3)
                SetRect16(&r->outRect, int16_t(row + 1), 0, int16_t(row + 2), 4);
            else
                SetRect16(&r->outRect, 0, 0, 0, 0);
        }
    };
    HostSession session(ScriptedPluginMain, PatternDocument(4, 3, 1, false, 8));
    EXPECT_EQ(session.Play(), kNoErr);
    EXPECT_EQ(continues, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(HostDocumentGetSample(session.Document(), x, y, 0), 100 + y);
    // The module never calls advanceState, so the log stays empty; Play serves and stores the rows
    // between calls on its own.
    EXPECT_TRUE(session.AdvanceLog().empty());
}

// Three requests differ in column and rate, so the last entry proves the log keeps each request in
// order rather than only the first.
TEST_F(HostAdvanceTest, LogsEveryRequest)
{
    gModuleScript = [&](int16_t selector, FilterRecord* r, intptr_t*, int16_t*) {
        if (selector != kSelectorStart)
            return;
        for (int i = 0; i < 3; ++i) {
            SetRect16(&r->inRect, 0, int16_t(i), 1, int16_t(i + 1));
            SetRect16(&r->outRect, 0, 0, 1, 1);
            r->inputRate = (i + 1) << 16;
            r->inputPadding = kPaddingEdgeReplication;
            r->advanceState();
        }
    };
    HostSession session(ScriptedPluginMain, PatternDocument(4, 4, 3, false, 8));
    session.CallSelector(kSelectorStart);
    ASSERT_EQ(session.AdvanceLog().size(), 3u);
    EXPECT_EQ(session.Counters().advanceStateCalls, 3);
    const AdvanceRequest& last = session.AdvanceLog()[2];
    // Request i covers column i alone, so the third request spans left 2 to right 3.
    EXPECT_EQ(last.inRect.left, 2);
    EXPECT_EQ(last.inRect.right, 3);
    EXPECT_EQ(last.outRect.bottom, 1);
    EXPECT_EQ(last.inputRate, 3 << 16);
    EXPECT_EQ(last.inputPadding, kPaddingEdgeReplication);
    EXPECT_EQ(last.result, kNoErr);
}

}  // namespace
