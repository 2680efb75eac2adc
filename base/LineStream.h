#pragma once
// The stream interface of files, strings, sockets, protocol clients and
// mailbox accesses. Lines travel without their CR LF and have no length limit:
// a line of any length arrives whole in a growable String.

#include <cstddef>
#include "base/String.h"

class LineStream {
public:
    virtual ~LineStream() = default;

    // Reads at most `maximum` bytes; with `peek` the bytes stay waiting.
    // False on an error; a read of 0 bytes at the end is true with count 0.
    virtual bool read(void* buffer, size_t maximum, size_t& count, bool peek) = 0;
    virtual bool write(const void* data, size_t length, size_t& count) = 0;
    virtual bool atEnd() = 0;

    // One line without its terminator. Only CR LF ends a line. True when a
    // CR LF ended it; false at the end of the data, with `line` holding the
    // unterminated rest (possibly empty).
    virtual bool readLine(String& line);
    // For readers that want every line and not how it ended: true while a
    // line was read, an unterminated last line included (the call after it
    // gives false with `line` empty).
    bool nextLine(String& line) { return readLine(line) || !line.isEmpty(); }
    // The text followed by CR LF; `count` is the number of bytes written.
    virtual bool writeLine(std::string_view text, size_t& count);

    bool writeLine(std::string_view text) { size_t n; return writeLine(text, n); }
    bool writeAll(std::string_view data) { size_t n; return write(data.data(), data.size(), n) && n == data.size(); }
};
