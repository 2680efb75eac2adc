#pragma once
// Streams and summaries shared by the message tests.

#include <cstdint>
#include "base/LineStream.h"
#include "base/String.h"
#include "mail/Message.h"
#include "tests/support/TestStreams.h"

// Reads a whole message as the message window does (headers, then the body
// or every part) and describes what it found, one item per line, bodies
// escaped (CR as \r, LF as \n, other control and 8-bit bytes as \xHH).
String describeMessage(LineStream& source);
String escapeBytes(std::string_view bytes);
// Bytes of a file; empty when it cannot be read.
String readFileBytes(const String& path);
