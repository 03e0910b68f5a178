// Every named output, drawn through tarvola-host from the direction sources (OutputSweep.h):
// it turns the sphere in the sense the equirectangular output does, so that text in the source
// reads the right way round, and it leaves no sample that is not a number and no pixel whose
// colour no direction of the source gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "OutputSweep.h"
#include "projection/ProjectionCodes.h"
#include "projection/ProjectionNames.h"

namespace {

struct Named {
    int32_t output;
    const char* reason;
};

// Outputs whose figure is itself, in part, a reflection of the sphere: their pixels turn it
// both ways, by their definition.
const Named kReflectedFigures[] = {
    {kOutputQuasar, "beyond its ring the disc wraps on past the far pole, seen from behind"},
    {kOutputFoldingSphere, "every other gore is folded back and shows the sphere from behind"},
    {kOutputDiscSphere, "its flaps are folded back and show the sphere from behind"},
};

// Outputs whose colours are not the source's, so that no direction can be read from them.
const Named kUnreadable[] = {
    {kOutputBrickPreview, "draws bricks in the colours of a brick set"},
};

// Outputs whose shading does not scale colours as light does, so that their colours read back
// only approximately.
const Named kLooseReadings[] = {
    {kOutputDiscSphere, "its back side fades to white through square roots"},
};

// Outputs drawn with settings of their own.
struct Setting {
    int32_t output;
    const char* setting;
    const char* reason;
};
const Setting kSettings[] = {
    {kOutputTetraTile, "0037=0", "at its default field of view its tiles are a few pixels wide"},
};

const char* Find(const Named* list, size_t n, int32_t output)
{
    for (size_t i = 0; i < n; ++i)
        if (list[i].output == output)
            return list[i].reason;
    return nullptr;
}

template <size_t N>
const char* Find(const Named (&list)[N], int32_t output)
{
    return Find(list, N, output);
}

std::vector<std::string> ExtraSettings(int32_t output)
{
    std::vector<std::string> extra;
    for (const Setting& s : kSettings)
        if (s.output == output)
            extra.push_back(s.setting);
    return extra;
}

// The equirectangular output turns the sphere with this sign; the sweep's first case shows it.
constexpr int32_t kEquirectangularSense = 1;

// Shares of the counted pixels: below the first, the opposite sense is the noise of sampling at
// seams; an output with none counted has no figure to judge.
constexpr double kOppositeNoise = 0.005;
constexpr int64_t kFewestCounted = 2000;

class OutputSweep : public ::testing::TestWithParam<int32_t> {
protected:
    static void SetUpTestSuite() { folder = new sweep::Folder; }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }
    inline static sweep::Folder* folder = nullptr;
};

TEST_P(OutputSweep, TurnsTheSphereAsEquirectangularAndLeavesNoUnsetPixel)
{
    const int32_t output = GetParam();
    sweep::Image image;
    std::string error;
    const double slack = Find(kLooseReadings, output) ? sweep::kLooseReadSlack : sweep::kReadSlack;
    ASSERT_TRUE(sweep::Draw(*folder, output, ExtraSettings(output), &image, &error, slack)) << error;

    EXPECT_EQ(image.notANumber, 0);
    if (!Find(kUnreadable, output)) {
        EXPECT_EQ(image.unreadable, 0);
    }

    if (Find(kReflectedFigures, output) || Find(kUnreadable, output))
        return;
    const sweep::Senses senses = sweep::CountSenses(image);
    const int64_t counted = senses.positive + senses.negative;
    ASSERT_GE(counted, kFewestCounted);
    const int64_t opposite = kEquirectangularSense < 0 ? senses.positive : senses.negative;
    EXPECT_LT(double(opposite), kOppositeNoise * double(counted))
        << opposite << " of " << counted << " pixels turn the sphere the other way";
}

std::string CaseName(const ::testing::TestParamInfo<int32_t>& info)
{
    std::string name = std::to_string(info.param) + "_";
    for (const char* c = OutputProjectionName(info.param); *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryNamedOutput, OutputSweep, ::testing::Range(1, 301), CaseName);

// The sweep's yardsticks, shown on outputs of known figure: the equirectangular output's sense,
// and the share of the sphere that whole maps, a hemisphere and a net show.
TEST(OutputSweepYardsticks, SenseAndShareOfKnownFigures)
{
    sweep::Folder folder;
    struct Case {
        int32_t output;
        double share;
        double tolerance;
    };
    const Case cases[] = {
        {kOutputEquirectangular, 1.0, 0.0},
        {kOutputMollweide, 1.0, 0.01},
        {kOutputOrthographic, 0.5, 0.03},  // one hemisphere
        {kOutputSinusoidal, 1.0, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(OutputProjectionName(c.output));
        sweep::Image image;
        std::string error;
        ASSERT_TRUE(sweep::Draw(folder, c.output, {}, &image, &error)) << error;
        EXPECT_NEAR(sweep::SphereShare(image), c.share, c.tolerance);
        const sweep::Senses senses = sweep::CountSenses(image);
        const int64_t same = kEquirectangularSense < 0 ? senses.negative : senses.positive;
        EXPECT_GT(same, 20000);
        EXPECT_LT(double(senses.positive + senses.negative - same), kOppositeNoise * double(same));
    }
}

}  // namespace
