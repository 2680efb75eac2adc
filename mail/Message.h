#pragma once
// One mail or news message in memory: its header fields (a MessageHeaders
// value that windows show and edit and the writer describes the part from),
// and the streaming MIME parser that reads a message from any LineStream one
// line at a time (never holding the whole message), with its state apart.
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
#include "mail/MessageHeaders.h"
#include "mail/MessageParseState.h"

// The header fields are inherited from MessageHeaders (message.subject,
// message.part, ...); headers() is the same fields as one copyable value.
class Message : public MessageHeaders {
public:
    Message() = default;
    ~Message();
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;

    MessageHeaders& headers() { return *this; }
    const MessageHeaders& headers() const { return *this; }

    int64_t bytesRead = 0;       // lengths of the lines read, line ends not counted

    // Owned Strings: the entries of to (or of newsgroups when to is empty),
    // cc and bcc, split after the header section.
    LockedArray recipients;
    LockedArray ccList;
    LockedArray bccList;

    // Empties the header fields and the three lists, and clears bytes read.
    // The article number stays: a news listing sets it before the article's
    // own headers are read. True.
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
    // `line` is a delimiter (or the closing one) of `boundary`, by the rule
    // the reader uses.
    static bool isDelimiter(std::string_view line, std::string_view boundary);
    // The current part has ended: the delimiter that ends it has been read
    // (it was the last line), or the whole multipart has.
    bool partOver() const;

    // Where the parser stands (the outermost closing delimiter seen, ...).
    const MessageParseState& parseState() const { return parse_; }

    // Copies the header fields (headers()); not bytes read, the lists or the
    // parse state. How a parsed header set is handed to another thread; the
    // receiver splits its lists again when it needs them.
    void copyFrom(const Message& other) { headers() = other.headers(); }

    // Splits to/newsgroups, cc and bcc into the three lists again.
    void splitLists();

    // --- The writer (each false when a write to the sink failed) ------------
    // Writing a received message again (MessageComposer.h keeps what the user
    // left as it was): header fields whose values are written as they stood
    // (KeptField bits; the value is then the raw field, encoded words and
    // all), the charset of the other header values when the text has one of
    // its own (empty: the text's), and a text written without a charset
    // parameter because it came without one. Cleared by reset().
    enum KeptField : uint32_t { KeptSubject = 1, KeptFrom = 2, KeptTo = 4, KeptCc = 8 };
    struct Rewrite {
        uint32_t keptFields = 0;
        String headerCharset;
        bool textWithoutCharset = false;
    };
    Rewrite rewrite;

    // From, To, Cc, Newsgroups, Subject (display names and the subject as
    // encoded words when needed), Date, Message-ID, References when not empty;
    // then MIME-Version, Content-Type, Content-Transfer-Encoding, an empty
    // line and, for a multipart message, the two preamble lines. The header
    // fields and the text are bytes in part.charset (Windows-1252 when empty),
    // which the text's Content-Type names.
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
    void parseHeaderSection(LineStream& source, bool partHeaders);
    void processHeaderLine(LineStream& source, String& line, bool& haveNext, String& next);
    void processContentField(LineStream& source, std::string_view name, std::string_view text, bool& haveNext,
                             String& next);
    template <class Take>
    void readContinuations(LineStream& source, bool& haveNext, String& next, Take take);
    void drain(LineStream& source);
    bool writeEncodingLine(LineStream& sink);
    String textCharset() const;
    String textContentType() const;
    String nameParameter() const;

    MessageParseState parse_;
    String scratch_;               // reused line buffers
    String decoded_;
};
