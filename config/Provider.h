#pragma once
#include "base/String.h"
#include "config/ServerSettings.h"

// A service provider with its incoming mail, outgoing mail and news servers.
// Mailboxes and defaults refer to it by name.
class Provider {
public:
    String name;
    String tag = "provider";
    ServerSettings pop3;
    ServerSettings smtp;
    ServerSettings nntp;

    void setProviderName(const String& newName) {
        name = newName;
        tag = "provider";
    }
    bool hasPop3() const { return pop3.active; }
    bool hasSmtp() const { return smtp.active; }
    bool hasNntp() const { return nntp.active; }
};
