#pragma once
// Where the streaming parser of Message stands in its source. Cleared as a
// whole (assign a new one) before each message; never handed to another thread.

#include <cstdint>
#include <vector>
#include "base/String.h"
#include "mail/Base64.h"

struct MessageParseState {
    int32_t partStart = 0;        // delimiter count when the current part began
    int32_t delimiterCount = 0;   // "--" + boundary lines seen
    bool finished = false;        // the outermost closing delimiter was read
    bool partEnded = false;       // an inner multipart's closing delimiter ended the part
    bool lineHeldBack = false;    // heldBackLine is the next line to deliver
    String heldBackLine;
    bool inHeaders = false;       // a header section is being read
    bool endOfInput = false;      // readMessageLine has delivered its last line
    bool sourceDrained = false;   // the source said it had no more lines
    bool logicalLineOpen = false; // quoted-printable: a soft break is pending
    Base64Carry base64;           // a group running on into the next line of the part
    std::vector<String> boundaryStack;  // of the enclosing multiparts, innermost last
};
