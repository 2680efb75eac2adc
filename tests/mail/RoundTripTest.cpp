// Generated messages written and read back: every header field the writer
// wrote and every attachment byte must come back.

#include <gtest/gtest.h>

#include <random>
#include "MailTestSupport.h"
#include "base/FileStream.h"
#include "mail/Address.h"
#include "mail/MessageComposer.h"
#include "base/StringStream.h"
#include "tests/support/TempDir.h"

namespace {

// All data comes from one random engine, so a seed together with the order of the calls decides
// every value. A draw added or moved shifts all that follow it for that seed; the failure labels
// give the seed so that a case can be repeated.
class Generator {
public:
    explicit Generator(uint32_t seed) : random_(seed) {}

    // Both ends are included, which is why the callers pass size minus one as the highest index.
    int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // Header text: letters, digits, blanks, punctuation and 8-bit letters;
    // never a line break, never "=" (an encoded word would be decoded).
    std::string headerText(int length) {
        static const std::string pool =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,-_()<>@!#%&*+/[]'\t"
            "\xe0\xe8\xe9\xec\xf2\xf9\xc0\xc8\xa3\xe7\xf1\xfc";
        std::string s;
        for (int i = 0; i < length; ++i) s += pool[size_t(number(0, int(pool.size()) - 1))];
        return s;
    }
    // Anything but NUL, CR and LF (a subject is encoded when needed).
    std::string subjectText(int length) {
        std::string s;
        for (int i = 0; i < length; ++i) {
            char c;
            // The range starts at 1, which leaves out NUL; a CR or LF is drawn again, so the
            // length asked for is kept.
            do c = static_cast<char>(number(1, 255)); while (c == '\r' || c == '\n');
            s += c;
        }
        return s;
    }
    // The name may be empty, which leaves a leading blank, and may itself hold commas, brackets
    // and at-signs. The field must come back unchanged all the same.
    std::string address() {
        return headerText(number(0, 12)) + " <" + alnum(number(1, 10)) + "@" + alnum(number(1, 10)) + ".it>";
    }
    std::string alnum(int length) {
        std::string s;
        // The literal has 26 letters and 10 digits, so 35 is the last index before its terminating
        // NUL.
        for (int i = 0; i < length; ++i) s += "abcdefghijklmnopqrstuvwxyz0123456789"[number(0, 35)];
        return s;
    }
    std::string addressList(int count) {
        std::string s;
        for (int i = 0; i < count; ++i) s += (i ? "," : "") + alnum(number(1, 8)) + "@" + alnum(number(1, 8)) + ".org";
        return s;
    }
    // Text lines of any bytes but NUL, CR LF pairs only as line ends; long lines too.
    std::string text(int lines) {
        std::string s;
        for (int i = 0; i < lines; ++i) {
            // About one line in eleven has 77 to 5000 characters, past the 76 of a
            // quoted-printable line, so that soft line breaks are needed and must vanish again on
            // reading.
            int length = number(0, 10) == 0 ? number(77, 5000) : number(0, 80);
            for (int j = 0; j < length; ++j) {
                char c = static_cast<char>(number(0, 9) < 7 ? number(32, 126) : number(1, 255));
                // A CR becomes a blank, so that a CR followed by a drawn LF cannot form a line end
                // inside the line. A lone LF may stay.
                if (c == '\r') c = ' ';
                s += c;
            }
            s += "\r\n";
        }
        return s;
    }
    std::string bytes(size_t n) {
        std::string s(n, '\0');
        for (char& c : s) c = static_cast<char>(random_());
        return s;
    }

private:
    std::mt19937 random_;
};

// What the reader must find, which is not all that the message was given: bcc, provider and
// sentFolder stay empty unless the copy is for a folder. names and contents run in parallel, one
// entry per attachment.
struct Written {
    std::string from, to, cc, bcc, newsgroups, subject, date, messageId, references, provider, sentFolder;
    std::string text;
    std::vector<std::string> names, contents;
};

// Reads the stream strictly forward: headers, preamble, text part, then the attachments in the
// order they were added. Each step goes on where the one before stopped, so the checks cannot be
// reordered.
void checkRoundTrip(const Written& w, const String& message, LineStream& in, const std::string& label) {
    Message m;
    m.parseHeaders(in);
    EXPECT_EQ(m.from.str(), w.from) << label;
    EXPECT_EQ(m.to.str(), w.to) << label;
    EXPECT_EQ(m.cc.str(), w.cc) << label;
    EXPECT_EQ(m.bcc.str(), w.bcc) << label;
    EXPECT_EQ(m.newsgroups.str(), w.newsgroups) << label;
    EXPECT_EQ(m.subject.str(), w.subject) << label;
    EXPECT_EQ(m.date.str(), w.date) << label;
    EXPECT_EQ(m.messageId.str(), w.messageId) << label;
    EXPECT_EQ(m.references.str(), w.references) << label;
    EXPECT_EQ(m.provider.str(), w.provider) << label;
    EXPECT_EQ(m.sentFolder.str(), w.sentFolder) << label;
    LockedArray expected;
    // A message for newsgroups has no To, and its recipients are then the groups.
    splitAddressList(w.to.empty() ? w.newsgroups : w.to, expected);
    ASSERT_EQ(m.recipients.count(), expected.count()) << label;
    for (int32_t i = 0; i < expected.count(); ++i) EXPECT_EQ(*m.recipients.get<String>(i), *expected.get<String>(i));
    clearStringList(expected);
    EXPECT_EQ(m.multipart, !w.names.empty()) << label;

    // Each call reads one body into a new String, from the present position of the stream up to
    // the end of that part.
    auto body = [&]() {
        String out;
        StringStream sink(out);
        EXPECT_TRUE(m.readBody(in, sink));
        return out.str();
    };
    // Without attachments there are no parts to step through: the text follows the headers
    // directly.
    if (w.names.empty()) {
        EXPECT_EQ(body(), w.text) << label;
        return;
    }
    body();   // the preamble
    ASSERT_TRUE(m.nextPart(in)) << label;
    EXPECT_EQ(m.part.kind, MessagePart::KindText);
    EXPECT_EQ(body(), w.text) << label;
    for (size_t i = 0; i < w.names.size(); ++i) {
        ASSERT_TRUE(m.nextPart(in)) << label << " part " << i;
        EXPECT_EQ(m.part.fileName.str(), w.names[i]) << label;
        EXPECT_EQ(m.part.disposition, MessagePart::DispositionAttachment);
        EXPECT_EQ(m.part.transferEncoding, MessagePart::EncodingBase64);
        std::string got = body();
        EXPECT_EQ(got.size(), w.contents[i].size()) << label << " part " << i;
        // Compared inside EXPECT_TRUE so that a failure does not print megabytes of bytes; the
        // size check before it tells a cut body from a changed one.
        EXPECT_TRUE(got == w.contents[i]) << label << " part " << i;
    }
    // After the last attachment only the closing delimiter is left, and the parser must recognise
    // it as the end.
    EXPECT_FALSE(m.nextPart(in)) << label;
    EXPECT_TRUE(m.parseState().finished);
    (void)message;
}

TEST(RoundTrip, GeneratedMessagesComeBackWhole) {
    TempDir dir;
    // Sizes around the steps of base64: groups of 3 bytes, and 57 bytes for a full line of 76
    // characters. 4104 is exactly 72 such lines and 4105 one byte more.
    const size_t sizes[] = {0, 1, 2, 3, 56, 57, 58, 114, 4104, 4105};
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        Generator g(seed);
        Written w;
        Message m;
        // Every fifth seed is news and every second a folder copy, so seeds 10, 20, 30 and 40 are
        // both.
        bool news = seed % 5 == 0;
        bool folder = seed % 2 == 0;
        w.from = m.from.str() = g.address();
        if (news) w.newsgroups = m.newsgroups.str() = "it.test,it.comp.lang";
        else w.to = m.to.str() = g.addressList(g.number(1, 4));
        if (g.number(0, 1)) w.cc = m.cc.str() = g.addressList(g.number(1, 3));
        w.subject = m.subject.str() = seed % 3 ? g.subjectText(g.number(0, 120)) : g.headerText(g.number(1, 60));
        w.date = m.date.str() = "Thu, 01 Mar 2001 14:05:09 +0100";
        if (g.number(0, 1)) w.messageId = m.messageId.str() = "<" + g.alnum(20) + "@example.it>";
        if (g.number(0, 1)) w.references = m.references.str() = "<" + g.alnum(3000) + "@x> <" + g.alnum(10) + "@y>";
        // The message gets the blind copies in either case, but they are expected back only from a
        // folder copy; otherwise checkRoundTrip wants bcc empty.
        std::string bcc = g.number(0, 1) ? g.addressList(g.number(1, 3)) : "";
        m.bcc = bcc;
        if (folder) {
            w.bcc = bcc;
            w.provider = m.provider.str() = g.headerText(g.number(0, 20));
            w.sentFolder = m.sentFolder.str() = g.number(0, 1) ? g.headerText(g.number(1, 20)) : "";
        }
        w.text = g.text(g.number(0, 40));

        Composition how;
        how.intoFolder = folder;
        // Quoted-printable keeps every byte of the text; 8bit wraps long lines,
        // so it is used here only for text whose lines fit.
        how.singlePartEncoding = how.textPartEncoding = MessagePart::EncodingQuotedPrintable;
        // Seeds 1, 5, 9 and so on have no attachment and give a message of a single part.
        int attachments = seed % 4 == 1 ? 0 : g.number(1, 4);
        for (int i = 0; i < attachments; ++i) {
            // Three draws in four take a size from the table, the fourth takes any size up to 3
            // MiB.
            size_t size = g.number(0, 3) ? sizes[size_t(g.number(0, 9))] : size_t(g.number(0, 3 << 20));
            std::string content = g.bytes(size);
            std::string name = g.headerText(g.number(1, 30));
            // The directory serves all seeds, so the name needs both the seed and the index to be
            // unique.
            std::string path = dir.file("a" + std::to_string(seed) + "_" + std::to_string(i));
            ASSERT_TRUE(writeFileAtomically(path, content));
            how.attachments.push_back({name, path});
            w.names.push_back(name);
            w.contents.push_back(content);
        }
        String body(w.text), message;
        StringStream source(body), sink(message);
        ASSERT_TRUE(writeComposedMessage(m, source, sink, how));

        std::string label = "seed " + std::to_string(seed);
        StringStream whole(message);
        checkRoundTrip(w, message, whole, label);
        // The first stream has been read to its end, so the second pass needs one of its own over
        // the same bytes.
        ChunkedStream pieces(message.view(), -1, seed);
        checkRoundTrip(w, message, pieces, label + " in pieces");
    }
}

TEST(RoundTrip, EightBitTextWithShortLinesComesBackWhole) {
    Generator g(99);
    std::string text;
    for (int i = 0; i < 200; ++i) {
        // At most 76 characters, so the 8bit writer has no reason to wrap; a wrapped line would
        // come back as two.
        int length = g.number(0, 76);
        for (int j = 0; j < length; ++j) text += static_cast<char>(g.number(32, 255));
        text += "\r\n";
    }
    text += "\r\n\r\n";   // empty lines at the end stay too
    for (bool multipart : {false, true}) {
        Message m;
        m.from = "a@b";
        Composition how;
        TempDir dir;
        if (multipart) {
            ASSERT_TRUE(writeFileAtomically(dir.file("x"), "xyz"));
            how.attachments.push_back({"x", dir.file("x")});
        }
        String body(text), message;
        StringStream source(body), sink(message);
        ASSERT_TRUE(writeComposedMessage(m, source, sink, how));
        StringStream in(message);
        Message back;
        back.parseHeaders(in);
        if (multipart) {
            String preamble;
            StringStream drop(preamble);
            // Moves past the text before the first delimiter; what it held does not matter here.
            back.readBody(in, drop);
            ASSERT_TRUE(back.nextPart(in));
        }
        String out;
        StringStream outSink(out);
        back.readBody(in, outSink);
        EXPECT_EQ(out.str(), text) << (multipart ? "multipart" : "single part");
    }
}

}  // namespace
