// The downhill simplex: its first triangle, the ordering without swaps on ties, the trial point
// that replaces only a strictly worse vertex, the shrink halfway to the best vertex, the stops
// (threshold, collapsed triangle, iteration cap), and a minimum found to rounding.
#include <gtest/gtest.h>

#include <cmath>

#include "projection/SimplexFit.h"

namespace {

struct Counted {
    double (*f)(double);
    int32_t evaluations;
};

double EvaluateCounted(void* record, double x)
{
    Counted* counted = static_cast<Counted*>(record);
    ++counted->evaluations;
    return counted->f(x);
}

double Zero(double)
{
    return 0.0;
}

double One(double)
{
    return 1.0;
}

double Parabola(double x)
{
    return 1.0 + (x - 0.3) * (x - 0.3);
}

double SpikeAtZero(double x)
{
    return x == 0.0 ? 0.0 : 1.0;
}

TEST(SimplexFit, TheFirstTriangleAndAnImmediateStop)
{
    Counted counted{Zero, 0};
    SimplexObjective objective{EvaluateCounted, &counted, -1.0};
    SimplexState state{};
    const double start[3] = {5.0, 5.0, 5.0};
    // All three values tie at 0, below the tolerance: no swap, no iteration.
    const Complex best = MinimiseSimplex(start, &state, 1e-3, &objective);
    const double o = 0.02617993877991494;
    const double s = 0.07853981633974483;
    EXPECT_DOUBLE_EQ(best.re, 0.05 - o);
    EXPECT_DOUBLE_EQ(best.im, -o);
    EXPECT_DOUBLE_EQ(state.v[1].x, 0.05 - o + s);
    EXPECT_DOUBLE_EQ(state.v[1].y, -o);
    EXPECT_DOUBLE_EQ(state.v[2].x, 0.05 - o);
    EXPECT_DOUBLE_EQ(state.v[2].y, -o + s);
    EXPECT_EQ(state.iterations, 0);
    EXPECT_EQ(counted.evaluations, 3);
    EXPECT_EQ(objective.fittedValue, 0.0);

    // With tolerance 0 a value of 0 does not stop the run.
    MinimiseSimplex(start, &state, 0.0, &objective);
    EXPECT_GT(state.iterations, 0);
}

TEST(SimplexFit, ATrialPointReplacesOnlyAStrictlyWorseVertex)
{
    Counted counted{One, 0};
    SimplexObjective objective{EvaluateCounted, &counted, 0.0};
    SimplexState state{{{0.0, 0.0, 1.0}, {1.0, 0.0, 1.0}, {0.0, 1.0, 1.0}}, 0};
    EXPECT_EQ(TrySimplexPoint(&state, -1.0, &objective), 1.0);
    EXPECT_EQ(state.v[2].x, 0.0);
    EXPECT_EQ(state.v[2].y, 1.0);
    state.v[2].value = 2.0;
    // The reflection of (0, 1) through the midpoint (0.5, 0) is (1, -1).
    EXPECT_EQ(TrySimplexPoint(&state, -1.0, &objective), 1.0);
    EXPECT_EQ(state.v[2].x, 1.0);
    EXPECT_EQ(state.v[2].y, -1.0);
    EXPECT_EQ(state.v[2].value, 1.0);
}

// Reflection and contraction both fail on a plateau, so both other vertices move halfway to
// the best vertex at the origin; the run started one iteration short of the cap ends there.
TEST(SimplexFit, TheShrinkMovesHalfwayToTheBestVertex)
{
    Counted counted{SpikeAtZero, 0};
    SimplexObjective objective{EvaluateCounted, &counted, 0.0};
    SimplexState state{{{0.0, 0.0, 0.0}, {0.5, 0.2, 1.0}, {-0.6, 0.3, 1.0}},
                       kSimplexMaxIterations - 1};
    RunSimplex(&state, 0.0, &objective);
    EXPECT_EQ(state.iterations, kSimplexMaxIterations);
    EXPECT_DOUBLE_EQ(state.v[1].x, 0.25);
    EXPECT_DOUBLE_EQ(state.v[1].y, 0.1);
    EXPECT_DOUBLE_EQ(state.v[2].x, -0.3);
    EXPECT_DOUBLE_EQ(state.v[2].y, 0.15);
}

// A minimum that never drops below the tolerance: the run stops once the triangle has shrunk
// to rounding about the minimum, long before the cap, with x at the minimum.
TEST(SimplexFit, StopsWhenTheTriangleCollapses)
{
    for (auto f : {Parabola, One}) {
        Counted counted{f, 0};
        SimplexObjective objective{EvaluateCounted, &counted, 0.0};
        SimplexState state{};
        const double start[3] = {0.0, 0.0, 0.0};
        const Complex best = MinimiseSimplex(start, &state, 1e-21, &objective);
        EXPECT_LT(state.iterations, 400);
        if (f == Parabola) {
            EXPECT_NEAR(best.re, 0.3, 1e-7);
            EXPECT_DOUBLE_EQ(objective.fittedValue, 1.0);
        }
    }
}

}  // namespace
