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
        out.append(line.substr(copied, start - copied));
        std::string_view text = line.substr(q2 + 1, close - (q2 + 1));
        if (b) appendB(out, text);
        else appendQ(out, text);
        copied = scan = close + 2;
    }
    out.append(line.substr(copied));
    return out;
}

String encodeHeaderWord(std::string_view value) {
    String encoded = encodeQuotedPrintable(value);
    if (encoded.find('=') < 0) return String(value);
    encoded.replaceAll("?", "=3F");
    encoded.replaceAll("_", "=5F");
    for (char& c : encoded.str())
        if (c == ' ') c = '_';
    return "=?iso-8859-1?Q?" + encoded + "?=";
}
