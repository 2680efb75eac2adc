#pragma once
// A small scripted server on 127.0.0.1 for replies a real server will not
// give: the script runs on the server's thread against the first connection.

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include "tests/support/LoopbackServer.h"

class FakeConnection {
public:
    explicit FakeConnection(int fd) : fd_(fd) {}
    // Sends the bytes exactly as given, in one write; false once the client
    // has gone.
    bool send(std::string_view bytes);
    // The next line the client sent, without its CR LF ("" at the end).
    std::string readLine();
    // Whatever the client sends next, at least one byte ("" once it closed):
    // for what is not made of lines, such as the start of a TLS handshake.
    std::string readSome();
    // Everything the client sends until it closes its side.
    std::string readAll();
    // Sends a line with CR LF after checking (by the test) the command.
    void reply(std::string_view line) { send(std::string(line) + "\r\n"); }
    void close();
    bool closed() const { return fd_ < 0; }

    std::string received;   // every byte read from the client

private:
    int fd_;
    std::string buffer_;
};

class FakeServer {
public:
    explicit FakeServer(std::function<void(FakeConnection&)> script);
    int port() const { return server_.port(); }
    // Waits until the script has finished; then received() is complete.
    void join() { server_.join(); }
    std::string received();

private:
    std::mutex lock_;
    std::string received_;
    LoopbackServer server_;   // last: its thread uses the members above
};
