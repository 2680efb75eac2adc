/*
 * Frames a text for sending; "ciao" becomes 4 + 2 + 7 + 2 = 15 bytes.
 */
#include "chat/ChatWire.h"

namespace chatwire {

String encode(const String& text) {
    String bytes;
    bytes.reserve(text.size() + 11);
    bytes.append(text.view());
    bytes.append("\r\n");
    bytes.append(kEndMarker);
    bytes.append("\r\n");
    return bytes;
}

}  // namespace chatwire
