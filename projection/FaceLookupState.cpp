// The initial state of a face lookup; the owner creates the candidate list separately.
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
