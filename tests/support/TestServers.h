#pragma once
// The real servers of the test run, as written by scripts/test-servers.sh into
// servers.env in $KESTO_TEST_SERVERS_DIR (default /tmp/kesto-test-servers).
#include <map>
#include <string>

struct TestServers {
    std::string dir;
    std::map<std::string, std::string> values;   // KEY=VALUE lines of servers.env

    // Loads servers.env; on failure the test fails loudly (no skipping).
    static const TestServers& get();
    std::string value(const std::string& key) const;
    int port(const std::string& key) const { return std::stoi(value(key)); }
};
