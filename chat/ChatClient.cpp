/*
 * Opens a non-blocking IPv4 TCP connection and writes one encoded message over it. Connecting and
 * sending both turn to waitWritable when the socket is not ready, so one loop holds the timeout
 * and abort check for both. abort only sets a flag that these loops read; after a failure the
 * descriptor stays open until close, the next connect or the destructor.
 */
#include "chat/ChatClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>
#include "chat/ChatResolver.h"
#include "chat/ChatWire.h"

namespace {
// Waits are cut into slices so that abort from another thread is seen soon.
constexpr int kWaitSliceMs = 50;

bool toAddress(const String& dotted, in_addr& out) { return inet_pton(AF_INET, dotted.c_str(), &out) == 1; }
}  // namespace

int32_t ChatClient::connect(const String& host, int32_t port, const String& localAddress, ChatResolver& resolver) {
    close();
    aborted_ = false;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    if (!toAddress(host, peer.sin_addr)) {
        std::vector<String> addresses;
        if (host.isEmpty() || !resolver.addressesOfName(host, addresses) || !toAddress(addresses.front(), peer.sin_addr))
            return EINVAL;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return errno;
    fd_ = fd;
    if (!localAddress.isEmpty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (!toAddress(localAddress, local.sin_addr)) return EINVAL;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return errno;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0) return 0;
    if (errno != EINPROGRESS) return errno;
    int32_t rc = waitWritable();
    if (rc != 0) return rc;
    // A writable socket only means the attempt has ended; SO_ERROR holds its result, 0 when
    // connected or, for example, ECONNREFUSED.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
}

int32_t ChatClient::waitWritable() {
    // The deadline is new for each call, so in sendMessage it limits one stall, not the whole
    // message.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(chatwire::kConnectTimeoutMs);
    for (;;) {
        if (aborted_) return ECONNABORTED;
        if (std::chrono::steady_clock::now() >= deadline) return ETIMEDOUT;
        pollfd p{fd_.load(), POLLOUT, 0};
        int n = ::poll(&p, 1, kWaitSliceMs);
        if (n < 0 && errno != EINTR) return errno;
        // Also reached on POLLERR or POLLHUP; the caller learns the error from SO_ERROR or its
        // next send.
        if (n > 0) return 0;
    }
}

int32_t ChatClient::sendMessage(const String& text) {
    String bytes = chatwire::encode(text);
    size_t sent = 0;
    while (sent < bytes.size()) {
        if (aborted_) return ECONNABORTED;
        int fd = fd_.load();
        if (fd < 0) return ENOTCONN;
        // send may take only a part: if 60 of 100 bytes go out, the next round sends 40 from
        // offset 60.
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            int32_t rc = waitWritable();
            if (rc != 0) return rc;
        } else if (n < 0 && errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

void ChatClient::close() {
    // The exchange gives the descriptor to one caller only, so a second close does nothing.
    int fd = fd_.exchange(-1);
    if (fd >= 0) ::close(fd);
}

void ChatClient::abort() { aborted_ = true; }
