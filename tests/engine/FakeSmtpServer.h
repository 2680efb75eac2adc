/*
 * Plays the server's side of an SMTP session on a loopback port, accepting whatever command it is
 * sent. The server's thread splits the incoming bytes into lines and files each one under commands
 * or message text, while the test reads copies of both under the same lock.
 */
#pragma once
// A small SMTP server for what the real one will not do: it records the
// commands and the DATA text it receives, and can stop answering once the
// text has ended (a server that hangs after the final dot).

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/LoopbackServer.h"

class FakeSmtpServer {
public:
    explicit FakeSmtpServer(bool hangAfterText)
        : hang_(hangAfterText),
          server_(
              [this](int client) {
                  converse(client);
                  ::close(client);
              },
              LoopbackServer::Connections::UntilStopped) {}
    int port() const { return server_.port(); }
    bool textEnded() const { return textEnded_; }
    std::vector<std::string> commands() {
        std::lock_guard<std::mutex> hold(lock_);
        return commands_;
    }
    std::string text() {
        std::lock_guard<std::mutex> hold(lock_);
        return text_;
    }

private:
    // MSG_NOSIGNAL turns a write to a client that has gone into a failed send instead of a signal
    // that would end the test process.
    bool say(int client, const std::string& line) {
        std::string out = line + "\r\n";
        return ::send(client, out.data(), out.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(out.size());
    }
    void converse(int client) {
        say(client, "220 fake ESMTP");
        // Holds bytes not yet ending in CR LF: a command may arrive in pieces, or several lines in
        // one read.
        std::string pending;
        bool inText = false;
        char buffer[8192];
        while (!server_.stopping()) {
            pollfd p{client, POLLIN, 0};
            // The short timeout lets the loop notice that the server is stopping even when the
            // client is silent.
            if (::poll(&p, 1, 100) <= 0) continue;
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            pending.append(buffer, static_cast<size_t>(n));
            size_t end;
            while ((end = pending.find("\r\n")) != std::string::npos) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 2);
                std::lock_guard<std::mutex> hold(lock_);
                if (inText) {
                    if (line == ".") {
                        inText = false;
                        // Set before the reply, so a client that has its 250 finds textEnded()
                        // already true. When hanging, the reply is left out but the connection
                        // stays open.
                        textEnded_ = true;
                        if (!hang_) say(client, "250 2.0.0 queued");
                    } else {
                        // Lines are kept as they came over the wire, so a leading dot doubled by
                        // the client stays doubled.
                        text_ += line + "\r\n";
                    }
                    continue;
                }
                commands_.push_back(line);
                if (line == "DATA") {
                    inText = true;
                    say(client, "354 go ahead");
                } else if (line == "QUIT") {
                    say(client, "221 bye");
                    return;
                } else {
                    say(client, "250 ok");
                }
            }
        }
    }

    bool hang_;
    std::atomic<bool> textEnded_{false};
    std::mutex lock_;
    std::vector<std::string> commands_;
    std::string text_;
    LoopbackServer server_;   // last: its thread uses the members above
};
