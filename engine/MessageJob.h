#pragma once
// The records handed to the session worker with its commands.

#include <cstdint>

class Provider;
class Mailbox;

// One element of the send, copy-many and delete-many arrays, and the
// parameter of a single copy.
struct MessageJob {
    Provider* mailProvider = nullptr;  // none: the message's own, then the default
    Provider* newsProvider = nullptr;
    Mailbox* targetFolder = nullptr;   // destination of a copy
    int32_t messageNumber = 0;
    int64_t size = 0;                  // bytes, for progress lines
    uint8_t move = 0;                  // delete the source after a whole copy
    uint8_t selectNext = 0;            // the window selects the following row
    uint8_t previewOnly = 0;           // header and the first 200 body lines
    uint8_t markRead = 0;              // advance the window's read mark
};

namespace OpenKind {
constexpr int32_t ReplySender = 0;
constexpr int32_t ReplyAll = 1;        // or to the newsgroup
constexpr int32_t ReplyTo = 2;         // to the Reply-To address
}

struct OpenRequest {
    int32_t openKind = OpenKind::ReplySender;
    uint8_t previewOnly = 0;
};
