/*
 * Accepts connections on a background thread and serves them one after another on that same
 * thread, so a second client waits until the first is done. The loop and stop() share the flag
 * stop_, which is set before the socket is shut down and the thread joined. Closing the listener
 * comes last.
 */
#include "tests/support/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include "tests/support/LoopbackListener.h"

namespace {

void noDelay(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

}  // namespace

LoopbackServer::LoopbackServer(std::function<void(int fd)> serve, Connections connections) {
    listener_ = listenOnLoopback(&port_);
    if (listener_ >= 0)
        thread_ = std::thread([this, serve = std::move(serve), connections] { acceptLoop(serve, connections); });
}

void LoopbackServer::acceptLoop(const std::function<void(int)>& serve, Connections connections) {
    while (!stop_) {
        // Polled, so that a stop is seen even when nobody connects.
        pollfd p{listener_, POLLIN, 0};
        // A timeout or an error goes back to the loop's test, so stop_ is looked at about every
        // 100 ms while nobody connects.
        if (::poll(&p, 1, 100) <= 0) continue;
        if (stop_) return;
        int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) continue;
        noDelay(fd);
        serve(fd);
        if (connections == Connections::One) return;
    }
}

void LoopbackServer::join() {
    if (thread_.joinable()) thread_.join();
}

void LoopbackServer::stop() {
    stop_ = true;
    if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
    join();
}

LoopbackServer::~LoopbackServer() {
    stop();
    // Closed after the join, because the loop polls this descriptor until it ends.
    if (listener_ >= 0) ::close(listener_);
}

int connectToLoopback(int port, const char* host) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, host, &address.sin_addr) != 1 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    noDelay(fd);
    return fd;
}
