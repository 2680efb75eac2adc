#pragma once
// What the message window holds, taken from its controls on the window's
// thread before an operation starts: the workers compose, check and print
// from this copy instead of reading widgets while the user waits. The
// sender, recipients, subject and text are UTF-8, as the widgets hold them;
// the provider and the date are the program's own (Windows-1252).

#include <memory>
#include <vector>
#include "base/String.h"
#include "mail/MessageComposer.h"

class Mailbox;
struct ReceivedMessage;

// The kinds of a recipient row, kept as the row's item data.
enum RecipientKind { RecipientTo = 1, RecipientCc = 2, RecipientBcc = 3 };

struct RecipientRow {
    int kind = RecipientTo;
    String text;   // an address, an alias or a newsgroup, as typed
};

struct MessageDraft {
    bool news = false;
    String sender;                          // the Da: text
    std::vector<RecipientRow> recipients;
    String subject;
    String text;                            // lines joined by CR LF
    String provider;                        // the provider box text
    bool keepCopy = false;                  // "Sal&va copia in:"
    Mailbox* copyFolder = nullptr;          // the selected folder, or none
    String date;                            // the date box
    String references;
    std::vector<Attachment> attachments;    // rows that have a path
    // What the window keeps of the message it received, when it shows or
    // forwards one (windows/message/ReceivedMessage.h); null otherwise.
    std::shared_ptr<const ReceivedMessage> received;

    // The recipient texts of one kind, in row order.
    std::vector<String> recipientsOf(int kind) const;
};
