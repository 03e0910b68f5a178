// The 32-bit module's answers to the host's six selectors: its handles, its prepare and start,
// and the continue selector in which it renders.
#pragma once

#include <cstdint>

#include "host/SettingsRecord.h"

// What the parameter handle holds: first the show-dialog word, then the settings. The parameters
// selector sets the word, the host's play information (when it hands descriptor parameters)
// decides it at start, and the start clears it once the dialog has run. Hosts keep this handle
// between runs, and store it with the filter they repeat, so the word travels with the settings:
// a repeat without the parameters selector shows no dialog.
struct ParameterBlock32 {
    int32_t showDialog;
    SettingsRecord settings;
};

// Everything ENTRYPOINT does; the exported entry only forwards to it.
void ModuleEntryDispatch(int16_t selector, void* record, intptr_t* data, int16_t* result);
