// What the 32-bit module names and lists differently: its temporary files, its 295 outputs, and
// the host rectangles it works with.
#pragma once

#include <cstdint>

#include "host/TempStores.h"

// Outputs 296 to 300 exist only in the 64-bit module.
constexpr int32_t kModuleOutputCount = 295;
extern const TempStoreNames kTempStoreNames32;

// Called on every entry: the module's own file names and the host's 16-bit rectangles only.
void UseModuleNamesAndRects();
// Settings from the 64-bit module (presets, actions, cached settings) can name an output this
// module lacks: such a code is held to the last output it has.
void ClampOutputToModule();
