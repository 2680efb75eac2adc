/*
 * Runs the program's own Message code through the same two jobs as GmimeWork.cpp, parsing with
 * decoding and composing with an attachment, and sends the output to a sink that only counts it.
 */
#include "KestoWork.h"

#include "base/FileStream.h"
#include "mail/Message.h"
#include "mail/MessageComposer.h"
#include "base/StringStream.h"

namespace {

class NullSink : public LineStream {
public:
    bool read(void*, size_t, size_t& count, bool) override { count = 0; return true; }
    bool write(const void*, size_t length, size_t& count) override { count = length; bytes += length; return true; }
    bool atEnd() override { return true; }
    // Counts the CR LF as two bytes without building the line: "abc" adds 5.
    bool writeLine(std::string_view text, size_t& count) override {
        count = text.size() + 2;
        bytes += count;
        return true;
    }
    using LineStream::writeLine;
    uint64_t bytes = 0;
};

}  // namespace

uint64_t kestoParse(const std::vector<std::string>& paths) {
    NullSink sink;
    // One Message serves all files, so parseHeaders() has to come first for each, followed by the
    // first body and then the remaining parts in file order.
    Message message;
    for (const std::string& path : paths) {
        FileStream file;
        if (!file.open(path, FileStream::ReadShared)) continue;
        message.parseHeaders(file);
        message.readBody(file, sink);
        while (message.nextPart(file)) message.readBody(file, sink);
    }
    return sink.bytes;
}

uint64_t kestoWrite(const std::string& attachment) {
    NullSink sink;
    Message message;
    message.from = "Mario Rossi <mario@example.it>";
    message.to = "anna@example.org";
    message.subject = "Allegato grande";
    message.date = "Thu, 01 Mar 2001 14:05:09 +0100";
    String text("In allegato il file.\r\n");
    StringStream source(text);
    Composition how;
    // The first field is the name shown in the message, the second the path of the file to read.
    how.attachments.push_back({"big.bin", attachment});
    writeComposedMessage(message, source, sink, how);
    return sink.bytes;
}
