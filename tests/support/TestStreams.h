#pragma once
// Streams for tests: fixed bytes handed out in pieces, a sink that only
// counts, a sink that fails.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include "base/LineStream.h"

// A LineStream over fixed bytes whose reads return pieces of a chosen size
// (0 = everything at once, -1 = random sizes from the seed), so that the
// default line reader sees lines cut anywhere.
class ChunkedStream : public LineStream {
public:
    ChunkedStream(std::string_view data, int chunk, uint32_t seed = 1)
        : data_(data), chunk_(chunk), random_(seed) {}
    bool read(void* buffer, size_t maximum, size_t& count, bool peek) override;
    bool write(const void*, size_t length, size_t& count) override {
        count = length;
        return true;
    }
    bool atEnd() override { return position_ >= data_.size(); }

private:
    std::string data_;
    int chunk_;
    std::mt19937 random_;
    size_t position_ = 0;
    size_t peekSize_ = 0;  // a peek and the read after it see the same piece
};

// Accepts everything, keeps only the count.
class NullSink : public LineStream {
public:
    bool read(void*, size_t, size_t& count, bool) override {
        count = 0;
        return true;
    }
    bool write(const void*, size_t length, size_t& count) override {
        count = length;
        bytes += length;
        return true;
    }
    bool atEnd() override { return true; }
    uint64_t bytes = 0;
};

// Refuses every write after the first `allowed` bytes.
class FailingSink : public LineStream {
public:
    explicit FailingSink(size_t allowed) : allowed_(allowed) {}
    bool read(void*, size_t, size_t& count, bool) override {
        count = 0;
        return true;
    }
    bool write(const void*, size_t length, size_t& count) override;
    bool atEnd() override { return true; }

private:
    size_t allowed_;
};
