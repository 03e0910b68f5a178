// The downhill simplex: its first triangle, the stops (threshold and iteration cap, no other),
// the ordering without swaps on ties, the trial point that replaces only a strictly worse vertex,
// the contraction by the literal 0.3333333 and the shrink to a tenth of the sums.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "projection/SimplexFit.h"

namespace {

struct Counted {
    double (*f)(double);
    int32_t evaluations;
    std::vector<double> xs;
};

double EvaluateCounted(void* record, double x)
{
    Counted* counted = static_cast<Counted*>(record);
    ++counted->evaluations;
    counted->xs.push_back(x);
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

double DistanceToPointFour(double x)
{
    return std::fabs(x - 0.4);
}

TEST(SimplexFit, TheFirstTriangleAndAnImmediateStop)
{
    Counted counted{Zero, 0, {}};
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
}

// A run stops when a value falls below the tolerance, else only at the cap: an objective that is
// 0 everywhere stops at once only under a positive tolerance, and one that never drops below
// 1e-21 (constant, or a minimum found to rounding long before) runs all 6000 iterations.
TEST(SimplexFit, StopsOnTheThresholdOrTheCapAlone)
{
    struct Case {
        const char* name;
        double (*f)(double);
        double tolerance;
        int32_t iterations;
    } cases[] = {
        {"zero, positive tolerance", Zero, 1e-3, 0},
        {"zero, tolerance 0", Zero, 0.0, kSimplexMaxIterations},
        {"one, tolerance 1e-21", One, 1e-21, kSimplexMaxIterations},
        {"parabola, tolerance 1e-21", Parabola, 1e-21, kSimplexMaxIterations},
    };
    for (const Case& c : cases) {
        Counted counted{c.f, 0, {}};
        SimplexObjective objective{EvaluateCounted, &counted, -1.0};
        SimplexState state{};
        const double start[3] = {0.0, 0.0, 0.0};
        MinimiseSimplex(start, &state, c.tolerance, &objective);
        EXPECT_EQ(state.iterations, c.iterations) << c.name;
        EXPECT_EQ(objective.fittedValue, state.v[0].value) << c.name;
        // One to four evaluations an iteration, after the first three.
        EXPECT_GE(counted.evaluations, 3 + c.iterations) << c.name;
        EXPECT_LE(counted.evaluations, 3 + 4 * c.iterations) << c.name;
    }
}

// The ordering swaps only a strictly greater value: tied vertices keep their order.
TEST(SimplexFit, TiesNeverSwap)
{
    struct Case {
        double values[3];
        double order[3];  // the x of vertices 0 to 2 afterwards (x = the vertex's first place)
    } cases[] = {
        {{0.5, 0.5, 0.5}, {0, 1, 2}},
        {{0.5, 0.5, 0.2}, {2, 0, 1}},
        {{0.7, 0.2, 0.2}, {1, 2, 0}},
        {{0.3, 0.1, 0.3}, {1, 0, 2}},
    };
    for (const Case& c : cases) {
        Counted counted{One, 0, {}};
        SimplexObjective objective{EvaluateCounted, &counted, 0.0};
        SimplexState state{{{0, 0, c.values[0]}, {1, 0, c.values[1]}, {2, 0, c.values[2]}}, 0};
        // Every value is below the tolerance: the run orders the vertices and stops.
        RunSimplex(&state, 1.0, &objective);
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_EQ(state.v[k].x, c.order[k]) << c.values[0] << " " << c.values[1] << " " << c.values[2];
        EXPECT_EQ(counted.evaluations, 0);
    }
}

TEST(SimplexFit, ATrialPointReplacesOnlyAStrictlyWorseVertex)
{
    Counted counted{One, 0, {}};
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

// One iteration whose reflection fails and whose contraction succeeds: the contracted point lies
// 0.3333333 of the way from the midpoint of the better two to the worst vertex, not a third.
TEST(SimplexFit, TheContractionTakesTheLiteralThird)
{
    Counted counted{DistanceToPointFour, 0, {}};
    SimplexObjective objective{EvaluateCounted, &counted, 0.0};
    // Ordered: (0.4, 0) at 0, (0, 1) at 0.4, (1, 0) at 0.6; the midpoint of the first two is
    // (0.2, 0.5), the reflection (-0.6, 1) is worse than the second vertex.
    SimplexState state{{{0.4, 0.0, 0.0}, {1.0, 0.0, 0.6}, {0.0, 1.0, 0.4}}, kSimplexMaxIterations - 1};
    RunSimplex(&state, -1.0, &objective);
    ASSERT_EQ(counted.xs.size(), 2u);
    EXPECT_DOUBLE_EQ(counted.xs[0], -0.6);
    const double contracted = 0.2 + 0.8 * 0.3333333;
    EXPECT_NEAR(counted.xs[1], contracted, 1e-15);
    EXPECT_GT(std::fabs(counted.xs[1] - (0.2 + 0.8 / 3.0)), 1e-9);
    // It replaced the worst vertex: (0.4666666, 0.3333333) now orders second.
    EXPECT_NEAR(state.v[1].x, contracted, 1e-15);
    EXPECT_NEAR(state.v[1].y, 0.5 - 0.5 * 0.3333333, 1e-15);
}

// Reflection and contraction both fail on a plateau, so the shrink runs: with the best vertex at
// the origin the other two move to a tenth of their coordinates (not halfway), and the run that
// started one iteration short of the cap ends there.
TEST(SimplexFit, TheShrinkTakesATenthOfTheSums)
{
    struct Case {
        SimplexVertex best;
        SimplexVertex second;
        SimplexVertex worst;
    } cases[] = {
        {{0.0, 0.0, 0.0}, {0.5, 0.2, 1.0}, {-0.6, 0.3, 1.0}},
        {{0.0, 0.0, 0.0}, {-2.0, 4.0, 1.0}, {3.0, -1.0, 1.0}},
    };
    for (const Case& c : cases) {
        Counted counted{SpikeAtZero, 0, {}};
        SimplexObjective objective{EvaluateCounted, &counted, 0.0};
        SimplexState state{{c.best, c.second, c.worst}, kSimplexMaxIterations - 1};
        RunSimplex(&state, 0.0, &objective);
        EXPECT_EQ(state.iterations, kSimplexMaxIterations);
        EXPECT_DOUBLE_EQ(state.v[1].x, 0.1 * c.second.x);
        EXPECT_DOUBLE_EQ(state.v[1].y, 0.1 * c.second.y);
        EXPECT_DOUBLE_EQ(state.v[2].x, 0.1 * c.worst.x);
        EXPECT_DOUBLE_EQ(state.v[2].y, 0.1 * c.worst.y);
        // Reflection, contraction and the two moved vertices.
        EXPECT_EQ(counted.evaluations, 4);
    }
}

}  // namespace
