// The streaming MIME reader of Message: one line at a time from any
// LineStream, headers into fields, bodies decoded straight into a sink.

#include "mail/Message.h"

#include <cstring>
#include "mail/Address.h"
#include "mail/Base64.h"
#include "mail/HeaderWords.h"
#include "mail/PrivateHeaders.h"
#include "mail/QuotedPrintable.h"
#include "base/StringStream.h"

namespace {

enum DelimiterKind { NotDelimiter, Delimiter, ClosingDelimiter };

// "--" + boundary, or "--" + boundary + "--"; compared exactly.
DelimiterKind delimiterKind(const String& line, const String& boundary) {
    size_t b = boundary.size();
    size_t n = line.size();
    if (n < b + 2 || line[0] != '-' || line[1] != '-') return NotDelimiter;
    if (std::memcmp(line.data() + 2, boundary.data(), b) != 0) return NotDelimiter;
    if (n == b + 2) return Delimiter;
    if (n == b + 4 && line[int(b) + 2] == '-' && line[int(b) + 3] == '-') return ClosingDelimiter;
    return NotDelimiter;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view dropOneSpace(std::string_view s) {
    if (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

void appendToList(String& field, std::string_view value) {
    if (field.isEmpty()) {
        field = String(value);
    } else {
        field.append(',');
        field.append(value);
    }
}

bool isAddressListHeader(std::string_view name) {
    return equalsIgnoreCase(name, "To") || equalsIgnoreCase(name, "CC") ||
           isPrivateHeader(name, privateBccField) || equalsIgnoreCase(name, "Newsgroups");
}

}  // namespace

// A line from the source. The last line of a source may come without CR LF
// (the stream then says false with text in the line); it is still a line, and
// the source is not asked again: a connection would block.
bool Message::readSourceLine(LineStream& source, String& line) {
    if (parse_.sourceDrained) {
        line.clear();
        return false;
    }
    if (source.readLine(line)) return true;
    parse_.sourceDrained = true;
    return !line.isEmpty();
}

bool Message::readMessageLine(LineStream& source, String& line) {
    if (parse_.endOfInput) return false;
    if (parse_.lineHeldBack) {
        line.str().swap(parse_.heldBackLine.str());
        parse_.heldBackLine.clear();
        parse_.lineHeldBack = false;
        // A held-back line goes through the delimiter rules below as well: of
        // two empty lines before a delimiter only the last belongs to it.
    } else {
        if (!readSourceLine(source, line)) {
            parse_.endOfInput = true;
            return false;
        }
        bytesRead += line.length();
    }
    if (multipart && !parse_.inHeaders) {
        if (line.isEmpty()) {
            if (!readSourceLine(source, parse_.heldBackLine)) {
                parse_.endOfInput = true;
            } else {
                bytesRead += parse_.heldBackLine.length();
                if (delimiterKind(parse_.heldBackLine, boundary) != NotDelimiter) {
                    // The CR LF before a delimiter belongs to the delimiter.
                    line.str().swap(parse_.heldBackLine.str());
                    parse_.heldBackLine.clear();
                } else {
                    parse_.lineHeldBack = true;
                }
            }
        }
        switch (delimiterKind(line, boundary)) {
        case Delimiter:
            ++parse_.delimiterCount;
            break;
        case ClosingDelimiter:
            if (!parse_.boundaryStack.empty()) {
                // The enclosing multipart goes on; the lines up to its next
                // delimiter are skipped by nextPart.
                boundary.str().swap(parse_.boundaryStack.back().str());
                parse_.boundaryStack.pop_back();
                parse_.partEnded = true;
            } else {
                parse_.finished = true;
            }
            break;
        case NotDelimiter:
            break;
        }
    }
    ++lineCount;
    return true;
}

// Only the first parameter of a line is read. Its value ends at the closing
// quote, or for an unquoted value at the first ';' or blank, so that further
// parameters on the same line stay out of it.
void Message::applyParameter(std::string_view text) {
    size_t eq = text.find('=');
    if (text.empty() || eq == std::string_view::npos) return;
    std::string_view name = trimBlanks(text.substr(0, eq));
    std::string_view value = text.substr(eq + 1);
    if (!value.empty() && value.front() == '"') {
        value.remove_prefix(1);
        size_t quote = value.find('"');
        if (quote != std::string_view::npos) {
            value = value.substr(0, quote);
        } else if (!value.empty() && value.back() == ';') {
            value.remove_suffix(1);
        }
    } else {
        // An unquoted value runs to the next ";"; blanks inside stay (broken
        // senders write filename=Fattura marzo.pdf), blanks after it go.
        size_t stop = value.find(';');
        if (stop != std::string_view::npos) value = value.substr(0, stop);
        value = trimBlanks(value);
    }
    if (equalsIgnoreCase(name, "boundary")) {
        if (!boundary.isEmpty()) parse_.boundaryStack.push_back(boundary);
        boundary = String(value);
    } else if (equalsIgnoreCase(name, "name") || equalsIgnoreCase(name, "filename")) {
        part.fileName = String(value);
    }
}

void Message::processHeaderLine(LineStream& source, String& rawLine, bool& haveNext, String& next) {
    String decodedLine;
    bool hasWords = rawLine.find("=?") >= 0;
    if (hasWords) decodedLine = decodeHeaderWords(rawLine.view());
    std::string_view line = hasWords ? decodedLine.view() : rawLine.view();
    if (line.empty()) return;

    if (isBlank(line.front())) {
        // A continuation line: only its parameter counts; a folded value is
        // not joined (a folded Subject keeps its first line).
        line.remove_prefix(1);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        applyParameter(line);
        return;
    }
    std::string_view whole = line;
    std::string_view parameters;
    size_t semicolon = line.find(';');
    if (semicolon != std::string_view::npos) {
        parameters = line.substr(semicolon + 1);
        while (!parameters.empty() && parameters.front() == ' ') parameters.remove_prefix(1);
        line = line.substr(0, semicolon);
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        applyParameter(parameters);
        return;
    }
    std::string_view name = line.substr(0, colon);
    std::string_view value = dropOneSpace(line.substr(colon + 1));
    std::string_view wholeValue = dropOneSpace(whole.substr(colon + 1));

    if (isAddressListHeader(name)) {
        String* field = equalsIgnoreCase(name, "To") ? &to
                        : equalsIgnoreCase(name, "CC") ? &cc
                        : equalsIgnoreCase(name, "Newsgroups") ? &newsgroups : &bcc;
        String trimmed(value);
        trimmed.trim();
        appendToList(*field, trimmed.view());
        applyParameter(parameters);
        // Continuation lines of an address list are joined to it without a
        // separator; the first other line is the next header line.
        String more;
        for (;;) {
            if (!readMessageLine(source, more)) {
                haveNext = false;
                return;
            }
            if (more.isEmpty() || !isBlank(more[0])) {
                next.str().swap(more.str());
                haveNext = true;
                return;
            }
            String piece = more.find("=?") >= 0 ? decodeHeaderWords(more.view()) : more;
            piece = piece.mid(1);
            piece.trim();
            field->append(piece.view());
        }
    }

    if (equalsIgnoreCase(name, "Subject")) subject = String(wholeValue);
    else if (equalsIgnoreCase(name, "From")) from = String(wholeValue);
    else if (equalsIgnoreCase(name, "Reply-To")) replyTo = String(wholeValue);
    else if (equalsIgnoreCase(name, "Date")) date = String(wholeValue);
    else if (equalsIgnoreCase(name, "Message-ID")) messageId = String(wholeValue);
    else if (equalsIgnoreCase(name, "References")) references = String(wholeValue);
    else if (isPrivateHeader(name, privateProviderField)) provider = String(wholeValue);
    else if (isPrivateHeader(name, privateSentFolderField)) sentFolder = String(wholeValue);
    else if (equalsIgnoreCase(name, "Content-Type")) {
        // Blanks around the words are not part of them ("text/plain " occurs).
        size_t slash = value.find('/');
        std::string_view type = trimBlanks(value.substr(0, slash));
        part.subtype = slash == std::string_view::npos ? String() : String(trimBlanks(value.substr(slash + 1)));
        if (equalsIgnoreCase(type, "multipart")) multipart = true;
        else if (equalsIgnoreCase(type, "text") || equalsIgnoreCase(type, "message")) part.kind = MessagePart::KindText;
        else part.kind = MessagePart::KindData;
    } else if (equalsIgnoreCase(name, "Content-Transfer-Encoding")) {
        std::string_view v = trimBlanks(value);
        if (equalsIgnoreCase(v, "base64")) part.transferEncoding = MessagePart::EncodingBase64;
        else if (equalsIgnoreCase(v, "7bit")) part.transferEncoding = MessagePart::Encoding7bit;
        else if (equalsIgnoreCase(v, "8bit")) part.transferEncoding = MessagePart::Encoding8bit;
        else if (equalsIgnoreCase(v, "binary")) part.transferEncoding = MessagePart::EncodingBinary;
        else if (equalsIgnoreCase(v, "quoted-printable")) part.transferEncoding = MessagePart::EncodingQuotedPrintable;
    } else if (equalsIgnoreCase(name, "Content-Disposition")) {
        std::string_view v = trimBlanks(value);
        if (equalsIgnoreCase(v, "inline")) part.disposition = MessagePart::DispositionInline;
        else if (equalsIgnoreCase(v, "attachment")) part.disposition = MessagePart::DispositionAttachment;
    }
    applyParameter(parameters);
}

void Message::parseHeaderSection(LineStream& source) {
    parse_.inHeaders = true;
    String line, next;
    bool haveNext = false;
    for (;;) {
        if (haveNext) {
            line.str().swap(next.str());
            haveNext = false;
        } else if (!readMessageLine(source, line)) {
            break;
        }
        if (line.isEmpty()) break;
        processHeaderLine(source, line, haveNext, next);
    }
    if (multipart && boundary.isEmpty()) multipart = false;
    parse_.inHeaders = false;
}

bool Message::parseHeaders(LineStream& source) {
    reset();
    parse_ = MessageParseState();
    parseHeaderSection(source);
    splitLists();
    return true;
}

void Message::drain(LineStream& source) {
    String line;
    while (readMessageLine(source, line)) {
    }
}

bool Message::nextPart(LineStream& source) {
    if (parse_.finished) {
        drain(source);
        return false;
    }
    String line;
    while (!multipart || (parse_.delimiterCount == parse_.partStart && !parse_.finished)) {
        if (!readMessageLine(source, line)) return false;
    }
    if (parse_.finished) {
        drain(source);
        return false;
    }
    parse_.partStart = parse_.delimiterCount;
    parse_.partEnded = false;
    parse_.logicalLineOpen = false;
    part.reset();
    parseHeaderSection(source);
    return true;
}

bool Message::readBody(LineStream& source, LineStream& sink, size_t* count, std::string_view prefix, size_t limit) {
    size_t total = 0;
    bool ok = true;
    String& line = scratch_;
    auto writeAll = [&](std::string_view data) {
        if (data.empty()) return true;
        size_t n = 0;
        if (!sink.write(data.data(), data.size(), n) || n != data.size()) return false;
        total += n;
        return true;
    };
    while (ok) {
        if ((multipart && parse_.delimiterCount != parse_.partStart) || parse_.finished || parse_.partEnded) break;
        if (!readMessageLine(source, line)) break;
        // The delimiter that ends the part is consumed, not written.
        if ((multipart && parse_.delimiterCount != parse_.partStart) || parse_.finished || parse_.partEnded) break;
        switch (part.transferEncoding) {
        case MessagePart::EncodingBase64: {
            Base64Decoder decoder(sink);
            ok = decoder.feed(line.view()) && decoder.endLine();
            total += static_cast<size_t>(decoder.written());
            break;
        }
        case MessagePart::EncodingQuotedPrintable: {
            bool softBreak = false;
            decoded_.clear();
            StringStream text(decoded_);
            QuotedPrintableDecoder decoder(text);
            decoder.feed(line.view());
            decoder.endLine(softBreak);
            if (!parse_.logicalLineOpen) ok = writeAll(prefix);
            if (!ok) break;
            if (softBreak) {
                ok = writeAll(decoded_.view());
                parse_.logicalLineOpen = true;
            } else {
                size_t n = 0;
                ok = sink.writeLine(decoded_.view(), n);
                total += n;
                parse_.logicalLineOpen = false;
            }
            break;
        }
        default: {
            ok = writeAll(prefix);
            if (!ok) break;
            size_t n = 0;
            ok = sink.writeLine(line.view(), n);
            total += n;
            break;
        }
        }
        if (limit > 0 && total >= limit) break;
    }
    if (count) *count = total;
    return ok;
}
