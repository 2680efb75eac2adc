/*
 * Converts between instants and calendar members, and formats those members as text. The clock
 * readers split milliseconds since 1970 into whole seconds, which the C library breaks into
 * members, and a remainder stored separately. The way back counts days arithmetically and applies
 * no zone, so a local time is counted as if its wall clock showed UTC.
 */
#include "base/SystemTime.h"

#include <chrono>
#include <ctime>
#include <strings.h>

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as months of the previous year, which puts the leap day last,
    // where it shifts no other month.
    y -= m <= 2;
    // Division truncates toward zero, so the -399 makes it round down: year -1 lands in era -1
    // with yoe 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
    // 719468 gives 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

SystemTime fromTm(const std::tm& tm, int ms) {
    SystemTime t;
    t.year = static_cast<uint16_t>(tm.tm_year + 1900);
    t.month = static_cast<uint16_t>(tm.tm_mon + 1);
    t.dayOfWeek = static_cast<uint16_t>(tm.tm_wday);
    t.day = static_cast<uint16_t>(tm.tm_mday);
    t.hour = static_cast<uint16_t>(tm.tm_hour);
    t.minute = static_cast<uint16_t>(tm.tm_min);
    // A leap second arrives as 60 and is held at 59.
    t.second = static_cast<uint16_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    t.milliseconds = static_cast<uint16_t>(ms);
    return t;
}

String twoDigits(int n) { return String::fromInt(n).padLeft(2, '0'); }

}  // namespace

SystemTime SystemTime::now() {
    auto now = std::chrono::system_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    return fromTm(tm, static_cast<int>(ms % 1000));
}

SystemTime SystemTime::nowUtc() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch()).count();
    SystemTime t = fromEpochSeconds(ms / 1000);
    t.milliseconds = static_cast<uint16_t>(ms % 1000);
    return t;
}

void SystemTime::clearTime() { hour = minute = second = milliseconds = 0; }

String SystemTime::timeText() const {
    return twoDigits(hour) + ":" + twoDigits(minute).view() + ":" + twoDigits(second).view();
}

String SystemTime::dateText(std::string_view format) const {
    String dd = twoDigits(day), mm = twoDigits(month);
    String yyyy = String::fromInt(year).padLeft(4, '0');
    if (::equalsIgnoreCase(format, "gg/mm/aaaa")) return dd + "/" + mm.view() + "/" + yyyy.view();
    return mm + "/" + dd.view() + "/" + yyyy.view();
}

int64_t SystemTime::toEpochSeconds() const {
    // A month or day of 0, as in a default-constructed value, counts as 1. dayOfWeek plays no
    // part.
    return daysFromCivil(year, month ? month : 1, day ? day : 1) * 86400 + hour * 3600 + minute * 60 + second;
}

SystemTime SystemTime::fromEpochSeconds(int64_t seconds) {
    std::time_t s = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&s, &tm);
    return fromTm(tm, 0);
}

int64_t difference(const SystemTime& a, const SystemTime& b) {
    int64_t ta = a.toEpochSeconds() * 1000 + a.milliseconds;
    int64_t tb = b.toEpochSeconds() * 1000 + b.milliseconds;
    // One millisecond is 10000 units, so a time one second after b gives 10000000. Both values
    // must be in the same zone, since neither conversion applies one.
    return (ta - tb) * 10000;
}

int32_t localZoneOffsetSeconds(int64_t utcSeconds, bool* known) {
    std::time_t s = static_cast<std::time_t>(utcSeconds);
    std::tm tm{};
    if (!localtime_r(&s, &tm)) {
        if (known) *known = false;
        return 0;
    }
    if (known) *known = true;
    return static_cast<int32_t>(tm.tm_gmtoff);
}
