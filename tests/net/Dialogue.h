#pragma once
// A fake server that plays a fixed dialogue: the greeting, then for every
// command line it reads, the next reply (raw bytes, sent in one write).
// What the client sent is kept, line by line, for byte-exact comparison.

#include <string>
#include <vector>
#include "tests/net/FakeServer.h"

struct Dialogue {
    std::string greeting;
    std::vector<std::string> replies;   // one per command read
    bool closeAtEnd = true;             // else wait for the client to close

    std::vector<std::string> commands;  // filled by the server thread

    FakeServer* start() {
        server = new FakeServer([this](FakeConnection& connection) {
            connection.send(greeting);
            for (const std::string& reply : replies) {
                std::string line = connection.readLine();
                if (connection.received.empty() && line.empty()) return;
                commands.push_back(line);
                connection.send(reply);
            }
            if (!closeAtEnd) {
                std::string rest = connection.readAll();
                if (!rest.empty()) commands.push_back(rest);
            }
        });
        return server;
    }
    // Waits for the server's end; then `commands` is complete.
    std::vector<std::string>& finish() {
        server->join();
        return commands;
    }
    ~Dialogue() { delete server; }

    FakeServer* server = nullptr;
};
