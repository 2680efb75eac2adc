#pragma once
// Whether a received base64 body is exactly what the program's own encoder
// gives back from its decoded bytes (mail/Base64.h, writeBase64Lines), so
// that a kept part needs no copy of its body: it is encoded again when
// written. That is: lines of one length (a multiple of 4) but a shorter last
// one, only the alphabet, '=' only as the padding of the last group (with
// the unused bits zero), each line ended by CR LF but perhaps the last, and
// at most one empty line after the last one.

#include <cstddef>
#include <cstdint>
#include <string_view>

class Base64Shape {
public:
    // The body's lines in order (`ended`: a CR LF followed). False once the
    // body is not of that shape; later lines are not looked at.
    bool line(std::string_view text, bool ended);
    // The body ends; `lineBreak`: a CR LF after its last line belongs to it.
    // True when the whole body is of that shape.
    bool end(bool lineBreak);

    size_t lineLength() const { return length_; }
    // The body ends with CR LF (an empty line, or a CR LF after the last line).
    bool lastLineBreak() const { return empty_ || lastBreak_; }
    // Of the lines taken so far: the bytes they stand for, whether any data
    // line was taken, whether the last data line was ended, and whether the
    // empty line after it was taken.
    uint64_t bytes() const { return bytes_; }
    bool anyData() const { return length_ != 0; }
    bool lastEnded() const { return lastEnded_; }
    bool emptyTaken() const { return empty_; }

private:
    bool fail() { good_ = false; return false; }
    size_t length_ = 0;
    uint64_t bytes_ = 0;
    bool good_ = true, closed_ = false, empty_ = false, lastEnded_ = true, lastBreak_ = false;
};
