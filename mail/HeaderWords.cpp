#include "mail/HeaderWords.h"

#include "mail/Base64.h"
#include "mail/QuotedPrintable.h"
#include "base/StringStream.h"

namespace {

// Q text: '_' is a space, then the escapes of quoted-printable. A trailing '='
// is text here, not a soft break.
void appendQ(String& out, std::string_view text) {
    String spaced(text);
    for (char& c : spaced.str())
        if (c == '_') c = ' ';
    StringStream sink(out);
    QuotedPrintableDecoder decoder(sink);
    decoder.feed(spaced.view());
    bool soft = false;
    decoder.endLine(soft);
    if (soft) out.append('=');
}

void appendB(String& out, std::string_view text) {
    StringStream sink(out);
    Base64Decoder decoder(sink);
    decoder.feed(text);
    decoder.endLine();
}

bool onlyLinearBlanks(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

}  // namespace

String decodeHeaderWords(std::string_view line) {
    if (line.find("=?") == std::string_view::npos) return String(line);
    String out;
    out.reserve(line.size());
    size_t copied = 0;   // line[copied..] is not yet in out
    size_t scan = 0;
    // Where the last search for "?=" ended; remembered so that a line full of
    // unterminated words is not searched again and again.
    size_t closeFrom = 0, closeAt = std::string_view::npos;
    bool closeKnown = false;
    bool afterWord = false;   // line[copied] is right after a decoded word
    for (;;) {
        size_t start = line.find("=?", scan);
        if (start == std::string_view::npos) break;
        size_t q1 = line.find('?', start + 2);
        if (q1 == std::string_view::npos) break;
        size_t q2 = line.find('?', q1 + 1);
        if (q2 == std::string_view::npos) break;
        char letter = line[q2 - 1];
        size_t close;
        if (closeKnown && closeFrom <= q2 + 1 && (closeAt == std::string_view::npos || closeAt >= q2 + 1)) {
            close = closeAt;
        } else {
            close = line.find("?=", q2 + 1);
            closeFrom = q2 + 1;
            closeAt = close;
            closeKnown = true;
        }
        bool b = letter == 'B' || letter == 'b';
        bool q = letter == 'Q' || letter == 'q';
        if ((!b && !q) || close == std::string_view::npos) {
            scan = start + 2;
            continue;
        }
        // Blanks between two words only fold the line: they are no text.
        std::string_view between = line.substr(copied, start - copied);
        if (!(afterWord && onlyLinearBlanks(between))) out.append(between);
        std::string_view text = line.substr(q2 + 1, close - (q2 + 1));
        if (b) appendB(out, text);
        else appendQ(out, text);
        copied = scan = close + 2;
        afterWord = true;
    }
    out.append(line.substr(copied));
    return out;
}

namespace {

// A value whose one word would pass this many octets is written as several
// words on folded lines (a header line may hold at most 998, and the field
// name stands before it).
constexpr size_t kLongestWord = 880;
// The longest of those words, as encoded words should be.
constexpr size_t kFoldedWord = 75;

// Charsets in which a word may end after any character: UTF-8 (whose
// characters are kept whole) and the charsets of one byte per character.
// In the others (several bytes per character, shift states) a cut could
// fall inside a character, so their value stays one word.
bool cutsAnywhere(std::string_view charset) {
    auto starts = [&](std::string_view prefix) {
        return charset.size() >= prefix.size() && equalsIgnoreCase(charset.substr(0, prefix.size()), prefix);
    };
    return equalsIgnoreCase(charset, "utf-8") || equalsIgnoreCase(charset, "utf8") || equalsIgnoreCase(charset, "us-ascii") ||
           starts("windows-") || starts("iso-8859-") || starts("koi8-") || starts("cp125");
}

// One byte as Q text, as the single word writes it.
void appendQByte(String& out, unsigned char c) {
    if (c == ' ') {
        out.append('_');
    } else if (c > ' ' && c < 0x7F && c != '=' && c != '?' && c != '_') {
        out.append(static_cast<char>(c));
    } else {
        out.append('=');
        out.append(hexDigit(c >> 4));
        out.append(hexDigit(c & 15));
    }
}

// The value as words of at most kFoldedWord octets, each after the first on
// a line of its own. A UTF-8 character (a byte and up to three continuation
// bytes after it) is never cut.
String foldedWords(std::string_view value, std::string_view charset) {
    const String head = "=?" + String(charset) + "?Q?";
    const size_t room = kFoldedWord > head.size() + 2 + 12 ? kFoldedWord - head.size() - 2 : 12;
    String out, word, piece;
    for (size_t i = 0; i < value.size();) {
        piece.clear();
        size_t end = i + 1;
        while (end < value.size() && end - i < 4 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) ++end;
        for (size_t k = i; k < end; ++k) appendQByte(piece, static_cast<unsigned char>(value[k]));
        if (!word.isEmpty() && word.size() + piece.size() > room) {
            if (!out.isEmpty()) out += "\r\n ";
            out += head + word + "?=";
            word.clear();
        }
        word += piece;
        i = end;
    }
    if (!out.isEmpty()) out += "\r\n ";
    out += head + word + "?=";
    return out;
}

}  // namespace

String encodeHeaderWord(std::string_view value, std::string_view charset) {
    String encoded = encodeQuotedPrintable(value);
    if (encoded.find('=') < 0) return String(value);
    encoded.replaceAll("?", "=3F");
    encoded.replaceAll("_", "=5F");
    for (char& c : encoded.str())
        if (c == ' ') c = '_';
    String word = "=?" + String(charset) + "?Q?" + encoded + "?=";
    if (word.size() <= kLongestWord || !cutsAnywhere(charset)) return word;
    return foldedWords(value, charset);
}

namespace {

bool hasEightBit(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return true;
    return false;
}

// A display name as a Q word: in a phrase only letters, digits and !*+-/
// stand for themselves (a quote, a comma or a parenthesis would end it).
String encodePhrase(std::string_view name, std::string_view charset) {
    static const char hex[] = "0123456789ABCDEF";
    String out = "=?" + String(charset) + "?Q?";
    for (unsigned char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '!' ||
                     c == '*' || c == '+' || c == '-' || c == '/';
        if (plain) {
            out.append(static_cast<char>(c));
        } else if (c == ' ') {
            out.append('_');
        } else {
            out.append('=');
            out.append(hex[c >> 4]);
            out.append(hex[c & 15]);
        }
    }
    out.append("?=");
    return out;
}

String encodeAddress(std::string_view entry, std::string_view charset) {
    if (!hasEightBit(entry)) return String(entry);
    size_t angle = entry.rfind('<');
    if (angle == std::string_view::npos) return String(entry);   // no display name to encode
    size_t start = 0;
    while (start < angle && (entry[start] == ' ' || entry[start] == '\t')) ++start;
    std::string_view name = entry.substr(start, angle - start);
    // One space before the address stays outside the word, as usual; other
    // blanks go inside it, so that the name reads back exactly.
    std::string_view after;
    if (name.size() >= 2 && name.back() == ' ' && name[name.size() - 2] != ' ' && name[name.size() - 2] != '\t') {
        after = " ";
        name.remove_suffix(1);
    }
    String bare;
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        name = name.substr(1, name.size() - 2);
        for (size_t i = 0; i < name.size(); ++i) {
            if (name[i] == '\\' && i + 1 < name.size()) ++i;
            bare.append(name[i]);
        }
    } else {
        bare = String(name);
    }
    if (!hasEightBit(bare.view())) return String(entry);
    String out(entry.substr(0, start));
    out += encodePhrase(bare.view(), charset).view();
    out += after;
    out += entry.substr(angle);
    return out;
}

}  // namespace

String encodeAddressList(std::string_view list, std::string_view charset) {
    if (!hasEightBit(list)) return String(list);
    String out;
    size_t start = 0;
    bool quoted = false;
    for (size_t i = 0; i <= list.size(); ++i) {
        if (i < list.size()) {
            char c = list[i];
            if (c == '\\' && quoted && i + 1 < list.size()) {
                ++i;
                continue;
            }
            if (c == '"') quoted = !quoted;
            if (c != ',' || quoted) continue;
        }
        out += encodeAddress(list.substr(start, i - start), charset).view();
        if (i < list.size()) out.append(',');
        start = i + 1;
    }
    return out;
}
