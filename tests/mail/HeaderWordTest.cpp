// Encoded words in header lines, and the Subject encoder.

#include <gtest/gtest.h>

#include "mail/HeaderWords.h"

namespace {

TEST(HeaderWords, Decodes) {
    const std::pair<const char*, std::string> cases[] = {
        {"=?ISO-8859-1?Q?Caff=E8_latte?=", "Caff\xe8 latte"},
        {"=?iso-8859-1?B?QUJD?=", "ABC"},
        {"=?utf-8?q?a_b?=", "a b"},                        // lower-case letter, charset ignored
        {"Re: =?x?Q?=E8?= e =?x?B?QUI=?= fine", "Re: \xe8 e AB fine"},
        {"=?x?Q?a?= =?x?Q?b?=", "a b"},                    // whitespace between words kept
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
