// Output point -> direction -> the paired input projection must give back the point's
// normalised coordinates wherever the output does not miss.
#include <gtest/gtest.h>

#include <cmath>

#include "MapperTestSupport.h"

namespace {

struct RoundTripCase {
    int32_t outputCode;
    int32_t inputCode;
    float aspect;
    float tolerance;
    float minimumCoverage;  // share of grid points that must map
};

class MapperRoundTripTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(MapperRoundTripTest, PointComesBack)
{
    const RoundTripCase& c = GetParam();
    MapperFixtureContext fixture(c.outputCode, c.inputCode, c.aspect);
    int32_t mapped = 0;
    int32_t total = 0;
    // The grid avoids the rational points that land exactly on a map's outline, where the
    // back meridian may come back on either side.
    for (int32_t i = 0; i < 40; i++) {
        for (int32_t j = 0; j < 40; j++) {
            float x = (float(i) + 0.37f) / 40.0f;
            float y = (float(j) + 0.37f) / 40.0f;
            PixelCell cell = fixture.Map(x, y);
            total++;
            if (cell.status == kCellNoDirection)
                continue;
            mapped++;
            EXPECT_EQ(cell.status, kCellSphere) << x << ", " << y;
            EXPECT_NEAR(cell.u, x, c.tolerance) << "x " << x << " y " << y;
            EXPECT_NEAR(cell.v, y, c.tolerance) << "x " << x << " y " << y;
        }
    }
    EXPECT_GE(float(mapped), c.minimumCoverage * float(total));
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, MapperRoundTripTest,
    testing::Values(RoundTripCase{1, 1, 0.5f, 2e-4f, 0.99f},
                    RoundTripCase{46, 7, 0.5f, 2e-3f, 0.7f},
                    RoundTripCase{11, 23, 0.5f, 1e-3f, 0.7f},
                    RoundTripCase{80, 17, 0.5f, 2e-3f, 0.7f},
                    RoundTripCase{62, 20, 1.0f, 2e-4f, 0.99f},
                    RoundTripCase{138, 24, 0.5f, 2e-4f, 0.99f},
                    RoundTripCase{17, 5, 0.5f, 2e-4f, 0.99f},
                    RoundTripCase{69, 21, 1.0f, 2e-3f, 0.6f},
                    RoundTripCase{35, 22, float(1.5707963267948966 / 2.570796326312263),
                                  2e-3f, 0.7f}),
    [](const testing::TestParamInfo<RoundTripCase>& info) {
        return "Output" + std::to_string(info.param.outputCode) + "ToInput" +
               std::to_string(info.param.inputCode);
    });

}  // namespace
