#pragma once
// The header fields of one message as a plain value: what the windows show and
// edit, what the writer writes, and what is handed to another thread (copy it).
// The parser fills it; its own reading position lives in MessageParseState.

#include <cstdint>
#include "base/String.h"
#include "mail/MessagePart.h"

struct MessageHeaders {
    MessagePart part;            // the current part (or the whole message)
    int32_t lineCount = 0;       // lines delivered by readMessageLine (or a news overview)
    int64_t size = 0;            // as the source reports it (LIST answer, file size)
    int32_t articleNumber = 0;   // the news server's number

    // Header texts as they stood (encoded words decoded), without the name.
    // to, cc, bcc and newsgroups are comma-separated lists.
    String subject, from, to, cc, bcc, newsgroups, replyTo, date, messageId, references;

    // The same fields before their encoded words were decoded, kept only when
    // they had any (empty otherwise): an encoded word names its own charset,
    // which the display text needs (mail/DisplayText.h).
    String rawSubject, rawFrom, rawTo, rawCc, rawReplyTo;

    bool multipart = false;      // multipart Content-Type with a known boundary

    String provider;             // private header: the provider to send through
    String sentFolder;           // private header: the folder for the sent copy

    String boundary;             // of the innermost multipart read or written
};
