#include "base/LineStream.h"

#include <cstring>

namespace {
// Takes n bytes that a peek has shown to be waiting; a stream may hand them
// out in several pieces.
bool consume(LineStream& stream, char* buffer, size_t n) {
    while (n > 0) {
        size_t got = 0;
        if (!stream.read(buffer, n, got, false) || got == 0) return false;
        buffer += got;
        n -= got;
    }
    return true;
}
}  // namespace

// Peek-and-consume: only CR LF ends a line; a CR at the end of a peek is left
// waiting so that a CR LF split across two reads is still seen.
bool LineStream::readLine(String& line) {
    line.clear();
    char buffer[4096];
    for (;;) {
        size_t got = 0;
        if (!read(buffer, sizeof buffer, got, true) || got == 0) return false;
        const char* end = nullptr;
        for (size_t i = 0; i + 1 < got; ++i)
            if (buffer[i] == '\r' && buffer[i + 1] == '\n') { end = buffer + i; break; }
        size_t take;
        if (end) {
            take = static_cast<size_t>(end - buffer) + 2;
        } else {
            take = got;
            if (buffer[got - 1] == '\r') {
                if (got == 1) {
                    // A lone CR is all that is waiting: it may be the start of a
                    // CR LF, or the last byte of the data.
                    if (!consume(*this, buffer, 1)) return false;
                    char next[2];
                    size_t n = 0;
                    if (read(next, 1, n, true) && n == 1 && next[0] == '\n') {
                        read(next, 1, n, false);
                        return true;
                    }
                    line.append('\r');
                    continue;
                }
                take = got - 1;
            }
        }
        if (!consume(*this, buffer, take)) return false;
        if (end) {
            line.append(buffer, take - 2);
            return true;
        }
        line.append(buffer, take);
    }
}

bool LineStream::writeLine(std::string_view text, size_t& count) {
    count = 0;
    size_t n = 0;
    if (!text.empty()) {
        if (!write(text.data(), text.size(), n)) return false;
        count = n;
    }
    if (!write("\r\n", 2, n)) return false;
    count += n;
    return true;
}
