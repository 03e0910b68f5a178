// The current date and time in UTC as the exported texts give it.
#pragma once

#include <cstdint>

constexpr int32_t kDateTextSize = 64;

// "on 14 December 2026 at 09:05:03"; the text holds at least kDateTextSize characters.
void FormatUtcDateText(char* text);
// The same for a given UTC date and time; an unknown month number gives an empty name.
void FormatDateText(char* text, int32_t day, int32_t month, int32_t year, int32_t hour, int32_t minute,
                    int32_t second);
