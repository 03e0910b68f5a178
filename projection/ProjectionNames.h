// The display names of the input projections, the output projections, the output families and
// the blend modes: constant strings that live as long as the program. An index outside a list
// gives the empty string. Depends on nothing else of the module, so the stand-in host's command
// line reads the same names.
#pragma once

#include <cstdint>

// Inputs 1 to 32.
const char* InputProjectionName(int32_t index);
// Outputs 1 to OutputListCount() and the internal codes 1038 to 1041, 1047 to 1050 and 4035 to
// 4043 (the last two runs share the names of listed outputs, and 4043 is named only with 296).
const char* OutputProjectionName(int32_t index);

// The outputs the running module lists, names, offers and cycles through: 1 to 300, or in the
// 32-bit module 1 to 295 (it has no "YangTet wide" to "disc sphere").
constexpr int32_t kOutputListCount64 = 300;
int32_t OutputListCount();
// Chosen by the module's entry; held to the outputs the module is built with (kLastBuiltOutput).
void UseOutputListCount(int32_t count);
// The family label of an output code, taken as unsigned.
const char* OutputFamilyName(int32_t index);
// Blend modes 1 to 62.
const char* BlendModeName(int32_t index);

// The first index in list order whose name is the given one, compared exactly, else without
// regard to ASCII letter case; 0 when no name matches.
int32_t InputProjectionIndex(const char* name);
int32_t OutputProjectionIndex(const char* name);
int32_t BlendModeIndex(const char* name);
