/*
 * Scans decimal numbers out of server reply text. The parsers share one scanner, scanOne, which
 * moves a position forward, so each number is looked for where the previous one stopped. They
 * differ in whether a sign is taken, and in whether a number over the limit ends the scan or is
 * held at it.
 */
#include "net/ReplyParsing.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// One number at `pos` (after blanks); false when there is none or it
// exceeds `limit`.
bool scanOne(std::string_view text, size_t& pos, bool allowSign, uint64_t limit, int64_t& value,
             bool hold = false) {
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    bool negative = false;
    if (allowSign && pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Marks the first digit, so that text without one fails the check after the loop.
    size_t start = pos;
    uint64_t n = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        n = n * 10 + static_cast<uint64_t>(text[pos] - '0');
        // Checked after every digit, so n cannot overflow with the 32-bit limits used here. Once
        // held, a further digit exceeds the limit again and is simply swallowed.
        if (n > limit) {
            if (!hold) return false;
            n = limit;
        }
        ++pos;
    }
    if (pos == start) return false;
    value = negative ? -static_cast<int64_t>(n) : static_cast<int64_t>(n);
    return true;
}

}  // namespace

int scanNumbers(std::string_view text, std::string_view prefix, uint64_t* values, int count,
                bool holdLast) {
    if (text.substr(0, prefix.size()) != prefix) return 0;
    size_t pos = prefix.size();
    int read = 0;
    while (read < count) {
        int64_t v;
        // With count 2 and holdLast, "3 5000000000" gives 3 and 4294967295; an oversized first
        // number still ends the scan.
        if (!scanOne(text, pos, false, UINT32_MAX, v, holdLast && read == count - 1)) break;
        values[read++] = static_cast<uint64_t>(v);
    }
    return read;
}

bool parseScanLine(std::string_view line, uint32_t& number, uint32_t& size) {
    size_t pos = 0;
    int64_t n = 0, octets = 0;
    // No blanks before the number, at least one between the two.
    if (line.empty() || line[0] < '0' || line[0] > '9') return false;
    if (!scanOne(line, pos, false, UINT32_MAX, n) || n == 0) return false;
    if (pos >= line.size() || (line[pos] != ' ' && line[pos] != '\t')) return false;
    if (!scanOne(line, pos, false, UINT32_MAX, octets, true)) return false;
    // "12 3400 more" passes, "12 3400x" does not; number and size are written only after this last
    // check.
    if (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') return false;
    number = static_cast<uint32_t>(n);
    size = static_cast<uint32_t>(octets);
    return true;
}

int scanSignedNumbers(std::string_view text, int64_t* values, int count) {
    size_t pos = 0;
    int read = 0;
    while (read < count) {
        int64_t v;
        if (!scanOne(text, pos, true, INT32_MAX, v)) break;
        values[read++] = v;
    }
    return read;
}
