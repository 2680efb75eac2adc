#pragma once
// One mail or news message in memory. The same object holds the header fields
// that windows show and edit, is the cursor of the streaming MIME parser that
// reads a message from any LineStream one line at a time (never holding the
// whole message), and describes the part being written by the writer.
//
// Reading:   reset(); parseHeaders(src); then for a single-part message
//            readBody(src, sink); for a multipart one
//            while (nextPart(src)) readBody(src, sink);
// Writing:   fill the fields; writeHeaders(sink); for each part set `part`,
//            writePartHeader(sink), writeBody(src, sink), endPart(sink);
//            writeClosingDelimiter(sink).  (MessageComposer.h does it all.)

#include <cstddef>
#include <cstdint>
#include "base/LineStream.h"
#include "base/LockedArray.h"
#include "base/String.h"
#include "mail/MessagePart.h"

class Message {
public:
    Message() = default;
    ~Message();
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;

    // --- The model ---------------------------------------------------------
    MessagePart part;            // the current part (or the whole message)
    int32_t lineCount = 0;       // lines delivered by readMessageLine (or a news overview)
    int64_t size = 0;            // as the source reports it (LIST answer, file size)
    int64_t bytesRead = 0;       // lengths of the lines read, line ends not counted
    int32_t articleNumber = 0;   // the news server's number

    // Header texts as they stood (encoded words decoded), without the name.
    // to, cc, bcc and newsgroups are comma-separated lists.
    String subject, from, to, cc, bcc, newsgroups, replyTo, date, messageId, references;

    bool multipart = false;      // multipart Content-Type with a known boundary

    // Owned Strings: the entries of to (or of newsgroups when to is empty),
    // cc and bcc, split after the header section.
    LockedArray recipients;
    LockedArray ccList;
    LockedArray bccList;

    String provider;             // private header: the provider to send through
    String sentFolder;           // private header: the folder for the sent copy

    String boundary;             // of the innermost multipart read or written

    // --- Parser state ------------------------------------------------------
    int32_t partStart = 0;       // delimiter count when the current part began
    int32_t delimiterCount = 0;  // "--" + boundary lines seen
    bool finished = false;       // the outermost closing delimiter was read
    bool partEnded = false;      // an inner multipart's closing delimiter ended the part
    bool lineHeldBack = false;
    String heldBackLine;
    bool inHeaders = false;
    bool endOfInput = false;
    LockedArray boundaryStack;   // owned Strings, innermost last

    // Empties the header texts, boundary, provider, sent folder, subtype and
    // the three lists; kind 0, encoding 8bit, disposition inline; line count,
    // size, bytes read and multipart cleared. True.
    bool reset();

    // Parses the message's header section and splits the address lists. Any
    // earlier parse state is cleared first, so a Message can be reused. A
    // source that ends early leaves fields empty. Always true.
    bool parseHeaders(LineStream& source);
    // Moves to the next part of a multipart message and parses its headers;
    // false at the end (the rest of the source is then read and dropped).
    // Parts of nested multiparts come as one flat sequence in document order;
    // a nested multipart is itself a part of kind 0 whose body is its preamble.
    bool nextPart(LineStream& source);
    // Decodes the current part's body into `sink`: base64 as bytes, quoted-
    // printable and the rest as lines ending in CR LF, each logical line led by
    // `prefix`. With `limit` > 0 it stops once `limit` bytes were written (call
    // again for the next piece). `count` receives the bytes written, prefixes
    // included. False only when a write to the sink failed.
    bool readBody(LineStream& source, LineStream& sink, size_t* count = nullptr,
                  std::string_view prefix = {}, size_t limit = 0);
    // The boundary-aware line reader the three operations above use.
    bool readMessageLine(LineStream& source, String& line);

    // Copies the header texts, the current part, the boundary, the held-back
    // line, line count, size, article number, multipart and the parse counters
    // and flags; not bytes read, the lists, provider, sent folder or the
    // boundary stack. How a parsed header set is handed to another thread.
    void copyFrom(const Message& other);

    // Splits to/newsgroups, cc and bcc into the three lists again.
    void splitLists();

    // --- The writer (each false when a write to the sink failed) ------------
    // From, To, Cc, Newsgroups, Subject (as an encoded word when needed),
    // Date, Message-ID, References when not empty; then MIME-Version,
    // Content-Type, Content-Transfer-Encoding, an empty line and, for a
    // multipart message, the two preamble lines.
    bool writeHeaders(LineStream& sink);
    // A new boundary from the machine number and the local time.
    void generateBoundary();
    // Delimiter (preceded by an empty line) and the current part's headers.
    bool writePartHeader(LineStream& sink);
    // The body from `source` in the current part's transfer encoding.
    bool writeBody(LineStream& source, LineStream& sink);
    bool endPart(LineStream& sink);
    // "\r\n--" + boundary + "--" when multipart; nothing otherwise.
    bool writeClosingDelimiter(LineStream& sink);

private:
    bool readSourceLine(LineStream& source, String& line);
    void parseHeaderSection(LineStream& source);
    void processHeaderLine(LineStream& source, String& line, bool& haveNext, String& next);
    void applyParameter(std::string_view text);
    void drain(LineStream& source);
    void clearParseState();
    bool writeEncodingLine(LineStream& sink);

    bool sourceDrained_ = false;   // the source said it had no more lines
    bool logicalLineOpen_ = false; // quoted-printable: a soft break is pending
    String scratch_;               // reused line buffers
    String decoded_;
};
