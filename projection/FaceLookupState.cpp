// The initial state of a face lookup and its band list's life.
#include "projection/FaceLookupState.h"

#include <cstdlib>

// Leaves previousHit, the band extent and the marker and cell fields unset. FaceLookupListInit
// sets previousHit and the extent.
void FaceLookupStateInit(FaceLookupState* state)
{
    state->outputCode = 0;
    state->tileScale = 5.656854f;  // 2^2.5
    state->mode = 0;
    state->lastHit = 0;
    state->hit = 0;
    state->markerHit = 0;
    state->directionUnused = 0;
    state->preparedBand = kNoPreparedBand;
    state->events = nullptr;
    state->eventCount = 0;
    state->eventCapacity = 0;
    state->cursor = -1;
}

void FaceLookupListInit(FaceLookupState* state)
{
    state->events = nullptr;
    state->eventCount = 0;
    state->eventCapacity = 0;
    state->cursor = -1;
    // The extent starts inverted, min above max, which is an empty range.
    state->bandXMin = 100.0f;
    state->bandXMax = -100.0f;
    state->lastHit = -1;
    state->previousHit = -1;
}

void FaceLookupListFree(FaceLookupState* state)
{
    // std::free on nullptr does nothing, so freeing an unbuilt or already freed list only resets
    // the fields.
    std::free(state->events);
    state->events = nullptr;
    state->eventCount = 0;
    state->eventCapacity = 0;
    state->cursor = -1;
}
