// The line rule of every base stream, from the shared table: the string
// stream, the file stream, and the generic reader over a stream that hands
// out its bytes in pieces of any size; and the scanner's line limit.
#include "base/LineStream.h"

#include <gtest/gtest.h>
#include "base/FileStream.h"
#include "base/LineScanner.h"
#include "base/StringStream.h"
#include "tests/support/LineCases.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestStreams.h"

namespace {
// Makes a label for failure messages: PrintToString escapes CR and LF, which would otherwise break
// up the output, and long cases are cut to 40 bytes.
std::string shown(const std::string& bytes) {
    return ::testing::PrintToString(bytes.size() > 40 ? bytes.substr(0, 40) + "..." : bytes);
}
}  // namespace

TEST(LineStreamRule, StringStream) {
    for (const LineCase& c : lineCases()) {
        String text(c.bytes);
        StringStream stream(text);
        EXPECT_EQ(readEveryLine(stream), c.lines) << shown(c.bytes);
    }
}

TEST(LineStreamRule, FileStream) {
    TempDir dir;
    // Each case replaces the same file before a new stream opens it, so no read-ahead is carried
    // over from one case to the next.
    for (const LineCase& c : lineCases()) {
        ASSERT_TRUE(writeFileAtomically(dir.file("f").c_str(), c.bytes));
        FileStream stream;
        ASSERT_TRUE(stream.open(dir.file("f").c_str(), FileStream::ReadShared));
        EXPECT_EQ(readEveryLine(stream), c.lines) << shown(c.bytes);
    }
}

TEST(LineStreamRule, GenericReaderInPiecesOfAnySize) {
    for (const LineCase& c : lineCases()) {
        // With pieces of one byte, the CR and LF of each line end arrive in separate reads, so the
        // reader has to remember a CR from one read to the next.
        for (int chunk : {0, 1, 2, 3}) {
            ChunkedStream stream(c.bytes, chunk);
            EXPECT_EQ(readEveryLine(stream), c.lines) << shown(c.bytes) << " in pieces of " << chunk;
        }
        // These runs vary the piece sizes by seed; the seed is in the message so that a failing
        // split can be repeated.
        for (uint32_t seed = 0; seed < 20; ++seed) {
            ChunkedStream stream(c.bytes, -1, seed);
            EXPECT_EQ(readEveryLine(stream), c.lines) << shown(c.bytes) << " seed " << seed;
        }
    }
}

// Unlike readLine, which returns false for a last line without CR LF, nextLine returns true for it
// and false only on the following call.
TEST(LineStreamRule, NextLineGivesTheUnterminatedLastLineToo) {
    String text("a\r\nlast");
    StringStream stream(text);
    String line;
    std::vector<std::string> seen;
    while (stream.nextLine(line)) seen.push_back(line.str());
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "last"}));
}

// The limit counts the line's own bytes, never its CR LF; a line one byte
// longer stops the scan, whichever piece the limit falls in.
TEST(LineScanner, LimitStopsTheLineThatGoesPastIt) {
    struct Case {
        std::string bytes;
        LineScanner::Step step;
        // Bytes in the line when the scan stops. For TooLong it is the limit of 4: the byte that
        // went past it is not stored.
        size_t lineLength;
    } cases[] = {
        {"abcd\r\n", LineScanner::Step::Complete, 4},
        {"abcde\r\n", LineScanner::Step::TooLong, 4},
        {"abc\r\r\n", LineScanner::Step::Complete, 4},
        {"abcd\r\r\n", LineScanner::Step::TooLong, 4},  // the lone CR is the fifth byte
    };
    for (const Case& c : cases) {
        // In pieces of one byte a CR comes alone, and only the next byte tells whether it belongs
        // to the line or to its end. In "abc\r\r\n" the first CR is the fourth byte of the line
        // and the second starts the ending.
        for (size_t piece : {size_t(1), size_t(2), c.bytes.size()}) {
            SCOPED_TRACE(::testing::PrintToString(c.bytes) + " in pieces of " + std::to_string(piece));
            LineScanner scanner(4);
            String line;
            scanner.begin(line);
            LineScanner::Step step = LineScanner::Step::More;
            // Advances by what scan() reports as used and stops at the first result other than
            // More. "abcd\r\n" in pieces of two takes three calls, at 0, 2 and 4.
            for (size_t at = 0; at < c.bytes.size() && step == LineScanner::Step::More;) {
                size_t used = 0;
                step = scanner.scan(c.bytes.data() + at, std::min(piece, c.bytes.size() - at), line, used);
                at += used;
            }
            EXPECT_EQ(step, c.step);
            EXPECT_EQ(line.size(), c.lineLength);
        }
    }
}

// Sink sets count afresh on each write, so writeLine has to add up the text and the CR LF: 5 + 2 =
// 7 for "hello". Handing on the count of the last write alone would give 2.
TEST(LineStream, DefaultWriteLineCountsBothParts) {
    String out;
    struct Sink : LineStream {
        explicit Sink(String& out) : out(out) {}
        bool read(void*, size_t, size_t& count, bool) override {
            count = 0;
            return true;
        }
        bool write(const void* data, size_t length, size_t& count) override {
            out.append(static_cast<const char*>(data), length);
            count = length;
            return true;
        }
        bool atEnd() override { return true; }
        String& out;
    } sink(out);
    size_t count = 0;
    ASSERT_TRUE(sink.writeLine("hello", count));
    EXPECT_EQ(count, 7u);
    ASSERT_TRUE(sink.writeLine("", count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(out.str(), "hello\r\n\r\n");
}
