/*
 * Runs a test's script on a loopback server's thread against one connection. Reads go through two
 * strings: received keeps all that came from the client, while buffer_ holds only what no read
 * call has handed out yet. When the script returns, the connection is closed and the record copied
 * under the lock, so received() joins the thread before it reads that copy.
 */
#include "tests/net/FakeServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

bool FakeConnection::send(std::string_view bytes) {
    size_t sent = 0;
    // A send may take only part of the bytes, so the loop goes on from sent. MSG_NOSIGNAL turns a
    // vanished client into an error result instead of a signal that would end the test process.
    while (fd_ >= 0 && sent < bytes.size()) {
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return fd_ >= 0;
}

std::string FakeConnection::readLine() {
    for (;;) {
        size_t end = buffer_.find("\r\n");
        if (end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            // The CR LF goes too, and what follows stays for the next call: "A\r\nB\r\n" in one
            // chunk gives "A", then "B".
            buffer_.erase(0, end + 2);
            return line;
        }
        char chunk[65536];
        ssize_t n = fd_ < 0 ? 0 : ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            // At the end of the stream an unfinished line is still handed out, once.
            std::string rest;
            rest.swap(buffer_);
            return rest;
        }
        received.append(chunk, static_cast<size_t>(n));
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

std::string FakeConnection::readSome() {
    if (!buffer_.empty()) {
        std::string some;
        some.swap(buffer_);
        return some;
    }
    char chunk[65536];
    ssize_t n = fd_ < 0 ? 0 : ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return std::string();
    received.append(chunk, static_cast<size_t>(n));
    return std::string(chunk, static_cast<size_t>(n));
}

std::string FakeConnection::readAll() {
    std::string all;
    all.swap(buffer_);
    char chunk[65536];
    ssize_t n;
    while (fd_ >= 0 && (n = ::recv(fd_, chunk, sizeof chunk, 0)) > 0) {
        received.append(chunk, static_cast<size_t>(n));
        all.append(chunk, static_cast<size_t>(n));
    }
    return all;
}

void FakeConnection::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

FakeServer::FakeServer(std::function<void(FakeConnection&)> script)
    : server_(
          [this, script = std::move(script)](int fd) {
              FakeConnection connection(fd);
              script(connection);
              connection.close();
              std::lock_guard<std::mutex> hold(lock_);
              received_ = connection.received;
          },
          LoopbackServer::Connections::One) {}

std::string FakeServer::received() {
    join();
    std::lock_guard<std::mutex> hold(lock_);
    return received_;
}
