/*
 * Matches header names and lines against the private prefix, and uses the line test to filter a
 * message while copying it.
 */
#include "mail/PrivateHeaders.h"

bool isPrivateHeaderLine(std::string_view line) {
    std::string_view prefix(privateHeaderPrefix);
    return line.size() >= prefix.size() && equalsIgnoreCase(line.substr(0, prefix.size()), prefix);
}

bool isPrivateHeader(std::string_view name, std::string_view field) {
    std::string_view prefix(privateHeaderPrefix);
    // The exact length rules out longer names: "X-Kesto-Tmp-Bcc" is 12 + 3 characters.
    return name.size() == prefix.size() + field.size() && isPrivateHeaderLine(name) &&
           equalsIgnoreCase(name.substr(prefix.size()), field);
}

bool copyWithoutPrivateHeaders(LineStream& source, LineStream& sink, int64_t* bytes) {
    String line;
    bool inHeaders = true;
    for (;;) {
        bool more = source.readLine(line);
        if (!more && line.isEmpty()) return true;
        // Added to the caller's value, never reset; lines left out count too.
        if (bytes) *bytes += line.length() + 2;
        // Cleared for good, so body lines with the prefix are kept.
        if (inHeaders && line.isEmpty()) inHeaders = false;
        if (!(inHeaders && isPrivateHeaderLine(line.view())) && !sink.writeLine(line.view())) return false;
        if (!more) return true;
    }
}
