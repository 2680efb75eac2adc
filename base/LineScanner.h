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
#include <limits>
#include "base/String.h"

// Where the first CR LF of the bytes starts, or nullptr.
const char* findCrLf(const char* data, size_t size);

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
