// Messages made from arbitrary bytes are written and read back: the header
// fields, the text (quoted-printable) and the attachment bytes must return.

#include <cstdint>
#include <cstdlib>
#include "mail/Message.h"
#include "base/StringStream.h"

namespace {

// Takes the next piece of the input up to a NUL (or the end).
std::string_view take(std::string_view& input) {
    size_t end = input.find('\0');
    std::string_view piece = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return piece;
}

// Header values as the composer gives them: one line, no NUL.
String headerValue(std::string_view raw, bool trimmed) {
    String value(raw);
    for (char& c : value.str())
        if (c == '\r' || c == '\n') c = ' ';
    if (trimmed) value.trim();
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    Message m;
    m.subject = headerValue(take(input), false);
    String text(take(input));
    String attachment(input);
    // Text lines end in CR LF; a NUL would come back as "=00".
    if (!text.isEmpty() && !text.endsWith("\r\n")) text += "\r\n";

    m.multipart = true;
    m.part.kind = MessagePart::KindText;
    m.part.transferEncoding = MessagePart::EncodingQuotedPrintable;
    String message;
    StringStream sink(message);
    StringStream textSource(text), attachmentSource(attachment);
    if (!m.writeHeaders(sink) || !m.writePartHeader(sink) || !m.writeBody(textSource, sink)) std::abort();
    m.part.reset();
    m.part.kind = MessagePart::KindData;
    m.part.transferEncoding = MessagePart::EncodingBase64;
    m.part.disposition = MessagePart::DispositionAttachment;
    m.part.fileName = "a.bin";
    if (!m.writePartHeader(sink) || !m.writeBody(attachmentSource, sink) || !m.writeClosingDelimiter(sink)) std::abort();

    StringStream in(message);
    Message back;
    back.parseHeaders(in);
    // A subject that needed no encoding is written as it is; the parser then
    // decodes any encoded word it happens to contain, so only encoded subjects
    // must come back exactly.
    if (m.subject.find("=?") < 0 && !(back.subject == m.subject)) std::abort();
    String body;
    StringStream bodySink(body);
    back.readBody(in, bodySink);
    if (!back.nextPart(in)) std::abort();
    body.clear();
    back.readBody(in, bodySink);
    if (text.find('\0') < 0 && !(body == text)) std::abort();
    if (!back.nextPart(in)) std::abort();
    body.clear();
    back.readBody(in, bodySink);
    if (!(body == attachment)) std::abort();
    if (back.nextPart(in)) std::abort();
    return 0;
}
