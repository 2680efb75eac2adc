#pragma once
#include "base/String.h"

// A sender identity; defaults refer to it by alias.
class Signature {
public:
    String alias;
    String tag;                 // not used, empty
    String fullName;
    String email;
    bool autoSignature = false; // append the text to new messages
    String text;
};
