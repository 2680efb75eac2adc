#include "mail/QuotedPrintable.h"

#include "base/StringStream.h"

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

char hexDigit(int value) {
    return "0123456789ABCDEF"[value & 15];
}

String encodeQuotedPrintable(std::string_view line) {
    String out;
    out.reserve(line.size() + line.size() / 4 + 8);
    for (char ch : line) {
        unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 0x20 && c <= 0x3C) || (c >= 0x3E && c <= 0x7E)) {
            out.append(ch);
        } else {
            out.append('=');
            out.append(hexDigit(c >> 4));
            out.append(hexDigit(c & 15));
        }
    }
    return out;
}

std::vector<String> splitQuotedPrintable(std::string_view encoded) {
    std::vector<String> lines;
    size_t p = 0;
    if (encoded.size() > 76) {
        do {
            size_t chunk = 75;
            // The last '=' in p .. p+74; at p+73 or p+74 it starts an escape
            // that a cut at 75 would split.
            size_t last = encoded.rfind('=', p + 74);
            if (last != std::string_view::npos && last >= p + 73) chunk = last - p;
            String line(encoded.substr(p, chunk));
            line.append('=');
            lines.push_back(std::move(line));
            p += chunk;
        } while (encoded.size() - p > 76);
    }
    lines.emplace_back(encoded.substr(p));
    return lines;
}

// One character of the scan. After "=" and two characters the value decides:
// not 0, the byte replaces the three; 0, the '=' stays and the scan goes on
// with the two characters that followed it.
void QuotedPrintableDecoder::step(char c, char*& out) {
    switch (pending_) {
    case 0:
        if (c == '=') pending_ = 1;
        else *out++ = c;
        return;
    case 1:
        first_ = c;
        pending_ = 2;
        return;
    default: {
        int value = 16 * hexValue(first_) + hexValue(c);
        pending_ = 0;
        if (value != 0) {
            *out++ = static_cast<char>(value);
            return;
        }
        *out++ = '=';
        char first = first_;
        step(first, out);
        step(c, out);
        return;
    }
    }
}

bool QuotedPrintableDecoder::flush(char* buffer, char* end) {
    size_t n = static_cast<size_t>(end - buffer);
    if (n == 0) return true;
    size_t done = 0;
    if (!sink_.write(buffer, n, done) || done != n) return false;
    written_ += n;
    return true;
}

bool QuotedPrintableDecoder::feed(const char* text, size_t length) {
    char buffer[4096];
    char* out = buffer;
    const char* end = text + length;
    while (text < end) {
        // Plain runs are copied without going through the state machine.
        if (pending_ == 0) {
            while (text < end && *text != '=' && out < buffer + sizeof buffer - 8) *out++ = *text++;
            if (text == end) break;
        }
        if (out >= buffer + sizeof buffer - 8) {
            if (!flush(buffer, out)) return false;
            out = buffer;
            continue;
        }
        step(*text++, out);
    }
    return flush(buffer, out);
}

bool QuotedPrintableDecoder::endLine(bool& softBreak) {
    softBreak = pending_ == 1;
    char tail[2];
    char* out = tail;
    if (pending_ == 2) {
        // A '=' followed by one character only is kept as it stands.
        *out++ = '=';
        *out++ = first_;
    }
    pending_ = 0;
    return flush(tail, out);
}

String decodeQuotedPrintableLine(std::string_view line, bool& softBreak) {
    String text;
    text.reserve(line.size());
    StringStream sink(text);
    QuotedPrintableDecoder decoder(sink);
    decoder.feed(line);
    decoder.endLine(softBreak);
    return text;
}
