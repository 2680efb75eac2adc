/*
 * Turns a streamed message into plain text that a test can compare as one string. describeMessage
 * parses the headers, prints fields and address lists, then reads the first body and, for a
 * multipart, the parts one after another, with the helpers appending to one output string. The
 * source is consumed as it is read, so the calls follow the order of the text: headers, body, then
 * nextPart and that part's body. The helpers escape the values they print, so line ends inside a
 * value cannot break the one-item-per-line layout.
 */
#include "MailTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include "base/FileStream.h"
#include "base/StringStream.h"

String escapeBytes(std::string_view bytes) {
    String out;
    // The bytes are taken as unsigned so that 0xE9 is printed as \xE9; a negative char would be
    // sign-extended to more digits.
    for (unsigned char c : bytes) {
        // A backslash is doubled further down, which keeps a literal \n in the text apart from an
        // escaped LF.
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\\') out += "\\\\";
        else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else out += static_cast<char>(c);
    }
    return out;
}

namespace {

void field(String& out, const char* name, const String& value) {
    // An empty value leaves no line, so the summary does not tell an absent header from an empty
    // one.
    if (value.isEmpty()) return;
    out += name;
    out += ": ";
    out += escapeBytes(value.view()).view();
    out += "\n";
}

void list(String& out, const char* name, LockedArray& entries) {
    if (entries.count() == 0) return;
    out += name;
    out += ":";
    for (int32_t i = 0; i < entries.count(); ++i) {
        out += " [";
        out += escapeBytes(entries.get<String>(i)->view()).view();
        out += "]";
    }
    out += "\n";
}

void body(String& out, Message& message, LineStream& source) {
    String text;
    StringStream sink(text);
    message.readBody(source, sink);
    out += "body: ";
    out += escapeBytes(text.view()).view();
    out += "\n";
}

}  // namespace

String describeMessage(LineStream& source) {
    Message message;
    message.parseHeaders(source);
    String out;
    field(out, "subject", message.subject);
    field(out, "from", message.from);
    field(out, "to", message.to);
    field(out, "cc", message.cc);
    field(out, "bcc", message.bcc);
    field(out, "newsgroups", message.newsgroups);
    field(out, "reply-to", message.replyTo);
    field(out, "date", message.date);
    field(out, "message-id", message.messageId);
    field(out, "references", message.references);
    field(out, "provider", message.provider);
    field(out, "sent-folder", message.sentFolder);
    list(out, "recipients", message.recipients);
    list(out, "cc-list", message.ccList);
    list(out, "bcc-list", message.bccList);
    out += "type: kind=" + String::fromInt(message.part.kind) + " encoding=" +
           String::fromInt(message.part.transferEncoding).view() + " subtype=" + message.part.subtype.view() +
           " name=" + message.part.fileName.view() + (message.multipart ? " multipart boundary=" + message.boundary : String()).view() + "\n";
    body(out, message, source);
    if (message.multipart) {
        int n = 0;
        // nextPart replaces message.part, so each part is described before the next call.
        while (message.nextPart(source)) {
            ++n;
            out += "part " + String::fromInt(n) + ": kind=" + String::fromInt(message.part.kind).view() +
                   " encoding=" + String::fromInt(message.part.transferEncoding).view() +
                   " disposition=" + String::fromInt(message.part.disposition).view() +
                   " subtype=" + message.part.subtype.view() + " name=" + escapeBytes(message.part.fileName.view()).view() +
                   (message.part.fileNameCharset.isEmpty() ? String() : " name-charset=" + message.part.fileNameCharset).view() +
                   "\n";
            body(out, message, source);
        }
    }
    // Printed last because the totals grow while bodies and parts are read.
    out += "lines: " + String::fromInt(message.lineCount) + " bytes read: " + String::fromInt(message.bytesRead).view() + "\n";
    return out;
}

String readFileBytes(const String& path) {
    String content;
    readWholeFile(path, content);
    return content;
}
