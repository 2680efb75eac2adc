// Mail dates: the three layouts, zones, and the carry across midnight.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include "mail/MailDate.h"

namespace {

// Runs the test in a fixed time zone and restores the previous one.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (hadOld_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
private:
    bool hadOld_ = false;
    std::string old_;
};

SystemTime makeTime(int year, int month, int day, int hour, int minute, int second, int dayOfWeek) {
    SystemTime t;
    t.year = uint16_t(year);
    t.month = uint16_t(month);
    t.day = uint16_t(day);
    t.hour = uint16_t(hour);
    t.minute = uint16_t(minute);
    t.second = uint16_t(second);
    t.dayOfWeek = uint16_t(dayOfWeek);
    return t;
}

String fields(const SystemTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d dow %d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.dayOfWeek);
    return text;
}

TEST(MailDate, FormatsWithTheLocalZone) {
    {
        ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
        EXPECT_EQ(formatMailDate(makeTime(2001, 3, 1, 14, 5, 9, 4)), "Thu, 01 Mar 2001 14:05:09 +0100");
        EXPECT_EQ(formatMailDate(makeTime(2001, 7, 1, 9, 0, 0, 0)), "Sun, 01 Jul 2001 09:00:00 +0200");
    }
    {
        ZoneScope zone("EST5EDT,M3.2.0,M11.1.0");
        EXPECT_EQ(formatMailDate(makeTime(2001, 1, 9, 23, 59, 59, 2)), "Tue, 09 Jan 2001 23:59:59 -0500");
    }
    {
        ZoneScope zone("IST-5:30");
        EXPECT_EQ(formatMailDate(makeTime(2010, 12, 31, 0, 0, 1, 5)), "Fri, 31 Dec 2010 00:00:01 +0530");
    }
    {
        ZoneScope zone("UTC0");
        EXPECT_EQ(formatMailDate(makeTime(1999, 11, 5, 7, 8, 9, 5)), "Fri, 05 Nov 1999 07:08:09 +0000");
    }
}

struct DateCase {
    const char* text;
    const char* zone;      // local zone of the reader
    const char* expected;  // fields of the local time
};

TEST(MailDate, ParsesTheThreeLayoutsAndConvertsToLocalTime) {
    const DateCase cases[] = {
        // The three layouts of one moment, read in the writer's zone.
        {"Thu, 01 Mar 2001 14:05:09 +0100", "CET-1", "2001-03-01 14:05:09 dow 4"},
        {"01 Mar 2001 14:05:09 +0100", "CET-1", "2001-03-01 14:05:09 dow 7"},
        {"Thu Mar 01 14:05:09 +0100 2001", "CET-1", "2001-03-01 14:05:09 dow 4"},
        {"Thu Mar  1 14:05:09 +0100 2001", "CET-1", "2001-03-01 14:05:09 dow 4"},
        // GMT, a zone name or none: taken as UT.
        {"Thu, 01 Mar 2001 14:05:09 GMT", "UTC0", "2001-03-01 14:05:09 dow 4"},
        {"Thu, 01 Mar 2001 14:05:09 EST", "UTC0", "2001-03-01 14:05:09 dow 4"},
        {"Thu, 01 Mar 2001 14:05:09 GMT", "CET-1", "2001-03-01 15:05:09 dow 4"},
        // Across midnight, forwards and backwards, month and year included.
        {"Wed, 28 Feb 2001 23:30:00 -0500", "CET-1", "2001-03-01 05:30:00 dow 4"},
        {"Sun, 31 Dec 2000 23:30:00 -0500", "CET-1", "2001-01-01 05:30:00 dow 1"},
        {"Mon, 01 Jan 2001 00:10:00 +0100", "EST5", "2000-12-31 18:10:00 dow 0"},
        {"Thu, 29 Feb 2024 20:00:00 -0800", "CET-1", "2024-03-01 05:00:00 dow 5"},
        {"Thu, 01 Mar 2001 14:05:09 +0530", "UTC0", "2001-03-01 08:35:09 dow 4"},
        {"Thu, 01 Mar 2001 14:05:09 -0030", "UTC0", "2001-03-01 14:35:09 dow 4"},
        // Daylight saving of the reader's zone at that moment.
        {"Sun, 01 Jul 2001 12:00:00 +0000", "CET-1CEST,M3.5.0,M10.5.0/3", "2001-07-01 14:00:00 dow 0"},
        {"Sun, 01 Jul 2001 12:00:00 +0200 (CEST)", "UTC0", "2001-07-01 10:00:00 dow 0"},
        // Unknown words and missing numbers.
        {"Xyz, 01 Foo 2001 14:05:09 +0000", "UTC0", "2001-13-01 14:05:09 dow 7"},
        // No space after the year: its token is empty (0) and the year becomes the zone.
        {"Thu, 01 Mar 2001", "UTC0", "0000-03-01 00:00:00 dow 4"},
        {"", "UTC0", "0000-13-00 00:00:00 dow 7"},
        {"garbage", "UTC0", "0000-13-00 00:00:00 dow 7"},
        {"thu, 1 MARCH 2001 1:2:3 +0000", "UTC0", "2001-03-01 01:02:03 dow 4"},
    };
    for (const auto& c : cases) {
        ZoneScope zone(c.zone);
        EXPECT_EQ(fields(parseMailDate(c.text)), c.expected) << c.text << " in " << c.zone;
    }
}

TEST(MailDate, OutOfRangeFieldsStayAsParsedAcrossMidnight) {
    ZoneScope zone("CET-1");
    // Unknown month and day name: the day moves, the odd fields stay.
    SystemTime t = parseMailDate("Xyz, 01 Foo 2001 23:30:00 +0000");
    EXPECT_EQ(fields(t), "2001-13-02 00:30:00 dow 7");
    // A day past the end of its month is out of range too.
    EXPECT_EQ(fields(parseMailDate("Sat, 31 Feb 2001 23:30:00 +0000")), "2001-02-32 00:30:00 dow 0");
    // A time out of range is not converted at all.
    EXPECT_EQ(fields(parseMailDate("Thu, 01 Mar 2001 25:70:00 +0000")), "2001-03-01 25:70:00 dow 4");
}

TEST(MailDate, WhatIsFormattedParsesBack) {
    ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
    for (const SystemTime& t : {makeTime(2001, 3, 1, 14, 5, 9, 4), makeTime(2001, 7, 1, 0, 30, 0, 0),
                                makeTime(2020, 12, 31, 23, 59, 59, 4)})
        EXPECT_EQ(fields(parseMailDate(formatMailDate(t).view())), fields(t));
}

TEST(MailDate, DateBoxAndBoundaryTexts) {
    SystemTime t = makeTime(2001, 3, 1, 14, 5, 9, 4);
    EXPECT_EQ(t.dateTimeText("gg/mm/aaaa"), "01/03/2001 14:05:09");
    EXPECT_EQ(t.dateTimeText("gg/mm/aaaa hh:ss"), "03/01/2001 14:05:09");
}

}  // namespace
