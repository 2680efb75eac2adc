// The message writer: header order, folding, wrapping, part headers, the
// boundary and the private lines of folder copies.

#include <gtest/gtest.h>

#include <regex>
#include "MailTestSupport.h"
#include "base/FileStream.h"
#include "mail/DisplayText.h"
#include "mail/MachineNumber.h"
#include "mail/Message.h"
#include "mail/MessageComposer.h"
#include "mail/PrivateHeaders.h"
#include "base/StringStream.h"
#include "tests/support/TempDir.h"

namespace {

// Fills more fields than a sent message shows: bcc appears only in a folder copy, and replyTo is
// not written in either form. The byte 0xE9 in the subject is there to force an encoded word.
void fill(Message& m) {
    m.from = "Mario Rossi <mario@example.it>";
    m.to = "a@example.org,b@example.org";
    m.cc = "c@example.org";
    m.subject = "Perch\xe9 no?";
    m.date = "Thu, 01 Mar 2001 14:05:09 +0100";
    m.messageId = "<1@example.it>";
    m.references = "<0@example.org>";
    m.bcc = "hidden@example.org";
    m.replyTo = "never@example.org";
}

// Writes the message into a String and returns it. Writing also changes m: with attachments its
// boundary is set, and the tests read it from there afterwards. EXPECT is used because ASSERT
// cannot stand in a function that returns a value.
String compose(Message& m, const String& text, const Composition& how) {
    String body(text);
    StringStream source(body);
    String out;
    StringStream sink(out);
    EXPECT_TRUE(writeComposedMessage(m, source, sink, how));
    return out;
}

TEST(Writer, SinglePartHeadersInOrder) {
    Message m;
    fill(m);
    Composition how;
    String out = compose(m, "Ciao\r\n", how);
    // The whole output is compared, so an extra line fails as surely as a missing one. One 8-bit
    // letter puts the entire subject in an encoded word, where the blank becomes "_" and the
    // question mark "=3F".
    EXPECT_EQ(out.str(),
              "X-Mailer: Ostravelia Kesto 3.0.1 - " + productWebAddress().str() + "\r\n"
              "From: Mario Rossi <mario@example.it>\r\n"
              "To: a@example.org,b@example.org\r\n"
              "Cc: c@example.org\r\n"
              "Subject: =?windows-1252?Q?Perch=E9_no=3F?=\r\n"
              "Date: Thu, 01 Mar 2001 14:05:09 +0100\r\n"
              "Message-ID: <1@example.it>\r\n"
              "References: <0@example.org>\r\n"
              "MIME-Version: 1.0\r\n"
              "Content-Type: text/plain; charset=windows-1252\r\n"
              "Content-Transfer-Encoding: 8bit\r\n"
              "\r\n"
              "Ciao\r\n");
}

TEST(Writer, TextOutsideWindows1252GoesAsUtf8WithEncodedHeaders) {
    Message m;
    m.from = "Andr\xC3\xA9 <a@example.it>";
    // The comma inside the quoted name must not read as a separator. The writer drops the quotes
    // and encodes it as "=2C", while the second address, plain ASCII, goes out untouched.
    m.to = "\"Rossi, \xC5\x90\" <r@example.org>,b@example.org";
    m.subject = "Caff\xC3\xA8 \xF0\x9F\x98\x80";
    Composition how;
    how.charset = "UTF-8";
    TempDir dir;
    ASSERT_TRUE(writeFileAtomically(dir.file("f"), "x"));
    // The ASCII name takes the plain name= form, the other the long form with percent codes: a
    // blank gives %20, the letter its two bytes %C3%A8, and the percent sign itself %25.
    how.attachments = {{"a.txt", dir.file("f")}, {"Fattura \xC3\xA8 50%.pdf", dir.file("f")}};
    String out = compose(m, "\xC5\x91\r\n", how);
    // find() of String gives -1 when nothing is found, where std::string gives npos; the tests use
    // both, so the constant must match the type searched.
    for (const char* line : {"From: =?UTF-8?Q?Andr=C3=A9?= <a@example.it>\r\n",
                             "To: =?UTF-8?Q?Rossi=2C_=C5=90?= <r@example.org>,b@example.org\r\n",
                             "Subject: =?UTF-8?Q?Caff=C3=A8_=F0=9F=98=80?=\r\n",
                             "Content-Type: text/plain; charset=UTF-8\r\n",
                             "\tname=\"a.txt\"\r\n",
                             "\tname*=UTF-8''Fattura%20%C3%A8%2050%25.pdf\r\n"})
        EXPECT_NE(out.find(line), -1) << line;
    // The parser reads the long-form name back to the same bytes.
    StringStream in(out);
    Message back;
    back.parseHeaders(in);
    // Three steps reach the last part: the text, the first attachment, then the one with the
    // long-form name.
    ASSERT_TRUE(back.nextPart(in) && back.nextPart(in) && back.nextPart(in));
    EXPECT_EQ(back.part.fileName, "Fattura \xC3\xA8 50%.pdf");
    EXPECT_EQ(back.part.fileNameCharset, "UTF-8");
    EXPECT_NE(out.find("\r\n\r\n\xC5\x91\r\n"), -1);   // the text whole
}

TEST(Writer, EmptyFieldsAreLeftOutAndNewsGetsTheNewsreaderLine) {
    Message m;
    m.newsgroups = "it.test";
    // Plain ASCII, yet encoded because of the "=", which becomes "=3D", so that it cannot be taken
    // for the start of an encoded word.
    m.subject = "plain ascii = no";
    String out = compose(m, "", Composition());
    // No From, To or Date line appears, since those fields are empty. The product line takes
    // another name because newsgroups is set, and has no blank before its dash, unlike the mailer
    // line.
    EXPECT_EQ(out.str(),
              "X-Newsreader: Ostravelia Kesto 3.0.1- " + productWebAddress().str() + "\r\n"
              "Newsgroups: it.test\r\n"
              "Subject: =?windows-1252?Q?plain_ascii_=3D_no?=\r\n"
              "MIME-Version: 1.0\r\n"
              "Content-Type: text/plain; charset=windows-1252\r\n"
              "Content-Transfer-Encoding: 8bit\r\n"
              "\r\n");
}

TEST(Writer, FolderCopyHasThePrivateLinesOnTop) {
    Message m;
    fill(m);
    m.provider = "Casa";
    // Even an empty sent folder gets its line in a folder copy, unlike the ordinary fields, which
    // are left out when empty.
    m.sentFolder = "";
    Composition how;
    how.intoFolder = true;
    how.singlePartEncoding = MessagePart::EncodingQuotedPrintable;
    String out = compose(m, "caff\xe8\r\n", how);
    // Everything before the mailer line is compared, so the private lines must be the first ones
    // and stand in this order.
    EXPECT_EQ(out.str().substr(0, out.str().find("X-Mailer")),
              "X-Kesto-Tmp-Provider: Casa\r\n"
              "X-Kesto-Tmp-SentFolder: \r\n"
              "X-Kesto-Tmp-Bcc: hidden@example.org\r\n");
    EXPECT_NE(out.find("Content-Transfer-Encoding: quoted-printable\r\n\r\ncaff=E8\r\n"), -1);
    EXPECT_EQ(out.find("Reply-To"), -1);

    // Read back: provider, sent folder and bcc are there.
    StringStream in(out);
    Message back;
    back.parseHeaders(in);
    EXPECT_EQ(back.provider, "Casa");
    EXPECT_EQ(back.sentFolder, "");
    EXPECT_EQ(back.bcc, "hidden@example.org");
    EXPECT_EQ(back.bccList.count(), 1);

    // Transmitted: no private line, everything else unchanged.
    out.str() += "X-Kesto-Tmp-Provider: in the body stays\r\n";
    // A private name is known by its prefix in any case, so this line must go although its ending
    // is none that the writer uses. The line appended above has the same prefix but stands in the
    // body, where it must stay.
    out.str().insert(0, "x-kesto-TMP-other: any case\r\n");
    StringStream copyIn(out);
    String sent;
    StringStream copyOut(sent);
    int64_t bytes = 0;
    ASSERT_TRUE(copyWithoutPrivateHeaders(copyIn, copyOut, &bytes));
    EXPECT_EQ(sent.find("X-Kesto-Tmp-Bcc"), -1);
    EXPECT_EQ(sent.find("X-Kesto-Tmp-SentFolder"), -1);
    EXPECT_EQ(sent.find("any case"), -1);
    EXPECT_TRUE(sent.startsWith("X-Mailer: "));
    EXPECT_NE(sent.find("X-Kesto-Tmp-Provider: in the body stays\r\n"), -1);
    // The count is of bytes taken from the source, not of bytes passed on: it equals the full size
    // although private lines were dropped.
    EXPECT_EQ(bytes, static_cast<int64_t>(out.size()));
}

TEST(Writer, WithoutBlindCopiesThereIsNoBccLine) {
    Message m;
    m.from = "a@b";
    m.provider = "P";
    m.sentFolder = "Inviata";
    Composition how;
    how.intoFolder = true;
    String out = compose(m, "x", how);
    EXPECT_TRUE(out.startsWith("X-Kesto-Tmp-Provider: P\r\nX-Kesto-Tmp-SentFolder: Inviata\r\nX-Mailer: "));
    EXPECT_EQ(out.find("Bcc"), -1);
    // The two private lines take 25 and 33 bytes, 58 together, so a search from 60 starts past
    // both and would find only a further one.
    EXPECT_EQ(out.find("X-Kesto-T", 60), -1);
}

TEST(Writer, MessageWithAttachments) {
    TempDir dir;
    String path = dir.path() + "/data.bin";
    // The length is given because the bytes start with NUL; without it the string would be empty.
    // Three control bytes and 11 characters make 14.
    std::string bytes = std::string("\x00\x01\x02 attachment", 14);
    ASSERT_TRUE(writeFileAtomically(path, bytes));
    String empty = dir.path() + "/empty";
    ASSERT_TRUE(writeFileAtomically(empty, ""));

    Message m;
    m.from = "a@b";
    Composition how;
    how.attachments = {{"data.bin", path}, {"vuoto.txt", empty}};
    String out = compose(m, "text\r\n", how);
    // Read only after compose, because writing the message is what sets it.
    String b = m.boundary;
    // The CR LF before each delimiter belongs to the delimiter and not to the part. So the text
    // keeps its own line end and reads back as "text\r\n", and the empty file leaves nothing
    // between its header section and the next delimiter.
    std::string expected =
        "X-Mailer: Ostravelia Kesto 3.0.1 - " + productWebAddress().str() + "\r\n"
        "From: a@b\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed;\r\n\tboundary=\"" + b.str() + "\"\r\n"
        "Content-Transfer-Encoding: 8bit\r\n"
        "\r\n"
        "This is a multi-part message in MIME format.\r\n"
        "Questo e' un messaggio con allegati in formato MIME.\r\n"
        "\r\n--" + b.str() + "\r\n"
        "Content-Type: text/plain; charset=windows-1252\r\n"
        "Content-Transfer-Encoding: 8bit\r\n"
        "Content-Disposition: inline\r\n"
        "\r\n"
        "text\r\n"
        "\r\n--" + b.str() + "\r\n"
        "Content-Type: application/octet-stream;\r\n\tname=\"data.bin\"\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-Disposition: attachment\r\n"
        "\r\n"
        "AAECIGF0dGFjaG1lbnQ=\r\n"
        "\r\n--" + b.str() + "\r\n"
        "Content-Type: application/octet-stream;\r\n\tname=\"vuoto.txt\"\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-Disposition: attachment\r\n"
        "\r\n"
        "\r\n--" + b.str() + "--\r\n";
    EXPECT_EQ(out.str(), expected);

    // The parser finds the same boundary and the parts with their bytes.
    StringStream in(out);
    Message back;
    back.parseHeaders(in);
    EXPECT_TRUE(back.multipart);
    EXPECT_EQ(back.boundary, b);
    std::vector<std::string> bodies, names;
    // No readBody before the first nextPart: it skips the preamble by itself.
    while (back.nextPart(in)) {
        String body;
        StringStream sink(body);
        back.readBody(in, sink);
        bodies.push_back(body.str());
        names.push_back(back.part.fileName.str());
    }
    EXPECT_EQ(bodies, (std::vector<std::string>{"text\r\n", bytes, ""}));
    // The text part has no file name and gives an empty entry.
    EXPECT_EQ(names, (std::vector<std::string>{"", "data.bin", "vuoto.txt"}));
}

// A file gone (moved, renamed, unreadable) between attaching and writing
// ends the writing at its part and names it: an empty part in its place
// would tell the recipient nothing and the sender even less.
TEST(Writer, AnAttachmentThatCannotBeOpenedEndsTheWriting) {
    TempDir dir;
    ASSERT_TRUE(writeFileAtomically(dir.file("a.txt"), "abc"));
    Message m;
    m.from = "a@b";
    Composition how;
    // The missing file stands between two that exist, so the index reported must be 1, and the
    // callback must run just once.
    how.attachments = {{"a.txt", dir.file("a.txt")}, {"manca.doc", dir.file("manca.doc")}, {"a.txt", dir.file("a.txt")}};
    std::vector<size_t> unopened;
    how.cannotOpen = [&](size_t i) { unopened.push_back(i); };
    String body("text\r\n"), out;
    StringStream source(body), sink(out);
    EXPECT_FALSE(writeComposedMessage(m, source, sink, how));
    EXPECT_EQ(unopened, std::vector<size_t>{1});
    // Not even the part header may be out, so the file has to be opened before its header is
    // written.
    EXPECT_EQ(out.find("manca.doc"), -1);
}

// Writing a received message again: fields written as they stood, a text
// keeping its own charset (or none) and its body as it stood, a received part
// copied whole, and encoded from its file when the copy is gone.
TEST(Writer, KeptFieldsTextAndParts) {
    TempDir dir;
    // gone is only a path: no file is made there, which forces the writer back to the attachment's
    // own file.
    const std::string file = dir.file("foto.png"), whole = dir.file("parte.eml"), gone = dir.file("manca.eml");
    { FileStream f; ASSERT_TRUE(f.create(String(file))); ASSERT_TRUE(f.writeAll("ABC")); ASSERT_TRUE(f.close()); }
    const std::string part = "Content-Type: image/png\r\nContent-ID: <1@x>\r\n\r\nQUJD";
    { FileStream f; ASSERT_TRUE(f.create(String(whole))); ASSERT_TRUE(f.writeAll(part)); ASSERT_TRUE(f.close()); }

    Message m;
    m.from = "=?KOI8-R?B?6dfBzg==?= <ivan@example.ru>";
    m.to = "Andr\xE9 <a@example.org>";
    m.subject = "=?KOI8-R?B?8NLJ18XU?=";
    // Only From and Subject are marked as kept, and both already hold encoded words that must not
    // be encoded again. To is not marked, so its byte 0xE9 is encoded in the charset of the
    // message.
    m.rewrite.keptFields = Message::KeptFrom | Message::KeptSubject;
    const String body("\xF0\xD2\xC9\xD7\xC5\xD4\r\n");
    Composition how;
    // Two charsets on purpose: this one is for the header fields the writer encodes, textCharset
    // for the label of the text part.
    how.charset = "windows-1252";
    how.textCharset = "koi8-r";
    // A pointer, so the body must live until the writing is done. It takes the place of the source
    // stream, whose text must not show up in the output.
    how.keptTextBody = &body;
    how.keptTextEncoding = MessagePart::Encoding8bit;
    how.attachments = {{"foto.png", String(file), String(whole)}, {"foto.png", String(file), String(gone)}};
    const std::string out = compose(m, "ignorato\r\n", how).str();
    EXPECT_NE(out.find("From: =?KOI8-R?B?6dfBzg==?= <ivan@example.ru>\r\nTo: =?windows-1252?Q?Andr=E9?= <a@example.org>\r\n"),
              std::string::npos) << out;
    EXPECT_NE(out.find("\r\nSubject: =?KOI8-R?B?8NLJ18XU?=\r\n"), std::string::npos);
    EXPECT_NE(out.find("Content-Type: text/plain; charset=koi8-r\r\nContent-Transfer-Encoding: 8bit\r\n"
                       "Content-Disposition: inline\r\n\r\n\xF0\xD2\xC9\xD7\xC5\xD4\r\n\r\n--"),
              std::string::npos);
    EXPECT_EQ(out.find("ignorato"), std::string::npos);
    // The kept copy follows the delimiter directly, with its own header section, so Content-ID
    // survives. It has no line end of its own, and the next delimiter brings the CR LF.
    EXPECT_NE(out.find("\r\n--" + m.boundary.str() + "\r\n" + part + "\r\n--"), std::string::npos);
    // The second attachment gets a header section made by the writer and the bytes "ABC" encoded
    // anew as QUJD.
    EXPECT_NE(out.find("name=\"foto.png\"\r\nContent-Transfer-Encoding: base64\r\n"
                       "Content-Disposition: attachment\r\n\r\nQUJD\r\n"),
              std::string::npos);

    // A single part without a charset, as it came; its body ends in CR LF.
    Message single;
    single.from = "a@example.org";
    single.rewrite.textWithoutCharset = true;
    const String bare("riga");
    Composition plain;
    plain.keptTextBody = &bare;
    plain.keptTextEncoding = MessagePart::Encoding7bit;
    const std::string one = compose(single, "", plain).str();
    EXPECT_NE(one.find("Content-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n\r\nriga\r\n"),
              std::string::npos) << one;
}

TEST(Writer, BoundaryFormat) {
    Message m;
    m.generateBoundary();
    String serial = String::fromInt(machineNumber()).padLeft(10, '0');
    // The serial in at least ten characters, then the date with slashes, the time and four digits,
    // separated by single blanks.
    std::regex layout("(.{10,}) (\\d\\d)/(\\d\\d)/(\\d{4}) \\d\\d:\\d\\d:\\d\\d (\\d{4})");
    std::smatch match;
    std::string text = m.boundary.str();
    ASSERT_TRUE(std::regex_match(text, match, layout)) << text;
    EXPECT_EQ(match[1].str(), serial.str());
    SystemTime now = SystemTime::now();
    EXPECT_EQ(std::stoi(match[2].str()), now.month);   // month first, then the day
    // The number has to be the same at each call, or the comparison with the serial above would
    // prove nothing.
    EXPECT_EQ(machineNumber(), machineNumber());
}

TEST(Writer, EightBitLinesAreWrappedAtSpaces) {
    std::string words;
    while (words.size() < 100) words += "parola ";
    words.resize(100);
    // Same length and the same blanks as the line before, but it starts with ">": a quoted line is
    // not wrapped, since its second half would lose the mark.
    std::string quoted = ">" + words.substr(1);
    std::string solid(100, 'x');
    std::string text = words + "\r\n" + quoted + "\r\n" + solid + "\r\n" + std::string(80, 'y') + " " + "\r\n";
    Message m;
    m.part.transferEncoding = MessagePart::Encoding8bit;
    String source(text), out;
    StringStream in(source), sink(out);
    ASSERT_TRUE(m.writeBody(in, sink));
    // The blanks stand at 6, 13, 20 and so on; the last one not past 75 is at 69. The first line
    // thus keeps 69 characters, the blank is dropped and 30 characters go on the next line.
    size_t cut = words.rfind(' ', 75);
    std::string expected = words.substr(0, cut) + "\r\n" + words.substr(cut + 1) + "\r\n" + quoted + "\r\n" + solid +
                           "\r\n" + std::string(80, 'y') + " \r\n";
    EXPECT_EQ(out.str(), expected);
    // A space exactly at position 75 is the cut.
    std::string exact = std::string(75, 'z') + " " + std::string(2, 'w');
    String source2(exact + " \r\n"), out2;
    StringStream in2(source2), sink2(out2);
    ASSERT_TRUE(m.writeBody(in2, sink2));
    // The blank at the cut disappears, while the one at the end of the line is text and stays.
    EXPECT_EQ(out2.str(), std::string(75, 'z') + "\r\n" + "ww \r\n");
}

TEST(Writer, QuotedPrintableAndSevenBitBodies) {
    Message m;
    m.part.transferEncoding = MessagePart::EncodingQuotedPrintable;
    std::string long1(100, 'a');
    String source("x=y\tz\r\n" + long1 + "\r\nlast"), out;
    StringStream in(source), sink(out);
    ASSERT_TRUE(m.writeBody(in, sink));
    // The "=" and the tab are encoded. The 100 letters split into 75 plus the soft break "=", 76
    // in all, and the other 25. The last line had no line end and gets one.
    EXPECT_EQ(out.str(), "x=3Dy=09z\r\n" + std::string(75, 'a') + "=\r\n" + std::string(25, 'a') + "\r\nlast\r\n");

    m.part.transferEncoding = MessagePart::Encoding7bit;
    String source7(std::string(200, 'b') + " c\r\n"), out7;
    StringStream in7(source7), sink7(out7);
    ASSERT_TRUE(m.writeBody(in7, sink7));
    // In 7bit the line of 202 characters passes unwrapped, although it has a blank.
    EXPECT_EQ(out7.str(), std::string(200, 'b') + " c\r\n");
}

TEST(Writer, FailuresStopTheWriter) {
    Message m;
    m.from = "a@b";
    // The value must be refused when the encoding line is due: writeHeaders returns false, and no
    // line with an invented encoding is written.
    m.part.transferEncoding = 9;   // not one of the five
    String out;
    StringStream sink(out);
    EXPECT_FALSE(m.writeHeaders(sink));
    EXPECT_EQ(out.find("Content-Transfer-Encoding"), -1);

    // The encoding is made valid again so that only the disposition can cause the next failure.
    m.part.transferEncoding = MessagePart::Encoding8bit;
    m.part.disposition = 5;
    m.boundary = "b";
    EXPECT_FALSE(m.writePartHeader(sink));
    EXPECT_EQ(out.find("Content-Disposition"), -1);

    Message n;
    n.from = "a@b";
    FailingSink full(20);
    String text("body");
    StringStream in(text);
    EXPECT_FALSE(writeComposedMessage(n, in, full, Composition()));

    std::atomic<bool> stop{true};
    Composition how;
    // The flag is passed by address and is already set before the writing starts, so not a single
    // byte may reach the sink.
    how.stopRequest = &stop;
    String text2("body"), out2;
    StringStream in2(text2), sink2(out2);
    EXPECT_FALSE(writeComposedMessage(n, in2, sink2, how));
    EXPECT_EQ(out2, "");
}

namespace {
// An attachment file that gives some bytes and then a read error.
class BrokenSource : public LineStream {
public:
    // Hands out 100 bytes in all, in pieces no larger than asked for, and then returns false with
    // a count of 0.
    bool read(void* buffer, size_t maximum, size_t& count, bool) override {
        count = 0;
        if (given_ >= 100) return false;
        count = std::min<size_t>(maximum, 100 - given_);
        memset(buffer, 'x', count);
        given_ += count;
        return true;
    }
    bool write(const void*, size_t, size_t& count) override { count = 0; return false; }
    // Says no even when the bytes are used up, so that the failed read cannot pass for a regular
    // end of the file.
    bool atEnd() override { return false; }
private:
    size_t given_ = 0;
};
}  // namespace

TEST(Writer, AnAttachmentThatCannotBeReadIsNotReportedAsWritten) {
    Message m;
    // Base64 holds back incomplete groups of three bytes, so the error comes while output is still
    // being built; the result must be false all the same.
    m.part.transferEncoding = MessagePart::EncodingBase64;
    BrokenSource source;
    String out;
    StringStream sink(out);
    EXPECT_FALSE(m.writeBody(source, sink));
    EXPECT_EQ(out.left(4), "eHh4");   // what was read is written before the failure shows
}

TEST(Writer, HeaderValuesNeverBreakTheLine) {
    Message m;
    m.from = "a@b";
    // A line feed in a plain field would start a new header line. It becomes a blank, so the rest
    // stays part of the References value.
    m.references = "<x@y>\nBcc: victim@example.org";
    // The subject is encoded instead, with CR LF as "=0D=0A", so the break is kept for the reader
    // without breaking the line.
    m.subject = "line\r\nbreak";
    String out;
    StringStream sink(out);
    ASSERT_TRUE(m.writeHeaders(sink));
    EXPECT_NE(out.find("References: <x@y> Bcc: victim@example.org\r\n"), -1);
    EXPECT_NE(out.find("Subject: =?windows-1252?Q?line=0D=0Abreak?=\r\n"), -1);
}

// A reply to a long UTF-8 subject ("Re: " + 110 CJK characters) keeps every
// header line within the 998 octets a line may hold, and reads back whole.
TEST(Writer, ALongSubjectStaysWithinTheLineLimit) {
    Message m;
    m.from = "a@b";
    m.part.charset = "UTF-8";
    std::string subject = "Re: ";
    // Each character has 3 bytes and each byte takes 3 characters when encoded, so 110 of them
    // take 990. With "Re: ", the field name and the frame of the encoded word, a single line would
    // need at least 1015.
    for (int i = 0; i < 110; ++i) subject += "\xe6\x97\xa5";
    m.subject = String(subject);
    String out;
    StringStream sink(out);
    ASSERT_TRUE(m.writeHeaders(sink));
    // Adds the empty line that ends the header section, so that the output can be parsed as a
    // message.
    out += "\r\n";
    std::string text = out.str();
    // Measures each line without its CR LF; the next one starts two characters after the end
    // found.
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        EXPECT_LE(end - at, 998u) << text.substr(at, 40);
    StringStream in(out);
    Message back;
    back.parseHeaders(in);
    // The subject has to be split over several lines, and reading must join the pieces without
    // adding or losing a byte.
    EXPECT_EQ(back.subject.str(), subject);
    EXPECT_EQ(displaySubject(back).str(), subject);
}

TEST(Writer, ClosingDelimiterOnlyForMultipart) {
    Message m;
    String out;
    StringStream sink(out);
    // For a message of one part the call succeeds and writes nothing, so it can be made without
    // asking first.
    EXPECT_TRUE(m.writeClosingDelimiter(sink));
    EXPECT_EQ(out, "");
    m.multipart = true;
    m.boundary = "b";
    EXPECT_TRUE(m.writeClosingDelimiter(sink));
    // The leading CR LF is part of the delimiter, and the two dashes after the boundary mark it as
    // the last.
    EXPECT_EQ(out, "\r\n--b--\r\n");
}

}  // namespace
