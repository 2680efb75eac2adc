/*
 * Pins down the edge rules of String: searching, cutting, editing and case. Positions count from
 * 0, and a failed search gives -1.
 */
#include "base/String.h"

#include <gtest/gtest.h>

TEST(String, SearchAndCutEdgeRules) {
    String abcb("abcb");
    EXPECT_EQ(abcb.find("b", 2), 3);
    // The third argument is the last index searched, itself included: the b at index 3 is missed
    // with 2 and found with 3.
    EXPECT_EQ(abcb.find("b", 2, 2), -1);
    EXPECT_EQ(abcb.find("b", 2, 3), 3);
    EXPECT_EQ(abcb.find("z"), -1);
    EXPECT_EQ(abcb.find("b", 10), -1);
    EXPECT_EQ(String("a.b.c").rfind("."), 3);
    EXPECT_EQ(String("aaa").rfind("aa"), 1);
    EXPECT_EQ(String("abc").rfind("x"), -1);

    String abc("abc");
    EXPECT_EQ(abc.mid(5, 2), "");
    // A negative start gives an empty string and is not moved to 0, whereas a count that is too
    // large is cut to what is there.
    EXPECT_EQ(abc.mid(-1, 2), "");
    EXPECT_EQ(abc.mid(3), "");
    EXPECT_EQ(abc.mid(1, 10), "bc");
    EXPECT_EQ(abc.mid(1), "bc");
    EXPECT_EQ(abc.left(2), "ab");
    EXPECT_EQ(abc.left(0), "");
    EXPECT_EQ(abc.right(2), "bc");
    EXPECT_EQ(abc.right(9), "abc");
}

TEST(String, EditingRules) {
    EXPECT_EQ(String("7").padLeft(2, '0'), "07");
    EXPECT_EQ(String("123").padLeft(2, '0'), "123");
    // Only spaces are trimmed, so the tabs stay and shield the space beside them.
    EXPECT_EQ(String("  \ta b \t ").trim(), "\ta b \t");
    EXPECT_EQ(String("aXbXc").replaceAll("X", "XX"), "aXXbXXc");
    // Matches do not overlap: the first two letters become b and the third is left over.
    EXPECT_EQ(String("aaa").replaceAll("aa", "b"), "ba");
    EXPECT_EQ(String::fromInt(-42), "-42");
    EXPECT_EQ(String::fromInt(0), "0");

    String kv("  key: value");
    // Leading spaces go even when no separator is found, but the space after the separator stays.
    EXPECT_EQ(kv.splitFirst(":"), "key");
    EXPECT_EQ(kv, " value");
    String none("  novalue");
    EXPECT_EQ(none.splitFirst(":"), "");
    EXPECT_EQ(none, "novalue");
    // Only the separator's first character is skipped.
    String two("a::b");
    EXPECT_EQ(two.splitFirst("::"), "a");
    EXPECT_EQ(two, ":b");
}

TEST(String, CaseRulesFollowWindows1252) {
    // The distance between cases varies: \xe8 drops by 0x20, \x9a by 0x10, and \xff maps to \x9f.
    EXPECT_EQ(String("abc\xe8\xff\x9a").upper(), "ABC\xc8\x9f\x8a");
    EXPECT_EQ(String("\xf7").upper(), "\xf7");  // division sign has no case
    EXPECT_TRUE(String("Subject").equalsIgnoreCase("SUBJECT"));
    EXPECT_TRUE(String("perch\xe8").equalsIgnoreCase("PERCH\xc8"));
    EXPECT_FALSE(String("ab").equalsIgnoreCase("abc"));
    EXPECT_TRUE(String("Content-Type: x").startsWith("content-type", false));
    EXPECT_FALSE(String("Content-Type: x").startsWith("content-type", true));
    EXPECT_FALSE(String("ab").startsWith("abc"));
    EXPECT_TRUE(String("a").notEquals("A"));
}
