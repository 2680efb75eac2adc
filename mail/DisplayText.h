#pragma once
// Where message bytes become display text. Messages, folders and the
// configuration keep their bytes as they are; what a window shows (the
// mailbox list, the preview, the message window, the print page, quoted
// replies) is UTF-8 made here, never anywhere else.
//
// A text is read in the charset its part declares. With none declared (or
// "us-ascii", which senders write on 8-bit text all the same) the bytes are
// taken as UTF-8 when they are valid UTF-8, else as Windows-1252. An unknown
// or unusable charset, and every byte that is no character of the declared
// one, is taken as Windows-1252, so no byte is lost from view. ISO-8859-1 is
// read as Windows-1252, of which it is a part: bytes 0x80-0x9F in mail so
// labelled are Windows characters (the euro sign, curly quotes), not controls.
// The result is always valid UTF-8 without NUL characters (a NUL byte shows
// as U+FFFD), ready for a widget.
//
//   Whole texts:  displayText(bytes, part.charset); displayHeader(raw value)
//   Streamed:     DisplayTextSink shown(widgetText, message.part.charset);
//                 message.readBody(source, shown); shown.finish();

#include <vector>
#include <memory>
#include <string>
#include <string_view>
#include "base/LineStream.h"
#include "base/String.h"
#include "mail/MessageHeaders.h"

// `bytes` in `charset` ("" when none is declared) as UTF-8.
String displayText(std::string_view bytes, std::string_view charset = {});

// A header value as it stood in the message (encoded words still in it) as
// UTF-8: each encoded word in its own charset (adjacent words of one charset
// joined before conversion, the blanks between encoded words dropped), the
// other bytes by the guess above.
String displayHeader(std::string_view raw);

// The header fields windows show, as UTF-8.
String displaySubject(const MessageHeaders& headers);
String displayFrom(const MessageHeaders& headers);
String displayTo(const MessageHeaders& headers);
String displayCc(const MessageHeaders& headers);
String displayReplyTo(const MessageHeaders& headers);

// Display text (UTF-8) with every letter in its lower-case form, for finding
// and sorting without regard to case in any script ("CAFFÈ" and "caffè",
// "ΑΘΗΝΑ" and "αθηνα" fold alike). Compare the results byte by byte.
String foldCase(std::string_view utf8);
// <0, 0, >0 like strcmp on the folded texts.
int compareDisplayText(std::string_view a, std::string_view b);

// The best charset for text the user typed (UTF-8): "windows-1252" with the
// text converted when every character has a place there, else "UTF-8" with
// the text kept whole. How outgoing mail gets its charset label.
struct OutgoingText {
    String bytes;
    String charset;
};
OutgoingText outgoingText(std::string_view utf8);
// The same choice for several texts that must share one charset (the
// subject, the addresses and the body of one message): Windows-1252 only when
// every one of them fits. Converts them in place, returns the charset.
String chooseOutgoingCharset(const std::vector<String*>& utf8Texts);

// `utf8` as bytes of `charset`, for text added to a received text that keeps
// its own charset (a forward's header before the forwarded text): false when
// a character has no place there, or when the bytes could not simply precede
// text of that charset (UTF-16 and the like). With no charset declared (or
// "us-ascii"), where readers guess, only ASCII text is accepted.
bool encodeText(std::string_view utf8, std::string_view charset, String& bytes);

// A sink for a streamed body: bytes written to it (in pieces of any size; a
// character cut between two writes is joined) reach `sink` as UTF-8. Nothing
// can be read from it.
class DisplayTextSink : public LineStream {
public:
    DisplayTextSink(LineStream& sink, std::string_view charset);
    explicit DisplayTextSink(String& text, std::string_view charset);
    ~DisplayTextSink() override;

    bool read(void*, size_t, size_t& count, bool) override { count = 0; return true; }
    bool write(const void* data, size_t length, size_t& count) override;
    bool atEnd() override { return true; }
    // Ends the text: the bytes of an unfinished character are shown as
    // Windows-1252. False when a write to the sink failed.
    bool finish();

    class Decoder;   // one per kind of charset

private:
    std::unique_ptr<LineStream> ownSink_;
    LineStream& sink_;
    std::unique_ptr<Decoder> decoder_;
    std::string out_;
};
