/*
 * Checks the conversion between single-byte text and QString: first that bytes survive the way
 * there and back, then chosen pairs against fixed Unicode values in each direction, then that a
 * character with no byte comes out as one question mark.
 */
#include "ui/Cp1252.h"

#include <gtest/gtest.h>

TEST(Cp1252, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    // Starts at 1, so the zero byte is not covered.
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(fromQt(toQt(std::string_view(all))).str(), all);
}

TEST(Cp1252, TableOfCharacters) {
    struct Case { const char* bytes; const char16_t* unicode; };
    const Case cases[] = {
        {"\x80", u"\u20AC"},  {"\x85", u"\u2026"}, {"\x8A", u"\u0160"}, {"\x92", u"\u2019"},
        {"\x96", u"\u2013"},  {"\x9F", u"\u0178"}, {"\xE0", u"\u00E0"}, {"\xA0", u"\u00A0"},
        {"\x81", u"\u0081"},  {"S\xEC", u"S\u00EC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toQt(std::string_view(c.bytes)), QString::fromUtf16(c.unicode)) << c.bytes;
        EXPECT_EQ(fromQt(QString::fromUtf16(c.unicode)).str(), c.bytes);
    }
}

TEST(Cp1252, CharactersOutsideTheTableBecomeQuestionMarks) {
    // Greek alpha, a CJK character, and an emoji (a surrogate pair) each give one "?".
    EXPECT_EQ(fromQt(QString::fromUtf16(u"a\u03B1b\u4E2Dc\U0001F600d")).str(), "a?b?c?d");
}
