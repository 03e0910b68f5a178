// The render snapshot: a copy of the settings a render pass may change, put back after the pass.
#pragma once

#include <cstdint>

struct SettingsRecord;

enum SnapshotDirection : int32_t {
    kSnapshotFromSettings = 0,
    kSnapshotToSettings = 1,
};

// Copies the render fields between gSettings and the snapshot; every other field of the
// snapshot is left alone.
void CopyRenderSnapshot(SettingsRecord* snapshot, int32_t direction);
void SaveRenderSnapshot(SettingsRecord* snapshot);
void RestoreRenderSnapshot(SettingsRecord* snapshot);
