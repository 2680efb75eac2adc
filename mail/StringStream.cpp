/*
 * Keeps a text in memory and lets it be read and written like a stream. Writes append at the end
 * and leave position_ alone; byte reads and line reads share position_, so they can be mixed and
 * pick up text written later.
 */
#include "mail/StringStream.h"

#include <cstring>

bool StringStream::read(void* buffer, size_t maximum, size_t& count, bool peek) {
    size_t remaining = position_ < text_.size() ? text_.size() - position_ : 0;
    count = maximum < remaining ? maximum : remaining;
    if (count) std::memcpy(buffer, text_.data() + position_, count);
    if (!peek) position_ += count;
    return true;
}

bool StringStream::write(const void* data, size_t length, size_t& count) {
    text_.append(static_cast<const char*>(data), length);
    count = length;
    return true;
}

bool StringStream::readLine(String& line) {
    line.clear();
    size_t size = text_.size();
    if (position_ >= size) return false;
    const char* base = text_.data();
    const char* start = base + position_;
    const char* stop = base + size;
    // A CR without an LF after it stays in the line: "a\rb\r\nc" gives "a\rb" and moves position_
    // to 5, then gives "c".
    for (const char* p = start; (p = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(stop - p)))); ++p) {
        if (p + 1 < stop && p[1] == '\n') {
            line.append(start, static_cast<size_t>(p - start));
            position_ = static_cast<size_t>(p - base) + 2;
            return true;
        }
    }
    // Text after the last CR LF still counts as a line, but a text that ends in CR LF yields no
    // extra empty one.
    line.append(start, static_cast<size_t>(stop - start));
    position_ = size;
    return true;
}

bool StringStream::writeLine(std::string_view text, size_t& count) {
    text_.append(text);
    text_.append("\r\n");
    count = text.size() + 2;
    return true;
}
