#pragma once
// A TCP relay in front of a real server that drops the connection in the
// middle of a response: once the client has sent a command starting with
// `trigger`, only `budget` more bytes of the server's answer pass, then both
// sides are closed. One connection at a time, on a port of its own.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <string>

#include "tests/support/LoopbackServer.h"

class CuttingProxy {
public:
    CuttingProxy(const std::string& host, int port, std::string trigger, size_t budget)
        : host_(host), port_(port), trigger_(std::move(trigger)), budget_(budget),
          server_([this](int client) { serve(client); }, LoopbackServer::Connections::UntilStopped) {}
    int port() const { return server_.port(); }
    bool cut() const { return cut_; }

private:
    void serve(int client) {
        int server = connectToLoopback(port_, host_.c_str());
        if (server >= 0) {
            relay(client, server);
            ::close(server);
        }
        ::close(client);
    }
    void relay(int client, int server) {
        std::string commandLine;
        bool triggered = false;
        size_t left = budget_;
        char buffer[16384];
        while (!server_.stopping()) {
            pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(p, 2, 100) <= 0) continue;
            if (p[0].revents) {
                ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) return;
                commandLine.append(buffer, static_cast<size_t>(n));
                if (commandLine.find(trigger_) != std::string::npos) triggered = true;
                if (commandLine.size() > 4096) commandLine.erase(0, commandLine.size() - 64);
                if (::send(server, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n) return;
            }
            if (p[1].revents) {
                ssize_t n = ::recv(server, buffer, triggered ? std::min(sizeof buffer, left) : sizeof buffer, 0);
                if (n <= 0) return;
                if (::send(client, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n) return;
                if (triggered) {
                    left -= static_cast<size_t>(n);
                    if (left == 0) {
                        cut_ = true;
                        return;
                    }
                }
            }
        }
    }

    std::string host_;
    int port_;
    std::string trigger_;
    size_t budget_;
    std::atomic<bool> cut_{false};
    LoopbackServer server_;   // last: its thread uses the members above
};
