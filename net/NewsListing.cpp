#include "net/NewsListing.h"

#include <cstdio>

namespace {

// String::splitFirst on a view: drops leading blanks; with a tab returns the
// text before it and moves past it; without one returns "" and keeps the rest.
std::string_view takeField(std::string_view& rest) {
    size_t start = rest.find_first_not_of(' ');
    rest = start == std::string_view::npos ? std::string_view() : rest.substr(start);
    size_t tab = rest.find('\t');
    if (tab == std::string_view::npos) return {};
    std::string_view field = rest.substr(0, tab);
    rest = rest.substr(tab + 1);
    return field;
}

int64_t leadingDigits(std::string_view text, int64_t limit) {
    size_t pos = text.find_first_not_of(' ');
    if (pos == std::string_view::npos) return 0;
    int64_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10 + (text[pos] - '0');
        if (value > limit) return limit;
    }
    return value;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

void parseOverviewLine(std::string_view line, OverviewRecord& record) {
    // Assigned in place, so that a record read line after line keeps its
    // buffers (a listing has tens of thousands of lines).
    std::string_view rest = line;
    record.number = static_cast<int32_t>(leadingDigits(takeField(rest), INT32_MAX));
    record.subject.str().assign(takeField(rest));
    record.from.str().assign(takeField(rest));
    record.date.str().assign(takeField(rest));
    record.messageId.str().assign(takeField(rest));
    record.references.str().assign(takeField(rest));
    record.bytes = leadingDigits(takeField(rest), INT64_MAX / 16);
    record.lines = static_cast<int32_t>(leadingDigits(rest, INT32_MAX));
}

bool parseGroupLine(std::string_view line, GroupRecord& record) {
    record = GroupRecord();
    size_t pos = 0;
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    size_t start = pos;
    while (pos < line.size() && !isBlank(line[pos])) ++pos;
    if (pos == start) return false;
    record.name = String(line.substr(start, pos - start));
    int64_t numbers[2];
    std::string_view tail = line.substr(pos);
    // The two numbers, then one character after any blanks. Big binary
    // groups have article numbers past 32 bits: held at the largest value,
    // so that one such line does not fail the whole list.
    size_t p = 0;
    for (int i = 0; i < 2; ++i) {
        while (p < tail.size() && isBlank(tail[p])) ++p;
        bool negative = p < tail.size() && tail[p] == '-';
        if (p < tail.size() && (tail[p] == '-' || tail[p] == '+')) ++p;
        size_t digits = p;
        int64_t value = 0;
        for (; p < tail.size() && tail[p] >= '0' && tail[p] <= '9'; ++p)
            if (value <= INT32_MAX) value = value * 10 + (tail[p] - '0');
        if (p == digits) return false;
        if (value > INT32_MAX) value = INT32_MAX;
        numbers[i] = negative ? -value : value;
    }
    while (p < tail.size() && isBlank(tail[p])) ++p;
    if (p >= tail.size()) return false;
    record.first = static_cast<int32_t>(numbers[0]);
    record.second = static_cast<int32_t>(numbers[1]);
    record.postingAllowed = tail[p] == 'y' || tail[p] == 'Y';
    return true;
}

String newGroupsDateTime(const SystemTime& since) {
    char text[32];
    std::snprintf(text, sizeof text, "%02u%02u%02u %02u%02u%02u", static_cast<unsigned>(since.year % 100),
                  static_cast<unsigned>(since.month % 100), static_cast<unsigned>(since.day % 100),
                  static_cast<unsigned>(since.hour % 100), static_cast<unsigned>(since.minute % 100),
                  static_cast<unsigned>(since.second % 100));
    return String(text);
}
