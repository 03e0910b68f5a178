// The date texts of the exported files.
#include "export/DateText.h"

#include <cstdio>

#include "export/MetadataBlock.h"

namespace {

constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};

}  // namespace

void FormatDateText(char* text, int32_t day, int32_t month, int32_t year, int32_t hour, int32_t minute,
                    int32_t second)
{
    // A month outside 1..12 gives an empty name instead of reading past the table; snprintf cuts
    // the text at kDateTextSize.
    const char* name = month >= 1 && month <= 12 ? kMonthNames[month - 1] : "";
    std::snprintf(text, kDateTextSize, "on %d %s %d at %02d:%02d:%02d", int(day), name, int(year), int(hour),
                  int(minute), int(second));
}

void FormatUtcDateText(char* text)
{
    int32_t year, month, day, hour, minute, second;
    // GetUtcDateTime yields the year first while FormatDateText takes the day first, so the next
    // call reorders them.
    GetUtcDateTime(&year, &month, &day, &hour, &minute, &second);
    FormatDateText(text, day, month, year, hour, minute, second);
}
