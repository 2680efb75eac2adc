/*
 * Runs a TCP connection, plain or encrypted, on a non-blocking descriptor: calls block for their
 * caller by waiting in poll, and abort from another thread can end those waits. Received bytes
 * pass through one read-ahead buffer, which fill loads and receive, readReplyLine and readLine
 * empty; sent bytes bypass it. handleLock_ is held for short operations on the descriptor but not
 * during waits, so abort can get in, and code that waited checks aborted_ and the descriptor
 * again. create, adopt and accept reset this state for a new connection, and startTls needs an
 * established one with nothing buffered.
 */
#include "net/Socket.h"

#include "base/LineScanner.h"
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include "net/TlsChannel.h"

namespace {

constexpr size_t kReadAheadSize = 64 * 1024;

// Turns off Nagle's algorithm, so that a short command leaves at once instead of waiting for the
// acknowledgement of earlier data.
void setNoDelay(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

}  // namespace

Socket::Socket() : buffer_(kReadAheadSize) {
    int fds[2];
    // The pipe lets abort wake a thread that waits in poll. Both ends are non-blocking: draining
    // has to stop when the pipe is empty, and abort must not hang on a full one.
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        wakeRead_ = fds[0];
        wakeWrite_ = fds[1];
    }
}

Socket::~Socket() {
    close();
    if (wakeRead_ >= 0) ::close(wakeRead_);
    if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

// A fresh start for a new descriptor: nothing buffered, no abort pending.
void Socket::openWakePipe() {
    aborted_.store(false);
    char drain[64];
    // A byte left by an earlier abort would make the first waitFor on the new descriptor return
    // ECONNABORTED.
    if (wakeRead_ >= 0)
        while (::read(wakeRead_, drain, sizeof drain) > 0) {}
    begin_ = end_ = 0;
    noteBuffered();
    peerClosed_ = false;
    lastError_ = 0;
    measuring_ = false;
}

int32_t Socket::create() {
    close();
    openWakePipe();
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(errno);
    handle_.store(fd);
    return 0;
}

// Takes over a descriptor made elsewhere. It belongs to this object only on success: when fcntl
// fails, handle_ stays unset and the descriptor remains the caller's, while the previous
// connection is already closed.
int32_t Socket::adopt(int fd) {
    close();
    openWakePipe();
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return fail(errno);
    handle_.store(fd);
    return 0;
}

int32_t Socket::close() {
    std::lock_guard<std::mutex> hold(handleLock_);
    if (tls_) {
        // The TLS shutdown needs a usable descriptor, so it comes before the exchange below and is
        // left out after an abort.
        if (handle_.load() >= 0 && !aborted_.load()) tls_->shutdown();
        tls_.reset();
        encrypted_.store(false);
    }
    // The exchange hands the descriptor to exactly one of close and abort, so it cannot be closed
    // twice, which might hit a number the system has already given to something else.
    int fd = handle_.exchange(-1);
    begin_ = end_ = 0;
    noteBuffered();
    // Closing a socket that is not open succeeds; create, adopt and the destructor rely on it.
    if (fd < 0) return 0;
    if (::close(fd) != 0) return fail(errno);
    return 0;
}

// Ends the connection from any thread. The flag is set before the pipe is written, so a woken
// waiter finds it. The buffer and the TLS session are left alone, because the owning thread may
// still be using them; its close clears them.
void Socket::abort() {
    aborted_.store(true);
    if (wakeWrite_ >= 0) {
        char c = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &c, 1);
    }
    std::lock_guard<std::mutex> hold(handleLock_);
    int fd = handle_.exchange(-1);
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
}

int32_t Socket::bind() {
    int fd = handle_.load();
    if (fd < 0) return fail(EBADF);
    // Lets a server bind its port again while connections of an earlier run linger in TIME_WAIT.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return fail(errno);
    return 0;
}

int32_t Socket::listen() {
    int fd = handle_.load();
    if (fd < 0) return fail(EBADF);
    if (::listen(fd, 5) != 0) return fail(errno);
    return 0;
}

// Waits without a time limit for a client and puts it into target. Whatever target held before is
// closed only when a new connection has arrived, so a failed accept leaves it as it was.
int32_t Socket::accept(Socket& target) {
    for (;;) {
        int32_t waited = waitFor(Wait::Read, kNoTimeout);
        if (waited != 0) return fail(waited);
        int accepted;
        {
            // The descriptor is read again under the lock, since abort may have closed it between
            // the end of the wait and this point.
            std::lock_guard<std::mutex> hold(handleLock_);
            if (aborted_.load()) return fail(ECONNABORTED);
            int fd = handle_.load();
            if (fd < 0) return fail(EBADF);
            accepted = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        }
        if (accepted >= 0) {
            target.close();
            target.openWakePipe();
            setNoDelay(accepted);
            target.handle_.store(accepted);
            return 0;
        }
        // The client may have gone between poll and accept4, or another thread may have taken it:
        // these errors mean waiting again, not failure.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
            return fail(errno);
    }
}

// Returns 0 when the descriptor is ready, else an error code, without calling fail itself: callers
// such as waitForData and connect may carry on after a time-out.
int32_t Socket::waitFor(Wait what, int timeoutMs) {
    for (;;) {
        if (aborted_.load()) return ECONNABORTED;
        int fd = handle_.load();
        if (fd < 0) return EBADF;
        pollfd fds[2] = {{fd, static_cast<short>(what == Wait::Read ? POLLIN : POLLOUT), 0},
                         {wakeRead_, POLLIN, 0}};
        // Without a wake pipe only the first entry is polled, and the second keeps its zero
        // revents, so the test below still holds.
        int ready = ::poll(fds, wakeRead_ >= 0 ? 2 : 1, timeoutMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // Abort is judged first, so it wins over a time-out or data that arrived at the same
        // moment.
        if (aborted_.load() || (fds[1].revents & POLLIN)) return ECONNABORTED;
        if (ready == 0) return ETIMEDOUT;
        // Any event counts, an error or hang-up too: the system call that follows then reports the
        // actual cause.
        if (fds[0].revents) return 0;
    }
}

// Swaps in a new descriptor under the lock, so abort closes either the old or the new one and none
// is lost. The new one is made first; if that fails, the old one stays in place. The error is
// returned without fail, because connect may still succeed with another address.
int32_t Socket::recreate(int family) {
    std::lock_guard<std::mutex> hold(handleLock_);
    if (aborted_.load()) return ECONNABORTED;
    int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    int old = handle_.exchange(fd);
    if (old >= 0) ::close(old);
    return 0;
}

// Tries the addresses of the host in the order getaddrinfo gives them until one connects; when
// none does, the last error is reported. The lookup itself cannot be interrupted: an abort during
// it is noticed only when the descriptor is next used.
int32_t Socket::connect(const String& host) {
    lookupError_.clear();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    int lookup = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (lookup == EAI_NONAME || lookup == EAI_ADDRFAMILY || lookup == EAI_NODATA) {
        // AI_ADDRCONFIG hides loopback addresses on a host with no other
        // network: ask again without it.
        hints.ai_flags = 0;
        lookup = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    }
    if (lookup != 0 || !found) {
        // EINVAL alone says little, so the text of the lookup failure is kept. For EAI_SYSTEM the
        // reason is in errno, not in the lookup code.
        lookupError_ = lookup == EAI_SYSTEM ? String(std::strerror(errno)) : String(::gai_strerror(lookup));
        if (found) ::freeaddrinfo(found);
        return fail(EINVAL);
    }
    // This value stands when the list holds no IPv4 or IPv6 address at all.
    int32_t result = ECONNREFUSED;
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
        sockaddr_storage address{};
        // Copied because the port has to be filled in: the lookup was made without a service.
        std::memcpy(&address, a->ai_addr, a->ai_addrlen);
        if (a->ai_family == AF_INET)
            reinterpret_cast<sockaddr_in*>(&address)->sin_port = htons(port);
        else
            reinterpret_cast<sockaddr_in6*>(&address)->sin6_port = htons(port);
        // The descriptor made by create() is IPv4; another family, or a
        // second try after a failed one, needs a fresh descriptor.
        int current = handle_.load();
        int family = AF_UNSPEC;
        socklen_t familyLength = sizeof family;
        if (current < 0 || a != found ||
            ::getsockopt(current, SOL_SOCKET, SO_DOMAIN, &family, &familyLength) != 0 || family != a->ai_family) {
            result = recreate(a->ai_family);
            if (result == ECONNABORTED) break;
            // A family this system cannot make (IPv6 turned off): the
            // next address may still be of one it can.
            if (result != 0) continue;
        }
        int rc;
        {
            std::lock_guard<std::mutex> hold(handleLock_);
            if (aborted_.load()) { result = ECONNABORTED; break; }
            int fd = handle_.load();
            if (fd < 0) { result = EBADF; break; }
            rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), a->ai_addrlen);
        }
        if (rc == 0) { result = 0; break; }
        // EINPROGRESS is the normal answer of a non-blocking connect; anything else rules out this
        // address at once.
        if (errno != EINPROGRESS) { result = errno; continue; }
        // The limit applies to each address: with three that do not answer, connect may take three
        // times connectTimeoutMs_.
        int32_t waited = waitFor(Wait::Write, connectTimeoutMs_);
        if (waited == ECONNABORTED) { result = waited; break; }
        if (waited != 0) { result = waited; continue; }
        std::lock_guard<std::mutex> hold(handleLock_);
        int fd = handle_.load();
        if (aborted_.load() || fd < 0) { result = ECONNABORTED; break; }
        int error = 0;
        socklen_t length = sizeof error;
        // A writable descriptor means only that the attempt is over. SO_ERROR tells how it ended,
        // for instance 0 or ECONNREFUSED.
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        result = error;
        if (error == 0) break;
    }
    ::freeaddrinfo(found);
    if (result != 0) return fail(result);
    setNoDelay(handle_.load());
    return 0;
}

int32_t Socket::startTls(const String& host) {
    tlsFailureText_.clear();
    // Bytes that came after the server's go-ahead but before the handshake
    // were never encrypted: someone on the way may have put them there to
    // be read as if they came over TLS.
    if (buffered() != 0) {
        tlsFailureText_ = "il server ha inviato dati prima della cifratura";
        return fail(kTlsFailed);
    }
    auto session = std::make_unique<TlsChannel>();
    {
        std::lock_guard<std::mutex> hold(handleLock_);
        if (aborted_.load()) return fail(ECONNABORTED);
        int fd = handle_.load();
        if (fd < 0) return fail(EBADF);
        if (!session->begin(fd, host)) {
            tlsFailureText_ = "impossibile preparare la connessione cifrata";
            return fail(kTlsFailed);
        }
    }
    // Each handshake step runs under the lock and each wait outside it. The idle time-out bounds a
    // single wait, not the handshake as a whole.
    for (;;) {
        TlsChannel::Step step;
        {
            std::lock_guard<std::mutex> hold(handleLock_);
            if (aborted_.load()) return fail(ECONNABORTED);
            if (handle_.load() < 0) return fail(EBADF);
            step = session->handshake();
        }
        if (step == TlsChannel::Step::Done) break;
        if (step == TlsChannel::Step::Failed || step == TlsChannel::Step::Closed) {
            tlsFailureText_ = session->failureText();
            return fail(kTlsFailed);
        }
        int32_t waited = waitFor(step == TlsChannel::Step::WantRead ? Wait::Read : Wait::Write, idleTimeoutMs_);
        if (waited != 0) return fail(waited);
    }
    // The session is installed only after a finished handshake. After an earlier failure tls_
    // stays empty and the connection counts as unencrypted, so the caller must check the result
    // before sending anything private.
    tls_ = std::move(session);
    encrypted_.store(true);
    return 0;
}

// Decrypts into the free space behind end_; fill makes the room beforehand and moves end_
// afterwards. A result of 0 with count 0 means that the peer has ended its data.
int32_t Socket::tlsRead(size_t& count) {
    for (;;) {
        TlsChannel::Step step;
        {
            std::lock_guard<std::mutex> hold(handleLock_);
            if (aborted_.load()) return fail(ECONNABORTED);
            if (handle_.load() < 0) return fail(EBADF);
            step = tls_->read(buffer_.data() + end_, buffer_.size() - end_, count);
        }
        switch (step) {
        case TlsChannel::Step::Done: return 0;
        case TlsChannel::Step::Closed: count = 0; return 0;
        case TlsChannel::Step::Failed: tlsFailureText_ = tls_->failureText(); return fail(kTlsFailed);
        case TlsChannel::Step::WantRead:
        // TLS may have to send before it can go on reading, so the wait follows the step and not
        // the direction of the call.
        case TlsChannel::Step::WantWrite: {
            int32_t waited = waitForData(step == TlsChannel::Step::WantRead ? Wait::Read : Wait::Write);
            if (waited != 0) return fail(waited);
        }
        }
    }
}

// Writes one piece, possibly less than length; send loops over the rest. A closed session is an
// error here, unlike in tlsRead, because the data can no longer be delivered.
int32_t Socket::tlsWrite(const char* data, size_t length, size_t& count) {
    for (;;) {
        TlsChannel::Step step;
        {
            std::lock_guard<std::mutex> hold(handleLock_);
            if (aborted_.load()) return fail(ECONNABORTED);
            if (handle_.load() < 0) return fail(EBADF);
            step = tls_->write(data, length, count);
        }
        switch (step) {
        case TlsChannel::Step::Done: return 0;
        case TlsChannel::Step::Closed: return fail(EPIPE);
        case TlsChannel::Step::Failed: tlsFailureText_ = tls_->failureText(); return fail(kTlsFailed);
        case TlsChannel::Step::WantRead:
        case TlsChannel::Step::WantWrite: {
            int32_t waited = waitFor(step == TlsChannel::Step::WantRead ? Wait::Read : Wait::Write, idleTimeoutMs_);
            if (waited != 0) return fail(waited);
        }
        }
    }
}

// Waits until at least one byte has arrived and adds it behind the unread ones. Returning 0 with
// count 0 means the end of the data; peerClosed_ keeps that, so later calls return at once.
// Callers come with an empty buffer or with a single CR in it, so there is room.
int32_t Socket::fill(size_t& count) {
    count = 0;
    if (peerClosed_) return 0;
    if (begin_ == end_) {
        begin_ = end_ = 0;
    } else if (end_ == buffer_.size()) {
        // With a buffer of 65536 bytes, begin_ at 65535 and end_ at 65536, the one unread byte
        // moves to the front and 65535 become free. Without the move there would be no space to
        // receive into.
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (tls_) {
        int32_t rc = tlsRead(count);
        if (rc != 0) return rc;
        if (count == 0) peerClosed_ = true;
        end_ += count;
        noteBuffered();
        // The floor is checked after the bytes were stored, so they stay in the buffer even when
        // the transfer is judged too slow.
        return count > 0 ? noteReceived(count) : 0;
    }
    for (;;) {
        ssize_t n;
        {
            std::lock_guard<std::mutex> hold(handleLock_);
            if (aborted_.load()) return fail(ECONNABORTED);
            int fd = handle_.load();
            if (fd < 0) return fail(EBADF);
            n = ::recv(fd, buffer_.data() + end_, buffer_.size() - end_, MSG_DONTWAIT);
        }
        if (n > 0) {
            end_ += static_cast<size_t>(n);
            noteBuffered();
            count = static_cast<size_t>(n);
            return noteReceived(count);
        }
        if (n == 0) {
            peerClosed_ = true;
            return 0;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return fail(errno);
        int32_t waited = waitForData(Wait::Read);
        if (waited != 0) return fail(waited);
    }
}

int32_t Socket::noteReceived(size_t count) {
    auto now = std::chrono::steady_clock::now();
    // The first bytes after a send open the window, so the time the server takes to begin its
    // answer does not count against the floor.
    if (!measuring_) {
        measuring_ = true;
        windowStart_ = now;
        windowBytes_ = 0;
    }
    windowBytes_ += count;
    int32_t slow = checkTransferFloor(now);
    return slow != 0 ? fail(slow) : 0;
}

// Waits no longer than the idle time-out, nor past the end of the transfer
// floor's window, where the floor is checked: 0 when the wait may be tried
// again, else the error.
int32_t Socket::waitForData(Wait what) {
    for (;;) {
        int timeout = idleTimeoutMs_;
        bool windowEnds = false;
        if (measuring_ && transferWindowMs_ > 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            windowStart_ + std::chrono::milliseconds(transferWindowMs_) -
                            std::chrono::steady_clock::now())
                            .count();
            // When the window is already over, the wait is 0 ms and the floor is checked straight
            // away.
            int leftMs = left < 0 ? 0 : static_cast<int>(left);
            // With an idle time-out of 60000 ms and 10000 ms left in the window, the wait lasts
            // 10000 ms; running out then means checking the floor, not failing.
            if (timeout == kNoTimeout || leftMs < timeout) {
                timeout = leftMs;
                windowEnds = true;
            }
        }
        int32_t waited = waitFor(what, timeout);
        if (waited != ETIMEDOUT || !windowEnds) return waited;
        int32_t slow = checkTransferFloor(std::chrono::steady_clock::now());
        if (slow != 0) return slow;
        // The floor was met: a new window, and the wait goes on.
        return 0;
    }
}

// Returns ETIMEDOUT when a full window brought too little. With a floor of 1000 bytes in 10000 ms,
// 999 bytes fail and 1000 open a new window. Before the window is over, or with transferWindowMs_
// at 0 or less, the answer is 0.
int32_t Socket::checkTransferFloor(std::chrono::steady_clock::time_point now) {
    if (!measuring_ || transferWindowMs_ <= 0) return 0;
    if (now - windowStart_ < std::chrono::milliseconds(transferWindowMs_)) return 0;
    if (windowBytes_ < transferFloorBytes_) return ETIMEDOUT;
    windowStart_ = now;
    windowBytes_ = 0;
    return 0;
}

// n must not exceed buffered(), or begin_ would pass end_. An emptied buffer starts again at the
// front, which spares fill the move.
void Socket::consume(size_t n) {
    begin_ += n;
    if (begin_ == end_) begin_ = end_ = 0;
    noteBuffered();
}

// Hands over what is buffered, at most size bytes, and waits only when nothing is. Fewer bytes
// than asked for are normal; 0 with count 0 for a non-zero size is the end of the data.
int32_t Socket::receive(void* buffer, size_t size, size_t& count, int flags) {
    count = 0;
    if (size == 0) return 0;
    if (buffered() == 0) {
        size_t got;
        int32_t rc = fill(got);
        if (rc != 0) return rc;
        if (got == 0) return 0;
    }
    count = std::min(size, buffered());
    std::memcpy(buffer, bufferedData(), count);
    // A peek leaves the bytes in place, so the next receive returns them again.
    if (!(flags & MSG_PEEK)) consume(count);
    return 0;
}

// Sends everything or fails. count is set only at the end: after an error it is 0 even though part
// of the data may have left.
int32_t Socket::send(const void* data, size_t length, size_t& count) {
    count = 0;
    // What comes next is the answer to this: its own transfer window.
    measuring_ = false;
    const char* p = static_cast<const char*>(data);
    size_t sent = 0;
    // On an encrypted connection this loop ends with sent equal to length or returns, so the plain
    // loop below sends nothing in clear.
    while (tls_ && sent < length) {
        size_t n = 0;
        int32_t rc = tlsWrite(p + sent, length - sent, n);
        if (rc != 0) return rc;
        sent += n;
    }
    while (sent < length) {
        ssize_t n;
        {
            std::lock_guard<std::mutex> hold(handleLock_);
            if (aborted_.load()) return fail(ECONNABORTED);
            int fd = handle_.load();
            if (fd < 0) return fail(EBADF);
            // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise
            // SIGPIPE, which ends the process by default; this way it is the error EPIPE.
            n = ::send(fd, p + sent, length - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        }
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return fail(errno);
        int32_t waited = waitFor(Wait::Write, idleTimeoutMs_);
        if (waited != 0) return fail(waited);
    }
    count = sent;
    return 0;
}

int32_t Socket::sendLine(std::string_view text, size_t* count) {
    std::string line;
    line.reserve(text.size() + 2);
    // Text and CR LF go out in one send; with Nagle's algorithm off, two sends could become two
    // packets.
    line.append(text).append("\r\n");
    size_t sent = 0;
    int32_t rc = send(line.data(), line.size(), sent);
    if (count) *count = sent;
    return rc;
}

// Reads one line without its terminator; a maxLength of 0 means no limit. kReplyLineMissing stands
// both for data that ended before a terminator and for a line that is too long.
int32_t Socket::readReplyLine(String& line, size_t maxLength) {
    line.clear();
    for (;;) {
        if (buffered() == 0) {
            size_t got;
            int32_t rc = fill(got);
            if (rc != 0) return rc;
            if (got == 0) {
                // The beginning of a line that was cut off is dropped, so the caller cannot take
                // it for a whole reply.
                line.clear();
                return kReplyLineMissing;
            }
        }
        const char* p = bufferedData();
        size_t available = buffered();
        // A CR LF anywhere in the waiting data ends the line, even after a
        // lone CR or LF; without one the first lone CR or LF ends it.
        const char* crlf = findCrLf(p, available);
        size_t take;
        size_t terminator;
        if (crlf) {
            take = static_cast<size_t>(crlf - p);
            terminator = 2;
        } else {
            const char* end = p;
            while (end < p + available && *end != '\r' && *end != '\n') ++end;
            take = static_cast<size_t>(end - p);
            terminator = end < p + available ? 1 : 0;
            if (terminator && *end == '\r' && take + 1 == available) {
                // A CR that is the last waiting byte may be the first half of
                // a CR LF still on its way: look at the next byte first.
                if (maxLength && line.size() + take > maxLength) return kReplyLineMissing;
                // With "+OK" and a CR waiting, the three letters are taken and the CR stays. If LF
                // comes next, the following round finds the CR LF at the front and ends the line
                // with nothing added.
                line.append(p, take);
                consume(take);
                size_t got;
                int32_t rc = fill(got);
                if (rc != 0) return rc;
                if (got == 0) {
                    // Nothing follows the CR, so it was the terminator itself: the line is
                    // complete.
                    consume(1);
                    return 0;
                }
                continue;
            }
        }
        if (maxLength && line.size() + take > maxLength) return kReplyLineMissing;
        line.append(p, take);
        // Without a terminator the whole buffer has been taken, and the loop goes on to fill it
        // again.
        consume(take + terminator);
        if (terminator) return 0;
    }
}

// Adds the bytes still queued in the system to those already read ahead, or gives -1 without a
// usable descriptor. On an encrypted connection the queued part counts encrypted bytes, so the sum
// is not the length of the readable text.
long Socket::bytesAvailable() {
    int fd = handle_.load();
    if (fd < 0) return -1;
    int queued = 0;
    if (::ioctl(fd, FIONREAD, &queued) != 0) return -1;
    return static_cast<long>(queued) + static_cast<long>(available_.load(std::memory_order_relaxed));
}

bool Socket::isAlive() {
    if (bytesAvailable() < 0) return false;
    // Bytes already read ahead count as life even when the peer has closed, since the caller can
    // still read them.
    if (available_.load(std::memory_order_relaxed) > 0) return true;
    if (peerClosed_.load()) return false;
    bool encrypted = encrypted_.load();
    pollfd fd = {handle_.load(), static_cast<short>(encrypted ? POLLIN | POLLRDHUP : POLLIN), 0};
    int ready = ::poll(&fd, 1, 0);
    // Nothing to report within 0 ms is a quiet but open connection; a failed poll counts as dead.
    if (ready <= 0) return ready == 0;
    // The bytes waiting on an encrypted connection may be only the session's
    // own records (tickets, the close notice), never a sign of life: there
    // the peer's end of the data tells.
    if (encrypted) return !(fd.revents & (POLLRDHUP | POLLHUP | POLLERR));
    // Readable: data, or the peer's end. Only a peek tells which: another
    // thread (the owner reading) may take the data between the poll and a
    // look at the queue, and an empty queue would then pass for the end.
    std::lock_guard<std::mutex> hold(handleLock_);
    const int handle = handle_.load();
    if (handle < 0) return false;
    char c;
    const ssize_t peeked = ::recv(handle, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (peeked > 0) return true;
    if (peeked == 0) return false;
    // An empty queue here means that another thread has taken the data meanwhile; the connection
    // is still open.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

// The end of the data also gives true, with count 0; only an error gives false.
bool Socket::read(void* buffer, size_t maximum, size_t& count, bool peek) {
    return receive(buffer, maximum, count, peek ? MSG_PEEK : 0) == 0;
}

bool Socket::write(const void* data, size_t length, size_t& count) {
    return send(data, length, count) == 0;
}

// True only for a complete line. False covers the end of the data, a failed read and a line over
// lineLimit_, so a caller that must tell them apart has to look further than the result.
bool Socket::readLine(String& line) {
    LineScanner scanner(lineLimit_);
    scanner.begin(line);
    for (;;) {
        if (buffered() == 0) {
            size_t got;
            if (fill(got) != 0) return false;
            if (got == 0) {
                scanner.finish(line);
                return false;
            }
        }
        size_t used = 0;
        LineScanner::Step step = scanner.scan(bufferedData(), buffered(), line, used);
        // Consumed before the step is judged: the scanner has dealt with these bytes whatever the
        // outcome, and scanning them again would add them to the line twice.
        consume(used);
        if (step == LineScanner::Step::Complete) return true;
        if (step == LineScanner::Step::TooLong) {
            fail(EMSGSIZE);
            return false;
        }
    }
}

bool Socket::writeLine(std::string_view text, size_t& count) {
    return sendLine(text, &count) == 0;
}

String Socket::localHostName() {
    char name[256];
    if (::gethostname(name, sizeof name) != 0) return String();
    // gethostname need not end a truncated name with a zero, so the last byte is set here.
    name[sizeof name - 1] = 0;
    return String(name);
}

// Gives the first IPv4 address of the name; a host with only IPv6 addresses yields false.
// dottedAddress is changed only on success.
bool Socket::addressOfHost(const String& name, String& dottedAddress) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    char text[INET_ADDRSTRLEN];
    bool ok = ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text,
                          sizeof text) != nullptr;
    ::freeaddrinfo(found);
    if (ok) dottedAddress = String(text);
    return ok;
}

bool Socket::hostOfAddress(const String& dottedAddress, String& name) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (::inet_aton(dottedAddress.c_str(), &address.sin_addr) == 0) return false;
    char host[NI_MAXHOST];
    // NI_NAMEREQD makes an address without a name fail; otherwise its digits would come back as if
    // they were the name.
    if (::getnameinfo(reinterpret_cast<sockaddr*>(&address), sizeof address, host, sizeof host, nullptr,
                      0, NI_NAMEREQD) != 0)
        return false;
    name = String(host);
    return true;
}
