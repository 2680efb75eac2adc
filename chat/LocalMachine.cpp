/*
 * Builds the line that shows this machine's name and address. The version without parameters
 * collects the host name and the interface addresses from the system and passes them to the other,
 * which only chooses and formats.
 */
#include "chat/LocalMachine.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>
#include "chat/ChatResolver.h"

namespace {

constexpr size_t kHostNameLength = 256;

bool isLoopback(const String& dotted) { return dotted.startsWith("127."); }

std::vector<String> interfaceAddresses() {
    std::vector<String> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // An interface can be listed without an address, so the null test must precede the family
        // test.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
        char text[INET_ADDRSTRLEN];
        auto* in = reinterpret_cast<sockaddr_in*>(i->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) out.emplace_back(text);
    }
    ::freeifaddrs(list);
    return out;
}

}  // namespace

String localMachineText(const String& hostName, ChatResolver& resolver, const std::vector<String>& interfaces) {
    if (hostName.isEmpty()) return "Nome macchina sconosciuto";
    std::vector<String> addresses;
    // The result is not needed: a failed look-up leaves the list empty and the interfaces are
    // tried next.
    resolver.addressesOfName(hostName, addresses);
    String chosen;
    for (const String& a : addresses)
        if (!isLoopback(a)) {
            chosen = a;
            break;
        }
    if (chosen.isEmpty())
        for (const String& a : interfaces)
            if (!isLoopback(a)) {
                chosen = a;
                break;
            }
    // A loopback address is shown only when it came from the name, never from an interface.
    if (chosen.isEmpty() && !addresses.empty()) chosen = addresses.front();
    if (chosen.isEmpty()) return hostName + " - IP sconosciuto";
    return hostName + " - " + chosen;
}

String localMachineText() {
    // The extra zero byte keeps the name terminated even if gethostname() fills all 256.
    char name[kHostNameLength + 1] = {};
    String hostName;
    if (::gethostname(name, kHostNameLength) == 0) hostName = name;
    return localMachineText(hostName, systemChatResolver(), interfaceAddresses());
}
