#pragma once
// The common skeleton of the POP3, SMTP and NNTP clients: connecting and
// reading the greeting, sending a command and classifying its reply,
// quitting, aborting, tracing and the error text for the user.
//
// Results are ResultCode values (base/ResultCode.h) or an errno: kResultNegative
// for a negative reply, a connection that closed or a status line longer than
// the reply buffer; kResultBadReply (set by the protocols) for a reply that
// does not parse or a refused password.
// The last error is recorded only when a socket call fails; it is cleared
// when a new command starts, so the error text always tells about the
// operation that failed last.
//
// Never traced, logged or shown: the commands themselves (so no password
// appears anywhere); traces carry only fixed texts and server replies.

#include <cstdint>
#include <functional>
#include "base/LineStream.h"
#include "base/ResultCode.h"
#include "base/String.h"
#include "net/Socket.h"
#include "net/TlsPolicy.h"
#include <optional>
#include <vector>

class TcpClient : public LineStream {
public:
    // The longest lines a response may bring. No real sender comes near
    // them; a hostile server that never ends a line must not make the
    // program hold an endless one. Header lines (the header section of a
    // message, the rows of a listing) have the smaller limit.
    static constexpr size_t kHeaderLineLimit = size_t(1) << 20;     // 1 MB
    static constexpr size_t kMessageLineLimit = size_t(64) << 20;   // 64 MB
    // The error text of a positive reply that cannot be read, before the reply.
    static constexpr const char* kUnreadableReplyPrefix = "Server: risposta non valida: ";

    // Status lines of up to replyCapacity - 3 characters are read: the room
    // for the line's CR LF and a terminating byte is counted in the capacity.
    explicit TcpClient(size_t replyCapacity) : replyCapacity_(replyCapacity) {
        socket_.setLineLimit(kMessageLineLimit);
    }
    ~TcpClient() override = default;
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Name, server and log-in as the SMTP and NNTP clients take them (the
    // POP3 client has its own order and no authentication flag).
    void setUp(const String& name, const String& host, int port, bool useAuthentication,
                  const String& user, const String& password);
    // QUIT, read the reply, close (in every case). kResultNegative for a
    // negative reply.
    int32_t quit();
    // Closes the connection at once, without QUIT. Any thread.
    void abort() { socket_.abort(); }
    String errorText() const;
    const String& reply() const { return reply_; }
    int32_t lastError() const { return lastError_; }
    bool multiLineMode() const { return multiLine_; }
    bool isAlive() { return socket_.isAlive(); }
    Socket& socket() { return socket_; }
    const String& name() const { return name_; }
    // For tests and special callers; the defaults are Socket's.
    void setTimeouts(int connectTimeoutMs, int idleTimeoutMs) { socket_.setTimeouts(connectTimeoutMs, idleTimeoutMs); }
    void setTransferFloor(size_t bytes, int windowMs) { socket_.setTransferFloor(bytes, windowMs); }

    // Encryption: by default from the port (tlsModeForPort); tests and the
    // typed server of a message may set it.
    void setTlsMode(TlsMode mode) { tlsOverride_ = mode; }
    TlsMode tlsMode() const { return tlsOverride_ ? *tlsOverride_ : tlsModeForPort(port_); }
    bool isEncrypted() const { return socket_.tls() != nullptr; }
    // The certificate refused by the last connection (kCertificateRefused).
    const CertificateIssue& certificateIssue() const { return certificateIssue_; }

    // Receives every trace text as well (tests, diagnostics).
    void setTraceSink(std::function<void(std::string_view)> sink) { traceSink_ = std::move(sink); }

    // Reads and drops the rest of a multi-line response, through its end.
    // 0, or the error (the response ended early).
    int32_t skipResponse();
    // Before a command goes out: the rest of an unread response is read
    // away (so the command gets its own reply) and the last error is cleared.
    int32_t startCommand();

    // True when the last readLine that gave false ended because the
    // connection failed or closed before the end of the response.
    bool readFailed() const { return readFailed_; }

    // LineStream: the socket's stream.
    bool read(void* buffer, size_t maximum, size_t& count, bool peek) override;
    bool write(const void* data, size_t length, size_t& count) override;
    bool atEnd() override { return socket_.atEnd(); }
    bool readLine(String& line) override { return socket_.readLine(line); }
    using LineStream::writeLine;
    bool writeLine(std::string_view text, size_t& count) override { return socket_.writeLine(text, count); }

protected:
    virtual bool isPositive(const String& reply) const = 0;
    // What the client itself does with a trace text (NNTP prints it).
    virtual void writeTrace(std::string_view) {}
    void trace(std::string_view text) {
        writeTrace(text);
        if (traceSink_) traceSink_(text);
    }
    // A line of a reply that more lines follow (SMTP "250-").
    virtual bool isContinuation(const String&) const { return false; }
    // Multi-line mode means a response is being read (POP3, NNTP), so the
    // rest of it is read and dropped before a new command goes out, keeping
    // the conversation in step when a caller stopped reading early.
    virtual bool multiLineIsResponse() const { return true; }

    // Connect and read the greeting (positive needed). On any failure the
    // socket is closed again.
    int32_t openConnection();
    // Sends one command line (with its CR LF, in one call). 0 or errno;
    // EINVAL, sending nothing, for a line with a CR, LF or NUL in it.
    int32_t sendCommand(std::string_view line);
    // Reads a reply through its last line into the reply buffer: kResultOk,
    // kResultNegative or an errno.
    int32_t readReply();
    // Sends, reads, traces; kResultNegative when the reply is not positive.
    int32_t command(std::string_view line);
    // Starts TLS on the connection and judges the certificate: 0, or
    // kTlsHandshakeFailed / kCertificateRefused / errno with the error text
    // set. The caller closes the connection on failure.
    int32_t beginTls();
    // The server offered TLS: asks with `command` (STLS, STARTTLS) and
    // starts it. A server that declines in a reply has not started anything
    // and the connection goes on in plain text (kResultOk, not encrypted) for
    // what needs no password — declining is what a server without a
    // certificate does (INN lists STARTTLS and answers 580) — but no user
    // name or password follows (refuseCredentialsInClear). Once the server
    // agreed, a failed handshake or certificate ends the connection.
    int32_t startTls(std::string_view command);
    // Before a user name or password goes out: a server that offered TLS
    // and then declined it gets no credentials in plain text (it may be
    // reading the text as it should, but nothing says so). 0, or
    // kTlsHandshakeFailed with the error text set; the caller stops there.
    int32_t refuseCredentialsInClear();
    // The lines of the last reply (SMTP's EHLO lists its extensions there).
    const std::vector<String>& replyLines() const { return replyLines_; }
    // Closes the socket and cleans up after a connection that ended.
    void closeConnection();
    // A socket call failed with `error`: record it, return the result code.
    int32_t socketFailed(int32_t error);
    // A multi-line response starts (its positive status line was read):
    // multi-line mode on, header lines limited until the first empty line.
    void beginResponse();
    // The lines of a dot-terminated response: in multi-line mode a line "."
    // ends the response (false, line empty, mode off) and one leading dot is
    // removed from any other line. A connection that ends before the "."
    // gives false with readFailed() set and the error recorded; so does a
    // line past its limit (EMSGSIZE), and the connection is then closed,
    // since the rest of that line cannot be read in step. Outside a
    // response: false at once, reading nothing.
    bool readDotLine(String& line);
    // The leading decimal number of the reply (0 when none).
    int replyCode() const;
    // A positive reply whose content cannot be read: kResultBadReply, and the
    // error text says so rather than show the reply as the server's refusal.
    int32_t unreadableReply() {
        unreadableReply_ = true;
        return kResultBadReply;
    }

    // Message text after DATA or POST: lines dot-stuffed and gathered into
    // large writes. False once a write of the text has failed.
    bool queueTextLine(std::string_view text, size_t* added = nullptr);
    bool flushQueuedText();
    // Sends what is queued with the terminating "." in the same write and
    // reads the reply: kResultOk, kResultNegative, or the error.
    int32_t finishQueuedText();

    String name_;
    String host_;
    int port_ = 0;
    bool useAuthentication_ = false;
    String user_;
    String password_;
    Socket socket_;
    String reply_;
    size_t replyCapacity_;
    bool multiLine_ = false;
    bool readFailed_ = false;
    bool unreadableReply_ = false;
    int32_t lastError_ = 0;
    String lastErrorText_;   // the resolver's text for a failed lookup
    std::string queuedText_; // message text not yet sent
    std::function<void(std::string_view)> traceSink_;
    std::optional<TlsMode> tlsOverride_;
    bool tlsDeclined_ = false;   // offered, then declined: no credentials in clear
    CertificateIssue certificateIssue_;
    std::vector<String> replyLines_;
};

// The leading decimal number of a text (0 when none).
int leadingNumber(std::string_view text);
