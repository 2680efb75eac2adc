#include "mail/Address.h"

#include "mail/HeaderWords.h"

namespace {

constexpr size_t npos = std::string_view::npos;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Reads an address list or one of its entries the way the header grammar
// does: quoted names and comments (with their backslash escapes, comments
// nested), angle brackets, and encoded words, which are whole even when a
// sender left a bare comma in one. `honoured` false reads quotes and
// comments as plain characters: the way a text is read again once one of
// them was left open to its end.
class ListReader {
public:
    ListReader(std::string_view text, bool honoured) : s_(text), honoured_(honoured) {}

    // Walks from `from` to the first `stop` (a comma) outside everything, or
    // to the end when `atComma` is false, and returns its position. On the
    // way notes the last angle bracket opened at the top level (and its
    // end), and whether something was left open.
    size_t entryEnd(size_t from, bool atComma = true, char stop = ',') {
        angleOpen = angleClose = npos;
        leftOpen = false;
        int comment = 0;
        bool quoted = false, angle = false;
        for (size_t i = from; i < s_.size(); ++i) {
            char c = s_[i];
            if (quoted) {
                if (c == '\\') ++i;
                else if (c == '"') quoted = false;
                continue;
            }
            if (comment > 0) {
                if (c == '\\') ++i;
                else if (c == '(') ++comment;
                else if (c == ')') --comment;
                continue;
            }
            if (angle) {
                if (c == '>') {
                    angle = false;
                    angleClose = i;
                } else if (c == '<') {
                    angleOpen = i;   // brackets do not nest: the inner one holds the address
                }
                continue;
            }
            if (c == '=') {
                size_t end = wordEnd(i);
                if (end != npos) i = end - 1;
            } else if (c == '<') {
                angle = true;
                angleOpen = i;
                angleClose = npos;
            } else if (c == stop && atComma) {
                return i;
            } else if (honoured_ && c == '"') {
                quoted = true;
            } else if (honoured_ && c == '(') {
                comment = 1;
            }
        }
        leftOpen = quoted || comment > 0 || angle;
        return s_.size();
    }

    size_t angleOpen = npos, angleClose = npos;
    bool leftOpen = false;

private:
    // The end of the encoded word "=?charset?X?text?=" starting at `at`, or
    // npos. No blank stands inside a word. The searches remember where they
    // ended, so that a list full of unfinished words is still read once.
    size_t wordEnd(size_t at) {
        if (at + 1 >= s_.size() || s_[at + 1] != '?') return npos;
        size_t q1 = s_.find('?', at + 2);
        if (q1 == npos || q1 + 2 >= s_.size() || s_[q1 + 2] != '?') return npos;
        size_t close = nextFrom(q1 + 2, closeFrom_, closeAt_, [&](size_t p) { return s_.find("?=", p); });
        if (close == npos) return npos;
        size_t blank = nextFrom(at, blankFrom_, blankAt_, [&](size_t p) { return s_.find_first_of(" \t\r\n", p); });
        if (blank != npos && blank < close) return npos;
        return close + 2;
    }
    template <class Find>
    static size_t nextFrom(size_t from, size_t& searchedFrom, size_t& found, Find find) {
        if (searchedFrom == npos || from < searchedFrom || (found != npos && found < from)) {
            searchedFrom = from;
            found = find(from);
        }
        return found;
    }

    std::string_view s_;
    bool honoured_;
    size_t closeFrom_ = npos, closeAt_ = npos;
    size_t blankFrom_ = npos, blankAt_ = npos;
};

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The address of an entry without angle brackets: its first blank-separated
// word with an at-sign, comments left out.
String bareAddress(std::string_view text, bool honoured) {
    String word;
    bool quoted = false, hasAt = false;
    int comment = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        char c = i < text.size() ? text[i] : ' ';
        if (honoured) {
            if (comment > 0) {
                if (c == '\\') ++i;
                else if (c == '(') ++comment;
                else if (c == ')') --comment;
                continue;
            }
            if (quoted) {
                word.append(c);
                if (c == '\\' && i + 1 < text.size()) word.append(text[++i]);
                else if (c == '"') quoted = false;
                continue;
            }
            if (c == '"') quoted = true;
            if (c == '(') {
                comment = 1;
                c = ' ';   // a comment ends a word
            }
        }
        if (isBlank(c)) {
            if (hasAt) return word;
            word.clear();
            continue;
        }
        if (c == '@') hasAt = true;
        word.append(c);
    }
    return String();
}

String addressOf(std::string_view text) {
    ListReader reader(text, true);
    reader.entryEnd(0, false);
    bool honoured = true;
    if (reader.leftOpen) {
        // A quote or comment that never closes shelters nothing.
        ListReader plain(text, false);
        plain.entryEnd(0, false);
        reader = plain;
        honoured = false;
    }
    if (reader.angleOpen == npos) return bareAddress(text, honoured);
    size_t end = reader.angleClose == npos ? text.size() : reader.angleClose;
    std::string_view inner = trimmed(text.substr(reader.angleOpen + 1, end - reader.angleOpen - 1));
    // An old source route ("<@relay:user@host>") leads to the address.
    if (!inner.empty() && inner.front() == '@' && inner.find(':') != npos) inner = trimmed(inner.substr(inner.find(':') + 1));
    if (inner.find('@') == npos) return String();
    return String(inner);
}

void split(std::string_view text, LockedArray& list, bool decode) {
    ListReader reader(text, true);
    bool plain = false;   // after something left open: every comma splits
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && isBlank(text[pos])) ++pos;
        size_t end = plain ? npos : reader.entryEnd(pos);
        if (plain || reader.leftOpen) {
            plain = true;
            end = text.find(',', pos);
            if (end == npos) end = text.size();
        }
        if (end > pos) {
            std::string_view entry = text.substr(pos, end - pos);
            list.append(new String(decode ? decodeAddressEntry(entry) : String(entry)));
        }
        pos = end + 1;
    }
}

// Whether a decoded display name would read as something else than one
// name: a separator or bracket at its top level, or a quote left open.
bool readsAsOneName(std::string_view name) {
    ListReader reader(name, true);
    if (reader.entryEnd(0) != name.size() || reader.leftOpen || reader.angleOpen != npos) return false;
    bool quoted = false;
    int comment = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (quoted || comment > 0) {
            if (c == '\\') ++i;
            else if (quoted && c == '"') quoted = false;
            else if (comment > 0 && c == '(') ++comment;
            else if (comment > 0 && c == ')') --comment;
            continue;
        }
        if (c == '"') quoted = true;
        else if (c == '(') comment = 1;
        else if (c == ';' || c == ':' || c == '@' || c == '>' || c == '[' || c == ']') return false;
    }
    return true;
}

}  // namespace

String extractAddress(std::string_view text) { return addressOf(text); }

void splitAddressList(std::string_view text, LockedArray& list) { split(text, list, false); }

void splitEncodedAddressList(std::string_view text, LockedArray& list) { split(text, list, true); }

String decodeAddressEntry(std::string_view entry) {
    if (entry.find("=?") == npos) return String(entry);
    ListReader reader(entry, true);
    reader.entryEnd(0);
    if (reader.leftOpen || reader.angleOpen == npos) return decodeHeaderWords(entry);
    std::string_view phrase = entry.substr(0, reader.angleOpen);
    String name = decodeHeaderWords(phrase);
    if (phrase.find("=?") == npos || readsAsOneName(name.view())) return name + decodeHeaderWords(entry.substr(reader.angleOpen)).view();
    // The name goes in quotes, its own quotes and backslashes escaped; the
    // blanks around it stay outside.
    size_t first = 0, last = name.size();
    while (first < last && isBlank(name[first])) ++first;
    while (last > first && isBlank(name[last - 1])) --last;
    String out(name.view().substr(0, first));
    out.append('"');
    for (size_t i = first; i < last; ++i) {
        if (name[i] == '"' || name[i] == '\\') out.append('\\');
        out.append(name[i]);
    }
    out.append('"');
    out += name.view().substr(last);
    out += decodeHeaderWords(entry.substr(reader.angleOpen)).view();
    return out;
}

size_t addressListEnd(std::string_view text) {
    ListReader reader(text, true);
    size_t end = reader.entryEnd(0, true, ';');
    if (!reader.leftOpen) return end;
    size_t plain = text.find(';');
    return plain == npos ? text.size() : plain;
}

void clearStringList(LockedArray& list) {
    LockHolder holder(list.lock());
    for (int32_t i = 0; i < list.count(); ++i) delete list.get<String>(i);
    list.clear();
}
