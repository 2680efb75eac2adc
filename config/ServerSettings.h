#pragma once
#include <cstdint>
#include "base/String.h"

// One service (POP3, SMTP or NNTP) of a provider.
struct ServerSettings {
    bool active = false;        // the provider offers this service
    String host;
    int32_t port = 0;
    bool authenticate = false;  // log in to this server
    String user;
    String password;            // clear in memory, scrambled in the file
};
