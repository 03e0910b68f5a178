// The initial state of a face lookup and its band list's life.
#include "projection/FaceLookupState.h"

void FaceLookupStateInit(FaceLookupState* state)
{
    state->outputCode = 0;
    state->tileScale = 5.656854f;  // 2^2.5
    state->mode = 0;
    state->lastHit = 0;
    state->hit = 0;
    state->markerHit = 0;
    state->preparedBand = kNoPreparedBand;
}

void FaceLookupListInit(FaceLookupState* state)
{
    RingInitHead(&state->candidates);
    state->cursor = &state->candidates;
    state->bandXMin = 100.0f;
    state->bandXMax = -100.0f;
    state->lastHit = -1;
    state->previousHit = -1;
}

void FaceLookupListFree(FaceLookupState* state)
{
    if (state->candidates.isHead)
        RingFreeAll(&state->candidates);
    state->cursor = &state->candidates;
}
