// The 32-bit module's answers to the host's six selectors: its handles, its prepare and start,
// and the continue selector in which it renders.
#pragma once

#include <cstdint>

// Everything ENTRYPOINT does; the exported entry only forwards to it.
void ModuleEntryDispatch(int16_t selector, void* record, intptr_t* data, int16_t* result);
