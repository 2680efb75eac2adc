#pragma once
// A calendar time with the members of the Windows SYSTEMTIME record, and the
// short date and time texts the program shows.

#include <cstdint>
#include "base/String.h"

struct SystemTime {
    uint16_t year = 0;
    uint16_t month = 0;       // 1..12
    uint16_t dayOfWeek = 0;   // 0 = Sunday
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;

    static SystemTime now();          // local time
    static SystemTime nowUtc();
    void clearTime();                 // hour, minute, second, milliseconds = 0
    String timeText() const;          // hh:mm:ss
    // "gg/mm/aaaa" (ignoring case) gives day/month/year; any other format month/day/year.
    String dateText(std::string_view format) const;
    String dateTimeText(std::string_view format) const { return dateText(format) + " " + timeText(); }
    // Seconds since 1970-01-01 treating the members as UTC (no zone applied).
    int64_t toEpochSeconds() const;
    static SystemTime fromEpochSeconds(int64_t seconds);  // members as UTC
};

// a - b in 100-nanosecond units.
int64_t difference(const SystemTime& a, const SystemTime& b);
// Offset of local time from UTC in seconds at the given UTC instant (tm_gmtoff);
// `known` is false when the C library cannot tell.
int32_t localZoneOffsetSeconds(int64_t utcSeconds, bool* known = nullptr);
