// A small downhill-simplex minimiser with fixed coefficients over one parameter: it moves a
// triangle of three points in the plane, each with the objective's value, and stops on a value
// threshold or after 6000 iterations. The objective reads x alone; y is carried along.
#pragma once

#include <cstdint>

#include "projection/Complex.h"

struct SimplexVertex {
    double x;
    double y;
    double value;
};

// After every ordering step vertex 0 is the best, vertex 2 the worst.
struct SimplexState {
    SimplexVertex v[3];
    int32_t iterations;
};

// The objective: evaluate(record, x). fittedValue receives the best value when a run stops.
struct SimplexObjective {
    double (*evaluate)(void* record, double x);
    void* record;
    double fittedValue;
};

constexpr int32_t kSimplexMaxIterations = 6000;

Complex MinimiseSimplex(const double start[3], SimplexState* state, double tolerance,
                        SimplexObjective* objective);
void InitSimplex(SimplexState* state, SimplexObjective* objective);
Complex RunSimplex(SimplexState* state, double tolerance, SimplexObjective* objective);
void EvaluateSimplexVertex(SimplexVertex* vertex, SimplexObjective* objective);
// The trial point m - c (m - w), m the midpoint of vertices 0 and 1 and w vertex 2; it replaces
// vertex 2 when strictly better. Returns its value either way.
double TrySimplexPoint(SimplexState* state, double c, SimplexObjective* objective);
