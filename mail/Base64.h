#pragma once
// Base64 as mail carries it. Each body line is decoded by itself: no state
// passes from one line to the next, and a line of any length is accepted.

#include <cstddef>
#include <cstdint>
#include "base/LineStream.h"
#include "base/String.h"

// Four characters per three bytes, the last group padded with '='.
String encodeBase64(const void* bytes, size_t count);
// Appends the encoding of `bytes` to `out` (no allocation when it has room).
void appendBase64(String& out, const void* bytes, size_t count);

// The bytes one encoded line stands for. Characters outside the alphabet are
// skipped; a final group of two or three characters yields one or two bytes.
String decodeBase64(std::string_view line);

// Decodes one line fed in pieces of any size and writes the bytes to a sink.
// The result does not depend on how the line is cut into pieces.
class Base64Decoder {
public:
    explicit Base64Decoder(LineStream& sink) : sink_(sink) {}

    // False when a write to the sink failed.
    bool feed(const char* text, size_t length);
    bool feed(std::string_view text) { return feed(text.data(), text.size()); }
    // Ends the line: a partial group gives its bytes, and the next line starts afresh.
    bool endLine();
    // Bytes written to the sink so far.
    uint64_t written() const { return written_; }

private:
    bool put(const unsigned char* bytes, size_t n);

    LineStream& sink_;
    unsigned char group_[4] = {};   // alphabet values; 64 marks a '='
    int have_ = 0;
    uint64_t written_ = 0;
};
