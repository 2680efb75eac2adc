/*
 * Splits a typed server name into host and port. On failure neither output is changed, since a
 * port is stored only after its whole text has passed.
 */
#include "net/HostPort.h"

bool parsePortNumber(std::string_view text, int& port) {
    // Five digits give at most 99999, so the sum below cannot overflow an int.
    if (text.empty() || text.size() > 5) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > kHighestPort) return false;
    port = value;
    return true;
}

bool splitHostPort(std::string_view text, String& host, int& port) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return false;
    if (text.front() == '[') {
        size_t close = text.find(']');
        // No closing bracket, or nothing between the brackets ("[]").
        if (close == std::string_view::npos || close == 1) return false;
        std::string_view rest = text.substr(close + 1);
        // After the bracket comes either nothing or ':' and a port: "[::1]:25" gives "::1" and 25,
        // while "[::1]25" fails.
        if (!rest.empty() && (rest.front() != ':' || !parsePortNumber(rest.substr(1), port))) return false;
        host = String(text.substr(1, close - 1));
        return true;
    }
    size_t colon = text.find(':');
    // No colon means a plain name, two or more a bare IPv6 address; either way the whole text is
    // the host.
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) {
        host = String(text);
        return true;
    }
    if (colon == 0 || !parsePortNumber(text.substr(colon + 1), port)) return false;
    host = String(text.substr(0, colon));
    return true;
}
