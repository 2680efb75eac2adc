// The streaming MIME parser: header rules, multipart delivery, bodies, and
// the same result however the input arrives.

#include <gtest/gtest.h>

#include <random>
#include "MailTestSupport.h"
#include "mail/Address.h"
#include "mail/Base64.h"
#include "mail/Message.h"
#include "base/StringStream.h"

namespace {

// Parses the headers and returns only the first body, which for a multipart is its preamble; the
// parts stay unread. The text is a C string, so it cannot carry a zero byte. The result of
// readBody is dropped, and the callers judge by the text and by the fields left in the message.
String parse(const char* text, Message& message) {
    String source(text);
    StringStream stream(source);
    message.parseHeaders(stream);
    String body;
    StringStream sink(body);
    message.readBody(stream, sink);
    return body;
}

// Copies the list into a vector so that one comparison checks the number of entries, their order
// and their text.
std::vector<std::string> entries(LockedArray& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.count(); ++i) out.push_back(list.get<String>(i)->str());
    return out;
}

// In these cases kind is 0 for multipart, 1 for text and message, and 2 for application and image.
// A multipart without a boundary still has kind 0, but its multipart flag stays false, because
// without a boundary no delimiter could be recognised.
TEST(ParserHeaders, ContentTypeParameters) {
    struct Case {
        const char* headers;
        bool multipart;
        const char* boundary;
        const char* fileName;
        int kind;
        const char* subtype;
    };
    const Case cases[] = {
        // Parameter on a continuation line, value in quotes, trailing semicolon.
        {"Content-Type: multipart/mixed;\r\n\tboundary=\"abc\"\r\n", true, "abc", "", 0, "mixed"},
        {"Content-Type: multipart/mixed; boundary=\"abc\"\r\n", true, "abc", "", 0, "mixed"},
        {"Content-Type: multipart/mixed;\r\n boundary=abc;\r\n", true, "abc", "", 0, "mixed"},
        {"Content-Type: Multipart/Alternative; BOUNDARY=\"b c\"\r\n", true, "b c", "", 0, "Alternative"},
        // Every parameter of the field counts, wherever it stands; the first of a name wins.
        {"Content-Type: text/plain; charset=us-ascii; name=\"a.txt\"\r\n", false, "", "a.txt", 1, "plain"},
        {"Content-Type: multipart/mixed; boundary=\"abc\"; charset=x\r\n", true, "abc", "", 0, "mixed"},
        {"Content-Type: multipart/related; type=\"text/html\"; boundary=\"abc\"\r\n", true, "abc", "", 0, "related"},
        {"Content-Type: multipart/signed; micalg=pgp-sha256;\r\n protocol=\"application/pgp-signature\"; boundary=\"s\"\r\n",
         true, "s", "", 0, "signed"},
        {"Content-Type: multipart/mixed; boundary=a; boundary=b\r\n", true, "a", "", 0, "mixed"},
        {"Content-Type: multipart/mixed; boundary = \"a;b\" ; x\r\n", true, "a;b", "", 0, "mixed"},
        {"Content-Type: application/pdf; name=\"say \\\"hi\\\".pdf\"\r\n", false, "", "say \"hi\".pdf", 2, "pdf"},
        {"Content-Type: application/pdf; name=\"=?utf-8?Q?caff=C3=A8?=.pdf\"\r\n", false, "", "caff\xC3\xA8.pdf", 2, "pdf"},
        // Parameters come only from Content-Type and Content-Disposition.
        {"Content-Type: multipart/mixed; boundary=a\r\nSubject: x; boundary=b\r\nX-A: y;\r\n boundary=c\r\n", true, "a", "", 0, "mixed"},
        {"Content-Type: multipart/mixed\r\nno colon; boundary=b\r\n", false, "", "", 0, "mixed"},
        // A boundary without a multipart type is not taken (in a part it would
        // stand for the enclosing one), and a multipart type without a boundary.
        {"Content-Type: text/plain; boundary=\"abc\"\r\n", false, "", "", 1, "plain"},
        {"Content-Type: multipart/mixed\r\n", false, "", "", 0, "mixed"},
        {"Content-Type: image/png;\r\n\tname=\"pic 1.png\"\r\n", false, "", "pic 1.png", 2, "png"},
        {"Content-Type: application/pdf\r\nContent-Disposition: attachment;\r\n filename=doc.pdf\r\n", false, "", "doc.pdf", 2, "pdf"},
        // An unquoted name with a blank in it, as broken senders write it.
        {"Content-Type: application/pdf\r\nContent-Disposition: attachment; filename=Fattura marzo.pdf \r\n", false, "", "Fattura marzo.pdf", 2, "pdf"},
        {"Content-Type: message/rfc822\r\n", false, "", "", 1, "rfc822"},
        {"Content-Type: text\r\n", false, "", "", 1, ""},
        {"content-type: TEXT/HTML \r\n", false, "", "", 1, "HTML"},
    };
    for (const auto& c : cases) {
        Message m;
        // The cases end after their last header line, and the added CRLF is the empty line that
        // closes the headers. A new Message for each case keeps a boundary or name of one case
        // from showing up in the next.
        parse((std::string(c.headers) + "\r\n").c_str(), m);
        EXPECT_EQ(m.multipart, c.multipart) << c.headers;
        EXPECT_EQ(m.boundary, c.boundary) << c.headers;
        EXPECT_EQ(m.part.fileName, c.fileName) << c.headers;
        EXPECT_EQ(m.part.kind, c.kind) << c.headers;
        EXPECT_EQ(m.part.subtype, c.subtype) << c.headers;
    }
}

// A long-form name is joined from its numbered pieces and its percent escapes become bytes, which
// are not converted to another charset. In the second case "citt%E0%20", "%28a%29" and " b.doc"
// join to "citt\xE0 (a) b.doc", with E0 still a single iso-8859-1 byte. That is why
// fileNameCharset is checked next to the name: without it a reader could not tell what the bytes
// mean.
TEST(ParserHeaders, LongFormNames) {
    struct Case {
        const char* field;
        const char* fileName;
        const char* charset;
    };
    const Case cases[] = {
        {"Content-Disposition: attachment; filename*=UTF-8''Fattura%20marzo%E2%82%AC.pdf", "Fattura marzo\xE2\x82\xAC.pdf", "UTF-8"},
        {"Content-Disposition: attachment;\r\n filename*0*=iso-8859-1''citt%E0%20;\r\n filename*1*=%28a%29;\r\n filename*2=\" b.doc\"",
         "citt\xE0 (a) b.doc", "iso-8859-1"},
        {"Content-Type: application/pdf; name*1=b.pdf; name*0=a", "ab.pdf", ""},             // pieces in any order
        {"Content-Type: application/pdf; name*0=a; name*2=c", "a", ""},                       // a gap ends the name
        {"Content-Type: application/pdf; name*0=a; name*0=x; name*1=b", "ab", ""},            // the first of a number
        {"Content-Type: application/pdf; name=\"plain.pdf\"; name*=UTF-8''long.pdf", "long.pdf", "UTF-8"},
        {"Content-Type: application/pdf; name*1=b; name=\"plain.pdf\"", "plain.pdf", ""},     // no piece 0: the plain name
        {"Content-Type: application/pdf; name*=UTF-8''100%25%zz%4", "100%%zz%4", "UTF-8"},      // broken escapes stay
        {"Content-Type: application/pdf; name*=no-quotes%21", "no-quotes!", ""},
        {"Content-Type: application/pdf; name*=UTF-8''=?utf-8?Q?x?=", "=?utf-8?Q?x?=", "UTF-8"},  // no encoded words here
        {"Content-Type: application/pdf; name*999=x; name*1000=y; name*x=z", "", ""},
    };
    for (const auto& c : cases) {
        Message m;
        parse((std::string(c.field) + "\r\n\r\n").c_str(), m);
        EXPECT_EQ(m.part.fileName, c.fileName) << c.field;
        EXPECT_EQ(m.part.fileNameCharset, c.charset) << c.field;
    }
    Message m;
    // The charset is found behind another parameter, and its quotes are not part of the value.
    parse("Content-Type: text/plain; format=flowed; charset=\"UTF-8\"\r\n\r\n", m);
    EXPECT_EQ(m.part.charset, "UTF-8");
}

// The numbers after the headers are transferEncoding and disposition. A part that names no
// encoding has 3, as the cases with only a Content-Disposition show, and an unknown encoding
// leaves whatever was set before: 3 for x-uuencode alone, 1 when "x" follows base64. In the same
// way a later form-data does not undo an attachment.
TEST(ParserHeaders, EncodingAndDisposition) {
    const std::tuple<const char*, int, int> cases[] = {
        {"Content-Transfer-Encoding: base64\r\n", 1, 0},
        {"Content-Transfer-Encoding: Base64 \r\n", 1, 0},
        {"Content-Transfer-Encoding: 7bit\r\n", 2, 0},
        {"Content-Transfer-Encoding: quoted-printable\r\n", 4, 0},
        {"Content-Transfer-Encoding: binary\r\n", 5, 0},
        {"Content-Transfer-Encoding: x-uuencode\r\n", 3, 0},              // unknown: unchanged
        {"Content-Transfer-Encoding: base64\r\nContent-Transfer-Encoding: x\r\n", 1, 0},
        {"Content-Disposition: attachment; filename=\"a\"\r\n", 3, 1},
        {"Content-Disposition: inline\r\n", 3, 0},
        {"Content-Disposition: attachment\r\nContent-Disposition: form-data\r\n", 3, 1},
    };
    for (const auto& [headers, encoding, disposition] : cases) {
        Message m;
        parse((std::string(headers) + "\r\n").c_str(), m);
        EXPECT_EQ(m.part.transferEncoding, encoding) << headers;
        EXPECT_EQ(m.part.disposition, disposition) << headers;
    }
}

// One message with folded, repeated and privately named fields. Names are matched without regard
// to case, and the ordinary Bcc header is passed over, so its address must appear neither in bcc
// nor in bccList.
TEST(ParserHeaders, FieldsAndAddressLists) {
    Message m;
    parse("Subject: first line\r\n"
          "\tsecond line\r\n"
          "From: =?iso-8859-1?Q?Jos=E9?= <jose@example.org>\r\n"
          "To: a@example.org,\r\n"
          " b@example.org\r\n"
          "Cc:   c@example.org  \r\n"
          "To: d@example.org\r\n"
          "Reply-To: r@example.org; comment\r\n"
          "Bcc: never@example.org\r\n"
          "X-Kesto-Tmp-BCC: x@example.org, y@example.org\r\n"
          "x-kesto-tmp-provider: Casa\r\n"
          "X-KESTO-TMP-SENTFOLDER: Inviata\r\n"
          "Date: Thu, 01 Mar 2001 14:05:09 +0100\r\n"
          "Message-ID: <1@example.org>\r\n"
          "References: <0@example.org> <00@example.org>\r\n"
          "X-Unknown: ignored\r\n"
          "\r\n"
          "body\r\n", m);
    EXPECT_EQ(m.subject, "first line\tsecond line");      // a folded Subject is unfolded
    // The encoded word is decoded to its raw byte E9, not converted to UTF-8.
    EXPECT_EQ(m.from, "Jos\xe9 <jose@example.org>");
    // The folded line loses its leading blank and the second To is appended after a comma, so the
    // field reads as one list. The entries of recipients follow the same order.
    EXPECT_EQ(m.to, "a@example.org,b@example.org,d@example.org");
    EXPECT_EQ(entries(m.recipients), (std::vector<std::string>{"a@example.org", "b@example.org", "d@example.org"}));
    EXPECT_EQ(m.cc, "c@example.org");
    EXPECT_EQ(m.replyTo, "r@example.org; comment");        // whole value
    EXPECT_EQ(m.bcc, "x@example.org, y@example.org");       // only the private Bcc is read
    EXPECT_EQ(entries(m.bccList), (std::vector<std::string>{"x@example.org", "y@example.org"}));
    EXPECT_EQ(m.provider, "Casa");
    EXPECT_EQ(m.sentFolder, "Inviata");
    EXPECT_EQ(m.date, "Thu, 01 Mar 2001 14:05:09 +0100");
    EXPECT_EQ(m.messageId, "<1@example.org>");
    EXPECT_EQ(m.references, "<0@example.org> <00@example.org>");
}

// Newsgroups serve as recipients only when there is no To. In the second message the newsgroup
// comes first in the text and still gives way to the address, so the choice does not depend on the
// order of the headers.
TEST(ParserHeaders, NewsgroupsFillTheRecipientsWhenToIsEmpty) {
    Message m;
    parse("Newsgroups: it.test, it.comp\r\n\r\n", m);
    EXPECT_EQ(entries(m.recipients), (std::vector<std::string>{"it.test", "it.comp"}));
    Message both;
    parse("Newsgroups: it.test\r\nTo: a@b\r\n\r\n", both);
    EXPECT_EQ(entries(both.recipients), std::vector<std::string>{"a@b"});
}

// The lists are split as they stood, before their words are decoded: a comma
// in a quoted or an encoded name separates nothing, here or in a copy.
TEST(ParserHeaders, AddressListsAreSplitBeforeTheirWordsAreDecoded) {
    Message m;
    parse("To: \"Rossi, Mario\" <m@x.it>,\r\n =?utf-8?Q?M=C3=BCller=2C_Hans?= <h@x.de>\r\n"
          "Cc: =?utf-8?Q?Mario_=3Cx@evil.it=3E?= <mario@x.it>\r\n\r\n", m);
    const std::vector<std::string> to{"\"Rossi, Mario\" <m@x.it>", "\"M\xc3\xbcller, Hans\" <h@x.de>"};
    // The second name holds its comma as =2C, so splitting sees two entries, not three. Once
    // decoded, the name is put in quotes because the comma would otherwise look like a separator
    // to whoever reads the entry.
    EXPECT_EQ(entries(m.recipients), to);
    EXPECT_EQ(entries(m.ccList), std::vector<std::string>{"\"Mario <x@evil.it>\" <mario@x.it>"});
    // The encoded name decodes to text that looks like an address of its own. The quotes around it
    // keep it a name, so extractAddress returns the address that follows.
    EXPECT_EQ(extractAddress(m.ccList.get<String>(0)->view()), "mario@x.it");
    EXPECT_EQ(m.to, "\"Rossi, Mario\" <m@x.it>,M\xc3\xbcller, Hans <h@x.de>");   // the field reads as before
    Message copy;
    copy.copyFrom(m);
    // The field m.to holds Hans Müller's name decoded and without quotes, so cutting that text at
    // its commas would give three entries. The copy still gets the right two, so splitLists cannot
    // work from the readable field alone, and copyFrom has to carry over what it needs.
    copy.splitLists();
    EXPECT_EQ(entries(copy.recipients), to);
    // A ';' ends the list (a group's end) only outside names and words.
    Message semi;
    // Of the semicolons in To, the one in quotes and the one written as =3B belong to names. Only
    // the one after the second address ends the list, and "the rest" is dropped.
    parse("To: \"Rossi; Mario\" <m@x.it>, =?utf-8?Q?a=3Bb?= <a@x.it>; the rest\r\nCc: c@d; e@f\r\n\r\n", semi);
    EXPECT_EQ(semi.to, "\"Rossi; Mario\" <m@x.it>, a;b <a@x.it>");
    EXPECT_EQ(entries(semi.recipients), (std::vector<std::string>{"\"Rossi; Mario\" <m@x.it>", "\"a;b\" <a@x.it>"}));
    EXPECT_EQ(semi.cc, "c@d");
}

TEST(ParserHeaders, AddressListAtTheEndOfTheSourceAndBeforeTheBody) {
    Message m;
    // Whether a list goes on is known only from the line after it. Here the source runs out
    // instead, and the addresses gathered so far must still be stored.
    String body = parse("To: a@b,\r\n c@d", m);   // the source ends inside the list
    EXPECT_EQ(m.to, "a@b,c@d");
    EXPECT_EQ(body, "");
    Message n;
    // Looking ahead past To must not use up the Subject line, nor the empty line after it that
    // separates headers from body.
    body = parse("To: a@b\r\nSubject: s\r\n\r\nline\r\n", n);
    EXPECT_EQ(n.subject, "s");                  // the line read ahead is the next header
    EXPECT_EQ(body, "line\r\n");
}

TEST(ParserHeaders, AMessageIsReusable) {
    Message m;
    parse("Subject: one\r\nContent-Type: multipart/mixed; boundary=x\r\nTo: a@b\r\n\r\n--x\r\n", m);
    EXPECT_TRUE(m.multipart);
    // The first text leaves an open boundary, a recipient and the multipart flag behind.
    // parseHeaders has to clear them all, or the second message would be read as a multipart and
    // keep the address of the first.
    parse("Subject: two\r\n\r\nbody\r\n", m);
    EXPECT_EQ(m.subject, "two");
    EXPECT_FALSE(m.multipart);
    EXPECT_EQ(m.boundary, "");
    EXPECT_EQ(m.recipients.count(), 0);
    EXPECT_TRUE(m.parseState().boundaryStack.empty());
}

// Reads every part with its body, as "kind/subtype[name]: body".
std::vector<std::string> parts(const std::string& text, LineStream* stream = nullptr) {
    String source(text);
    StringStream own(source);
    // With a stream given, the text argument is not read; the stream must deliver the message
    // itself.
    LineStream& in = stream ? *stream : own;
    Message m;
    m.parseHeaders(in);
    std::vector<std::string> out;
    String body;
    StringStream sink(body);
    // This first read delivers the preamble, the text between the headers and the first delimiter.
    // For a message that is not a multipart it would be the whole body.
    m.readBody(in, sink);
    out.push_back("preamble: " + escapeBytes(body.view()).str());
    while (m.nextPart(in)) {
        // The sink appends to this one string, so without clearing it each part would begin with
        // the text of the parts before it.
        body.clear();
        m.readBody(in, sink);
        out.push_back(std::to_string(m.part.kind) + "/" + m.part.subtype.str() + "[" + m.part.fileName.str() +
                      "]: " + escapeBytes(body.view()).str());
    }
    return out;
}

// A multipart inside a multipart, followed by an attachment in the outer one. Each level has a
// preamble and an epilogue, and the base64 text runs over two lines, QUJD and REVG, which decode
// to ABC and DEF.
const char nested[] =
    "Content-Type: multipart/mixed; boundary=\"outer\"\r\n"
    "\r\n"
    "This is a multi-part message in MIME format.\r\n"
    "\r\n"
    "--outer\r\n"
    "Content-Type: multipart/alternative; boundary=\"inner\"\r\n"
    "\r\n"
    "inner preamble\r\n"
    "--inner\r\n"
    "Content-Type: text/plain\r\n"
    "\r\n"
    "plain text\r\n"
    "\r\n"
    "--inner\r\n"
    "Content-Type: text/html\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n"
    "<p>caff=E8</p>\r\n"
    "--inner--\r\n"
    "\r\n"
    "inner epilogue\r\n"
    "\r\n"
    "--outer\r\n"
    "Content-Type: application/octet-stream; name=\"a.bin\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "QUJD\r\n"
    "REVG\r\n"
    "\r\n"
    "--outer--\r\n"
    "epilogue\r\n";

// The parts come as one flat sequence. The inner multipart is itself a part, of kind 0 with its
// preamble as the body; its two children follow, and then the outer attachment. Neither epilogue
// appears in the result.
TEST(ParserParts, NestedMultipartsComeInDocumentOrder) {
    std::vector<std::string> expected = {
        "preamble: This is a multi-part message in MIME format.\\r\\n",
        "0/alternative[]: inner preamble\\r\\n",
        "1/plain[]: plain text\\r\\n",                   // the empty line belongs to the delimiter
        "1/html[]: <p>caff\\xE8</p>\\r\\n",            // the inner closing delimiter is not content
        "2/octet-stream[a.bin]: ABCDEF",
    };
    EXPECT_EQ(parts(nested), expected);
}

// The expected value is the parser's own result from a plain StringStream, so this test compares
// ways of arrival only; the content is checked by the test before it. The value -1 runs with the
// seeds 1 to 20, the other values with one seed each, and the message names both so that a failing
// run can be repeated.
TEST(ParserParts, TheSameWhateverPiecesTheInputArrivesIn) {
    std::vector<std::string> whole = parts(nested);
    for (int chunk : {0, 1, 2, 3, 7, 4096, -1}) {
        for (uint32_t seed = 1; seed <= (chunk < 0 ? 20u : 1u); ++seed) {
            ChunkedStream stream(nested, chunk, seed);
            EXPECT_EQ(parts(nested, &stream), whole) << "chunk " << chunk << " seed " << seed;
        }
    }
}

TEST(ParserParts, EmptyLinesBeforeDelimiters) {
    // One empty line before a delimiter is dropped, an empty line followed by
    // text is kept, and of two empty lines before a delimiter one stays.
    std::string message =
        "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
        "--b\r\n\r\na\r\n\r\nb\r\n\r\n"
        "--b\r\n\r\nc\r\n\r\n\r\n"
        "--b\r\n\r\n\r\n"
        "--b--\r\n";
    // The second part is "c" and two empty lines: the last one goes with the delimiter and the
    // other stays. In the third, the first empty line ends the headers and the second goes with
    // the delimiter, so nothing is left.
    std::vector<std::string> expected = {
        "preamble: ",
        "0/[]: a\\r\\n\\r\\nb\\r\\n",
        "0/[]: c\\r\\n\\r\\n",
        "0/[]: ",
    };
    EXPECT_EQ(parts(message), expected);
}

TEST(ParserParts, AfterTheClosingDelimiterThereAreNoMoreParts) {
    std::string message =
        "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
        "--b\r\n\r\none\r\n--b--\r\n--b\r\n\r\nnot a part\r\n";
    // The line end after "one" is kept; only a whole empty line before a delimiter is given up.
    // The later --b is plain epilogue text and opens nothing.
    EXPECT_EQ(parts(message), (std::vector<std::string>{"preamble: ", "0/[]: one\\r\\n"}));
}

TEST(ParserParts, MissingClosingDelimiterEndsWithTheSource) {
    std::string message =
        "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
        "--b\r\n\r\none\r\n--b\r\nContent-Transfer-Encoding: base64\r\n\r\nQUJD\r\nRA";
    // The last line has neither a line end nor padding. QUJD gives ABC and the two characters RA
    // still hold one full byte, D, which must not be lost when the source stops.
    EXPECT_EQ(parts(message), (std::vector<std::string>{"preamble: ", "0/[]: one\\r\\n", "0/[]: ABCD"}));
}

TEST(ParserParts, DelimitersAreComparedExactlyUpToTrailingBlanks) {
    std::string message =
        "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
        "--b\r\n\r\n--B\r\n -b\r\n---b\r\n--bb\r\n--b--x\r\n--b -\r\n--b \t\r\n\r\ntwo\r\n--b--\t \r\nepilogue\r\n";
    // Lines that differ in case, begin with other characters or continue after the boundary with
    // anything but blanks stay in the first part as text. Only "--b" and "--b--" followed by
    // spaces or tabs act as delimiters.
    EXPECT_EQ(parts(message), (std::vector<std::string>{"preamble: ",
                                                        "0/[]: --B\\r\\n -b\\r\\n---b\\r\\n--bb\\r\\n--b--x\\r\\n--b -\\r\\n",
                                                        "0/[]: two\\r\\n"}));
}

TEST(ParserBody, QuotedPrintableLogicalLinesGetThePrefixOnce) {
    Message m;
    String source("Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                  "one =\r\ntwo=\r\n three\r\nfour=3D4\r\n");
    StringStream in(source);
    m.parseHeaders(in);
    String body;
    StringStream sink(body);
    size_t count = 0;
    // The prefix belongs to the line as decoded. The first three source lines are joined by soft
    // breaks and get it once, and the count is that of the bytes written, prefixes included.
    EXPECT_TRUE(m.readBody(in, sink, &count, "> "));
    EXPECT_EQ(body, "> one two three\r\n> four=4\r\n");
    EXPECT_EQ(count, body.size());
}

TEST(ParserBody, PlainLinesGetThePrefix) {
    Message m;
    String source("Subject: x\r\n\r\nline 1\r\n\r\nline 3");
    StringStream in(source);
    m.parseHeaders(in);
    String body;
    StringStream sink(body);
    m.readBody(in, sink, nullptr, ">> ");
    // An empty line gets the prefix too, and the last line gets a CRLF although the source ends
    // without one.
    EXPECT_EQ(body, ">> line 1\r\n>> \r\n>> line 3\r\n");
    EXPECT_EQ(m.lineCount, 5);
    // Lengths are counted without line ends: 10 for the Subject, 0 for the empty line that closes
    // the headers, then 6, 0 and 6, which makes 22. All five lines count, headers included.
    EXPECT_EQ(m.bytesRead, 10 + 0 + 6 + 0 + 6);
}

TEST(ParserBody, ALimitDeliversThePartInPieces) {
    std::string data;
    for (int i = 0; i < 3000; ++i) data += "line " + std::to_string(i) + "\r\n";
    String source = String("Subject: x\r\n\r\n") + data;
    StringStream in(source);
    Message m;
    m.parseHeaders(in);
    String body;
    StringStream sink(body);
    size_t count = 0;
    int calls = 0;
    do {
        ASSERT_TRUE(m.readBody(in, sink, &count, {}, 8192));
        ++calls;
    } while (count >= 8192);
    // The limit is a threshold checked by the loop: a call that delivers fewer bytes has reached
    // the end of the part. The data is 31,890 bytes, so pieces of about 8,192 give three full
    // calls and a short fourth one.
    EXPECT_EQ(body.str(), data);
    EXPECT_GT(calls, 3);
}

TEST(ParserBody, PiecesOfAnyLimitJoinToTheWholePart) {
    // Held-back lines and open quoted-printable lines survive between calls.
    std::string message =
        "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
        "--b\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
        "one =\r\ntwo\r\n\r\n\r\nthree=\r\n\r\n--b\r\n\r\na\r\n\r\nb\r\n\r\n"
        "--b\r\nContent-Transfer-Encoding: base64\r\n\r\nQUJ\r\nDRE\r\nVGRw\r\n--b--\r\n";
    std::vector<std::string> whole = parts(message);
    for (size_t limit : {1, 2, 5}) {
        String source(message);
        StringStream in(source);
        Message m;
        m.parseHeaders(in);
        std::vector<std::string> got;
        String body;
        StringStream sink(body);
        m.readBody(in, sink);
        while (m.nextPart(in)) {
            body.clear();
            // A count below the limit ends the loop, so with a limit of 1 a call may return 0 only
            // when the part is finished. If the parser holds back an empty line or an open soft
            // break, it has to read on before returning, or the rest of the part would be missed
            // here.
            size_t count = 0;
            do ASSERT_TRUE(m.readBody(in, sink, &count, "> ", limit));
            while (count >= limit);
            got.push_back(body.str());
        }
        ASSERT_EQ(got.size(), 3u);
        // "three" ends in a soft break and the empty line after it goes with the delimiter, so no
        // CRLF follows. The prefix comes once per line, not once per call, however small the
        // pieces are.
        EXPECT_EQ(got[0], "> one two\r\n> \r\n> \r\n> three") << limit;
        EXPECT_EQ(got[1], "> a\r\n> \r\n> b\r\n") << limit;
        // The lines QUJ, DRE and VGRw join to QUJDREVGRw, which decodes to ABCDEFG. The prefix
        // passed to readBody is not put into a base64 body.
        EXPECT_EQ(got[2], "ABCDEFG") << limit;   // base64 groups run across the lines
    }
    EXPECT_EQ(whole.size(), 4u);
}

TEST(ParserBody, AFailingSinkIsReported) {
    String source("Subject: x\r\n\r\none\r\ntwo\r\n");
    StringStream in(source);
    Message m;
    m.parseHeaders(in);
    FailingSink sink(4);
    // The failed write must come back as the return value, since the source itself was read
    // without trouble.
    EXPECT_FALSE(m.readBody(in, sink));
}

TEST(ParserBody, LongLinesArriveWholeAndTheRestFollows) {
    // A 1 MB line in the headers, in a text part and in a base64 part.
    std::string huge(1 << 20, 'h');
    // Random bytes include zeros and line-end values, so the decoded part has to be carried by
    // length. The fixed seed makes every run use the same data, and the 600,000 bytes become one
    // base64 line of 800,000 characters.
    std::string bytes(600000, '\0');
    std::mt19937 random(5);
    for (char& c : bytes) c = static_cast<char>(random());
    String b64 = encodeBase64(bytes.data(), bytes.size());   // one long line
    std::string message = "References: <" + huge + ">\r\n"
                          "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
                          "--b\r\n\r\n" + huge + "\r\nafter\r\n"
                          "--b\r\nContent-Transfer-Encoding: base64\r\n\r\n" + b64.str() + "\r\n"
                          "--b\r\n\r\nlast part\r\n--b--\r\n";
    for (int chunk : {0, -1}) {
        ChunkedStream in(message, chunk);
        Message m;
        m.parseHeaders(in);
        // The two extra bytes are the angle brackets around the long text.
        EXPECT_EQ(m.references.size(), huge.size() + 2);
        ASSERT_TRUE(m.multipart);
        std::vector<std::string> bodies;
        // No readBody comes before the first nextPart here, so nextPart has to find the first
        // delimiter on its own.
        while (m.nextPart(in)) {
            String body;
            StringStream sink(body);
            m.readBody(in, sink);
            bodies.push_back(body.str());
        }
        ASSERT_EQ(bodies.size(), 3u);
        EXPECT_EQ(bodies[0], huge + "\r\nafter\r\n");
        EXPECT_EQ(bodies[1], bytes);
        EXPECT_EQ(bodies[2], "last part\r\n");
    }
}

TEST(ParserBody, DamagedEncodingsDecodeAsFarAsTheyCanAndTheMessageGoesOn) {
    std::string message =
        "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
        "--b\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        "QUJD!!\r\n\x01\x02\xff garbage ===\r\nRA\r\n"
        "--b\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
        "bad =ZZ =4 =\r\n=\r\nend=\r\n"
        "--b\r\n\r\nstill read\r\n--b--\r\n";
    std::vector<std::string> got = parts(message);
    ASSERT_EQ(got.size(), 4u);
    // Only the start is compared: the sound group QUJD must give ABC, while what the damaged rest
    // decodes to is left open.
    EXPECT_EQ(got[1].substr(0, 9), "0/[]: ABC");
    // =ZZ is 0 and stays; "=4 " counts the space as 0 and gives '@'; lone '=' are soft breaks.
    EXPECT_EQ(got[2], "0/[]: bad =ZZ @end");
    // Reaching this part intact shows that the damage stays inside its own part, because
    // delimiters are still found after it.
    EXPECT_EQ(got[3], "0/[]: still read\\r\\n");
}

TEST(ParserBody, CrLessInputIsOneLongLine) {
    // Bare LF line ends: nothing is lost, the text comes as one line.
    std::string message = "Subject: lf only\nTo: a@b\n\nbody line\nmore\n";
    Message m;
    String body = parse(message.c_str(), m);
    // Only CRLF ends a line, so the whole text is the value of Subject, its last LF included. The
    // To line is not seen as a header and nothing remains for the body.
    EXPECT_EQ(m.subject, "lf only\nTo: a@b\n\nbody line\nmore\n");
    EXPECT_EQ(body, "");
}

TEST(ParserCopy, CopyFromTakesTheHeadersButNotTheListsOrTheParseState) {
    Message m;
    parse("Subject: s\r\nTo: a@b, c@d\r\nX-Kesto-Tmp-Provider: p\r\nContent-Type: multipart/mixed; boundary=x\r\n\r\n", m);
    // Set by hand so that the copy is seen to carry more than the parsed header fields.
    m.articleNumber = 42;
    m.size = 1000;
    Message copy;
    copy.copyFrom(m);
    EXPECT_EQ(copy.subject, "s");
    EXPECT_EQ(copy.to, "a@b, c@d");
    EXPECT_EQ(copy.boundary, "x");
    EXPECT_TRUE(copy.multipart);
    EXPECT_EQ(copy.articleNumber, 42);
    EXPECT_EQ(copy.size, 1000);
    EXPECT_EQ(copy.provider, "p");
    // The lists start empty in the copy even though the text of To came along. A caller that needs
    // single recipients has to call splitLists first, which then yields the two addresses.
    EXPECT_EQ(copy.recipients.count(), 0);
    EXPECT_EQ(copy.bytesRead, 0);
    copy.splitLists();
    EXPECT_EQ(copy.recipients.count(), 2);
}

}  // namespace
