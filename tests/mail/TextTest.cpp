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
    };
    for (const auto& [text, address] : cases) EXPECT_EQ(extractAddress(text), address) << text;
}

std::vector<std::string> split(const char* text) {
    LockedArray list;
    splitAddressList(text, list);
    std::vector<std::string> entries;
    for (int32_t i = 0; i < list.count(); ++i) entries.push_back(list.get<String>(i)->str());
    clearStringList(list);
    return entries;
}

TEST(Address, SplitsLists) {
    using V = std::vector<std::string>;
    EXPECT_EQ(split("a@b, c@d"), (V{"a@b", "c@d"}));
    EXPECT_EQ(split(" \ta@b ,,c@d,"), (V{"a@b ", "c@d"}));    // trailing blanks kept, empties dropped
    EXPECT_EQ(split("\"Rossi, Mario\" <m@x>"), (V{"\"Rossi", "Mario\" <m@x>"}));
    EXPECT_EQ(split(""), V{});
    EXPECT_EQ(split(" , "), V{});
}

}  // namespace
