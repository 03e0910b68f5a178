// What the 32-bit module names and lists differently: its temporary files, its 295 outputs, and
// the host rectangles it works with.
#pragma once

#include <cstdint>

#include "host/TempStores.h"

// Outputs 296 to 300 exist only in the 64-bit module.
constexpr int32_t kModuleOutputCount = 295;
extern const TempStoreNames kTempStoreNames32;

// Called on every entry: the module's own file names, the host's 16-bit rectangles only, and its
// outputs 1 to 295 (names, pop-up list, cycle button; settings naming 296 to 300 are held to 295).
void UseModuleNamesAndRects();
