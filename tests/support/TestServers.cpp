/*
 * Loads servers.env at the first get() and keeps the result for the whole process; a missing key
 * is recorded as a test failure, not thrown.
 */
#include "tests/support/TestServers.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

const TestServers& TestServers::get() {
    static TestServers servers = [] {
        TestServers s;
        const char* dir = std::getenv("KESTO_TEST_SERVERS_DIR");
        s.dir = dir && *dir ? dir : "/tmp/kesto-test-servers";
        std::ifstream in(s.dir + "/servers.env");
        std::string line;
        while (std::getline(in, line)) {
            auto eq = line.find('=');
            // Splits at the first '=', so "A=b=c" gives the key A with the value "b=c"; a repeated
            // key keeps its last value.
            if (eq != std::string::npos) s.values[line.substr(0, eq)] = line.substr(eq + 1);
        }
        // The encrypted ports' certificates come from the run's own test
        // authority: trust it as the system's store would be trusted.
        auto ca = s.values.find("TLS_CA_FILE");
        if (ca != s.values.end()) setenv("SSL_CERT_FILE", ca->second.c_str(), 1);
        return s;
    }();
    if (servers.values.empty())
        ADD_FAILURE() << "the test servers are not running: no " << servers.dir
                      << "/servers.env (start them with scripts/test-servers.sh start)";
    return servers;
}

std::string TestServers::value(const std::string& key) const {
    auto it = values.find(key);
    if (it == values.end()) {
        ADD_FAILURE() << "servers.env has no " << key;
        // A number, so that std::stoi in port() does not throw after the failure has been
        // recorded.
        return "0";
    }
    return it->second;
}
