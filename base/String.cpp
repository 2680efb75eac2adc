/*
 * Searches, cuts, trims and case-folds text byte by byte. Case mapping follows the single-byte
 * Windows-1252 layout and ignores the locale, and the comparisons build on it. Positions are int
 * indexes with -1 for not found, while the editing methods change the string in place and mostly
 * return it for chaining.
 */
#include "base/String.h"

#include <algorithm>

char upperChar(char c) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
    // 0xE9 becomes 0xC9. The division sign 0xF7 lies inside the range but has no case, and 0xFF is
    // handled below because subtracting 32 would give 0xDF, the sharp s.
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 32);
    switch (u) {
    case 0x9A: return static_cast<char>(0x8A);  // s caron
    case 0x9C: return static_cast<char>(0x8C);  // oe
    case 0x9E: return static_cast<char>(0x8E);  // z caron
    case 0xFF: return static_cast<char>(0x9F);  // y diaeresis
    default: return c;
    }
}

char lowerChar(char c) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
    // 0xD7 is the multiplication sign, which has no lower case.
    if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<char>(u + 32);
    switch (u) {
    case 0x8A: return static_cast<char>(0x9A);
    case 0x8C: return static_cast<char>(0x9C);
    case 0x8E: return static_cast<char>(0x9E);
    case 0x9F: return static_cast<char>(0xFF);
    default: return c;
    }
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && upperChar(a[i]) != upperChar(b[i])) return false;
    return true;
}

int compareIgnoreCase(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Unsigned values make accented letters sort after ASCII. Folding to upper case puts an
        // underscore (0x5F) after every ASCII letter.
        auto x = static_cast<unsigned char>(upperChar(a[i]));
        auto y = static_cast<unsigned char>(upperChar(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

String String::fromInt(int64_t n) { return String(std::to_string(n)); }

int String::find(std::string_view text, int start, int limit) const {
    if (start < 0) start = 0;
    if (static_cast<size_t>(start) > text_.size()) return -1;
    size_t at = text_.find(text, static_cast<size_t>(start));
    if (at == std::string::npos) return -1;
    int index = static_cast<int>(at);
    // The limit is the last index at which a match may start, not the end of the searched range:
    // "b" in "aab" is found with limit 2 but not with limit 1.
    if (limit != -1 && index > limit) return -1;
    return index;
}

int String::find(char c, int start) const {
    if (start < 0) start = 0;
    size_t at = text_.find(c, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int String::rfind(std::string_view text) const {
    int last = -1;
    // Moving on by one byte also finds overlapping matches: "aa" in "aaa" gives 1. An empty text
    // ends the loop too, since find refuses a start past the length.
    for (int at = find(text, 0); at != -1; at = find(text, at + 1)) last = at;
    return last;
}

String String::mid(int start, int count) const {
    int len = length();
    if (start < 0 || start >= len) return String();
    // A negative count means the rest of the text. Comparing with len - start avoids the overflow
    // that start + count could cause; mid(3, 10) of "abcde" gives "de".
    if (count < 0 || count > len - start) count = len - start;
    return String(text_.substr(static_cast<size_t>(start), static_cast<size_t>(count)));
}

String String::right(int n) const {
    if (n <= 0) return String();
    if (n >= length()) return *this;
    return mid(length() - n, n);
}

String& String::upper() {
    for (char& c : text_) c = upperChar(c);
    return *this;
}

String& String::lower() {
    for (char& c : text_) c = lowerChar(c);
    return *this;
}

String& String::padLeft(int width, char fill) {
    if (length() < width) text_.insert(0, static_cast<size_t>(width - length()), fill);
    return *this;
}

// Only spaces are removed; tabs and line ends stay.
String& String::trimLeft() {
    size_t n = 0;
    while (n < text_.size() && text_[n] == ' ') ++n;
    text_.erase(0, n);
    return *this;
}

String& String::trimRight() {
    size_t n = text_.size();
    while (n > 0 && text_[n - 1] == ' ') --n;
    text_.resize(n);
    return *this;
}

String& String::replaceAll(std::string_view what, std::string_view with) {
    // An empty search text would match without advancing, so the loop would never end.
    if (what.empty()) return *this;
    std::string out;
    size_t pos = 0;
    // The search resumes behind each match in the old text, so inserted text is not searched
    // again: replacing "a" by "aa" in "aba" gives "aabaa".
    for (size_t at; (at = text_.find(what, pos)) != std::string::npos; pos = at + what.size()) {
        out.append(text_, pos, at - pos);
        out.append(with);
    }
    // Every match moves pos forward, so zero means none was found.
    if (pos == 0) return *this;
    out.append(text_, pos, std::string::npos);
    text_ = std::move(out);
    return *this;
}

// Cuts off and returns the part before the separator: " a,b" split at "," returns "a" and leaves
// "b". Without a separator the result is empty and the text keeps everything but its leading
// spaces, so the caller must take the last part from the string itself.
String String::splitFirst(std::string_view separator) {
    trimLeft();
    int at = find(separator);
    if (at < 0) return String();
    String head = left(at);
    text_.erase(0, static_cast<size_t>(at) + 1);
    return head;
}

bool String::startsWith(std::string_view prefix, bool caseSensitive) const {
    if (prefix.size() > text_.size()) return false;
    std::string_view head(text_.data(), prefix.size());
    return caseSensitive ? head == prefix : ::equalsIgnoreCase(head, prefix);
}

bool String::endsWith(std::string_view suffix, bool caseSensitive) const {
    // Keeps the subtraction below from going under zero; an empty suffix matches.
    if (suffix.size() > text_.size()) return false;
    std::string_view tail(text_.data() + text_.size() - suffix.size(), suffix.size());
    return caseSensitive ? tail == suffix : ::equalsIgnoreCase(tail, suffix);
}

bool String::equalsIgnoreCase(std::string_view other) const { return ::equalsIgnoreCase(text_, other); }
