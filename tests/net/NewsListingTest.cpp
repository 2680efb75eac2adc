// The XOVER and LIST line parsers alone.
#include <gtest/gtest.h>

#include "net/NewsListing.h"

// The fields stand between tabs as number, subject, from, date, message id, references, bytes and
// lines, and what follows is ignored. A text field counts only if a tab ends it: in "x\ty\tz" the
// y becomes the subject, but z has no tab after it and from stays empty. The numbers need no such
// tab, as the closing 31 of the first case shows.
TEST(NewsListing, OverviewFields) {
    struct Case {
        const char* line;
        int32_t number;
        const char* subject;
        const char* from;
        const char* references;
        int64_t bytes;
        int32_t lines;
    };
    const Case cases[] = {
        {"4233\tSubj\tA\tD\t<i>\t\t1820\t31", 4233, "Subj", "A", "", 1820, 31},
        {"7\tS\tF\tD\t<i>\t<r1> <r2>\t10\t3\tXref: h g:7", 7, "S", "F", "<r1> <r2>", 10, 3},
        {"  8\t  lead\tF\tD\t<i>\t\t10\t3", 8, "lead", "F", "", 10, 3},   // leading blanks dropped
        {"9\tonly subject", 9, "", "", "", 0, 0},                          // a missing tab: field empty
        {"", 0, "", "", "", 0, 0},
        {"x\ty\tz", 0, "y", "", "", 0, 0},
        {"99999999999\ts\tf\td\ti\tr\t99999999999999999999\t99999999999", INT32_MAX, "s", "f", "r",
         INT64_MAX / 16, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh record for each case, so no field can carry over from the line before.
        OverviewRecord r;
        parseOverviewLine(c.line, r);
        EXPECT_EQ(r.number, c.number);
        EXPECT_EQ(r.subject.str(), c.subject);
        EXPECT_EQ(r.from.str(), c.from);
        EXPECT_EQ(r.references.str(), c.references);
        EXPECT_EQ(r.bytes, c.bytes);
        EXPECT_EQ(r.lines, c.lines);
    }
}

// Only the first letter of the fourth field decides about posting, in either case: "Y" and "yes
// please" allow it, "m" and "n" do not. A line with fewer than four fields is refused, while -1 is
// a valid number.
TEST(NewsListing, GroupLines) {
    struct Case { const char* line; bool ok; const char* name; int32_t first, second; bool posting; };
    const Case cases[] = {
        {"comp.lang.c 120 1 y", true, "comp.lang.c", 120, 1, true},
        {"comp.lang.c 120 1 m", true, "comp.lang.c", 120, 1, false},
        {"a.b 0 -1 Y", true, "a.b", 0, -1, true},
        {"a.b\t5\t6\tn", true, "a.b", 5, 6, false},
        {"a.b 5 6 yes please", true, "a.b", 5, 6, true},
        // Article numbers past 32 bits (big binary groups) are held at the
        // largest value rather than failing the whole list.
        {"alt.binaries.big 5234567890 4000000000 y", true, "alt.binaries.big", INT32_MAX, INT32_MAX, true},
        {"a.b 5 6", false, "", 0, 0, false},
        {"a.b", false, "", 0, 0, false},
        {"", false, "", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        GroupRecord g;
        EXPECT_EQ(parseGroupLine(c.line, g), c.ok);
        if (c.ok) {
            EXPECT_EQ(g.name.str(), c.name);
            EXPECT_EQ(g.first, c.first);
            EXPECT_EQ(g.second, c.second);
            EXPECT_EQ(g.postingAllowed, c.posting);
        }
    }
    String longName(std::string(1000, 'g'));
    GroupRecord g;
    EXPECT_TRUE(parseGroupLine(longName.str() + " 1 1 y", g));
    EXPECT_EQ(g.name.size(), 1000u) << "no limit on a group name";
}

// Each part takes two digits with a leading zero and the year loses its century, so 5 March 2001
// becomes 010305 and 1999 becomes 99.
TEST(NewsListing, NewGroupsDateTime) {
    SystemTime t;
    t.year = 2001; t.month = 3; t.day = 5; t.hour = 14; t.minute = 7; t.second = 9;
    EXPECT_EQ(newGroupsDateTime(t).str(), "010305 140709");
    t.year = 1999; t.month = 12; t.day = 31; t.hour = 23; t.minute = 59; t.second = 58;
    EXPECT_EQ(newGroupsDateTime(t).str(), "991231 235958");
}
