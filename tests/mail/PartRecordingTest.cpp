// The parts of received messages as they stood: each part's header section
// and body cut exactly where the parser cuts them, whether an empty line
// comes before the delimiter or not, after a preamble, in nested
// multiparts, and in broken messages.
#include <gtest/gtest.h>

#include "MailTestSupport.h"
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
                if (c.parts[i].wholeHeader && parts[i].kind != MessagePart::KindNone)
                    EXPECT_EQ(parts[i].header, c.parts[i].header) << i;
                EXPECT_EQ(parts[i].body, c.parts[i].body) << i;
                EXPECT_EQ(decodedOnItsOwn(parts[i]), parts[i].decoded) << i;
            }
        }
    }
}

}  // namespace
