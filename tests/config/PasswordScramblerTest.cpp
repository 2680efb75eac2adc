#include <gtest/gtest.h>

#include <cstdlib>

#include "config/Configuration.h"
#include "config/PasswordScrambler.h"
#include "config/ScrambleKey.h"

namespace {

constexpr uint32_t kKey = 0x4B53544Fu;   // k0 = 4F, k1 = 54, k2 = 53, k3 = 4B

TEST(PasswordScrambler, ScrambledFormsOfShortAndLongTexts) {
    struct Case {
        const char* clear;
        const char* digits;
    } cases[] = {
        {"", ""},
        // 'a' * 4B = 1C6B; the padding bytes give zero products.
        {"a", "6B1C000000000000"},
        // 'a'*4B, 'b'*4F = 1E3E, 'c'*54 = 207C, 'd'*53 = 206C
        {"abcd", "6B1C3E1E7C206C20"},
        {"abcde", "6B1C3E1E7C206C20" "971D000000000000"},
        // the highest byte: FF * 4B = 4AB5
        {"\xFF", "B54A000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clear);
        EXPECT_EQ(scramblePassword(c.clear, kKey).str(), c.digits);
        EXPECT_EQ(unscramblePassword(c.digits, kKey).str(), c.clear);
    }
}

TEST(PasswordScrambler, LengthsRoundTrip) {
    std::string text;
    for (int n = 1; n <= 13; ++n) {
        text += static_cast<char>(n % 2 ? 'A' + n : 0xE0 + n);
        String digits = scramblePassword(text, kKey);
        EXPECT_EQ(digits.length(), static_cast<int>((text.size() + 3) / 4 * 16));
        EXPECT_EQ(unscramblePassword(digits, kKey).str(), text);
    }
}

TEST(PasswordScrambler, ValuesThatAreNotScrambledStayAsRead) {
    const char* cases[] = {
        "",
        "plain",                          // not a multiple of 16
        "6B1C00000000000",                // 15 digits
        "6C1C000000000000",               // 1C6C is not a multiple of 4B
        "0000000000000000",               // decodes to an empty text
    };
    for (const char* digits : cases) EXPECT_EQ(unscramblePassword(digits, kKey).str(), digits) << digits;
}

TEST(PasswordScrambler, LowerCaseDigitsAndStrayCharacters) {
    EXPECT_EQ(unscramblePassword("6b1c3e1e7c206c20", kKey).str(), "abcd");
    // A stray character counts as 0: "Zz" reads as the byte 00.
    EXPECT_EQ(unscramblePassword("6B1CZz00ZZZZzzzz", kKey).str(), "a");
    // The text ends at the first zero byte.
    EXPECT_EQ(unscramblePassword("6B1C000028200000", kKey).str(), "a");
}

TEST(ScrambleKey, Settings) {
    struct Case {
        const char* text;
        bool usable;
        uint32_t key;
    } cases[] = {
        {"0x4B53544F", true, 0x4B53544Fu}, {"16843009", true, 0x01010101u}, {"0x01000101", false, 0},
        {"255", false, 0},                 {"0x1FFFFFFFF", false, 0},       {"key", false, 0},
        {"", false, 0},                    {"-1", false, 0},                {"0x4B53544Fz", false, 0},
        // Decimal unless "0x": a leading zero does not make it octal.
        {"016843009", true, 0x01010101u},  {"0100000001", true, 100000001u}, {"0x", false, 0},
    };
    for (const Case& c : cases) {
        auto key = parseScrambleKey(c.text);
        EXPECT_EQ(key.has_value(), c.usable) << c.text;
        if (key) {
            EXPECT_EQ(*key, c.key) << c.text;
        }
    }
}

TEST(ScrambleKey, EnvironmentOverridesTheDefault) {
    ASSERT_EQ(getenv(kScrambleKeyVariable), nullptr);
    EXPECT_EQ(Configuration().scrambleKey, kBuiltInScrambleKey);
    setenv(kScrambleKeyVariable, "0x11223344", 1);
    EXPECT_EQ(Configuration().scrambleKey, 0x11223344u);
    setenv(kScrambleKeyVariable, "0x11003344", 1);   // a zero byte: ignored
    EXPECT_EQ(Configuration().scrambleKey, kBuiltInScrambleKey);
    unsetenv(kScrambleKeyVariable);
    // Another key gives other digits for the same text.
    EXPECT_NE(scramblePassword("abcd", 0x11223344u).str(), scramblePassword("abcd", kKey).str());
}

}  // namespace
