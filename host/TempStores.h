// Settings kept in the temporary folder between runs: the cached settings, the memory-dot map
// and the undo files.
#pragma once

#include <cstdint>

#include "host/StringUtils.h"
#include "host/WorkState.h"
#include "protocol/FilterProtocol.h"

constexpr int32_t kMemoryDotCount = 25;
extern int32_t gMemoryDotMap[kMemoryDotCount];

OSErr SaveCachedSettings(WorkState* workState);
OSErr LoadCachedSettings(WorkState* workState);
void SaveMemoryDotMap();
void LoadMemoryDotMap();
void SaveUndoSnapshot(WorkState* workState, bool toFile);
void RestoreUndoSnapshot(WorkState* workState);

// The temporary folder's file names. A memory dot's name is made from the module's format with
// the product name, the dot number and the preset extension; dot 25 is the batch refresh's
// scratch copy of the current settings.
constexpr const char* kProductName = "Tarvola 2";
constexpr const char* kPresetExtension = ".r2u";
constexpr const char* kMemoryDotMapName = "Tarvola 2 memdot map 2";
// The two modules keep their cached settings and memory dots under names of their own.
struct TempStoreNames {
    const char* cachedSettings;
    const char* memoryDotFormat;
};
extern const TempStoreNames kTempStoreNames64;
extern const TempStoreNames* gTempStoreNames;
constexpr int32_t kScratchMemoryDot = 25;

// path = the temporary folder + name (the folder alone without a name); 1 without a record.
// A path that does not fit is left empty, so that opening it fails.
int16_t MakeTempPath(PathRecord* record, const char* name);
void MakeMemoryDotPath(PathRecord* record, int32_t dot);
void MakeUndoPath(PathRecord* record, int32_t slot);
OSErr SaveMemoryDot(WorkState* workState, int32_t dot);
OSErr LoadMemoryDot(WorkState* workState, int32_t dot);

// The two flags of an undo snapshot live in the spare tail of its record, which the settings
// copies leave alone: the snapshot is valid, and its undo file was written.
inline bool UndoSnapshotIsValid(const UndoSnapshot& snapshot) { return snapshot.settings.spare[0] != 0; }
inline void UndoSnapshotSetValid(UndoSnapshot* snapshot, bool valid) { snapshot->settings.spare[0] = valid ? 1 : 0; }
inline bool UndoSnapshotHasFile(const UndoSnapshot& snapshot) { return snapshot.settings.spare[1] != 0; }
inline void UndoSnapshotSetHasFile(UndoSnapshot* snapshot, bool hasFile) { snapshot->settings.spare[1] = hasFile ? 1 : 0; }
