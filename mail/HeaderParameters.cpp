#include "mail/HeaderParameters.h"

#include <algorithm>

namespace {

// Numbered pieces beyond this are dropped: no real name needs them, and a
// hostile field must not make the join costly.
constexpr int kMaxSection = 999;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "%E2%82%AC" as the three bytes; a '%' without two hex digits stays.
void appendPercentDecoded(String& out, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        int high = 0, low = 0;
        if (text[i] == '%' && i + 2 < text.size() &&
            (high = hexValue(text[i + 1])) >= 0 && (low = hexValue(text[i + 2])) >= 0) {
            out.append(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            out.append(text[i]);
        }
    }
}

// "charset'language'text": the charset, and the text after the second quote.
// Without two quotes the whole value is text.
std::string_view splitCharset(std::string_view value, String* charset) {
    size_t first = value.find('\'');
    size_t second = first == std::string_view::npos ? first : value.find('\'', first + 1);
    if (second == std::string_view::npos) return value;
    if (charset) *charset = String(value.substr(0, first));
    return value.substr(second + 1);
}

}  // namespace

void HeaderParameters::addLine(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        size_t semicolon = text.find(';', at);
        size_t eq = text.find('=', at);
        if (eq == std::string_view::npos) return;
        if (semicolon != std::string_view::npos && semicolon < eq) {
            at = semicolon + 1;   // a piece without '=' is not a parameter
            continue;
        }
        std::string_view rawName = trimBlanks(text.substr(at, eq - at));
        size_t v = eq + 1;
        while (v < text.size() && isBlank(text[v])) ++v;
        String value;
        if (v < text.size() && text[v] == '"') {
            // A quoted value ends at its closing quote; a backslash keeps a
            // quote or a backslash inside it. Without a closing quote it runs
            // to the end of the line, less a trailing ';'.
            size_t i = v + 1;
            bool closed = false;
            for (; i < text.size(); ++i) {
                char c = text[i];
                if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
                    value.append(text[++i]);
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    value.append(c);
                }
            }
            if (!closed && value.size() > 0 && value.str().back() == ';') value.resize(value.size() - 1);
            size_t next = closed ? text.find(';', i + 1) : std::string_view::npos;
            at = next == std::string_view::npos ? text.size() : next + 1;
        } else {
            // An unquoted value runs to the next ';'; blanks inside stay
            // (broken senders write filename=Fattura marzo.pdf), blanks after it go.
            size_t stop = text.find(';', v);
            value = String(trimBlanks(text.substr(v, stop == std::string_view::npos ? std::string_view::npos : stop - v)));
            at = stop == std::string_view::npos ? text.size() : stop + 1;
        }
        if (rawName.empty()) continue;
        Entry entry{String(), -1, false, std::move(value)};
        std::string_view name = rawName;
        if (name.back() == '*') {
            entry.extended = true;
            name.remove_suffix(1);
        }
        size_t star = name.find('*');
        if (star != std::string_view::npos) {
            std::string_view digits = name.substr(star + 1);
            if (digits.empty() || digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            entry.section = std::stoi(std::string(digits));
            name = name.substr(0, star);
        }
        entry.name = String(name);
        entries_.push_back(std::move(entry));
    }
}

bool HeaderParameters::find(std::string_view name, String& value, String* charset, bool* longForm) const {
    if (charset) charset->clear();
    if (longForm) *longForm = true;
    // The long form in one piece.
    for (const Entry& e : entries_) {
        if (e.section >= 0 || !e.extended || !equalsIgnoreCase(e.name.view(), name)) continue;
        value.clear();
        appendPercentDecoded(value, splitCharset(e.value.view(), charset));
        return true;
    }
    // The numbered pieces, from 0 on while they follow each other; of a number
    // given twice the first counts.
    std::vector<const Entry*> pieces;
    for (const Entry& e : entries_)
        if (e.section >= 0 && e.section <= kMaxSection && equalsIgnoreCase(e.name.view(), name)) pieces.push_back(&e);
    if (!pieces.empty()) {
        std::stable_sort(pieces.begin(), pieces.end(), [](const Entry* a, const Entry* b) { return a->section < b->section; });
        if (pieces.front()->section == 0) {
            value.clear();
            int expected = 0;
            for (const Entry* e : pieces) {
                if (e->section < expected) continue;   // a repeated number
                if (e->section > expected) break;      // a gap ends the name
                std::string_view text = e->value.view();
                if (e->extended) {
                    if (e->section == 0) text = splitCharset(text, charset);
                    appendPercentDecoded(value, text);
                } else {
                    value.append(text);
                }
                ++expected;
            }
            return true;
        }
    }
    if (longForm) *longForm = false;
    for (const Entry& e : entries_) {
        if (e.section >= 0 || e.extended || !equalsIgnoreCase(e.name.view(), name)) continue;
        value = e.value;
        return true;
    }
    return false;
}
