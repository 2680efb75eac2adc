#pragma once
// A mailto: link (RFC 6068) as the desktop hands it over: the addresses
// before "?", then the fields to, cc, bcc, subject and body, every part
// percent-decoded ("+" stays "+") and given as message text, UTF-8 (the
// decoded bytes when they are UTF-8, else read as Windows-1252, as older
// pages wrote them). Other fields are ignored. The link's values are data
// only: a header value with a line break or a NUL is refused (left out, and
// named in `refused`), a body keeps its line breaks as CR LF.

#include <string>
#include <vector>
#include "base/String.h"

struct MailtoLink {
    std::vector<String> to, cc, bcc;
    String subject;
    String body;
    std::vector<std::string> refused;   // names of the fields left out
};

// False when the text is not a mailto: link at all.
bool parseMailtoLink(const std::string& text, MailtoLink& link);
// Percent-decoding: "%41" → "A"; a "%" not followed by two hex digits stays.
std::string percentDecode(std::string_view text);
