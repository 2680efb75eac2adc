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

struct ListedHeaders {
    std::vector<ListedHeader> entries;
};
