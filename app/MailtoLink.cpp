/*
 * Splits a mailto: link into addresses, subject and body for a new message window. The link is cut
 * at '?', '&' and '=' first and percent-decoded afterwards, so an encoded separator stays part of
 * its value. A field with characters it may not hold is left out and named in refused, while the
 * rest of the link is still used.
 */
#include "app/MailtoLink.h"

#include "mail/DisplayText.h"

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The message window takes a link's values as message text.
String messageText(const std::string& bytes) { return displayText(bytes); }

// The length is given because the string would otherwise end before the NUL.
bool hasLineBreakOrNul(const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

// Addresses separated by commas, blanks around them dropped.
void addAddresses(std::vector<String>& list, const std::string& value) {
    size_t start = 0;
    // With <=, the text after the last comma is handled too, and an empty value ends after one
    // round. "a, ,b" adds a and b; the blank entry is dropped.
    while (start <= value.size()) {
        size_t comma = value.find(',', start);
        if (comma == std::string::npos) comma = value.size();
        std::string one = value.substr(start, comma - start);
        const size_t first = one.find_first_not_of(" \t");
        const size_t last = one.find_last_not_of(" \t");
        if (first != std::string::npos) list.push_back(messageText(one.substr(first, last - first + 1)));
        start = comma + 1;
    }
}

// CR LF for every line break, whatever the link used.
std::string withCrLf(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out += "\r\n";
            // Skips the LF of a CR LF pair, which would otherwise count as a second break:
            // "a\r\nb\n" gives two breaks, not three.
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else if (s[i] == '\n') {
            out += "\r\n";
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // "%41" becomes 4 * 16 + 1 = 65, the letter A. An incomplete or non-hex sequence such as
        // "100%" or "%zz" stays as it is, and '+' is not turned into a blank. Decoding happens
        // once: "%2541" gives "%41".
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool parseMailtoLink(const std::string& text, MailtoLink& link) {
    // Cleared first, so nothing from an earlier link remains, even when false is returned.
    link = MailtoLink();
    if (text.size() < 7 || !equalsIgnoreCase(std::string_view(text).substr(0, 7), "mailto:")) return false;
    const std::string rest = text.substr(7);
    const size_t question = rest.find('?');
    // Without a '?' the position is npos and substr takes the whole rest. A bare "mailto:" is
    // valid and gives no addresses.
    const std::string head = percentDecode(rest.substr(0, question));
    if (hasLineBreakOrNul(head)) link.refused.push_back("to");
    else addAddresses(link.to, head);
    if (question == std::string::npos) return true;
    const std::string query = rest.substr(question + 1);
    size_t start = 0;
    while (start <= query.size()) {
        size_t amp = query.find('&', start);
        if (amp == std::string::npos) amp = query.size();
        const std::string pair = query.substr(start, amp - start);
        start = amp + 1;
        const size_t eq = pair.find('=');
        if (eq == std::string::npos) continue;
        String name(percentDecode(pair.substr(0, eq)));
        name.lower();
        const std::string value = percentDecode(pair.substr(eq + 1));
        if (name == "body") {
            // The body may hold line breaks, so only a NUL refuses it.
            if (value.find('\0') != std::string::npos) link.refused.push_back("body");
            else link.body = messageText(withCrLf(value));
            continue;
        }
        const bool known = name == "to" || name == "cc" || name == "bcc" || name == "subject";
        // Unknown fields are ignored without being listed in refused.
        if (!known) continue;
        if (hasLineBreakOrNul(value)) {
            link.refused.push_back(name.str());
            continue;
        }
        // Addresses add up over repeated fields and the part before '?', while a repeated subject
        // or body replaces the earlier one.
        if (name == "to") addAddresses(link.to, value);
        else if (name == "cc") addAddresses(link.cc, value);
        else if (name == "bcc") addAddresses(link.bcc, value);
        else link.subject = messageText(value);
    }
    return true;
}
