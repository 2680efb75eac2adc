// The parts of received messages as they stood: each part's header section
// and body cut exactly where the parser cuts them, whether an empty line
// comes before the delimiter or not, after a preamble, in nested
// multiparts, and in broken messages.
#include <gtest/gtest.h>

#include "MailTestSupport.h"
#include "mail/Base64.h"
#include "tests/mail/KeptPartsReading.h"
#include "tests/support/TestStreams.h"

namespace {

struct Expected {
    bool wholeHeader;
    std::string header, body;
};

TEST(PartRecording, PartsAsTheyStoodWhereverTheParserCutsThem) {
    struct Case {
        const char* label;
        std::string message;
        std::vector<Expected> parts;
    } cases[] = {
        {"after a preamble, with and without an empty line before the delimiter",
         "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\nPrima\r\n--B finto\r\n--B\r\nContent-Type: text/plain\r\n\r\n"
         "uno\r\n\r\n--B\r\nContent-Type: image/png;\r\n name=\"a.png\"\r\n\r\nQUJD\r\n--B--\r\nepilogo\r\n",
         {{true, "Content-Type: text/plain\r\n\r\n", "uno\r\n"},
          {true, "Content-Type: image/png;\r\n name=\"a.png\"\r\n\r\n", "QUJD"}}},
        {"a header line that only starts like the delimiter",
         "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\nContent-Type: text/plain\r\n--Bx: y\r\n\r\nt\r\n--B--\r\n",
         {{true, "Content-Type: text/plain\r\n--Bx: y\r\n\r\n", "t"}}},
        {"nested: the inner closing delimiter ends its last part",
         "Content-Type: multipart/mixed; boundary=\"O\"\r\n\r\n--O\r\nContent-Type: multipart/alternative; boundary=\"I\"\r\n"
         "\r\n--I\r\nContent-Type: text/plain\r\n\r\na\r\n--I\r\nContent-Type: text/html\r\n\r\n<p>b</p>\r\n--I--\r\n\r\n"
         "--O\r\nContent-Type: application/pdf\r\n\r\nJVBE\r\n--O--\r\n",
         {{true, "", ""},
          {true, "Content-Type: text/plain\r\n\r\n", "a"},
          {true, "Content-Type: text/html\r\n\r\n", "<p>b</p>"},
          {true, "Content-Type: application/pdf\r\n\r\n", "JVBE"}}},
        {"cut short in a part; lone CR and LF stay inside lines",
         "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\nContent-Type: text/plain\r\n\r\nx\ry\nz\r\nfine",
         {{true, "Content-Type: text/plain\r\n\r\n", "x\ry\nz\r\nfine"}}},
        {"a part header without its empty line is no whole one",
         "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\nContent-Type: text/plain\r\n--B\r\n"
         "Content-Type: text/plain\r\n\r\nt\r\n--B--\r\n",
         {{false, "", ""}, {true, "Content-Type: text/plain\r\n\r\n", "t"}}},
        {"a single part: its Content- fields, and the rest of the message",
         "From: a@b.it\r\nContent-Type: text/plain;\r\n\tcharset=koi8-r\r\nSubject: x\r\ncontent-transfer-encoding: 8bit\r\n"
         "\r\nriga\r\n\r\n",
         {{true, "Content-Type: text/plain;\r\n\tcharset=koi8-r\r\ncontent-transfer-encoding: 8bit\r\n\r\n", "riga\r\n\r\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (int chunk : {0, 1, 3}) {
            String text(c.message);
            StringStream whole(text);
            ChunkedStream pieces(c.message, chunk);
            const std::vector<KeptPartRead> parts = readKeptParts(chunk ? static_cast<LineStream&>(pieces) : whole);
            ASSERT_EQ(parts.size(), c.parts.size()) << "chunk " << chunk;
            for (size_t i = 0; i < parts.size(); ++i) {
                EXPECT_EQ(parts[i].wholeHeader, c.parts[i].wholeHeader) << i;
                // A multipart's own part is never kept: its header is not looked at.
                if (c.parts[i].wholeHeader && parts[i].kind != MessagePart::KindNone) {
                    EXPECT_EQ(parts[i].header, c.parts[i].header) << i;
                }
                EXPECT_EQ(parts[i].body, c.parts[i].body) << i;
                EXPECT_EQ(decodedOnItsOwn(parts[i]), parts[i].decoded) << i;
            }
        }
    }
}

// Bytes 0..n-1 of a running pattern in base64, cut in lines of `length`
// characters joined by `breakText`.
std::string encodedLines(size_t n, size_t length, const std::string& breakText = "\r\n") {
    std::string bytes;
    for (size_t i = 0; i < n; ++i) bytes += static_cast<char>(i * 7 + i / 256);
    const std::string all = encodeBase64(bytes.data(), bytes.size()).str();
    std::string out;
    for (size_t at = 0; at < all.size(); at += length) out += (at ? breakText : "") + all.substr(at, length);
    return out;
}

// A base64 body the encoder gives back from its bytes records nothing and is
// encoded again; any other is recorded as it stood, also when it turns out
// otherwise only after many lines (those are encoded again, then the rest
// follows as it stood). Either way the body comes back byte for byte.
TEST(PartRecording, Base64OfTheEncodersFormIsEncodedAgainAnyOtherKeptAsItStood) {
    const std::string lines76 = encodedLines(1000, 76);
    struct Case {
        const char* label;
        std::string body;
        size_t lineLength;   // 0: recorded as it stood
    } cases[] = {
        {"76 characters a line, the last shorter", lines76, 76},
        {"and an empty line before the delimiter", lines76 + "\r\n", 76},
        {"64 characters a line", encodedLines(1000, 64), 64},
        {"a last line of 4 characters", encodedLines(57 * 3 + 2, 76), 76},
        {"every line full, no padding", encodedLines(57 * 4, 76), 76},
        {"one short line only", "QUJD", 4},
        {"the padding missing", lines76.substr(0, lines76.size() - 1), 0},
        {"padding with bits the encoder leaves zero set", "QUJDRR==", 0},
        {"a blank line in the middle", encodedLines(600, 76) + "\r\n\r\n" + encodedLines(300, 76), 0},
        {"a space after a line", encodedLines(600, 76) + " \r\n" + encodedLines(300, 76), 0},
        {"a shorter line in the middle", encodedLines(570, 76) + "\r\nQUJD\r\n" + encodedLines(300, 76), 0},
        {"a longer line after the first", "QUJD\r\nQUJDQUJD", 0},
        {"a '=' inside", "QU=D" + std::string("\r\nQUJD"), 0},
        {"LF only", encodedLines(1000, 76, "\n"), 0},
        {"two empty lines at the end", lines76 + "\r\n\r\n", 0},
        {"a character outside the alphabet", encodedLines(300, 76) + "\r\nQU*D", 0},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // Characters just outside the alphabet's ranges, early in a line and
    // near its end.
    for (const char outside : std::string("@[`{:*,-.\x80\xFF"))
        for (const size_t at : {77 + 23, 77 + 70}) {
            std::string body = lines76;
            body[at] = outside;
            all.push_back({"a character outside the alphabet in a line", body, 0});
        }
    const std::string partHeader = "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    for (const Case& c : all) {
        SCOPED_TRACE(c.label);
        const std::string forms[] = {
            "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\n" + partHeader + c.body + "\r\n--B--\r\n",
            "MIME-Version: 1.0\r\n" + partHeader + c.body,   // a single part, to the end of the message
        };
        for (const std::string& message : forms)
            for (int chunk : {0, 5}) {
                String text(message);
                StringStream whole(text);
                ChunkedStream pieces(message, chunk);
                const std::vector<KeptPartRead> parts = readKeptParts(chunk ? static_cast<LineStream&>(pieces) : whole);
                ASSERT_FALSE(parts.empty());
                const KeptPartRead& p = parts.back();
                EXPECT_EQ(p.body, c.body) << "chunk " << chunk << "\n" << message;
                EXPECT_EQ(p.encodedAgain, c.lineLength != 0) << "chunk " << chunk;
                EXPECT_EQ(p.lineLength, c.lineLength);
                EXPECT_EQ(decodedOnItsOwn(p), p.decoded);
            }
    }
}

}  // namespace
