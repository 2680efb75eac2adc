// HTML to text and back, bare addresses and address lists.

#include <gtest/gtest.h>

#include "mail/Address.h"
#include "mail/HtmlText.h"

namespace {

TEST(HtmlText, ToPlainText) {
    const std::pair<const char*, const char*> cases[] = {
        {"a<br>b&amp;c<b>d</b>", "a\r\nb&cd"},
        {"x<y", "x"},                                   // an unclosed tag cuts the text
        {"<p>one\r\ntwo</p>", "\r\nonetwo"},            // line breaks of the source go
        {"a\rb\nc", "abc"},
        {"<P>A<BR>B<DIV>C<div>D", "\r\nA\r\nB\r\nC\r\nD"},
        {"<Br>x", "x"},                                 // only the listed spellings break
        {"&lt;tag&gt;&nbsp;&amp;lt;", "<tag> &lt;"},    // &amp; last: &amp;lt; gives &lt;
        {"&quot;&eacute;", "&quot;&eacute;"},           // no other entity
        {"<a href=\"x\">link</a> tail", "link tail"},
        {"", ""},
    };
    for (const auto& [html, text] : cases) EXPECT_EQ(htmlToText(html), text) << html;
}

TEST(HtmlText, EscapesPlainText) {
    EXPECT_EQ(escapeHtml("a<b>&c\r\n"), "a&lt;b&gt;&amp;c\r\n");
    EXPECT_EQ(escapeHtml("&lt;"), "&amp;lt;");
}

TEST(Address, ExtractsTheBareAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"Mario Rossi <mario@example.it>", "mario@example.it"},
        {"\"Rossi, Mario\" <mario@example.it>", "mario@example.it"},
        {"mario@example.it (Mario Rossi)", "mario@example.it"},
        {"<mario@example.it>", "mario@example.it"},
        {"mario@example.it", "mario@example.it"},
        {"  mario@example.it  ", "mario@example.it"},
        {"Mario Rossi", ""},
        {"Mario <mario>", ""},
        {"a@b <c@d>", "c@d"},                           // the at-sign after the '<' counts
        {"", ""},
        // A name that reads like an address never stands for the one after it.
        {"Mario <x@evil.it> <mario@x.it>", "mario@x.it"},
        {"\"Mario <x@evil.it>\" <mario@x.it>", "mario@x.it"},
        {"(x <x@evil.it>) Mario <mario@x.it>", "mario@x.it"},
        {"\"a\\\" <x@evil.it>\" <m@x>", "m@x"},            // an escaped quote stays in the name
        {"=?utf-8?Q?Mario_=3Cx@evil.it=3E?= <mario@x.it>", "mario@x.it"},
        {"Mario <mario@x.it> (ufficio <x@evil.it>)", "mario@x.it"},
        {"M\xc3\xbcller, Hans <h@x.de>", "h@x.de"},            // a decoded name with a comma
        {"mario@x.it (Rossi, Mario)", "mario@x.it"},
        {"(Rossi) mario@x.it", "mario@x.it"},
        {"< mario@x.it >", "mario@x.it"},
        {"<@relay.it:mario@x.it>", "mario@x.it"},               // an old source route
        {"Mario <mario@x.it", "mario@x.it"},                    // unclosed
        {"Mario <x <mario@x.it>", "mario@x.it"},                // brackets do not nest
        {"\" <a@b>", "a@b"},                                    // a quote left open shelters nothing
        {"(Mario <a@b>", "a@b"},
        {"\"john doe\"@x.it", "\"john doe\"@x.it"},
    };
    for (const auto& [text, address] : cases) EXPECT_EQ(extractAddress(text), address) << text;
}

std::vector<std::string> split(const char* text, bool encoded = false) {
    LockedArray list;
    if (encoded) splitEncodedAddressList(text, list);
    else splitAddressList(text, list);
    std::vector<std::string> entries;
    for (int32_t i = 0; i < list.count(); ++i) entries.push_back(list.get<String>(i)->str());
    clearStringList(list);
    return entries;
}

TEST(Address, SplitsListsAtTheCommasBetweenEntries) {
    using V = std::vector<std::string>;
    const std::pair<const char*, V> cases[] = {
        {"a@b, c@d", V{"a@b", "c@d"}},
        {" \ta@b ,,c@d,", V{"a@b ", "c@d"}},    // trailing blanks kept, empties dropped
        {"", V{}},
        {" , ", V{}},
        {"\"Rossi, Mario\" <m@x.it>, b@c", V{"\"Rossi, Mario\" <m@x.it>", "b@c"}},
        {"\"Rossi \\\", Mario\" <m@x.it>,b@c", V{"\"Rossi \\\", Mario\" <m@x.it>", "b@c"}},
        {"m@x.it (Rossi, Mario), b@c", V{"m@x.it (Rossi, Mario)", "b@c"}},
        {"m@x.it (a (b, c) d), b@c", V{"m@x.it (a (b, c) d)", "b@c"}},   // nested comments
        {"Mario <@r1,@r2:m@x.it>, b@c", V{"Mario <@r1,@r2:m@x.it>", "b@c"}},
        // A bare comma some senders leave in an encoded word is the word's own.
        {"=?iso-8859-1?Q?M=FCller,_Hans?= <h@x.de>, b@c", V{"=?iso-8859-1?Q?M=FCller,_Hans?= <h@x.de>", "b@c"}},
        {"=?x?q?a, b@c", V{"=?x?q?a", "b@c"}},                         // no word: a comma
        // Left open to the end: every comma splits again from that entry on.
        {"a@b, \"Rossi, m@x.it, c@d", V{"a@b", "\"Rossi", "m@x.it", "c@d"}},
        {"a@b, (x, c@d", V{"a@b", "(x", "c@d"}},
        {"a@b, <c@d, e@f", V{"a@b", "<c@d", "e@f"}},
    };
    for (const auto& [text, entries] : cases) EXPECT_EQ(split(text), entries) << text;
}

// The list as it stands in the header: split first, then decoded entry by
// entry; a decoded name with a separator or brackets is put in quotes.
TEST(Address, SplitsAnEncodedListBeforeDecodingIt) {
    using V = std::vector<std::string>;
    const std::pair<const char*, V> cases[] = {
        {"=?utf-8?Q?M=C3=BCller=2C_Hans?= <h@x.de>, =?utf-8?B?QW5uYQ==?= <a@x.de>",
         V{"\"M\xc3\xbcller, Hans\" <h@x.de>", "Anna <a@x.de>"}},
        {"=?windows-1252?Q?Rossi=2C_Andr=E9?= <a@x.it>", V{"\"Rossi, Andr\xe9\" <a@x.it>"}},
        {"=?utf-8?Q?Mario_=3Cx@evil.it=3E?= <mario@x.it>", V{"\"Mario <x@evil.it>\" <mario@x.it>"}},
        {"=?utf-8?Q?a=22b=5C?= <m@x>", V{"\"a\\\"b\\\\\" <m@x>"}},             // its quotes escaped
        {"=?utf-8?Q?Jos=C3=A9?= Rossi <j@x>, b@c", V{"Jos\xc3\xa9 Rossi <j@x>", "b@c"}},   // ordinary: as before
        {"=?utf-8?Q?Dr=2E_M=C3=BCller?= <m@x>", V{"Dr. M\xc3\xbcller <m@x>"}},
        {"\"Rossi, Mario\" <m@x.it>", V{"\"Rossi, Mario\" <m@x.it>"}},
        {"=?utf-8?Q?x?= (Rossi, Mario) <m@x>", V{"x (Rossi, Mario) <m@x>"}},
    };
    for (const auto& [text, entries] : cases) {
        EXPECT_EQ(split(text, true), entries) << text;
        // Each entry still gives the address it had in the header.
        LockedArray raw;
        splitAddressList(text, raw);
        std::vector<std::string> decoded = split(text, true);
        ASSERT_EQ(raw.count(), static_cast<int32_t>(decoded.size())) << text;
        for (int32_t i = 0; i < raw.count(); ++i)
            EXPECT_EQ(extractAddress(decoded[i]), extractAddress(raw.get<String>(i)->view())) << decoded[i];
        clearStringList(raw);
    }
}

}  // namespace
