// The streaming MIME reader of Message: one line at a time from any
// LineStream, headers into fields, bodies decoded straight into a sink.

#include "mail/Message.h"

#include <cstring>
#include "mail/Address.h"
#include "mail/Base64.h"
#include "mail/HeaderParameters.h"
#include "mail/HeaderWords.h"
#include "mail/PrivateHeaders.h"
#include "mail/QuotedPrintable.h"
#include "base/StringStream.h"

namespace {

enum DelimiterKind { NotDelimiter, Delimiter, ClosingDelimiter };

bool onlyBlanks(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != ' ' && p[i] != '\t') return false;
    return true;
}

// "--" + boundary, or "--" + boundary + "--", compared exactly; blanks after
// them are transport padding some gateways add, not a different line.
DelimiterKind delimiterKind(const String& line, const String& boundary) {
    size_t b = boundary.size();
    size_t n = line.size();
    if (n < b + 2 || line[0] != '-' || line[1] != '-') return NotDelimiter;
    if (std::memcmp(line.data() + 2, boundary.data(), b) != 0) return NotDelimiter;
    const char* rest = line.data() + b + 2;
    size_t restSize = n - b - 2;
    if (onlyBlanks(rest, restSize)) return Delimiter;
    if (restSize >= 2 && rest[0] == '-' && rest[1] == '-' && onlyBlanks(rest + 2, restSize - 2)) return ClosingDelimiter;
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

// Reads the continuation lines of the field just read, handing each to
// `take`; the first other line is handed back in `next`.
template <class Take>
void Message::readContinuations(LineStream& source, bool& haveNext, String& next, Take take) {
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
        take(more);
    }
}

// Content-Type and Content-Disposition with every parameter of the field, on
// its first line and on its continuation lines. Parameters are read from the
// raw text, so that neither quotes nor an encoded word can move them; a name
// given as encoded words is decoded afterwards.
void Message::processContentField(LineStream& source, std::string_view name, std::string_view text, bool& haveNext,
                                  String& next) {
    bool contentType = equalsIgnoreCase(name, "Content-Type");
    HeaderParameters parameters;
    std::string_view value = text;
    size_t semicolon = value.find(';');
    if (semicolon != std::string_view::npos) {
        parameters.addLine(value.substr(semicolon + 1));
        value = value.substr(0, semicolon);
    }
    bool multipartType = false;
    if (contentType) {
        // Blanks around the words are not part of them ("text/plain " occurs).
        size_t slash = value.find('/');
        std::string_view type = trimBlanks(value.substr(0, slash));
        part.subtype = slash == std::string_view::npos ? String() : String(trimBlanks(value.substr(slash + 1)));
        multipartType = equalsIgnoreCase(type, "multipart");
        if (multipartType) multipart = true;
        // A message/rfc822 part stays one text part: its headers are shown as
        // the first lines of its text rather than read as a message of its own.
        else if (equalsIgnoreCase(type, "text") || equalsIgnoreCase(type, "message")) part.kind = MessagePart::KindText;
        else part.kind = MessagePart::KindData;
    } else {
        std::string_view v = trimBlanks(value);
        if (equalsIgnoreCase(v, "inline")) part.disposition = MessagePart::DispositionInline;
        else if (equalsIgnoreCase(v, "attachment")) part.disposition = MessagePart::DispositionAttachment;
    }
    // (`name` and `text` point into the field's first line, which reading the
    // continuation lines leaves alone.)
    readContinuations(source, haveNext, next, [&](const String& line) { parameters.addLine(line.view().substr(1)); });

    String found;
    // Only a multipart takes a boundary: one on any other part would stand in
    // for the enclosing one, and the parts after it would be lost.
    if (multipartType && parameters.find("boundary", found)) {
        if (!boundary.isEmpty()) parse_.boundaryStack.push_back(boundary);
        boundary = found;
    }
    if (contentType && parameters.find("charset", found)) part.charset = found;
    // Each field names the file by its own parameter first, then by the other's.
    bool longForm = false;
    String charset;
    if (parameters.find(contentType ? "name" : "filename", found, &charset, &longForm) ||
        parameters.find(contentType ? "filename" : "name", found, &charset, &longForm)) {
        part.fileName = !longForm && found.find("=?") >= 0 ? decodeHeaderWords(found.view()) : found;
        part.fileNameCharset = charset;
    }
}

void Message::processHeaderLine(LineStream& source, String& rawLine, bool& haveNext, String& next) {
    // A continuation line of a field that is not read further: its text, and
    // any parameter in it, belong to that field (a boundary in an X- header
    // changes nothing).
    if (rawLine.isEmpty() || isBlank(rawLine[0])) return;
    size_t rawColon = rawLine.view().find(':');
    if (rawColon != std::string_view::npos) {
        std::string_view name = rawLine.view().substr(0, rawColon);
        if (equalsIgnoreCase(name, "Content-Type") || equalsIgnoreCase(name, "Content-Disposition")) {
            processContentField(source, name, dropOneSpace(rawLine.view().substr(rawColon + 1)), haveNext, next);
            return;
        }
    }

    String decodedLine;
    bool hasWords = rawLine.find("=?") >= 0;
    if (hasWords) decodedLine = decodeHeaderWords(rawLine.view());
    std::string_view line = hasWords ? decodedLine.view() : rawLine.view();
    if (line.empty()) return;
    // Other fields take no parameters: the value before a ';' is the value.
    std::string_view whole = line;
    size_t semicolon = line.find(';');
    if (semicolon != std::string_view::npos) line = line.substr(0, semicolon);
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    std::string_view name = line.substr(0, colon);
    std::string_view value = dropOneSpace(line.substr(colon + 1));
    std::string_view wholeValue = dropOneSpace(whole.substr(colon + 1));
    // The raw line's value, for the fields kept raw as well (its name is the
    // same unless an encoded word stood in the name itself).
    const bool nameAsRaw = rawColon != std::string_view::npos && equalsIgnoreCase(rawLine.view().substr(0, rawColon), name);
    std::string_view rawWhole = nameAsRaw ? dropOneSpace(rawLine.view().substr(rawColon + 1)) : wholeValue;

    if (isAddressListHeader(name)) {
        bool isTo = equalsIgnoreCase(name, "To");
        String* field = isTo ? &to
                        : equalsIgnoreCase(name, "CC") ? &cc
                        : equalsIgnoreCase(name, "Newsgroups") ? &newsgroups : &bcc;
        // The raw list is built beside the decoded one, the same way.
        String* raw = isTo ? &rawTo : field == &cc ? &rawCc : nullptr;
        // The list ends at its first ';' outside quoted names, comments and
        // encoded words (the end of a group), found before the words are
        // decoded: a ';' in a name is the name's.
        std::string_view rawList = rawWhole.substr(0, addressListEnd(rawWhole));
        String trimmed = nameAsRaw ? decodeHeaderWords(rawList) : String(rawList);
        trimmed.trim();
        appendToList(*field, trimmed.view());
        if (raw) {
            String rawTrimmed(rawList);
            rawTrimmed.trim();
            appendToList(*raw, rawTrimmed.view());
        }
        // Continuation lines of an address list are joined to it without a
        // separator; the first other line is the next header line.
        readContinuations(source, haveNext, next, [&](const String& more) {
            String piece = more.find("=?") >= 0 ? decodeHeaderWords(more.view()) : more;
            piece = piece.mid(1);
            piece.trim();
            field->append(piece.view());
            if (raw) {
                String rawPiece = more.mid(1);
                rawPiece.trim();
                raw->append(rawPiece.view());
            }
        });
        return;
    }

    // The fields a window shows whole: a folded value is unfolded (its line
    // breaks taken out), so that a long subject keeps its second line.
    String* shown = equalsIgnoreCase(name, "Subject")    ? &subject
                    : equalsIgnoreCase(name, "From")     ? &from
                    : equalsIgnoreCase(name, "Reply-To") ? &replyTo
                                                         : nullptr;
    if (shown) {
        String rawValue(rawWhole);
        readContinuations(source, haveNext, next, [&](const String& more) { rawValue.append(more.view()); });
        bool words = rawValue.find("=?") >= 0;
        *shown = words ? decodeHeaderWords(rawValue.view()) : rawValue;
        String& raw = shown == &subject ? rawSubject : shown == &from ? rawFrom : rawReplyTo;
        raw = words ? rawValue : String();
        return;
    }

    if (equalsIgnoreCase(name, "Date")) date = String(wholeValue);
    else if (equalsIgnoreCase(name, "Message-ID")) messageId = String(wholeValue);
    else if (equalsIgnoreCase(name, "References")) references = String(wholeValue);
    else if (isPrivateHeader(name, privateProviderField)) provider = String(wholeValue);
    else if (isPrivateHeader(name, privateSentFolderField)) sentFolder = String(wholeValue);
    else if (equalsIgnoreCase(name, "Content-Transfer-Encoding")) {
        std::string_view v = trimBlanks(value);
        if (equalsIgnoreCase(v, "base64")) part.transferEncoding = MessagePart::EncodingBase64;
        else if (equalsIgnoreCase(v, "7bit")) part.transferEncoding = MessagePart::Encoding7bit;
        else if (equalsIgnoreCase(v, "8bit")) part.transferEncoding = MessagePart::Encoding8bit;
        else if (equalsIgnoreCase(v, "binary")) part.transferEncoding = MessagePart::EncodingBinary;
        else if (equalsIgnoreCase(v, "quoted-printable")) part.transferEncoding = MessagePart::EncodingQuotedPrintable;
    }
}

void Message::parseHeaderSection(LineStream& source, bool partHeaders) {
    parse_.inHeaders = true;
    // A part's header section ends early at a delimiter of the multipart it
    // is in: broken senders leave out the empty line of a part without a body,
    // and the next part must not vanish into this one.
    String enclosing = partHeaders ? boundary : String();
    size_t enclosingDepth = parse_.boundaryStack.size();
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
        if (partHeaders && delimiterKind(line, enclosing) != NotDelimiter) {
            // The part was a multipart of its own: its boundary goes again.
            boundary = enclosing;
            parse_.boundaryStack.resize(enclosingDepth);
            // The delimiter is read again, now as a line after the section.
            parse_.heldBackLine.str().swap(line.str());
            parse_.lineHeldBack = true;
            --lineCount;
            break;
        }
        processHeaderLine(source, line, haveNext, next);
    }
    if (multipart && boundary.isEmpty()) multipart = false;
    parse_.inHeaders = false;
}

bool Message::parseHeaders(LineStream& source) {
    reset();
    parse_ = MessageParseState();
    parseHeaderSection(source, false);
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
    parse_.base64 = Base64Carry();
    part.reset();
    parseHeaderSection(source, true);
    return true;
}

bool Message::isDelimiter(std::string_view line, std::string_view boundary) {
    return delimiterKind(String(line), String(boundary)) != NotDelimiter;
}

bool Message::partOver() const {
    return (multipart && parse_.delimiterCount != parse_.partStart) || parse_.finished || parse_.partEnded;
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
    auto partOver = [&] { return this->partOver(); };
    bool ended = false;
    while (ok) {
        if (partOver() || !readMessageLine(source, line)) {
            ended = true;
            break;
        }
        // The delimiter that ends the part is consumed, not written.
        if (partOver()) {
            ended = true;
            break;
        }
        switch (part.transferEncoding) {
        case MessagePart::EncodingBase64: {
            // A group may run on into the next line (lines of 75 characters).
            Base64Decoder decoder(sink, parse_.base64);
            ok = decoder.feed(line.view()) && decoder.endBodyLine();
            total += static_cast<size_t>(decoder.written());
            break;
        }
        case MessagePart::EncodingQuotedPrintable: {
            // "=00" gives a NUL byte like any other escape; the text keeps it.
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
            // Every line of a text part ends in CR LF, its last line included
            // (the one before the delimiter's own CR LF).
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
    if (ok && ended && parse_.base64.have > 0) {
        // The part's last characters, when they were no whole group.
        Base64Decoder decoder(sink, parse_.base64);
        ok = decoder.endLine();
        total += static_cast<size_t>(decoder.written());
    }
    if (count) *count = total;
    return ok;
}
