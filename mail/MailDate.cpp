#include "mail/MailDate.h"

#include <cstdlib>

namespace {

const char* const dayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const monthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

String twoDigits(int n) { return String::fromInt(n).padLeft(2, '0'); }

// Leading spaces dropped, then the text before the first `separator`, removed
// with the separator; no separator: an empty token and nothing removed.
String takeToken(String& text, char separator) {
    text.trimLeft();
    int at = text.find(separator);
    if (at < 0) return String();
    String token = text.left(at);
    text.str().erase(0, static_cast<size_t>(at) + 1);
    return token;
}

// The leading decimal digits; 0 when there are none.
int numberValue(std::string_view text) {
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > 100000000) break;
    }
    return value;
}

int nameIndex(const String& token, const char* const* names, int count) {
    String head = token.left(3);
    for (int i = 0; i < count; ++i)
        if (head.equalsIgnoreCase(names[i])) return i;
    return count;
}

// Minutes to add to the written time to reach UT: "+0100" gives -60.
int zoneMinutes(const String& zone) {
    if (zone.equals("GMT")) return 0;
    if (zone.isEmpty() || (zone[0] != '+' && zone[0] != '-')) return 0;
    // Hours in the two characters after the sign, minutes in the two after
    // them, so that a comment such as "+0100 (CET)" does not disturb them.
    int minutes = numberValue(zone.mid(1, 2).view()) * 60 + numberValue(zone.mid(3, 2).view());
    return zone[0] == '+' ? -minutes : minutes;
}

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int daysInMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Moves the time by `minutes`; the date follows across midnight. A date whose
// month or day is out of range keeps those fields and only the day number
// moves; a time out of range (hour 25) is left as it was read.
void shiftMinutes(SystemTime& t, int64_t minutes) {
    if (t.hour > 23 || t.minute > 59) return;
    int64_t total = int64_t(t.hour) * 60 + t.minute + minutes;
    int64_t days = floorDiv(total, 1440);
    total -= days * 1440;
    t.hour = static_cast<uint16_t>(total / 60);
    t.minute = static_cast<uint16_t>(total % 60);
    if (days == 0) return;
    if (t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= daysInMonth(t.year, t.month)) {
        SystemTime date = t;
        date.hour = date.minute = date.second = 0;
        SystemTime moved = SystemTime::fromEpochSeconds(date.toEpochSeconds() + days * 86400);
        t.year = moved.year;
        t.month = moved.month;
        t.day = moved.day;
    } else {
        int64_t day = int64_t(t.day) + days;
        t.day = static_cast<uint16_t>(day < 0 ? 0 : day);
    }
    if (t.dayOfWeek <= 6) t.dayOfWeek = static_cast<uint16_t>(((t.dayOfWeek + days) % 7 + 7) % 7);
}

}  // namespace

String formatMailDate(const SystemTime& local) {
    // The UT instant of a local time: the offset at (local taken as UT) is a
    // first guess, refined once so that a change of daylight saving is seen.
    int64_t asUtc = local.toEpochSeconds();
    bool known = false;
    int32_t offset = localZoneOffsetSeconds(asUtc, &known);
    if (known) offset = localZoneOffsetSeconds(asUtc - offset, &known);
    String zone;
    if (!known) {
        zone = "GMT";
    } else {
        int minutes = offset / 60;
        zone = minutes >= 0 ? "+" : "-";
        if (minutes < 0) minutes = -minutes;
        zone += twoDigits(minutes / 60).view();
        zone += twoDigits(minutes % 60).view();
    }
    String text(local.dayOfWeek < 7 ? dayNames[local.dayOfWeek] : "Sun");
    text += ", ";
    text += twoDigits(local.day).view();
    text += " ";
    text += (local.month >= 1 && local.month <= 12 ? monthNames[local.month - 1] : "Jan");
    text += " ";
    text += String::fromInt(local.year).padLeft(4, '0').view();
    text += " ";
    text += twoDigits(local.hour).view();
    text += ":";
    text += twoDigits(local.minute).view();
    text += ":";
    text += twoDigits(local.second).view();
    text += " ";
    text += zone.view();
    return text;
}

SystemTime parseMailDate(std::string_view source) {
    String text(source);
    String dayName, day, month, year, hour, minute, second, zone;
    bool zoneBeforeYear = false;
    dayName = takeToken(text, ',');
    if (!dayName.isEmpty()) {
        day = takeToken(text, ' ');
    } else {
        String first = takeToken(text, ' ');
        if (numberValue(first.view()) != 0) {
            day = first;
        } else {
            zoneBeforeYear = true;
            dayName = first;
            month = takeToken(text, ' ');
            day = takeToken(text, ' ');
            hour = takeToken(text, ':');
            minute = takeToken(text, ':');
            second = takeToken(text, ' ');
            zone = takeToken(text, ' ');
            text.trimLeft();
            year = text;
        }
    }
    if (!zoneBeforeYear) {
        month = takeToken(text, ' ');
        year = takeToken(text, ' ');
        hour = takeToken(text, ':');
        minute = takeToken(text, ':');
        second = takeToken(text, ' ');
        text.trimLeft();
        zone = text;
    }
    SystemTime t;
    t.dayOfWeek = static_cast<uint16_t>(nameIndex(dayName, dayNames, 7));
    t.month = static_cast<uint16_t>(nameIndex(month, monthNames, 12) + 1);
    t.day = static_cast<uint16_t>(numberValue(day.view()));
    t.year = static_cast<uint16_t>(numberValue(year.view()));
    t.hour = static_cast<uint16_t>(numberValue(hour.view()));
    t.minute = static_cast<uint16_t>(numberValue(minute.view()));
    t.second = static_cast<uint16_t>(numberValue(second.view()));
    t.milliseconds = 0;

    // The UT instant, for the local offset in force at that moment.
    int64_t zoneOffset = zoneMinutes(zone);
    SystemTime probe = t;
    if (probe.month > 12) probe.month = 1;
    int64_t utc = probe.toEpochSeconds() + zoneOffset * 60;
    bool known = false;
    int64_t localOffset = localZoneOffsetSeconds(utc, &known) / 60;
    int64_t adjust = zoneOffset + localOffset;
    if (adjust != 0) shiftMinutes(t, adjust);
    return t;
}
