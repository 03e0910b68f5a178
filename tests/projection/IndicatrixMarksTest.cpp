// The indicatrix mark: the squared distance to the first indicatrix point within reach, the
// search beginning at the point found last and wrapping round the list.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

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

}  // namespace
