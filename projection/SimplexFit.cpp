// The downhill-simplex minimiser: reflection, expansion, contraction to a third of the way and a
// shrink that scales the sums of the other vertices with the best one by a tenth.
#include "projection/SimplexFit.h"

namespace {

void SwapIfWorse(SimplexState* state, int32_t i, int32_t j)
{
    if (state->v[i].value > state->v[j].value) {
        const SimplexVertex keep = state->v[i];
        state->v[i] = state->v[j];
        state->v[j] = keep;
    }
}

}  // namespace

void EvaluateSimplexVertex(SimplexVertex* vertex, SimplexObjective* objective)
{
    vertex->value = objective->evaluate(objective->record, vertex->x);
}

void InitSimplex(SimplexState* state, SimplexObjective* objective)
{
    constexpr double kStep = 0.07853981633974483;
    constexpr double kOffset = 0.02617993877991494;
    const double x0 = 0.05 - kOffset;
    const double y0 = -kOffset;
    state->v[0] = SimplexVertex{x0, y0, 0.0};
    state->v[1] = SimplexVertex{x0 + kStep, y0, 0.0};
    state->v[2] = SimplexVertex{x0, y0 + kStep, 0.0};
    for (SimplexVertex& vertex : state->v)
        EvaluateSimplexVertex(&vertex, objective);
    state->iterations = 0;
}

double TrySimplexPoint(SimplexState* state, double c, SimplexObjective* objective)
{
    const SimplexVertex& w = state->v[2];
    const double mx = (state->v[0].x + state->v[1].x) * 0.5;
    const double my = (state->v[0].y + state->v[1].y) * 0.5;
    SimplexVertex trial{mx - c * (mx - w.x), my - c * (my - w.y), 0.0};
    EvaluateSimplexVertex(&trial, objective);
    if (trial.value < state->v[2].value)
        state->v[2] = trial;
    return trial.value;
}

Complex RunSimplex(SimplexState* state, double tolerance, SimplexObjective* objective)
{
    // The literal, not a third to full precision: the fitted angles follow from it.
    constexpr double kContraction = 0.3333333;
    constexpr double kShrink = 0.1;
    for (;;) {
        SwapIfWorse(state, 0, 1);
        SwapIfWorse(state, 1, 2);
        SwapIfWorse(state, 0, 1);
        if (tolerance > state->v[0].value || state->iterations >= kSimplexMaxIterations)
            break;
        ++state->iterations;
        const double reflected = TrySimplexPoint(state, -1.0, objective);
        if (reflected < state->v[0].value) {
            TrySimplexPoint(state, 2.0, objective);
            continue;
        }
        if (reflected < state->v[1].value)
            continue;
        const SimplexVertex kept = state->v[2];
        const double contracted = TrySimplexPoint(state, kContraction, objective);
        if (contracted < kept.value)
            continue;
        // The shrink takes a tenth of each other vertex's sum with the best one (not their
        // midpoint): about the origin this pulls both towards it.
        state->v[2] = kept;
        for (int32_t k = 1; k <= 2; ++k) {
            state->v[k].x = kShrink * (state->v[k].x + state->v[0].x);
            state->v[k].y = kShrink * (state->v[k].y + state->v[0].y);
            EvaluateSimplexVertex(&state->v[k], objective);
        }
    }
    objective->fittedValue = state->v[0].value;
    return ComplexMake(state->v[0].x, state->v[0].y);
}

Complex MinimiseSimplex(const double[3], SimplexState* state, double tolerance,
                        SimplexObjective* objective)
{
    InitSimplex(state, objective);
    return RunSimplex(state, tolerance, objective);
}
