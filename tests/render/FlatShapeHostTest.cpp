// The flat shapes and the petals drawn through a net, played whole through the stand-in host from
// an equirectangular source: each draws its figure over a good part of its frame, no sample is
// not a number, and the figure shows the source's whole range of colours (it reaches both poles
// and every longitude rather than one corner of the sphere).
#include "RenderFrameFixture.h"

#include <algorithm>
#include <cmath>

#include "projection/ProjectionCodes.h"

namespace {

class FlatShapeHost : public RenderFrameFixture {};

struct DrawnCase {
    int32_t output;
    double share;        // the least part of the frame the figure covers
    bool wholeSphere = true;  // the monozag shows half the sphere, one pole of it
};

// Somewhat below the share each figure covers: the nets of separate cells (Reuleaux 4, the
// waffle's squares) and the thin stars leave more of their frame empty than the whole polygons.
const DrawnCase kOutputs[] = {
    {kOutputTetraTile, 0.9},        {kOutput5Star, 0.22},          {kOutputPentagon, 0.3},
    {kOutput3Star, 0.35},           {kOutputTriangle, 0.23},       {kOutputRhombus1, 0.12},
    {kOutputRhombus2, 0.35},        {kOutput6Star, 0.23},          {kOutputHexagon, 0.35},
    {kOutputLeeTetrahedric, 0.23},  {kOutputRectangularTet, 0.7},  {kOutputPentalene, 0.5},
    {kOutputNaphthalene, 0.5},      {kOutputPhenathene, 0.25},     {kOutputShuriken, 0.15},
    {kOutputCross, 0.3},            {kOutputReuleaux1, 0.28},      {kOutputReuleaux2, 0.55},
    {kOutputReuleaux4, 0.22},       {kOutputReuleaux8, 0.45},      {kOutputOctreleaux, 0.43},
    {kOutputZigzag, 0.3},           {kOutputMonozag, 0.27, false}, {kOutputAdamsDiamonds, 0.4},
    {kOutputPointy, 0.11},          {kOutputShurikenStar, 0.2},    {kOutputWaffle, 0.09},
    {kOutputAstercurve5, 0.19},     {kOutputAstercurve7, 0.21},    {kOutputAstercurve8, 0.2},
    {kOutputPhenylCross, 0.22},     {kOutputAnthracene, 0.47},     {kOutputTrizag, 0.17},
    {kOutputIsleOfMan, 0.22},       {kOutputShark3, 0.22},         {kOutputShark4, 0.27},
    {kOutputShard, 0.19},           {kOutputTrident, 0.075},       {kOutputSunburst, 0.2},
    {kOutputStarburst, 0.17},       {kOutputQuatretat, 0.19},      {kOutputRindPetals, 0.42},
    {kOutputConformalDodecahedron, 0.5},
};

}  // namespace

TEST_F(FlatShapeHost, EachOutputDrawsItsFigure)
{
    for (const DrawnCase& c : kOutputs) {
        SCOPED_TRACE(c.output);
        HostSession host(PluginDispatch, SmoothDocument(240, 120));
        host.SetDescriptor({DescriptorItemInteger(MakeFourCC('V', 'e', 'r', 's'), 47),
                            EnumeratedItem("Tiky", kEnumInputType, kInputEquirectangular),
                            EnumeratedItem("Toky", kEnumOutputType, c.output)});
        ASSERT_EQ(host.Play(), 0);
        const HostDocument& out = host.Document();
        ASSERT_EQ(out.width, 240);
        int32_t drawn = 0;
        double low[2] = {1.0, 1.0}, high[2] = {0.0, 0.0};
        for (int32_t y = 0; y < out.height; ++y)
            for (int32_t x = 0; x < out.width; ++x) {
                bool white = true;
                double v[3];
                for (int32_t p = 0; p < 3; ++p) {
                    v[p] = HostDocumentGetSample(out, x, y, p);
                    ASSERT_TRUE(std::isfinite(v[p])) << x << ", " << y;
                    white = white && v[p] >= 0.999;
                }
                if (white)
                    continue;
                ++drawn;
                for (int32_t p = 0; p < 2; ++p) {
                    low[p] = std::min(low[p], v[p]);
                    high[p] = std::max(high[p], v[p]);
                }
            }
        EXPECT_GE(drawn, c.share * out.width * out.height);
        // Red spans 0.1 to 0.9 over the longitudes, green 0.1 to 0.9 from pole to pole.
        for (int32_t p = 0; p < 2; ++p) {
            if (p == 1 && !c.wholeSphere) {
                EXPECT_LT(std::min(low[p], 1.0 - high[p]), 0.2);
                continue;
            }
            EXPECT_LT(low[p], 0.2) << p;
            EXPECT_GT(high[p], 0.8) << p;
        }
    }
}
