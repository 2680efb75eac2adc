#pragma once
// One IPv4 TCP socket, also usable as a LineStream.
//
// Reads go through a read-ahead buffer inside the socket: a peek looks at the
// buffer (filling it when empty), a receive consumes from it. The status-line
// reader (readReplyLine) and the message-line reader (readLine) share that
// buffer, so both see one ordered stream, as if every read went straight to
// the socket's queue, without two system calls per line.
//
// Every blocking step waits in poll, with a time-out (connectTimeoutMs for a
// connect, idleTimeoutMs for a read or write that sees no progress) that ends
// it with ETIMEDOUT, and with a wake-up pipe through which abort(), called
// from another thread, ends any wait at once (ECONNABORTED). The descriptor
// is closed by abort under a small lock that the owning thread also holds
// around its non-blocking socket calls, so no call ever reaches a descriptor
// number that was closed and given to someone else.
//
// Results: 0, or an errno value; readReplyLine also gives kReplyLineMissing.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>
#include "base/LineScanner.h"
#include "base/LineStream.h"
#include "base/String.h"

class TlsChannel;

class Socket : public LineStream {
public:
    static constexpr int kDefaultConnectTimeoutMs = 30 * 1000;
    static constexpr int kDefaultIdleTimeoutMs = 120 * 1000;
    static constexpr int kNoTimeout = -1;
    // A response must keep coming at this rate once its first byte is in:
    // less than kTransferFloorBytes in any kTransferWindowMs fails like a
    // silent server (ETIMEDOUT), so one that dribbles a byte now and then
    // cannot hold the connection for ever.
    static constexpr size_t kTransferFloorBytes = 1024;
    static constexpr int kTransferWindowMs = 30 * 1000;
    // readReplyLine: the peer closed before the line ended, or the line went
    // past its limit (never an errno value: errno 1 is EPERM, which no
    // socket call here gives).
    static constexpr int32_t kReplyLineMissing = 1;

    Socket();
    ~Socket() override;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    uint16_t port = 0;   // host order, used by connect and bind

    int32_t create();
    int32_t bind();                 // 0.0.0.0:port
    int32_t listen();               // backlog 5
    // Waits (without a time-out; abort ends the wait) for one connection and
    // gives it to `target`.
    int32_t accept(Socket& target);
    // Takes over a descriptor that is already connected (a socket pair in
    // tests, a descriptor handed over by another part of the program).
    int32_t adopt(int fd);
    // Closes the descriptor; -1 afterwards in any case. Owning thread only.
    int32_t close();
    // Any thread: ends every wait of the owning thread and closes the socket.
    void abort();

    // An address (IPv4 or IPv6) is used as it stands; a name is looked up
    // and every address it has is tried in turn, IPv6 and IPv4 alike, each
    // with the connect time-out. A lookup that fails returns EINVAL and
    // leaves the resolver's text in lookupError(). Sets TCP_NODELAY on
    // success.
    int32_t connect(const String& host);
    const String& lookupError() const { return lookupError_; }

    // Encrypts the connection from here on (the TLS handshake, waited for
    // with the idle time-out). 0; kTlsFailed when the handshake failed
    // (tlsFailureText() says why); or the errno of the socket. The
    // certificate is not judged here: see tls().
    int32_t startTls(const String& host);
    // The session once startTls succeeded, else null.
    const TlsChannel* tls() const { return tls_.get(); }
    const String& tlsFailureText() const { return tlsFailureText_; }

    // One receive: at most `size` bytes, at least one unless the peer closed
    // (count 0). flags: 0 or MSG_PEEK.
    int32_t receive(void* buffer, size_t size, size_t& count, int flags);
    // Sends all `length` bytes; count is what was sent (0 on failure).
    int32_t send(const void* data, size_t length, size_t& count);
    // The text and CR LF in one send; `count` (when given) is what was sent.
    int32_t sendLine(std::string_view text, size_t* count = nullptr);

    // A status line: the first CR LF in the waiting data ends it, else the
    // first lone CR or LF. `maxLength` characters at most (0: no limit):
    // a longer line gives kReplyLineMissing, as does a peer that closed
    // first (line empty).
    int32_t readReplyLine(String& line, size_t maxLength = 0);

    // Bytes that can be read without waiting (buffered + queued); -1 on failure.
    long bytesAvailable();
    // False when the peer closed (or the socket is unusable).
    bool isAlive();
    // The peer closed its side: the last receive found the end of the data.
    bool peerClosed() const { return peerClosed_.load() && available_.load() == 0; }
    bool isOpen() const { return handle_.load() >= 0; }
    int handle() const { return handle_.load(); }

    void setTimeouts(int connectTimeoutMs, int idleTimeoutMs) {
        connectTimeoutMs_ = connectTimeoutMs;
        idleTimeoutMs_ = idleTimeoutMs;
    }
    // The transfer floor (for tests); a window of 0 turns it off.
    void setTransferFloor(size_t bytes, int windowMs) {
        transferFloorBytes_ = bytes;
        transferWindowMs_ = windowMs;
    }

    // LineStream. read/write give false on a failure (lastError() tells the
    // errno); a read of 0 bytes means the peer closed.
    bool read(void* buffer, size_t maximum, size_t& count, bool peek) override;
    bool write(const void* data, size_t length, size_t& count) override;
    bool atEnd() override { return !isAlive(); }
    // Only CR LF ends a line; false at the end of the data or on a failure,
    // with the unterminated rest in `line`. A line longer than the line
    // limit fails with EMSGSIZE.
    bool readLine(String& line) override;
    void setLineLimit(size_t limit) { lineLimit_ = limit; }
    size_t lineLimit() const { return lineLimit_; }
    using LineStream::writeLine;
    bool writeLine(std::string_view text, size_t& count) override;
    int32_t lastError() const { return lastError_; }

    // Host utilities. Empty text / false when a step fails.
    static String localHostName();
    static bool addressOfHost(const String& name, String& dottedAddress);
    static bool hostOfAddress(const String& dottedAddress, String& name);

private:
    enum class Wait { Read, Write };
    // Waits until the socket is ready (or the time-out, or abort). 0 or errno.
    int32_t waitFor(Wait what, int timeoutMs);
    // Receives once into the read-ahead buffer (waiting as needed). 0 (count
    // may be 0: the peer closed) or errno.
    int32_t fill(size_t& count);
    size_t buffered() const { return end_ - begin_; }
    const char* bufferedData() const { return buffer_.data() + begin_; }
    void consume(size_t n);
    void noteBuffered() { available_.store(end_ - begin_, std::memory_order_relaxed); }
    int32_t fail(int32_t error) { lastError_ = error; return error; }
    // One step of the TLS session with the descriptor's lock held, waiting
    // as the session asks. 0 with `count`, or errno; count 0: peer closed.
    int32_t tlsRead(size_t& count);
    int32_t tlsWrite(const char* data, size_t length, size_t& count);
    // A new descriptor of `family` in place of the current one.
    int32_t recreate(int family);
    void openWakePipe();

    std::atomic<int> handle_{-1};
    std::atomic<bool> aborted_{false};
    std::mutex handleLock_;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    int connectTimeoutMs_ = kDefaultConnectTimeoutMs;
    int idleTimeoutMs_ = kDefaultIdleTimeoutMs;
    // The transfer floor's window: it starts with the first byte received
    // after a send, and restarts each time the floor was met.
    size_t transferFloorBytes_ = kTransferFloorBytes;
    int transferWindowMs_ = kTransferWindowMs;
    bool measuring_ = false;
    std::chrono::steady_clock::time_point windowStart_;
    size_t windowBytes_ = 0;
    // 0 when the window may go on, ETIMEDOUT when the response is too slow.
    int32_t checkTransferFloor(std::chrono::steady_clock::time_point now);
    // Bytes came in: the window starts or goes on. 0, or the failure.
    int32_t noteReceived(size_t count);
    int32_t waitForData(Wait what);
    std::vector<char> buffer_;
    size_t begin_ = 0;
    size_t end_ = 0;
    // Mirrors of the buffer state for isAlive and bytesAvailable, which
    // another thread may call (is the mailbox connected?) while the owner reads.
    std::atomic<size_t> available_{0};
    std::atomic<bool> peerClosed_{false};
    int32_t lastError_ = 0;
    size_t lineLimit_ = LineScanner::kNoLimit;
    String lookupError_;
    std::unique_ptr<TlsChannel> tls_;
    // tls_ is set, for isAlive on another thread.
    std::atomic<bool> encrypted_{false};
    String tlsFailureText_;
};

// The result of a failed TLS handshake (EPROTO: a protocol error).
constexpr int32_t kTlsFailed = EPROTO;
