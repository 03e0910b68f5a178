// The texts of the message dialogs: four parameters, one per placeholder "^0" to "^3", put into
// an item's text in place of its placeholders.
#pragma once

#include <cstdint>

constexpr int32_t kMessageParamChars = 256;  // 255 characters and the terminator
constexpr int32_t kMessageTextChars = 1500;  // 1,499 characters and the terminator

void SetMessageParams(const char* text0, const char* text1, const char* text2, const char* text3);
// The text with every "^d" whose parameter is not empty replaced by that parameter; the scan
// goes on after an inserted text. The result is cut to 1,499 characters.
void ExpandMessagePlaceholders(const char* text, char* out);
// The text of parameter 0 to 3 as set.
const char* MessageParam(int32_t digit);
// A path as a parameter: whole when it fits, else its start and its end with "..." between, so
// that the drive and the file name both show.
void MessagePathParam(const char* path, char* out);
