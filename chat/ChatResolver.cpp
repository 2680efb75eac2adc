/*
 * Translates between IPv4 addresses and host names with the system's blocking look-up calls, and
 * checks a reverse name by resolving it forward again. The check goes through whichever resolver
 * it is handed, so it works the same with a substitute.
 */
#include "chat/ChatResolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <cstring>

namespace {

class SystemResolver : public ChatResolver {
public:
    bool nameOfAddress(const String& dottedAddress, String& name) override {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        if (inet_pton(AF_INET, dottedAddress.c_str(), &address.sin_addr) != 1) return false;
        char host[NI_MAXHOST];
        // Without NI_NAMEREQD an address that has no name would succeed with its own digits as the
        // host name.
        if (getnameinfo(reinterpret_cast<sockaddr*>(&address), sizeof address, host, sizeof host, nullptr, 0,
                        NI_NAMEREQD) != 0)
            return false;
        name = host;
        return true;
    }

    bool addressesOfName(const String& name, std::vector<String>& dottedAddresses) override {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        // Naming one socket type keeps the system from listing the same address once per type.
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
        for (addrinfo* a = found; a; a = a->ai_next) {
            char text[INET_ADDRSTRLEN];
            auto* in = reinterpret_cast<sockaddr_in*>(a->ai_addr);
            if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) dottedAddresses.emplace_back(text);
        }
        freeaddrinfo(found);
        // Results are appended and the whole vector is judged, so callers pass an empty one.
        return !dottedAddresses.empty();
    }
};

}  // namespace

ChatResolver& systemChatResolver() {
    static SystemResolver resolver;
    return resolver;
}

// Compares addresses as text, so the address must be in plain dotted form; name is written only on
// a match.
bool confirmedNameOfAddress(ChatResolver& resolver, const String& dottedAddress, String& name) {
    String reverse;
    if (!resolver.nameOfAddress(dottedAddress, reverse) || reverse.isEmpty()) return false;
    std::vector<String> forward;
    if (!resolver.addressesOfName(reverse, forward)) return false;
    for (const String& a : forward)
        if (a == dottedAddress) {
            name = reverse;
            return true;
        }
    return false;
}
