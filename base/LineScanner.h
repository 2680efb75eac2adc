#pragma once
// The one line rule of every stream: only CR LF ends a line; a lone CR or LF
// is part of the line. Each stream keeps its own buffer and hands the waiting
// bytes to a scanner, which takes what belongs to the current line, says how
// many bytes it used and whether the line is complete. A CR that is the last
// waiting byte is taken and remembered, so a CR LF split across two reads
// (or two chunks of a connection) still ends the line.
//
// A line longer than the scanner's limit stops the scan (TooLong): a stream
// reports it as a failed read, so a peer that never sends a line end cannot
// make the program hold an endless line.

#include <cstddef>
#include <cstring>
#include <limits>
#include "base/String.h"


class LineScanner {
public:
    static constexpr size_t kNoLimit = std::numeric_limits<size_t>::max();

    enum class Step {
        More,      // every byte was taken and the line goes on: feed more
        Complete,  // a CR LF ended the line (not part of `line`)
        TooLong,   // the line went past the limit; `line` holds its start
    };

    explicit LineScanner(size_t limit = kNoLimit) : limit_(limit) {}

    void setLimit(size_t limit) { limit_ = limit; }
    size_t limit() const { return limit_; }

    // Starts a new line: `line` emptied, no CR waiting.
    void begin(String& line) {
        line.clear();
        pendingCr_ = false;
    }
    // Takes bytes of the current line from `data` into `line`; `used` is the
    // number of bytes taken (all of them unless the line completed or went
    // past the limit).
    Step scan(const char* data, size_t size, String& line, size_t& used);
    // The data ended before a CR LF: a remembered CR belongs to the line.
    // False when that CR takes the line past the limit.
    bool finish(String& line);

private:
    size_t limit_;
    bool pendingCr_ = false;
};

// Where the first CR LF of the bytes starts, or nullptr. Inline, with the
// scan: every line of every message passes through them.
inline const char* findCrLf(const char* data, size_t size) {
    const char* stop = data + size;
    for (const char* p = data;
         (p = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(stop - p)))); ++p) {
        if (p + 1 < stop && p[1] == '\n') return p;
    }
    return nullptr;
}

inline LineScanner::Step LineScanner::scan(const char* data, size_t size, String& line, size_t& used) {
    used = 0;
    if (size == 0) return Step::More;
    if (pendingCr_) {
        pendingCr_ = false;
        if (data[0] == '\n') {
            used = 1;
            return Step::Complete;
        }
        // The remembered CR was a lone one; it is part of the line.
        if (line.size() >= limit_) return Step::TooLong;
        line.append('\r');
    }
    const char* end = findCrLf(data, size);
    size_t take = end ? static_cast<size_t>(end - data) : size;
    bool crAtEnd = !end && data[size - 1] == '\r';
    size_t keep = crAtEnd ? take - 1 : take;
    if (keep > limit_ - line.size()) {
        size_t room = limit_ - line.size();
        line.append(data, room);
        used = room;
        return Step::TooLong;
    }
    line.append(data, keep);
    if (end) {
        used = take + 2;
        return Step::Complete;
    }
    pendingCr_ = crAtEnd;
    used = size;
    return Step::More;
}
