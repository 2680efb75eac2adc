#pragma once
// A server typed as the user writes it: "host", "host:port", an IPv6
// address in brackets ("[2001:db8::1]:25", "[::1]") or bare ("2001:db8::1",
// which has no port: its colons are the address's own).

#include <string_view>
#include "base/String.h"

constexpr int kHighestPort = 65535;

// A port number as text: 1 to kHighestPort, digits only.
bool parsePortNumber(std::string_view text, int& port);

// `port` keeps its value when the text names none; false when the text is
// empty or its port is not a number from 1 to 65535.
bool splitHostPort(std::string_view text, String& host, int& port);
