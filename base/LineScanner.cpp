#include "base/LineScanner.h"

#include <cstring>

const char* findCrLf(const char* data, size_t size) {
    const char* stop = data + size;
    for (const char* p = data;
         (p = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(stop - p)))); ++p) {
        if (p + 1 < stop && p[1] == '\n') return p;
    }
    return nullptr;
}

LineScanner::Step LineScanner::scan(const char* data, size_t size, String& line, size_t& used) {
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

bool LineScanner::finish(String& line) {
    if (!pendingCr_) return true;
    pendingCr_ = false;
    if (line.size() >= limit_) return false;
    line.append('\r');
    return true;
}
