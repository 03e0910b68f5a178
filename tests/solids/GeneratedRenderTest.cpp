// The generated outputs drawn end to end: through tarvola-host each draws a net with no NaN
// from a source whose colour is its own direction; on a geodesic sphere and a sphericon every
// pixel inside a face shows a direction of that face (for a triangle, exactly the point its
// place in the net stands for) and neighbouring pixels neighbouring directions; and in one
// run a generated output renders the same twice in a row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "GeneratedSolidSupport.h"
#include "NetRenderSupport.h"
#include "projection/ProjectionCodes.h"
#include "projection/ProjectionNames.h"
#include "render/RenderEntry.h"
#include "render/RenderFrameFixture.h"
#include "solids/NetBuild.h"

namespace {

constexpr int32_t kWidth = kNetRenderWidth;
constexpr int32_t kHeight = kNetRenderHeight;

std::vector<int32_t> GeneratedOutputCodes()
{
    std::vector<int32_t> codes = {kOutputRind1, kOutputRind1 + 1, kOutputRind1 + 2, kOutputTattoo1,
                                  kOutputTattoo2, kOutputRhombicHexecontahedronA,
                                  kOutputRhombicHexecontahedronB};
    for (int32_t code = 174; code <= 246; ++code)
        codes.push_back(code);
    // The curved-edge fronts; their twins have no name of their own to be chosen by.
    for (const int32_t code : ConformalOutputCodes()) {
        if (code <= kOutputDiscSphere)
            codes.push_back(code);
    }
    // The tangent-plane cell solids and their traced variants.
    for (const int32_t code : {kOutputTwistlessRind, kOutputCurvyCube, kOutputBaseball, kOutputDaycare,
                               kOutputShortRind})
        codes.push_back(code);
    for (int32_t code = kOutputTriskelionFat; code <= kOutputHalimede; ++code)
        codes.push_back(code);
    return codes;
}

class GeneratedRender : public NetRenderFixture, public testing::WithParamInterface<int32_t> {};

TEST_P(GeneratedRender, DrawsANetWithoutNaN)
{
    HostDocument result;
    ASSERT_TRUE(Render(OutputProjectionName(GetParam()), &result));
    ASSERT_EQ(result.width, kWidth);
    ASSERT_EQ(result.height, kHeight);
    int32_t shown = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            for (int32_t p = 0; p < 3; ++p)
                ASSERT_FALSE(std::isnan(HostDocumentGetSample(result, x, y, p))) << x << "," << y;
            Vec3 d{};
            shown += PixelDirection(result, x, y, &d) ? 1 : 0;
        }
    }
    // The thinnest nets (the strips) still cover a few percent of the frame.
    EXPECT_GT(shown, kWidth * kHeight / 50);
}

INSTANTIATE_TEST_SUITE_P(Outputs, GeneratedRender, testing::ValuesIn(GeneratedOutputCodes()),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             return "Code" + std::to_string(info.param);
                         });

double AngleBetween(Vec3 a, Vec3 b)
{
    return std::acos(std::fmin(1.0, std::fmax(-1.0, Vec3Dot(Vec3Normalized(a), Vec3Normalized(b)))));
}

Vec3 SolidPoint(const NetPoint& p)
{
    return Vec3{p.X, p.Y, p.Z};
}

class GeneratedDirections : public NetRenderFixture, public testing::WithParamInterface<int32_t> {};

TEST_P(GeneratedDirections, PixelsShowTheirFacesDirectionsContinuously)
{
    const int32_t code = GetParam();
    HostDocument result;
    ASSERT_TRUE(Render(OutputProjectionName(code), &result));
    SolidPtr record = MakeSolid(false);
    BuildNetCached(code, record.get(), float(kHeight) / kWidth, kDefaultTabFactor, 0, 0.0f,
                   kLayoutTabbed, 0, nullptr, 1);
    const double pixel = 1.0 / kWidth;
    const std::vector<NetPlace> places = LocateAll(record.get());
    std::vector<Vec3> directions(places.size());
    std::vector<uint8_t> shown(places.size(), 0);
    int32_t inFace = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const size_t i = size_t(y) * kWidth + x;
            shown[i] = PixelDirection(result, x, y, &directions[i]) ? 1 : 0;
            if (places[i].face < 0 || places[i].toFaceEdge < 2.0)
                continue;
            ++inFace;
            ASSERT_TRUE(shown[i]) << "pixel " << x << "," << y;
            const SolidFace& face = record->faces[places[i].face];
            const int32_t n = face.netCornerCount;
            std::vector<Vec3> corners;
            for (int32_t k = 0; k < n; ++k)
                corners.push_back(SolidPoint(record->netPoints[face.netCorners[k]]));
            // The direction lies within the cone of the face's corners.
            double sense = 0.0;
            for (int32_t k = 0; k < n; ++k) {
                const double side = Vec3Dot(Vec3Cross(corners[k], corners[(k + 1) % n]), directions[i]);
                if (sense == 0.0)
                    sense = side;
                EXPECT_GT(side * sense, -2e-3) << "pixel " << x << "," << y;
            }
            if (n != 3)
                continue;
            // A triangle shows the point its place in the net stands for.
            const Complex p{(x + 0.5) * pixel, (y + 0.5) * pixel};
            const NetPoint& a = record->netPoints[face.netCorners[0]];
            const NetPoint& b = record->netPoints[face.netCorners[1]];
            const NetPoint& c = record->netPoints[face.netCorners[2]];
            const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            const double wb = ((p.re - a.x) * (c.y - a.y) - (p.im - a.y) * (c.x - a.x)) / area;
            const double wc = ((b.x - a.x) * (p.im - a.y) - (b.y - a.y) * (p.re - a.x)) / area;
            const Vec3 expected = Vec3Add3(Vec3Scale(1.0 - wb - wc, SolidPoint(a)), Vec3Scale(wb, SolidPoint(b)),
                                           Vec3Scale(wc, SolidPoint(c)));
            EXPECT_LT(AngleBetween(expected, directions[i]), 0.02) << "pixel " << x << "," << y;
        }
    }
    // Narrow faces (the sphericons' bands) leave fewer pixels away from their edges.
    EXPECT_GT(inFace, kWidth * kHeight / 100);

    // Neighbours inside the net, away from its open boundary, show neighbouring directions.
    int32_t pairs = 0;
    for (int32_t y = 0; y + 1 < kHeight; ++y) {
        for (int32_t x = 0; x + 1 < kWidth; ++x) {
            const size_t i = size_t(y) * kWidth + x;
            for (const size_t j : {i + 1, i + kWidth}) {
                if (places[i].face < 0 || places[j].face < 0 || places[i].toBoundary < 2.0 ||
                    places[j].toBoundary < 2.0)
                    continue;
                ASSERT_TRUE(shown[i] && shown[j]) << "pixel " << x << "," << y;
                EXPECT_LT(AngleBetween(directions[i], directions[j]), 0.1) << "pixel " << x << "," << y;
                ++pairs;
            }
        }
    }
    EXPECT_GT(pairs, kWidth * kHeight / 100);
}

INSTANTIATE_TEST_SUITE_P(Outputs, GeneratedDirections,
                         testing::Values(195, 196, 206, 221),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             return "Code" + std::to_string(info.param);
                         });

// The net of a generated solid lives in arrays the solid owns, which the end of a render
// frees: the next render of the same output in the run builds it again. Two renders in a run
// leave the document as one does (the host takes a piece's pixels when the next is asked for
// or the run ends, so the documents are compared after the finish selector).
class GeneratedRenderTwice : public RenderFrameFixture {
protected:
    HostDocument RenderRun(int32_t code, int32_t renders)
    {
        return RenderRun(code, renders, PatternDocument(160, 80, 3, false, 8));
    }
    HostDocument RenderRun(int32_t code, int32_t renders, const HostDocument& source)
    {
        HostSession host(PluginDispatch, source);
        EXPECT_EQ(host.CallSelector(kSelectorParameters), 0);
        EXPECT_EQ(host.CallSelector(kSelectorPrepare), 0);
        EXPECT_EQ(host.CallSelector(kSelectorStart), 0);
        EnterRun(host);
        gSettings->outputProjection = code;
        for (int32_t i = 0; i < renders; ++i) {
            RenderToTarget(kRunHostDocument);
            EXPECT_EQ(result, 0);
        }
        LeaveRun(host);
        EXPECT_EQ(host.CallSelector(kSelectorFinish), 0);
        UnbindGlobals();
        return host.Document();
    }
};

TEST_F(GeneratedRenderTwice, TwoRendersOfAGeneratedOutputLeaveWhatOneLeaves)
{
    const HostDocument pattern = PatternDocument(160, 80, 3, false, 8);
    for (const int32_t code : {int32_t(kOutputRind1), int32_t(kOutputGeodesic12I5), 174}) {
        SCOPED_TRACE(code);
        const HostDocument once = RenderRun(code, 1);
        const HostDocument twice = RenderRun(code, 2);
        int32_t differing = 0;
        int32_t changed = 0;
        for (int32_t y = 0; y < 80; ++y) {
            for (int32_t x = 0; x < 160; ++x) {
                for (int32_t p = 0; p < 3; ++p) {
                    differing += HostDocumentGetSample(once, x, y, p) != HostDocumentGetSample(twice, x, y, p);
                    changed += HostDocumentGetSample(once, x, y, p) != HostDocumentGetSample(pattern, x, y, p);
                }
            }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(changed, 160 * 80);
    }
}

// The curved-edge twins, which the geometry export draws and no name chooses, rendered in the
// module from a source whose colour is its own direction: each draws its net with no NaN, every
// drawn pixel a direction.
class ConformalTwinRender : public GeneratedRenderTwice {};

TEST_F(ConformalTwinRender, EveryTwinDrawsItsNetWithoutNaN)
{
    HostDocument source;
    HostDocumentCreate(&source, kWidth, kHeight, 3, false, 32);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            Vec3 d;
            EquirectToDirection(1.0 - (x + 0.5) / kWidth, (y + 0.5) / kHeight, &d);
            HostDocumentSetSample(&source, x, y, 0, (d.x + 1.0) / 2.0);
            HostDocumentSetSample(&source, x, y, 1, (d.y + 1.0) / 2.0);
            HostDocumentSetSample(&source, x, y, 2, (d.z + 1.0) / 2.0);
        }
    }
    for (const int32_t code : ConformalOutputCodes()) {
        if (code <= kOutputDiscSphere)
            continue;
        SCOPED_TRACE(code);
        const HostDocument out = RenderRun(code, 1, source);
        int32_t shown = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                for (int32_t p = 0; p < 3; ++p)
                    ASSERT_FALSE(std::isnan(HostDocumentGetSample(out, x, y, p))) << x << "," << y;
                // A drawn pixel's colour is a unit direction; backdrop and tabs are not.
                double length = 0.0;
                for (int32_t p = 0; p < 3; ++p) {
                    const double c = HostDocumentGetSample(out, x, y, p) * 2.0 - 1.0;
                    length += c * c;
                }
                shown += std::fabs(std::sqrt(length) - 1.0) < 0.02 ? 1 : 0;
            }
        }
        EXPECT_GT(shown, kWidth * kHeight / 10);
    }
}

}  // namespace
