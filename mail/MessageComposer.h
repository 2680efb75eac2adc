#pragma once
// A whole outgoing message as the message window writes it: the private lines
// of a folder copy, the product line, the headers, the text and the
// attachments.

#include <atomic>
#include <functional>
#include <vector>
#include "base/LineStream.h"
#include "base/String.h"
#include "mail/Message.h"

// "Ostravelia Kesto 3.0.1".
const char* productNameAndVersion();
// The maker's web address shown in the product line and the about box. A
// setting; the program sets it from the configuration at start-up.
String productWebAddress();
void setProductWebAddress(std::string_view address);
// "X-Mailer: " + product + " - " + address for mail; for news (newsgroups not
// empty) "X-Newsreader: " + product + "- " + address.
String productLine(bool news);

struct Attachment {
    String name;   // shown in the list; travels in the part's name parameter, in `charset` below
    String path;   // the file read for the content
    // A part of a received message left as it was: a file holding the part
    // as it stood (its header lines, the empty line, its body; no CR LF after
    // the body's last line when that one belonged to the next delimiter),
    // written byte for byte instead of `path`. Empty: encoded from `path`.
    String keptPart = {};
    // Not 0: `keptPart` ends with the header section, and the body as it
    // stood is `path` in base64 lines of this length (with a CR LF after
    // the last one when `keptLastLineBreak`).
    size_t keptLineLength = 0;
    bool keptLastLineBreak = false;
};

struct Composition {
    // Saving into a folder: the private lines are written (provider and sent
    // folder from the Message's fields, bcc when not empty).
    bool intoFolder = false;
    // Transfer encoding of the typed text: of a single-part message, and of
    // the text part when there are attachments.
    int32_t singlePartEncoding = MessagePart::Encoding8bit;
    int32_t textPartEncoding = MessagePart::Encoding8bit;
    // The charset of the header fields and the typed text ("windows-1252"
    // when empty; "UTF-8" for text that does not fit it: chooseOutgoingCharset
    // in mail/DisplayText.h makes the choice and the bytes).
    String charset;
    // A received text the user left as it was keeps its own charset (the
    // header values stay in `charset`); empty: `charset` (or no charset at
    // all with the Message's rewrite.textWithoutCharset).
    String textCharset;
    // ... and, when it is the received text exactly, its body as it stood
    // (in `keptTextEncoding`), written instead of the text source.
    const String* keptTextBody = nullptr;
    int32_t keptTextEncoding = MessagePart::Encoding8bit;
    std::vector<Attachment> attachments;
    // Looked at before every step; set, the writing ends there (false).
    const std::atomic<bool>* stopRequest = nullptr;
    // Called before each attachment is written (index, name).
    std::function<void(size_t, const String&)> beforeAttachment;
    // Called after the text part and after each attachment (parts written so far).
    std::function<void(size_t)> afterPart;
    // Called when an attachment's file cannot be opened (index); the writing
    // ends there. An empty part would reach the recipient as a file that
    // says nothing, and the sender would never know.
    std::function<void(size_t)> cannotOpen;
};

// Writes the whole message. The Message's header fields must be filled (its
// multipart flag and current part are set here; its `rewrite` is taken as
// set). A kept part that cannot be read is encoded from its file instead.
// False on the first failing write, at an attachment file that cannot be
// opened (after `cannotOpen`), or when stopped.
bool writeComposedMessage(Message& message, LineStream& text, LineStream& sink, const Composition& how);
