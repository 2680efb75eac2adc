#pragma once
// The encryption of one connected TCP socket: a TLS client session (OpenSSL)
// over a non-blocking descriptor. It never waits itself; every step says
// whether it needs the descriptor readable or writable first, so the socket
// keeps its own waits (time-outs, abort from another thread).
//
// The peer's certificate is checked against the system's trust store and the
// server's name after the handshake, not during it, so that a certificate
// the user accepted before (by its SHA-256 fingerprint) can still be used and
// a refused one can be described in the user's words.

#include <cstddef>
#include <cstdint>
#include "base/String.h"

struct ssl_st;

class TlsChannel {
public:
    enum class Step { Done, WantRead, WantWrite, Closed, Failed };

    TlsChannel() = default;
    ~TlsChannel();
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    // Prepares a session on `fd` for the server `host` (a name or an
    // address; a name is also sent as SNI). False when OpenSSL could not.
    bool begin(int fd, const String& host);
    Step handshake();
    // At most `size` bytes into `buffer`; `count` > 0 with Done.
    Step read(void* buffer, size_t size, size_t& count);
    // Some of the bytes; `count` > 0 with Done.
    Step write(const void* data, size_t size, size_t& count);
    // Sends the close notice, without waiting for the peer's.
    void shutdown();

    // After a handshake: the certificate check passed.
    bool certificateTrusted() const { return verifyResult_ == 0; }
    // Why the check failed, in the user's words ("" when it passed).
    String certificateProblem() const;
    // The peer certificate's SHA-256 fingerprint, "AB:CD:..." (64 hex digits).
    const String& fingerprint() const { return fingerprint_; }
    // What went wrong in the last failed step (OpenSSL's own words, for a log).
    const String& failureText() const { return failureText_; }

private:
    Step stepResult(int rc, size_t* count);
    void recordPeer();

    ssl_st* ssl_ = nullptr;
    String host_;
    long verifyResult_ = -1;
    String fingerprint_;
    String failureText_;
};
