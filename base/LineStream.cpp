#include "base/LineStream.h"

#include <cstring>
#include "base/LineScanner.h"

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

// Peek, scan, then take what the scan used: the scanner remembers a CR that
// ended a peek, so the stream may hand out its bytes in pieces of any size.
bool LineStream::readLine(String& line) {
    LineScanner scanner;
    scanner.begin(line);
    char buffer[4096];
    for (;;) {
        size_t got = 0;
        if (!read(buffer, sizeof buffer, got, true)) return false;
        if (got == 0) {
            scanner.finish(line);
            return false;
        }
        size_t used = 0;
        LineScanner::Step step = scanner.scan(buffer, got, line, used);
        if (!consume(*this, buffer, used)) return false;
        if (step == LineScanner::Step::Complete) return true;
        if (step == LineScanner::Step::TooLong) return false;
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
