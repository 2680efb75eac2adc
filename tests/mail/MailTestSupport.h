#pragma once
// Streams and summaries shared by the message tests.

#include <cstdint>
#include <random>
#include "base/LineStream.h"
#include "base/String.h"
#include "mail/Message.h"

// A LineStream over fixed bytes whose reads return pieces of a chosen size
// (0 = everything at once, -1 = random sizes from the seed), so that the
// default line reader sees lines cut anywhere.
class ChunkedStream : public LineStream {
public:
    ChunkedStream(std::string_view data, int chunk, uint32_t seed = 1) : data_(data), chunk_(chunk), random_(seed) {}
    bool read(void* buffer, size_t maximum, size_t& count, bool peek) override;
    bool write(const void*, size_t length, size_t& count) override { count = length; return true; }
    bool atEnd() override { return position_ >= data_.size(); }

private:
    std::string data_;
    int chunk_;
    std::mt19937 random_;
    size_t position_ = 0;
    size_t peekSize_ = 0;    // a peek and the read after it see the same piece
};

// Accepts everything, keeps only the count.
class NullSink : public LineStream {
public:
    bool read(void*, size_t, size_t& count, bool) override { count = 0; return true; }
    bool write(const void*, size_t length, size_t& count) override { count = length; bytes += length; return true; }
    bool atEnd() override { return true; }
    uint64_t bytes = 0;
};

// Refuses every write after the first `allowed` bytes.
class FailingSink : public LineStream {
public:
    explicit FailingSink(size_t allowed) : allowed_(allowed) {}
    bool read(void*, size_t, size_t& count, bool) override { count = 0; return true; }
    bool write(const void*, size_t length, size_t& count) override;
    bool atEnd() override { return true; }
private:
    size_t allowed_;
};

// Reads a whole message as the message window does (headers, then the body
// or every part) and describes what it found, one item per line, bodies
// escaped (CR as \r, LF as \n, other control and 8-bit bytes as \xHH).
String describeMessage(LineStream& source);
String escapeBytes(std::string_view bytes);
// Bytes of a file; empty when it cannot be read.
String readFileBytes(const String& path);
