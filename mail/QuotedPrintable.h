#pragma once
// Quoted-printable, one line at a time, and the hexadecimal digits it uses.

#include <cstddef>
#include <cstdint>
#include <vector>
#include "base/LineStream.h"
#include "base/String.h"

// '0'-'9', 'A'-'F', 'a'-'f' give 0-15; every other character gives 0.
int hexValue(char c);
// 0-15 give '0'-'9', 'A'-'F'.
char hexDigit(int value);

// Bytes 0x20-0x3C and 0x3E-0x7E are copied; every other byte becomes =XX.
// Spaces are never encoded, not even at the end of the line.
String encodeQuotedPrintable(std::string_view line);
// Cuts an encoded line into lines of at most 76 characters, all but the last
// ending in a soft break, never inside an escape.
std::vector<String> splitQuotedPrintable(std::string_view encoded);

// Decodes one line. `softBreak` tells that the line ended in a lone '=' (the
// logical line continues on the next input line); that '=' is dropped.
String decodeQuotedPrintableLine(std::string_view line, bool& softBreak);

// Decodes one line fed in pieces of any size and writes the text to a sink;
// the result does not depend on how the line is cut. An escape whose value is
// 0 (=00, or two characters that are not hexadecimal) stays as it stands.
class QuotedPrintableDecoder {
public:
    explicit QuotedPrintableDecoder(LineStream& sink) : sink_(sink) {}

    // False when a write to the sink failed.
    bool feed(const char* text, size_t length);
    bool feed(std::string_view text) { return feed(text.data(), text.size()); }
    // Ends the input line; `softBreak` as for decodeQuotedPrintableLine. No
    // line end is written: the caller decides how lines end.
    bool endLine(bool& softBreak);
    uint64_t written() const { return written_; }

private:
    void step(char c, char*& out);
    bool flush(char* buffer, char* end);

    LineStream& sink_;
    int pending_ = 0;        // 0 none, 1 after '=', 2 after '=' and one character
    char first_ = 0;         // the character after the '='
    uint64_t written_ = 0;
};
