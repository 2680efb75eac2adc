#pragma once
// The chat's bytes on the wire. One TCP connection carries one message from
// the sender to the recipient: the text (line breaks CR LF), CR LF, the end
// line "--EOF--", CR LF, then the sender closes. Nothing ever comes back.

#include <cstddef>
#include "base/String.h"

namespace chatwire {

constexpr const char* kEndMarker = "--EOF--";
// Longest line the receiver takes; a longer one ends the message.
constexpr size_t kMaxLineLength = 1021;
// Most text one message may bring; beyond it the connection is dropped and
// what arrived is delivered with kTruncatedLine appended.
constexpr size_t kMaxTextBytes = 1024 * 1024;
constexpr const char* kTruncatedLine = "(Kesto) messaggio troncato";
// A peer that goes quiet this long loses its connection.
constexpr int kReadTimeoutMs = 30 * 1000;
// How long a sender waits for the recipient to take the connection.
constexpr int kConnectTimeoutMs = 10 * 1000;

// The bytes a sender writes for `text`.
String encode(const String& text);

}  // namespace chatwire
