/*
 * Runs the command-and-reply dialogue of a line-based mail or news client over one Socket.
 * openConnection connects, starts TLS before the greeting when the mode is implicit, and needs a
 * positive greeting. After that, command sends a line and leaves the last line of its reply in
 * reply_. Once beginResponse has been called, readDotLine hands out lines up to the lone dot, and
 * startCommand drains what was left unread. Outgoing message text gathers in queuedText_ until
 * finishQueuedText ends it. socketFailed records errors in lastError_, and errorText and the text
 * queue decide by whether that is zero.
 */
#include "net/TcpClient.h"

#include "net/TlsChannel.h"

#include <cerrno>
#include "net/DotStuffing.h"
#include "platform/SystemError.h"

int leadingNumber(std::string_view text) {
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        // Checked before multiplying, so the largest result is 1000000009 and an int cannot
        // overflow. Further digits are ignored: "12345678901" gives 123456789.
        if (value > 100000000) break;
        value = value * 10 + (c - '0');
    }
    return value;
}

void TcpClient::setUp(const String& name, const String& host, int port, bool useAuthentication,
                      const String& user, const String& password) {
    name_ = name;
    host_ = host;
    port_ = port;
    useAuthentication_ = useAuthentication;
    user_ = user;
    password_ = password;
}

int TcpClient::replyCode() const { return leadingNumber(reply_.view()); }

// Clears lastErrorText_ as well, so a caller with a better text must set it after this call. Use
// the returned value, not the argument, since some codes are changed on the way.
int32_t TcpClient::socketFailed(int32_t error) {
    // The result codes 1 and 2 have their own meaning: an errno of the same
    // value (EPERM, ENOENT) must not be mistaken for them.
    if (error == EPERM) error = EACCES;
    else if (error == ENOENT) error = EHOSTUNREACH;
    else if (error == 0) error = EIO;
    lastError_ = error;
    lastErrorText_.clear();
    return error;
}

int32_t TcpClient::openConnection() {
    lastError_ = 0;
    lastErrorText_.clear();
    multiLine_ = false;
    readFailed_ = false;
    unreadableReply_ = false;
    tlsDeclined_ = false;
    reply_.clear();
    int32_t rc = socket_.create();
    if (rc != 0) return socketFailed(rc);
    socket_.port = static_cast<uint16_t>(port_);
    trace("Connecting...");
    rc = socket_.connect(host_);
    if (rc != 0) {
        rc = socketFailed(rc);
        // A failed lookup arrives as plain EINVAL, whose system text would tell the user nothing
        // about the host name, so the resolver's own text takes its place.
        if (!socket_.lookupError().isEmpty()) lastErrorText_ = socket_.lookupError();
        closeConnection();
        return rc;
    }
    trace("Connected");
    // With implicit TLS the greeting itself is encrypted, so the handshake has to come before
    // readReply.
    if (tlsMode() == TlsMode::Implicit) {
        rc = beginTls();
        if (rc != 0) {
            closeConnection();
            return rc;
        }
    }
    rc = readReply();
    if (rc == 0) {
        trace(reply_.view());
        if (!isPositive(reply_)) rc = kResultNegative;
    }
    if (rc != 0) closeConnection();
    return rc;
}

void TcpClient::closeConnection() {
    socket_.close();
    // Without this, the next startCommand would try to drain a response from the closed
    // connection.
    multiLine_ = false;
}

int32_t TcpClient::startCommand() {
    if (multiLine_ && multiLineIsResponse()) {
        int32_t rc = skipResponse();
        if (rc != 0) return rc;
    }
    lastError_ = 0;
    lastErrorText_.clear();
    readFailed_ = false;
    unreadableReply_ = false;
    return 0;
}

int32_t TcpClient::sendCommand(std::string_view line) {
    // Draining comes first because it reads the old response. The error state is cleared only
    // after that, so a failed drain is still reported.
    if (int32_t rc = startCommand(); rc != 0) return rc;
    // A line end inside a value (an address, a group name) would let the
    // rest go out as a command of its own.
    if (!isSafeCommandLine(line)) return socketFailed(EINVAL);
    int32_t rc = socket_.sendLine(line);
    return rc == 0 ? 0 : socketFailed(rc);
}

int32_t TcpClient::readReply() {
    // With a capacity of 512 the limit is 509. A capacity of 3 or less gives 1 rather than 0,
    // because readReplyLine takes 0 as no limit.
    size_t limit = replyCapacity_ > 3 ? replyCapacity_ - 3 : 1;
    replyLines_.clear();
    for (;;) {
        int32_t rc = socket_.readReplyLine(reply_, limit);
        if (rc == 0) replyLines_.push_back(reply_);
        if (rc == Socket::kReplyLineMissing) {
            // Closed before (or in) the reply: say so rather than show an
            // empty server line.
            if (socket_.peerClosed()) socketFailed(ECONNRESET);
            return kResultNegative;
        }
        if (rc != 0) return socketFailed(rc);
        // Each pass overwrites reply_, so it ends up with the final line while replyLines_ keeps
        // them all. Where "250-" marks a continuation, "250-A" then "250 B" leaves "250 B" in
        // reply_ and both in replyLines_.
        if (!isContinuation(reply_)) return 0;
    }
}

int32_t TcpClient::command(std::string_view line) {
    int32_t rc = sendCommand(line);
    if (rc != 0) return rc;
    rc = readReply();
    if (rc != 0) return rc;
    trace(reply_.view());
    return isPositive(reply_) ? kResultOk : kResultNegative;
}

int32_t TcpClient::quit() {
    int32_t rc = sendCommand("QUIT");
    if (rc == 0) {
        rc = readReply();
        if (rc == 0) {
            trace(reply_.view());
            if (!isPositive(reply_)) rc = kResultNegative;
        }
    }
    // Runs even when QUIT could not be sent or was refused. The recorded error survives the close,
    // so errorText still works afterwards.
    closeConnection();
    return rc;
}

int32_t TcpClient::startTls(std::string_view commandLine) {
    int32_t rc = command(commandLine);
    // A connection closed during the reply also gives kResultNegative, but with an error recorded,
    // and must not count as a server that declined and can go on in plain text.
    if (rc == kResultNegative && lastError_ == 0) {
        trace("TLS declined by the server");
        tlsDeclined_ = true;
        return kResultOk;
    }
    if (rc != kResultOk) return rc;
    return beginTls();
}

int32_t TcpClient::refuseCredentialsInClear() {
    // tlsDeclined_ is cleared only by openConnection, so one refusal holds for the rest of the
    // connection.
    if (!tlsDeclined_ || isEncrypted()) return kResultOk;
    int32_t rc = socketFailed(kTlsHandshakeFailed);
    lastErrorText_ = String("Il server ") + host_.view() +
                     " ha offerto la connessione cifrata e poi l'ha rifiutata: la password non e' stata inviata.";
    return rc;
}

int32_t TcpClient::beginTls() {
    // Cleared first so that an issue from an earlier connection is not reported for this one.
    certificateIssue_ = CertificateIssue();
    trace("Starting TLS");
    int32_t rc = socket_.startTls(host_);
    if (rc != 0) {
        rc = socketFailed(rc);
        if (rc == kTlsHandshakeFailed) {
            lastErrorText_ = String("Connessione cifrata con ") + host_.view() + " non riuscita";
            if (!socket_.tlsFailureText().isEmpty()) lastErrorText_ += String(": ") + socket_.tlsFailureText().view();
            lastErrorText_ += ".";
        }
        return rc;
    }
    const TlsChannel* tls = socket_.tls();
    if (!tls->certificateTrusted()) {
        CertificateTrust* trust = certificateTrust();
        // With no CertificateTrust to ask, an untrusted certificate is refused. An acceptance is
        // looked up by host, port and fingerprint together, so it is asked for again if any of
        // them differs.
        if (!trust || !trust->isAccepted(host_, port_, tls->fingerprint())) {
            certificateIssue_ = CertificateIssue{host_, port_, tls->fingerprint(), tls->certificateProblem()};
            rc = socketFailed(kCertificateRefused);
            lastErrorText_ = String("Certificato di ") + host_.view() + " rifiutato: " +
                             certificateIssue_.problem.view() + ".";
            return rc;
        }
        trace("Certificate accepted by the user");
    }
    trace("TLS OK");
    return 0;
}

// A recorded error wins over the reply, because reply_ may still hold the text of an earlier
// command.
String TcpClient::errorText() const {
    if (lastError_ != 0) {
        if (!lastErrorText_.isEmpty()) return lastErrorText_;
        return systemErrorText(lastError_);
    }
    if (unreadableReply_) return String(kUnreadableReplyPrefix) + reply_.view();
    return String("Server: ") + reply_.view();
}

void TcpClient::beginResponse() {
    multiLine_ = true;
    socket_.setLineLimit(kHeaderLineLimit);
}

bool TcpClient::readDotLine(String& line) {
    if (!multiLine_) {
        // No response is being read: nothing here belongs to a message, and
        // waiting for lines the server will never send would block the caller.
        line.clear();
        return false;
    }
    if (!socket_.readLine(line)) {
        // The response ended without its "." line: the data is incomplete,
        // and a cut line is no line.
        line.clear();
        multiLine_ = false;
        readFailed_ = true;
        // A peer that closed is reported as ECONNRESET whatever the socket recorded. Other
        // failures keep their own errno, which lets the next test recognise EMSGSIZE.
        socketFailed(socket_.lastError() != 0 && !socket_.peerClosed() ? socket_.lastError() : ECONNRESET);
        if (lastError_ == EMSGSIZE) {
            trace("Line too long");
            socket_.close();
        }
        return false;
    }
    // The header section ends at its empty line; body lines may be longer.
    if (line.isEmpty()) socket_.setLineLimit(kMessageLineLimit);
    // A lone "." ends the response, while "..text" was stuffed by the sender and becomes ".text".
    if (line.size() > 0 && line[0] == '.') {
        if (line.size() == 1) {
            line.clear();
            multiLine_ = false;
            return false;
        }
        line.str().erase(0, 1);
    }
    return true;
}

bool TcpClient::read(void* buffer, size_t maximum, size_t& count, bool peek) {
    bool ok = socket_.read(buffer, maximum, count, peek);
    if (!ok) socketFailed(socket_.lastError());
    return ok;
}

bool TcpClient::write(const void* data, size_t length, size_t& count) {
    bool ok = socket_.write(data, length, count);
    if (!ok) socketFailed(socket_.lastError());
    return ok;
}

int32_t TcpClient::skipResponse() {
    String line;
    while (multiLine_) readDotLine(line);
    if (readFailed_) return lastError_ ? lastError_ : kResultNegative;
    return 0;
}

namespace {
// A threshold for sending, not a maximum: the line that crosses it is sent whole with the rest.
constexpr size_t kTextChunk = 64 * 1024;
}

bool TcpClient::queueTextLine(std::string_view text, size_t* added) {
    // Needs lastError_ to be 0 when the text starts, which startCommand sees to. After a failed
    // flush, later lines are refused without being queued.
    if (lastError_ != 0) return false;   // an earlier write of the text failed
    size_t n = appendStuffedLine(queuedText_, text);
    if (queuedText_.size() >= kTextChunk && !flushQueuedText()) return false;
    if (added) *added = n;
    return true;
}

bool TcpClient::flushQueuedText() {
    if (queuedText_.empty()) return true;
    size_t sent;
    int32_t rc = socket_.send(queuedText_.data(), queuedText_.size(), sent);
    // Emptied even when the send failed, since part of the data may already have gone out and must
    // not be sent twice.
    queuedText_.clear();
    if (rc != 0) {
        socketFailed(rc);
        return false;
    }
    return true;
}

int32_t TcpClient::finishQueuedText() {
    // The closing "." is not sent after a failed write, so the server is not told that a message
    // with a gap in it is complete.
    if (lastError_ != 0) {
        queuedText_.clear();
        return lastError_;
    }
    queuedText_.append(".\r\n");
    std::string text;
    // The queue is empty before the send starts, so nothing of this message can slip into the next
    // one, whatever the result.
    text.swap(queuedText_);
    lastError_ = 0;
    readFailed_ = false;
    size_t sent;
    int32_t rc = socket_.send(text.data(), text.size(), sent);
    if (rc != 0) return socketFailed(rc);
    rc = readReply();
    if (rc != 0) return rc;
    trace(reply_.view());
    return isPositive(reply_) ? kResultOk : kResultNegative;
}
