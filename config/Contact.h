#pragma once
#include "base/String.h"

// An entry of the address book.
struct Contact {
    String alias;
    String name;
    String computer;   // the contact's computer on the local network, for the chat
    String email;
};
