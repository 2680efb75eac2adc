/*
 * Checks a calendar time kept in separate fields: its date and time texts, the signed difference
 * of two times, and the way from epoch seconds and back. The tests build their values field by
 * field, so the expected results do not depend on the clock.
 */
#include "base/SystemTime.h"

#include <gtest/gtest.h>

static SystemTime make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    SystemTime t;
    t.year = y; t.month = mo; t.day = d; t.hour = h; t.minute = mi; t.second = s; t.milliseconds = ms;
    return t;
}

TEST(SystemTime, Texts) {
    SystemTime t = make(2001, 3, 5, 7, 8, 9);
    struct { const char* format; const char* expected; } cases[] = {
        {"gg/mm/aaaa", "05/03/2001"},
        {"GG/MM/AAAA", "05/03/2001"},
        {"mm/dd/yyyy", "03/05/2001"},
        {"", "03/05/2001"},
    };
    for (auto& c : cases) EXPECT_EQ(t.dateText(c.format), c.expected) << c.format;
    EXPECT_EQ(t.timeText(), "07:08:09");
    // The second format the program passes is not "gg/mm/aaaa": month first.
    EXPECT_EQ(t.dateTimeText("gg/mm/aaaa hh:ss"), "03/05/2001 07:08:09");
    t.clearTime();
    EXPECT_EQ(t.timeText(), "00:00:00");
}

TEST(SystemTime, DifferenceIn100NanosecondUnits) {
    // From 28 February to 1 March passes through the 29th, so two days: 2 * 86400 seconds of
    // 10000000 units each.
    EXPECT_EQ(difference(make(2024, 3, 1), make(2024, 2, 28)), 2LL * 86400 * 10000000);  // leap year
    // One millisecond is 10000 units.
    EXPECT_EQ(difference(make(2000, 1, 1, 0, 0, 0, 1), make(2000, 1, 1)), 10000);
    // The result is first minus second, so an earlier first time gives a negative number.
    EXPECT_EQ(difference(make(1999, 12, 31, 23, 59, 59), make(2000, 1, 1)), -10000000LL);
}

TEST(SystemTime, EpochRoundTrip) {
    SystemTime t = SystemTime::fromEpochSeconds(951782400);  // 2000-02-29
    // A Tuesday, which counts as 2.
    EXPECT_EQ(t.year, 2000); EXPECT_EQ(t.month, 2); EXPECT_EQ(t.day, 29); EXPECT_EQ(t.dayOfWeek, 2);
    EXPECT_EQ(t.toEpochSeconds(), 951782400);
}
