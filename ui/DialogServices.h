// Small services the dialogs share among themselves: colour picking, the file name of a
// settings name, the default extension of a file-dialog filter. What the host frame calls of
// the dialogs is host/DialogServices.h.
#pragma once

#include <cstdint>

#include "protocol/FilterProtocol.h"

struct WorkState;

// The host's colour picker when it offers one, else the system's; true when a colour was
// chosen, which then replaces *colour.
bool PickSwatchColor(WorkState* workState, const char* prompt, RGBColor* colour);
// Rewrites a settings name (a buffer of `capacity` characters) into a file name: an empty name
// becomes "Tarvola 2 settings", the extension is cut and ".r2u" appended, the name shortened
// so that the extension always fits.
void MakeSettingsFileName(char* name, int32_t capacity);
// The pattern of filter pair `index` without its "*." (null for "*.*" or no pair).
const char* GetFilterExtension(int32_t index, const char* filters);
