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
    String name;   // shown in the list; travels in the part's name parameter
    String path;   // the file read for the content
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
    std::vector<Attachment> attachments;
    // Looked at before every step; set, the writing ends there (false).
    const std::atomic<bool>* stopRequest = nullptr;
    // Called before each attachment is written (index, name).
    std::function<void(size_t, const String&)> beforeAttachment;
    // Called after the text part and after each attachment (parts written so far).
    std::function<void(size_t)> afterPart;
};

// Writes the whole message. The Message's header fields must be filled (its
// multipart flag and current part are set here). An attachment file that
// cannot be opened gives an empty part. False on the first failing write or
// when stopped.
bool writeComposedMessage(Message& message, LineStream& text, LineStream& sink, const Composition& how);
