/*
 * Matches the first word of a capability line without regard to case and cuts out what follows it.
 * Both line functions first pass through afterCode, which drops an SMTP reply code on request. The
 * views returned point into the caller's line, so they last no longer than its text.
 */
#include "net/Capabilities.h"

#include "base/String.h"

namespace {

// A reply code takes four characters, three digits and a '-' or space; a shorter line has nothing
// after it and gives an empty view.
std::string_view afterCode(std::string_view line, bool replyCode) {
    if (replyCode) line = line.size() >= 4 ? line.substr(4) : std::string_view();
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    return line;
}

// '=' ends a name too, so that "AUTH=LOGIN" is found as AUTH.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '='; }

}  // namespace

// "250-AUTH=PLAIN LOGIN" gives "PLAIN LOGIN". A capability listed without parameters gives the
// same empty result as a line that names another; namesCapability tells them apart.
std::string_view capabilityParameters(std::string_view line, std::string_view capability, bool replyCode) {
    std::string_view rest = afterCode(line, replyCode);
    size_t end = 0;
    while (end < rest.size() && !isBlank(rest[end])) ++end;
    if (!equalsIgnoreCase(rest.substr(0, end), capability)) return {};
    rest.remove_prefix(end);
    // "AUTH=LOGIN" is how some older servers list their mechanisms.
    while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
    return rest;
}

bool namesCapability(std::string_view line, std::string_view capability, bool replyCode) {
    std::string_view rest = afterCode(line, replyCode);
    size_t end = 0;
    while (end < rest.size() && !isBlank(rest[end])) ++end;
    // Without the test of end, a blank line would match an empty capability name.
    return end > 0 && equalsIgnoreCase(rest.substr(0, end), capability);
}

bool listsWord(std::string_view list, std::string_view word) {
    while (!list.empty()) {
        while (!list.empty() && list.front() == ' ') list.remove_prefix(1);
        size_t end = list.find(' ');
        std::string_view item = list.substr(0, end);
        if (!item.empty() && equalsIgnoreCase(item, word)) return true;
        if (end == std::string_view::npos) break;
        list.remove_prefix(end);
    }
    return false;
}
