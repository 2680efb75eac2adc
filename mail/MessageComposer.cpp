/*
 * Writes an outgoing message to a sink strictly front to back: private lines for a folder copy,
 * product line, headers, then either the text alone or the text part, the attachments and the
 * closing delimiter. The message's current part doubles as working state, so it is filled in
 * before the header or part header that describes it. A failed write or a stop request returns
 * false and leaves what was already written in the sink. The web address is shared between threads
 * and guarded by a lock.
 */
#include "mail/MessageComposer.h"

#include <mutex>
#include "base/FileStream.h"
#include "mail/Base64.h"
#include "mail/PrivateHeaders.h"

namespace {

std::mutex addressLock;
String& webAddress() {
    static String address("https://www.ostravelia.it/kesto");
    return address;
}

// CR and LF each become a space, so a value cannot end its header line and start another: "a\r\nb"
// gives "a", two spaces, "b".
String oneLine(std::string_view value) {
    String text(value);
    for (char& c : text.str())
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

bool stopped(const Composition& how) { return how.stopRequest && how.stopRequest->load(); }

// A kept received part: the delimiter, then the file's bytes as they are
// (and the body encoded again when it was left out of the file). Nothing is
// written when a file cannot be opened (`opened` false).
bool copyKeptPart(Message& message, const Attachment& attachment, LineStream& sink, bool& opened) {
    FileStream file, body;
    // Both files are opened before the delimiter goes out, so that on failure the caller can still
    // encode the part from `path` without leaving half a part behind.
    opened = file.open(attachment.keptPart, FileStream::ReadShared) &&
             (attachment.keptLineLength == 0 || body.open(attachment.path, FileStream::ReadShared));
    if (!opened) return true;
    if (!sink.writeLine(("\r\n--" + message.boundary).view())) return false;
    char buffer[65536];
    for (;;) {
        size_t got = 0;
        if (!file.read(buffer, sizeof buffer, got, false)) return false;   // a part cut short is no kept part
        if (got == 0) break;
        if (!sink.writeAll(std::string_view(buffer, got))) return false;
    }
    return attachment.keptLineLength == 0 ||
           writeBase64Lines(body, sink, attachment.keptLineLength, UINT64_MAX, attachment.keptLastLineBreak);
}

// The received text's body as it stood; a whole message's body ends in CR LF.
bool writeKeptText(const String& body, bool wholeMessage, LineStream& sink) {
    if (!sink.writeAll(body.view())) return false;
    // Inside a multipart the next delimiter brings its own CR LF, so nothing is added there. As a
    // whole message "Hi" becomes "Hi\r\n", while an empty body stays empty.
    if (wholeMessage && !body.isEmpty() && !body.view().ends_with("\r\n")) return sink.writeAll("\r\n");
    return true;
}

}  // namespace

const char* productNameAndVersion() { return "Ostravelia Kesto 3.0.1"; }

String productWebAddress() {
    std::lock_guard<std::mutex> hold(addressLock);
    // The return value is copied while the lock is held; handing out a reference would let a later
    // set change it under the reader.
    return webAddress();
}

void setProductWebAddress(std::string_view address) {
    std::lock_guard<std::mutex> hold(addressLock);
    webAddress() = oneLine(address);
}

String productLine(bool news) {
    String line(news ? "X-Newsreader: " : "X-Mailer: ");
    line += productNameAndVersion();
    line += news ? "- " : " - ";
    line += productWebAddress().view();
    return line;
}

bool writeComposedMessage(Message& message, LineStream& text, LineStream& sink, const Composition& how) {
    if (stopped(how)) return false;
    if (how.intoFolder) {
        String provider = String(privateHeaderPrefix) + privateProviderField + ": " + oneLine(message.provider.view()).view();
        String folder = String(privateHeaderPrefix) + privateSentFolderField + ": " + oneLine(message.sentFolder.view()).view();
        if (!sink.writeLine(provider.view()) || !sink.writeLine(folder.view())) return false;
    }
    message.multipart = !how.attachments.empty();
    message.part.reset();
    message.part.kind = MessagePart::KindText;
    message.part.transferEncoding = message.multipart ? how.textPartEncoding : how.singlePartEncoding;
    if (how.keptTextBody) message.part.transferEncoding = how.keptTextEncoding;
    message.part.charset = how.textCharset.isEmpty() ? how.charset : how.textCharset;
    // An empty header charset would mean the text's own, so the default is spelled out here. With
    // `charset` empty and `textCharset` "UTF-8", the text is labelled UTF-8 and the headers
    // windows-1252.
    if (!how.textCharset.isEmpty() || message.rewrite.textWithoutCharset)
        message.rewrite.headerCharset = how.charset.isEmpty() ? String("windows-1252") : how.charset;
    if (how.intoFolder && !message.bcc.isEmpty()) {
        String bcc = String(privateHeaderPrefix) + privateBccField + ": " + oneLine(message.bcc.view()).view();
        if (!sink.writeLine(bcc.view())) return false;
    }
    if (stopped(how)) return false;
    if (!sink.writeLine(productLine(!message.newsgroups.isEmpty()).view())) return false;
    if (!message.writeHeaders(sink)) return false;
    if (stopped(how)) return false;
    auto writeText = [&] {
        return how.keptTextBody ? writeKeptText(*how.keptTextBody, !message.multipart, sink) : message.writeBody(text, sink);
    };
    if (!message.multipart) return writeText();

    if (!message.writePartHeader(sink) || !writeText() || !message.endPart(sink)) return false;
    // The text part reports 0 and attachment i reports i + 1, so two attachments give 0, 1, 2.
    if (how.afterPart) how.afterPart(0);
    for (size_t i = 0; i < how.attachments.size(); ++i) {
        if (stopped(how)) return false;
        const Attachment& attachment = how.attachments[i];
        if (how.beforeAttachment) how.beforeAttachment(i, attachment.name);
        if (!attachment.keptPart.isEmpty()) {
            bool opened = false;
            // Once the delimiter is out there is no falling back to `path`: a read or write
            // failure ends the message.
            if (!copyKeptPart(message, attachment, sink, opened)) return false;
            if (opened) {
                if (how.afterPart) how.afterPart(i + 1);
                continue;
            }
        }
        FileStream file;
        if (!file.open(attachment.path, FileStream::ReadShared)) {
            if (how.cannotOpen) how.cannotOpen(i);
            return false;
        }
        // Clears what the text part or the previous attachment left, such as its charset.
        message.part.reset();
        message.part.kind = MessagePart::KindData;
        message.part.transferEncoding = MessagePart::EncodingBase64;
        message.part.disposition = MessagePart::DispositionAttachment;
        message.part.fileName = attachment.name;
        message.part.fileNameCharset = how.charset;   // the caller made the names bytes of it
        if (!message.writePartHeader(sink)) return false;
        if (!message.writeBody(file, sink)) return false;
        if (!message.endPart(sink)) return false;
        if (how.afterPart) how.afterPart(i + 1);
    }
    if (stopped(how)) return false;
    return message.writeClosingDelimiter(sink);
}
