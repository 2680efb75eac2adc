// Servers as the user types them, IPv6 addresses among them.
#include <gtest/gtest.h>

#include "net/HostPort.h"

// Brackets decide which colon starts the port: "[2001:db8::1]:465" gives 465. The port's range is
// tried from just outside, with 0 and 65536 both refused.
TEST(HostPort, TypedServers) {
    const struct {
        const char* text;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"smtp.example.com", true, "smtp.example.com", 25},
        {"smtp.example.com:587", true, "smtp.example.com", 587},
        {" smtp.example.com:2525 ", true, "smtp.example.com", 2525},
        {"[2001:db8::1]:465", true, "2001:db8::1", 465},
        {"[::1]", true, "::1", 25},
        {"2001:db8::1", true, "2001:db8::1", 25},   // bare: every colon is the address's own
        {"host:0", false, "", 25},
        {"host:65536", false, "", 25},
        {"host:25x", false, "", 25},
        {":25", false, "", 25},
        {"[::1", false, "", 25},
        {"[::1]x", false, "", 25},
        {"[]:25", false, "", 25},
        {"", false, "", 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        String host;
        // Set before each call to 25, the value a text without a port must end with.
        int port = 25;
        EXPECT_EQ(splitHostPort(c.text, host, port), c.ok);
        // For refused texts the host and port columns are only fillers, not expectations.
        if (c.ok) {
            EXPECT_EQ(host.str(), c.host);
            EXPECT_EQ(port, c.port);
        }
    }
}
