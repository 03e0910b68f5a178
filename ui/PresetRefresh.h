// The batch refresh of a folder of presets: every marked preset is loaded, previewed and written
// again with a fresh thumbnail, the dialog's own settings kept aside meanwhile.
#pragma once

struct WorkState;

void RefreshPresetFolder(WorkState* workState, void* window);
