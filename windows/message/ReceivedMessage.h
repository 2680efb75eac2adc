#pragma once
// What the message window keeps of a message it has shown or is forwarding,
// so that "Salva" and the forward write again, byte for byte, what the user
// left as it was: the text's body as it stood and its decoded bytes, each
// listed part whole in a file of its own, and (shown messages only) the
// header fields as they stood. What the user changed is written as new text
// (Windows-1252, or UTF-8 when it does not fit).
//
// The text counts as left as it was when the text box ends with it exactly as
// it was shown: what stands before it (a forward's header, a note typed
// above) is new text, which goes in the received text's charset when it fits
// there; a change inside the received text makes the whole text new. A part
// counts as left as it was while its row is there and its file has not been
// written since loading (an external editor may change it).

#include <cstdint>
#include <memory>
#include <vector>
#include "base/String.h"
#include "mail/MessagePart.h"
#include "windows/message/MessageDraft.h"

class Message;
struct Composition;

// Which file a path names, and when it was last written.
struct FileStamp {
    int64_t size = -1, modified = 0, inode = 0;
    static FileStamp of(const String& path);   // size -1 when it cannot be read
    bool operator==(const FileStamp&) const = default;
};

struct ReceivedText {
    String charset;                  // as the part declared it; "" for none
    int32_t transferEncoding = MessagePart::Encoding8bit;
    bool bodyKept = false;           // `body` holds the whole body as it stood
    String body;
    String bytes;                    // the body decoded: the text in `charset`
    String shown;                    // the text as the text box gives it back
};

struct ReceivedPart {
    String path;                     // the decoded file its row names
    String wholePart;                // a file with the part as it stood
    FileStamp stamp;                 // of `path` once loaded
    // Not 0: the body is left out of `wholePart`; it is `path` encoded in
    // base64 lines of this length (as it stood; with a last CR LF when
    // `lastLineBreak`).
    size_t lineLength = 0;
    bool lastLineBreak = false;
};

struct ReceivedFields {
    // As the boxes and rows gave them back once loaded.
    String subject, sender;
    std::vector<RecipientRow> recipients;
    // The values as they stood in the message (encoded words undecoded).
    String rawSubject, rawFrom, rawTo, rawCc;
};

struct ReceivedMessage {
    bool hasText = false;
    ReceivedText text;
    std::vector<ReceivedPart> parts;
    bool hasFields = false;
    ReceivedFields fields;
};

// The texts line breaks as a text box gives them back: every CR LF, CR, LF
// and paragraph separator as CR LF.
String asTextBoxGivesBack(std::string_view utf8);

// What the writing keeps of `received` for this draft: the Message's kept
// header fields (their values replaced by the raw ones), the text (`text`,
// the draft's text in UTF-8, replaced by the bytes of the received charset
// when it keeps that one; or the body as it stood) and the attachments' kept
// parts. The flags say which texts are no longer UTF-8 for the charset choice.
struct KeptChoice {
    bool subject = false, from = false, to = false, cc = false, text = false;
};
KeptChoice keepUnedited(const ReceivedMessage& received, const MessageDraft& draft, Message& message,
                        Composition& how, String& text);
