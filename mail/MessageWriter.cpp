// The writer side of Message: message text line by line through the sink's
// writeLine, bodies streamed from a source.

#include "mail/Message.h"

#include "base/SystemTime.h"
#include "mail/Base64.h"
#include "mail/HeaderWords.h"
#include "mail/MachineNumber.h"
#include "mail/QuotedPrintable.h"

namespace {

// A header value never carries a line break of its own: a bare CR or LF taken
// over from a received message would otherwise start a header of its own.
String oneLine(std::string_view value) {
    String text(value);
    for (char& c : text.str())
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

bool writeField(LineStream& sink, const char* name, const String& value) {
    if (value.isEmpty()) return true;
    String line(name);
    line += oneLine(value.view()).view();
    return sink.writeLine(line.view());
}

}  // namespace

bool Message::writeEncodingLine(LineStream& sink) {
    const char* name = transferEncodingName(part.transferEncoding);
    if (!*name) return false;
    return sink.writeLine(String("Content-Transfer-Encoding: ").append(name).view());
}

// The charset of the typed text: the text part's, Windows-1252 when none was
// set. Header values with 8-bit bytes are written in it as encoded words.
String Message::textCharset() const { return part.charset.isEmpty() ? String("windows-1252") : part.charset; }

String Message::textContentType() const {
    if (rewrite.textWithoutCharset) return "Content-Type: text/plain";
    return "Content-Type: text/plain; charset=" + textCharset();
}

bool Message::writeHeaders(LineStream& sink) {
    const String charset = rewrite.headerCharset.isEmpty() ? textCharset() : rewrite.headerCharset;
    const uint32_t kept = rewrite.keptFields;
    auto addresses = [&](const String& value, uint32_t field) {
        return kept & field ? oneLine(value.view()) : encodeAddressList(oneLine(value.view()).view(), charset.view());
    };
    if (!writeField(sink, "From: ", addresses(from, KeptFrom)) || !writeField(sink, "To: ", addresses(to, KeptTo)) ||
        !writeField(sink, "Cc: ", addresses(cc, KeptCc)) || !writeField(sink, "Newsgroups: ", newsgroups))
        return false;
    const String subjectValue = kept & KeptSubject ? oneLine(subject.view()) : encodeHeaderWord(subject.view(), charset.view());
    if (!subject.isEmpty() && !sink.writeLine(("Subject: " + subjectValue).view())) return false;
    if (!writeField(sink, "Date: ", date) || !writeField(sink, "Message-ID: ", messageId) ||
        !writeField(sink, "References: ", references))
        return false;
    if (!sink.writeLine("MIME-Version: 1.0")) return false;
    if (multipart) {
        generateBoundary();
        if (!sink.writeLine(("Content-Type: multipart/mixed;\r\n\tboundary=\"" + boundary + "\"").view())) return false;
    } else if (!sink.writeLine(textContentType().view())) {
        return false;
    }
    if (!writeEncodingLine(sink)) return false;
    if (!sink.writeLine("")) return false;
    if (multipart) {
        if (!sink.writeLine("This is a multi-part message in MIME format.")) return false;
        if (!sink.writeLine("Questo e' un messaggio con allegati in formato MIME.")) return false;
    }
    return true;
}

void Message::generateBoundary() {
    SystemTime now = SystemTime::now();
    String text = String::fromInt(machineNumber()).padLeft(10, '0');
    text += " ";
    text += now.dateTimeText("gg/mm/aaaa hh:ss").view();
    text += " ";
    text += String::fromInt(now.milliseconds).padLeft(4, '0').view();
    boundary = text;
}

// name="..." for an ASCII name; a name with 8-bit bytes goes in the long
// form of its charset (part.fileNameCharset, else the text's), as in
// name*=UTF-8''Fattura%20%C3%A8.pdf, which mail readers decode and the parser
// reads back to the same bytes.
String Message::nameParameter() const {
    String name = oneLine(part.fileName.view());
    bool eightBit = false;
    for (unsigned char c : name.view()) eightBit = eightBit || c >= 0x80;
    if (!eightBit) return "name=\"" + name + "\"";
    static const char hex[] = "0123456789ABCDEF";
    String out = "name*=" + (part.fileNameCharset.isEmpty() ? textCharset() : part.fileNameCharset) + "''";
    for (unsigned char c : name.view()) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '-' || c == '_';
        if (plain) {
            out.append(static_cast<char>(c));
        } else {
            out.append('%');
            out.append(hex[c >> 4]);
            out.append(hex[c & 15]);
        }
    }
    return out;
}

bool Message::writePartHeader(LineStream& sink) {
    if (!sink.writeLine(("\r\n--" + boundary).view())) return false;
    bool written = part.kind == MessagePart::KindData
                       ? sink.writeLine(("Content-Type: application/octet-stream;\r\n\t" + nameParameter()).view())
                       : sink.writeLine(textContentType().view());
    if (!written || !writeEncodingLine(sink)) return false;
    const char* disposition = part.disposition == MessagePart::DispositionInline       ? "inline"
                              : part.disposition == MessagePart::DispositionAttachment ? "attachment"
                                                                                       : nullptr;
    if (!disposition) return false;
    if (!sink.writeLine(String("Content-Disposition: ").append(disposition).view())) return false;
    return sink.writeLine("");
}

bool Message::endPart(LineStream&) { return true; }

bool Message::writeClosingDelimiter(LineStream& sink) {
    if (!multipart) return true;
    return sink.writeLine(("\r\n--" + boundary + "--").view());
}

namespace {

// Lines of 76 characters from 57 bytes each, each ended by CR LF. An
// attachment that cannot be read to its end must not pass for a whole one:
// the message is reported as not written.
bool writeBase64Body(LineStream& source, LineStream& sink) {
    return writeBase64Lines(source, sink, 76, UINT64_MAX, true);
}

// Reads source lines until the end; a last line without CR LF is a line too.
template <class Write>
bool forEachLine(LineStream& source, Write write) {
    String line;
    for (;;) {
        bool more = source.readLine(line);
        if (!more && line.isEmpty()) return true;
        if (!write(std::string_view(line.view()))) return false;
        if (!more) return true;
    }
}

// Lines longer than 76 characters are broken at the last space at or before
// position 75; quoted lines (">", ":") and lines without such a space stay.
bool writeWrapped(LineStream& sink, std::string_view line) {
    if (line.size() <= 76 || line.front() == '>' || line.front() == ':') return sink.writeLine(line);
    bool wrapped = false;
    while (line.size() > 76) {
        size_t space = line.rfind(' ', 75);
        if (space == std::string_view::npos) break;
        if (!sink.writeLine(line.substr(0, space))) return false;
        line.remove_prefix(space + 1);
        wrapped = true;
    }
    if (wrapped && line.empty()) return true;
    return sink.writeLine(line);
}

}  // namespace

bool Message::writeBody(LineStream& source, LineStream& sink) {
    switch (part.transferEncoding) {
    case MessagePart::EncodingBase64:
        return writeBase64Body(source, sink);
    case MessagePart::EncodingQuotedPrintable:
        return forEachLine(source, [&](std::string_view line) {
            for (const String& piece : splitQuotedPrintable(encodeQuotedPrintable(line).view()))
                if (!sink.writeLine(piece.view())) return false;
            return true;
        });
    case MessagePart::Encoding8bit:
        return forEachLine(source, [&](std::string_view line) { return writeWrapped(sink, line); });
    default:
        return forEachLine(source, [&](std::string_view line) { return sink.writeLine(line); });
    }
}
