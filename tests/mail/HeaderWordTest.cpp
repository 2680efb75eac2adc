// Encoded words in header lines, and the Subject encoder.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "mail/HeaderWords.h"

namespace {

TEST(HeaderWords, Decodes) {
    const std::pair<const char*, std::string> cases[] = {
        {"=?ISO-8859-1?Q?Caff=E8_latte?=", "Caff\xe8 latte"},
        {"=?iso-8859-1?B?QUJD?=", "ABC"},
        {"=?utf-8?q?a_b?=", "a b"},                        // lower-case letter, charset ignored
        {"Re: =?x?Q?=E8?= e =?x?B?QUI=?= fine", "Re: \xe8 e AB fine"},
        {"=?x?Q?a?= =?x?Q?b?=", "ab"},                     // blanks between words only fold
        {"=?x?Q?a?=\t \r\n =?x?B?Yg==?=", "ab"},
        {"=?x?Q?a?= b =?x?Q?c?=", "a b c"},                // text between words stays
        {"=?x?Q?a?= =?x?X?b?= =?x?Q?c?=", "a =?x?X?b?= c"}, // a broken word is text
        {"=?x?Q?a?==?x?Q?b?=", "ab"},
        {"a=?b?c?d", "a=?b?c?d"},                          // letter c: kept
        {"=?x?X?abc?= =?x?Q?ok?=", "=?x?X?abc?= ok"},      // an unknown letter, then a valid word
        {"=?x?Q?unterminated", "=?x?Q?unterminated"},
        {"=?x?Q?a=3F_b?=", "a? b"},                        // escapes after '_' became space
        {"=?x?Q?a=5Fb?=", "a_b"},
        {"=?x?Q?a=00b=?=", "a=00b="},                      // 0 pairs and a trailing '=' stay
        {"=?nocharsetend", "=?nocharsetend"},              // a '?' missing: the rest unchanged
        {"plain text", "plain text"},
        {"=?x?B?" "?=", ""},
    };
    for (const auto& [line, text] : cases) EXPECT_EQ(decodeHeaderWords(line).str(), text) << line;
}

TEST(HeaderWords, ManyBrokenWordsOnALongLineStayAndAreQuick) {
    std::string line;
    for (int i = 0; i < 100000; ++i) line += "=?a?Q?x ";
    EXPECT_EQ(decodeHeaderWords(line).str(), line);
}

TEST(HeaderWords, EncodesOnlyWhenNeeded) {
    EXPECT_EQ(encodeHeaderWord("Ciao a tutti"), "Ciao a tutti");
    EXPECT_EQ(encodeHeaderWord("Perch\xe9 no?"), "=?windows-1252?Q?Perch=E9_no=3F?=");
    EXPECT_EQ(encodeHeaderWord("a=b"), "=?windows-1252?Q?a=3Db?=");
    EXPECT_EQ(encodeHeaderWord("tab\there_x"), "=?windows-1252?Q?tab=09here=5Fx?=");
    EXPECT_EQ(encodeHeaderWord("what? no_way"), "what? no_way");   // nothing to encode: unchanged
    // What is encoded decodes to the value again.
    for (const char* value : {"Perch\xe9 no?", "a=b c_d e?f", "\xe0\xe8\xec\xf2\xf9 ok"})
        EXPECT_EQ(decodeHeaderWords(encodeHeaderWord(value).view()), value);
    EXPECT_EQ(encodeHeaderWord("Caff\xC3\xA8", "UTF-8"), "=?UTF-8?Q?Caff=C3=A8?=");
}

// A long value is cut into words on folded lines, between characters, only
// when its one word would make the line too long; it reads back whole.
TEST(HeaderWords, ALongValueIsWrittenAsWordsOnFoldedLines) {
    std::string cjk, cyrillic, latin;
    for (int i = 0; i < 110; ++i) cjk += "\xe6\x97\xa5";        // 110 x U+65E5: 990 octets as one word
    for (int i = 0; i < 165; ++i) cyrillic += (i % 7 == 6) ? " " : "\xd0\x96";
    for (int i = 0; i < 300; ++i) latin += "\xe8_";
    struct Case {
        std::string value;
        const char* charset;
        bool folded;
    } cases[] = {
        {cjk, "UTF-8", true},
        {cyrillic, "utf-8", true},
        {latin, "windows-1252", true},
        {cjk.substr(0, 3 * 60), "UTF-8", false},                    // 60 characters: one word as before
        {std::string(400, '\x82'), "Shift_JIS", false},             // a cut could split a character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset + std::to_string(c.value.size()));
        String written = encodeHeaderWord(c.value, c.charset);
        EXPECT_EQ(decodeHeaderWords(written.view()), c.value);
        if (!c.folded) {
            EXPECT_LT(written.find("\r\n"), 0);
            continue;
        }
        std::string text = written.str();
        size_t lines = 0;
        for (size_t at = 0; at <= text.size(); ++lines) {
            size_t end = std::min(text.find("\r\n", at), text.size());
            std::string line = text.substr(at, end - at);
            if (lines > 0) { ASSERT_EQ(line.substr(0, 1), " "); }
            std::string word = lines > 0 ? line.substr(1) : line;
            EXPECT_LE(word.size(), 75u) << word;
            ASSERT_EQ(word.rfind("=?" + std::string(c.charset) + "?Q?", 0), 0u) << word;
            // Each word holds whole characters.
            std::string bytes = decodeHeaderWords(word).str();
            ASSERT_FALSE(bytes.empty());
            if (std::string(c.charset) != "windows-1252") {
                EXPECT_NE(static_cast<unsigned char>(bytes.front()) & 0xC0, 0x80) << word;
                unsigned char last = static_cast<unsigned char>(bytes.back());
                EXPECT_TRUE(last < 0x80 || (last & 0xC0) == 0x80) << word;
            }
            at = end + 2;
        }
        EXPECT_GT(lines, 1u);
    }
}

TEST(HeaderWords, AddressListsEncodeOnlyTheirDisplayNames) {
    const std::pair<const char*, const char*> lists[] = {
        {"Mario Rossi <m@x.it>,b@x.it", "Mario Rossi <m@x.it>,b@x.it"},
        {"Jos\xE9 <j@x.it>, b@x.it", "=?windows-1252?Q?Jos=E9?= <j@x.it>, b@x.it"},
        {"\"Rossi, Andr\xE9\" <a@x.it>,c@x.it", "=?windows-1252?Q?Rossi=2C_Andr=E9?= <a@x.it>,c@x.it"},
        {"\"say \\\"\xE8\\\"\" <q@x.it>", "=?windows-1252?Q?say_=22=E8=22?= <q@x.it>"},
        {"tab\xE8\t <t@x.it>", "=?windows-1252?Q?tab=E8=09_?=<t@x.it>"},   // blanks read back exactly
        {"pl\xE8in@x.it", "pl\xE8in@x.it"},                                      // no name: as it is
    };
    for (const auto& [list, written] : lists) {
        EXPECT_EQ(encodeAddressList(list), written) << list;
    }
    EXPECT_EQ(encodeAddressList("Andr\xC3\xA9 <a@x.it>", "UTF-8"), "=?UTF-8?Q?Andr=C3=A9?= <a@x.it>");
}

}  // namespace
