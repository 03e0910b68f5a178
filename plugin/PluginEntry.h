// The selectors of the host's calls and the handles that survive between them.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

struct WorkState;

constexpr int32_t kParameterHandleSize = 2568;
constexpr int32_t kDataHandleSize = 22280;

// Everything PluginMain does; the exported entry only forwards to it.
void PluginDispatch(int16_t selector, void* record, intptr_t* data, int16_t* result);

// A host handle of the size, zero-filled; null when it cannot be made or locked.
Handle NewZeroedHandle(int32_t size);
// Locks both handles into gSettings and gWorkState; false (with the result word set) when a
// handle is missing or cannot be locked.
bool LockPluginHandles();
void HandleParametersSelector();
void HandlePrepareSelector();
void HandleStartSelector();
void HandleContinueSelector();
int16_t HandleFinishSelector(WorkState* workState);
