// The date texts of the exported files.
#include "export/DateText.h"

#include <cstdio>
#include <ctime>

namespace {

constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};

}  // namespace

void FormatDateText(char* text, int32_t day, int32_t month, int32_t year, int32_t hour, int32_t minute,
                    int32_t second)
{
    const char* name = month >= 1 && month <= 12 ? kMonthNames[month - 1] : "";
    std::snprintf(text, kDateTextSize, "on %d %s %d at %02d:%02d:%02d", int(day), name, int(year), int(hour),
                  int(minute), int(second));
}

void FormatUtcDateText(char* text)
{
    // Exports run on the host's thread only: the shared result of gmtime is safe here.
    const std::time_t now = std::time(nullptr);
    const std::tm* utc = std::gmtime(&now);
    if (!utc) {
        FormatDateText(text, 1, 1, 1970, 0, 0, 0);
        return;
    }
    FormatDateText(text, utc->tm_mday, utc->tm_mon + 1, utc->tm_year + 1900, utc->tm_hour, utc->tm_min,
                   utc->tm_sec);
}
