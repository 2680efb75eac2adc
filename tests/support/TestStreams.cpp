/*
 * Hands out fixed bytes in pieces and refuses writes beyond a budget, to exercise short reads and
 * failed writes.
 */
#include "tests/support/TestStreams.h"

#include <algorithm>
#include <cstring>

bool ChunkedStream::read(void* buffer, size_t maximum, size_t& count, bool peek) {
    size_t remaining = data_.size() - position_;
    size_t piece = peekSize_;
    if (piece == 0) {
        if (chunk_ == 0)
            piece = remaining;
        else if (chunk_ > 0)
            piece = static_cast<size_t>(chunk_);
        else
            piece = 1 + random_() % 97;
    }
    // At the end of the data remaining is 0, so count is 0 and the read still returns true.
    count = std::min({maximum, remaining, piece});
    std::memcpy(buffer, data_.data() + position_, count);
    if (peek) {
        peekSize_ = piece;
    } else {
        position_ += count;
        peekSize_ = 0;
    }
    return true;
}

bool FailingSink::write(const void*, size_t length, size_t& count) {
    count = 0;
    // A write passes whole or not at all: with 10 allowed, 6 pass, then 5 are refused while 4
    // would still fit.
    if (length > allowed_) return false;
    allowed_ -= length;
    count = length;
    return true;
}
