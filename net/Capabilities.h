#pragma once
// Capability lists (POP3 CAPA, NNTP CAPABILITIES, SMTP EHLO): a line names
// a capability by its first word, in any case, with its parameters after it.

#include <string_view>

// True when `line` names `capability`. SMTP lines carry their reply code
// ("250-STARTTLS", "250 AUTH PLAIN LOGIN"): pass `replyCode` true to skip it.
bool namesCapability(std::string_view line, std::string_view capability, bool replyCode = false);
// The parameters of a capability line after its name ("PLAIN LOGIN" for
// "250-AUTH PLAIN LOGIN"); empty when the line does not name it.
std::string_view capabilityParameters(std::string_view line, std::string_view capability, bool replyCode = false);
// True when a space-separated list holds `word`, in any case.
bool listsWord(std::string_view list, std::string_view word);
