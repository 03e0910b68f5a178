// Settings kept in the temporary folder between runs: the cached settings, the memory-dot map
// and the undo files.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

struct WorkState;

constexpr int32_t kMemoryDotCount = 25;
extern int32_t gMemoryDotMap[kMemoryDotCount];

OSErr SaveCachedSettings(WorkState* workState);
OSErr LoadCachedSettings(WorkState* workState);
void SaveMemoryDotMap();
void LoadMemoryDotMap();
void SaveUndoSnapshot(WorkState* workState, bool toFile);
void RestoreUndoSnapshot(WorkState* workState);
