#pragma once
// A fake server that plays a fixed dialogue: the greeting, then for every
// command line it reads, the next reply (raw bytes, sent in one write).
// What the client sent is kept, line by line, for byte-exact comparison.
//
// Clients first ask for the server's capabilities (to learn whether it
// offers encryption). Unless a test scripts that itself (answerProbe off),
// a first "CAPA" or "CAPABILITIES" gets the reply of a server that does not
// know the command and is kept in `probe` rather than in `commands`.

#include <string>
#include <vector>
#include "tests/net/FakeServer.h"

struct Dialogue {
    std::string greeting;
    std::vector<std::string> replies;   // one per command read
    bool closeAtEnd = true;             // else wait for the client to close
    bool answerProbe = true;

    std::string probe;                  // the capability probe, when answered
    std::vector<std::string> commands;  // filled by the server thread

    FakeServer* start() {
        server = new FakeServer([this](FakeConnection& connection) {
            connection.send(greeting);
            std::string pending;
            bool havePending = false;
            if (answerProbe) {
                std::string line = connection.readLine();
                if (line == "CAPA" || line == "CAPABILITIES") {
                    probe = line;
                    connection.send(line == "CAPA" ? "-ERR unknown command\r\n" : "500 Unknown command\r\n");
                } else {
                    pending = line;
                    havePending = true;
                }
            }
            for (const std::string& reply : replies) {
                std::string line = havePending ? pending : connection.readLine();
                havePending = false;
                if (connection.received.empty() && line.empty()) return;
                commands.push_back(line);
                connection.send(reply);
            }
            if (!closeAtEnd) {
                std::string rest = connection.readAll();
                if (havePending) rest = pending + "\r\n" + rest;
                if (!rest.empty() && rest != "\r\n") commands.push_back(rest);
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
