#pragma once
// Listed headers handed to the mailbox window together, each with the log
// line that reports it, in the order the worker listed them: one hand-over
// (one wake-up of the window's thread) for a few hundred headers, rather
// than two per header.

#include <cstdint>
#include <memory>
#include <vector>
#include "base/String.h"
#include "mail/Message.h"

struct ListedHeader {
    String logLine;                    // "Intestazione msg N"
    std::unique_ptr<Message> header;   // the fields, address lists split
    int32_t number = 0;                // on the server or in the folder
};

// What the window made of the headers on the worker's thread (see
// MailboxWindowLink::prepareHeaders); the window's own type.
struct PreparedHeaders {
    virtual ~PreparedHeaders() = default;
};

struct ListedHeaders {
    std::vector<ListedHeader> entries;
    std::unique_ptr<PreparedHeaders> prepared;   // none: the window makes its rows itself
};
