// The indicatrix mark: the squared distance to the first indicatrix point within reach, the
// search beginning at the point found last and wrapping round the list.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "projection/IndicatrixMarks.h"
#include "projection/PixelCell.h"
#include "projection/ProjectionContext.h"

namespace {

class IndicatrixMarks : public testing::Test {
protected:
    void SetUp() override
    {
        ctx_ = std::make_unique<ProjectionContext>();
        std::memset(ctx_.get(), 0, sizeof(ProjectionContext));
        std::memset(&cell_, 0, sizeof cell_);
        // Four points on the equator and one beside the first.
        const Vec3f points[] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0.0f, 0.05f, 1.0f}};
        for (int i = 0; i < 5; ++i)
            ctx_->indicatrixPoints[i] = points[i];
        ctx_->indicatrixCount = 5;
    }

    float Mark(Vec3f d, int32_t* start)
    {
        cell_.indicatrixDistance = 1.0f;
        MarkIndicatrixPoint(ctx_.get(), d, &cell_, start);
        return cell_.indicatrixDistance;
    }

    std::unique_ptr<ProjectionContext> ctx_;
    PixelCell cell_;
};

TEST_F(IndicatrixMarks, FarFromEveryPointKeepsTheReach)
{
    int32_t start = 2;
    EXPECT_EQ(Mark(Vec3f{0.0f, 1.0f, 0.0f}, &start), 0.0225f);
    EXPECT_EQ(start, 2);
    // Just beyond 0.15.
    EXPECT_EQ(Mark(Vec3f{0.151f, 0.0f, -1.0f}, &start), 0.0225f);
}

TEST_F(IndicatrixMarks, NearAPointGivesTheSquaredDistance)
{
    int32_t start = 0;
    EXPECT_FLOAT_EQ(Mark(Vec3f{1.0f, 0.1f, 0.0f}, &start), 0.01f);
    EXPECT_EQ(start, 1);
}

TEST_F(IndicatrixMarks, SearchBeginsAtThePointFoundLast)
{
    // Points 0 and 4 are both within reach of (0, 0.03, 1): from 0 the first is found, from 3
    // the search meets 4 first; a start outside the list counts as 0.
    const Vec3f d{0.0f, 0.03f, 1.0f};
    int32_t start = 0;
    EXPECT_FLOAT_EQ(Mark(d, &start), 0.0009f);
    EXPECT_EQ(start, 0);
    start = 3;
    EXPECT_FLOAT_EQ(Mark(d, &start), 0.0004f);
    EXPECT_EQ(start, 4);
    for (int32_t outside : {-7, 5, 1000}) {
        start = outside;
        Mark(d, &start);
        EXPECT_EQ(start, 0) << outside;
    }
}

TEST_F(IndicatrixMarks, NoPointsNoMark)
{
    ctx_->indicatrixCount = 0;
    int32_t start = 3;
    EXPECT_EQ(Mark(Vec3f{0.0f, 0.0f, 1.0f}, &start), 0.0225f);
    EXPECT_EQ(start, 3);
}

// A full list of 200 points against a search over all of them: a direction within reach of a
// point gets the squared distance to the first such point counting on from the last found, and
// the search moves there; a direction out of reach of all keeps the reach and the index.
TEST_F(IndicatrixMarks, AgreesWithASearchOverEveryPoint)
{
    std::mt19937 random(21);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    auto direction = [&] {
        Vec3f v{coordinate(random), coordinate(random), coordinate(random)};
        Vec3fNormalize(&v);
        return v;
    };
    for (int32_t i = 0; i < kIndicatrixCapacity; ++i)
        ctx_->indicatrixPoints[i] = direction();
    ctx_->indicatrixCount = kIndicatrixCapacity;
    int32_t start = 0;
    int32_t marked = 0;
    for (int32_t n = 0; n < 20000; ++n) {
        // Every fourth direction is placed near a point, so that marks are many.
        Vec3f d = direction();
        if (n % 4 == 0) {
            const Vec3f p = ctx_->indicatrixPoints[n % kIndicatrixCapacity];
            d = Vec3f{p.x + 0.1f * d.x, p.y + 0.1f * d.y, p.z + 0.1f * d.z};
        }
        int32_t expectedIndex = start;
        float expected = 0.0225f;
        for (int32_t i = 0; i < kIndicatrixCapacity; ++i) {
            const int32_t j = (start + i) % kIndicatrixCapacity;
            const Vec3f p = ctx_->indicatrixPoints[j];
            const float e = (d.x - p.x) * (d.x - p.x) + (d.y - p.y) * (d.y - p.y) +
                            (d.z - p.z) * (d.z - p.z);
            if (e < 0.0225f) {
                expected = e;
                expectedIndex = j;
                break;
            }
        }
        ASSERT_EQ(Mark(d, &start), expected) << n;
        ASSERT_EQ(start, expectedIndex) << n;
        marked += expected < 0.0225f ? 1 : 0;
    }
    EXPECT_GT(marked, 5000);
}

}  // namespace
