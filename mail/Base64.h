#pragma once
// Base64 as mail carries it. A line of any length is accepted; a body's lines
// need not be multiples of four characters (re-wrapped mail has 75), so a
// group left unfinished at a line's end can go on into the next line.

#include <cstddef>
#include <cstdint>
#include "base/LineStream.h"
#include "base/String.h"

// Four characters per three bytes, the last group padded with '='.
String encodeBase64(const void* bytes, size_t count);
// Appends the encoding of `bytes` to `out` (no allocation when it has room).
void appendBase64(String& out, const void* bytes, size_t count);

// Writes the bytes of `source` (at most `limit` of them) encoded in lines of
// `lineLength` characters (a multiple of 4, at most 5472) but a shorter last
// one, CR LF between lines and, with `lastLineBreak`, after the last one.
// False when a read or a write failed.
bool writeBase64Lines(LineStream& source, LineStream& sink, size_t lineLength, uint64_t limit, bool lastLineBreak);

// The bytes one encoded line stands for. Characters outside the alphabet are
// skipped; a final group of two or three characters yields one or two bytes.
String decodeBase64(std::string_view line);

// The characters of a group not yet complete, kept from one line to the next.
struct Base64Carry {
    unsigned char group[4] = {};   // alphabet values; 64 marks a '='
    int have = 0;
};

// Decodes one line fed in pieces of any size and writes the bytes to a sink.
// The result does not depend on how the line is cut into pieces.
class Base64Decoder {
public:
    explicit Base64Decoder(LineStream& sink) : sink_(sink), carry_(own_) {}
    // Starts from the group left in `carry` and leaves its own there.
    Base64Decoder(LineStream& sink, Base64Carry& carry) : sink_(sink), carry_(carry) {}

    // False when a write to the sink failed.
    bool feed(const char* text, size_t length);
    bool feed(std::string_view text) { return feed(text.data(), text.size()); }
    // Ends the line: a partial group gives its bytes, and the next line starts afresh.
    bool endLine();
    // Ends a line of a body whose groups may run across lines: a partial group
    // waits in the carry for the next line, unless the line held a '=' (the
    // end of the data, or damage): then it gives its bytes as endLine does, so
    // a damaged line spoils only itself.
    bool endBodyLine();
    // Bytes written to the sink so far.
    uint64_t written() const { return written_; }

private:
    bool put(const unsigned char* bytes, size_t n);

    LineStream& sink_;
    Base64Carry own_;
    Base64Carry& carry_;
    bool sawPadding_ = false;
    uint64_t written_ = 0;
};
