/*
 * Reads come from a position that moves through a String owned elsewhere, while writes go to its
 * end and leave that position alone, so written text can be read back later.
 */
#include "base/StringStream.h"

#include <cstring>
#include "base/LineScanner.h"

bool StringStream::read(void* buffer, size_t maximum, size_t& count, bool peek) {
    // The text can be shortened through text() behind the position; without this test the unsigned
    // subtraction would wrap to a huge count.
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
    LineScanner scanner;
    scanner.begin(line);
    if (position_ >= text_.size()) return false;
    size_t used = 0;
    LineScanner::Step step = scanner.scan(text_.data() + position_, text_.size() - position_, line, used);
    position_ += used;
    // From here false does not mean nothing was consumed: the position has already moved past what
    // the scan used.
    if (step == LineScanner::Step::Complete) return true;
    scanner.finish(line);
    return false;
}

bool StringStream::writeLine(std::string_view text, size_t& count) {
    text_.append(text);
    text_.append("\r\n");
    count = text.size() + 2;
    return true;
}
