#pragma once
// Name look-ups of the chat: the host name of a peer's address and the
// addresses of a name (IPv4, dotted). The system's resolver is the default;
// tests put one of their own in its place (their loopback addresses have no
// reverse names).

#include <vector>
#include "base/String.h"

class ChatResolver {
public:
    virtual ~ChatResolver() = default;
    virtual bool nameOfAddress(const String& dottedAddress, String& name) = 0;
    virtual bool addressesOfName(const String& name, std::vector<String>& dottedAddresses) = 0;
};

ChatResolver& systemChatResolver();

// The reverse name of the address, taken only when that name resolves back
// to the same address: whoever controls the reverse zone of an address could
// otherwise claim any host name, and so any contact. False otherwise.
bool confirmedNameOfAddress(ChatResolver& resolver, const String& dottedAddress, String& name);
