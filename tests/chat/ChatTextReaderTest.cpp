// The receiving side's reading of the wire, fed whole, a byte at a time and
// in random pieces: every way gives the same text and the same ending.
#include <gtest/gtest.h>
#include <random>
#include <string>
#include "chat/ChatTextReader.h"
#include "chat/ChatWire.h"

namespace {

using State = ChatTextReader::State;

// One wire with the text and the final state it must give, however it is cut into pieces.
struct Case {
    const char* what;
    std::string wire;
    std::string text;
    State state;
};

std::string repeat(char c, size_t n) { return std::string(n, c); }

// The rules behind the table: CR LF, a lone LF and a lone CR each count as one break and come out
// as CR LF, so CR CR LF is two. The break before the end line is not part of the text. A line may
// hold 1021 characters; one of 1022 is dropped whole and ends the message, while the lines before
// it stay.
std::vector<Case> cases() {
    return {
        {"empty text", "\r\n--EOF--\r\n", "", State::Complete},
        {"two lines", "Ciao\r\na domani\r\n--EOF--\r\n", "Ciao\r\na domani", State::Complete},
        {"end line inside the text cuts it", "uno\r\n--EOF--\r\ndue\r\n--EOF--\r\n", "uno", State::Complete},
        {"end line compares exactly", "--eof--\r\n --EOF--\r\n--EOF--x\r\n--EOF--\r\n",
         "--eof--\r\n --EOF--\r\n--EOF--x", State::Complete},
        {"trailing line break", "Ciao\r\n\r\n--EOF--\r\n", "Ciao\r\n", State::Complete},
        {"leading line break kept", "\r\nCiao\r\n--EOF--\r\n", "\r\nCiao", State::Complete},
        {"lone LF and lone CR", "a\nb\rc\r\n--EOF--\r\n", "a\r\nb\r\nc", State::Complete},
        {"CR CR LF is two breaks", "a\r\r\nb\r\n--EOF--\r\n", "a\r\n\r\nb", State::Complete},
        {"end line after lone LF", "a\n--EOF--\n", "a", State::Complete},
        {"1021 characters whole", repeat('x', 1021) + "\r\n--EOF--\r\n", repeat('x', 1021), State::Complete},
        {"1022 characters end it, earlier lines stay", "prima\r\n" + repeat('x', 1022) + "\r\n--EOF--\r\n", "prima",
         State::LineTooLong},
        {"closed before the end line", "uno\r\ndue", "uno\r\ndue", State::Cut},
        {"closed after a CR", "uno\r", "uno", State::Cut},
        {"8-bit text unchanged", "perch\xe8 \x80\r\n--EOF--\r\n", "perch\xe8 \x80", State::Complete},
    };
}

struct Outcome {
    std::string text;
    State state;
    size_t taken;
};

// Feeds the wire in pieces of the given sizes, then whatever the cuts left over, and then reports
// the end of the data.
Outcome readInPieces(const std::string& wire, const std::vector<size_t>& cuts, size_t cap) {
    ChatTextReader reader(cap);
    size_t at = 0, taken = 0;
    for (size_t cut : cuts) {
        // A finished reader gets no more bytes, as a message may end before its wire does.
        if (reader.finished() || at >= wire.size()) break;
        // The last cut may reach past the end of the wire, so it is shortened to what is left.
        size_t n = std::min(cut, wire.size() - at);
        taken += reader.feed(wire.data() + at, n);
        at += n;
    }
    if (!reader.finished() && at < wire.size()) {
        taken += reader.feed(wire.data() + at, wire.size() - at);
        at = wire.size();
    }
    // Called even for a finished reader: a state such as Complete must survive it, while an
    // unfinished one becomes Cut.
    reader.endOfData();
    return {reader.text().str(), reader.state(), taken};
}

TEST(ChatTextReader, EveryWayOfFeedingGivesTheSameMessage) {
    // A fixed seed gives the same pieces on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        Outcome whole = readInPieces(c.wire, {c.wire.size()}, chatwire::kMaxTextBytes);
        EXPECT_EQ(whole.text, c.text);
        EXPECT_EQ(whole.state, c.state);
        // Single bytes split each CR from its LF and the end line at every place, so the reader
        // has to carry its state from one feed to the next.
        Outcome bytes = readInPieces(c.wire, std::vector<size_t>(c.wire.size(), 1), chatwire::kMaxTextBytes);
        EXPECT_EQ(bytes.text, c.text);
        EXPECT_EQ(bytes.state, c.state);
        for (int round = 0; round < 20; ++round) {
            std::vector<size_t> cuts;
            // Pieces of 1 to 9 bytes, until their sum covers the wire.
            for (size_t sum = 0; sum < c.wire.size();) cuts.push_back(1 + random() % 9), sum += cuts.back();
            Outcome pieces = readInPieces(c.wire, cuts, chatwire::kMaxTextBytes);
            EXPECT_EQ(pieces.text, c.text);
            EXPECT_EQ(pieces.state, c.state);
        }
    }
}

TEST(ChatTextReader, StopsTakingBytesAtTheEndLine) {
    std::string wire = "a\r\n--EOF--\r\nrest";
    ChatTextReader reader(chatwire::kMaxTextBytes);
    // The wire has 16 bytes and 11 are taken: "a", CR LF, the seven of the end line and its CR.
    // The LF and "rest" are the 5 left over; the reader does not wait for the LF.
    EXPECT_EQ(reader.feed(wire.data(), wire.size()), wire.size() - 5);   // through the end line's CR
    EXPECT_TRUE(reader.finished());
}

TEST(ChatTextReader, TextPastTheCapIsDeliveredTruncated) {
    std::string wire = "uno\r\ndue\r\ntre tre tre\r\n--EOF--\r\n";
    // With a cap of 12 the first two lines take 10 bytes with their breaks; the third, of 11
    // characters, does not fit and is replaced by the truncation line.
    Outcome o = readInPieces(wire, {wire.size()}, 12);
    EXPECT_EQ(o.state, State::TooLarge);
    EXPECT_EQ(o.text, std::string("uno\r\ndue\r\n") + chatwire::kTruncatedLine);
}

TEST(ChatTextReader, BareLineEndsMeetTheCapToo) {
    std::string wire(100, '\n');
    Outcome o = readInPieces(wire, {wire.size()}, 12);
    EXPECT_EQ(o.state, State::TooLarge);
    // Each LF grows to two bytes in the text, so empty lines must count as well. The text may pass
    // the cap by one break, plus the truncation line.
    EXPECT_LE(o.text.size(), 12u + 2 + std::string(chatwire::kTruncatedLine).size());
}

TEST(ChatTextReader, NothingReceivedIsKnown) {
    ChatTextReader reader(chatwire::kMaxTextBytes);
    reader.endOfData();
    // The state is Cut here too, so only receivedAny tells an empty connection from a message that
    // broke off.
    EXPECT_FALSE(reader.receivedAny());
    EXPECT_EQ(reader.state(), State::Cut);
}

TEST(ChatWire, EncodeWritesTheTextAndTheEndLine) {
    // Even an empty text is followed by a line break, so the end line stands on a line of its own.
    EXPECT_EQ(chatwire::encode("").str(), "\r\n--EOF--\r\n");
    EXPECT_EQ(chatwire::encode("Ciao\r\na domani").str(), "Ciao\r\na domani\r\n--EOF--\r\n");
}

}  // namespace
