/*
 * Drives an SMTP submission over TcpClient's connection and command handling: connect brings the
 * session up, mailFrom, rcptTo and data follow, and endData closes the text. The EHLO reply sets
 * the flags that decide on encryption and on the kind of log-in, so hello has to run before
 * authenticate. While multiLine_ is set, writeLine queues its text instead of sending it as a
 * plain line.
 */
#include "net/SmtpClient.h"

#include "mail/Base64.h"
#include "net/Capabilities.h"

bool SmtpClient::isContinuation(const String& reply) const {
    return reply.size() >= 4 && reply[0] >= '0' && reply[0] <= '9' && reply[1] >= '0' && reply[1] <= '9' &&
           reply[2] >= '0' && reply[2] <= '9' && reply[3] == '-';
}

int32_t SmtpClient::connect(const String& greetingName) {
    // Text left from an earlier connection must not reach the new one.
    queuedText_.clear();
    int32_t rc = openConnection();
    if (rc != 0) return rc;
    trace("Hello received.");
    rc = hello(greetingName);
    if (rc == kResultOk && offersStartTls_ && tlsMode() == TlsMode::WhenOffered) {
        rc = startTls("STARTTLS");
        // The extensions offered before TLS do not count after it.
        if (rc == kResultOk && isEncrypted()) rc = hello(greetingName);
    }
    if (rc == 0 && useAuthentication_) rc = authenticate();
    // A failure in any step after the opening leaves no half-ready session behind.
    if (rc != 0) {
        closeConnection();
        return rc;
    }
    trace("OK");
    return 0;
}

int32_t SmtpClient::hello(const String& greetingName) {
    // Cleared first, so that the HELO fallback leaves no offers from an earlier reply;
    // authenticate then uses AUTH LOGIN.
    offersStartTls_ = offersPlain_ = false;
    int32_t rc = command(String("EHLO ") + greetingName.view());
    // Only a code of 500 or more leads to HELO; a lower refusal or a connection error goes back to
    // the caller.
    if (rc == 1 && replyCode() >= 500) return command(String("HELO ") + greetingName.view());
    if (rc != 0) return rc;
    for (const String& line : replyLines()) {
        if (namesCapability(line.view(), "STARTTLS", true)) offersStartTls_ = true;
        if (listsWord(capabilityParameters(line.view(), "AUTH", true), "PLAIN")) offersPlain_ = true;
    }
    return 0;
}

int32_t SmtpClient::authenticate() {
    int32_t rc = refuseCredentialsInClear();
    if (rc != kResultOk) return rc;
    return offersPlain_ ? authPlain() : authLogin();
}

int32_t SmtpClient::authPlain() {
    // RFC 4616: authorisation identity (empty), NUL, user, NUL, password.
    std::string credentials;
    credentials.reserve(user_.size() + password_.size() + 2);
    // User "joe" with password "pw" gives NUL, joe, NUL, pw: 3 + 2 + 2 = 7 bytes.
    credentials.push_back('\0');
    credentials.append(user_.data(), user_.size());
    credentials.push_back('\0');
    credentials.append(password_.data(), password_.size());
    String encoded = encodeBase64(credentials.data(), credentials.size());
    // Never traced: the line carries the password.
    int32_t rc = sendCommand(String("AUTH PLAIN ") + encoded.view());
    if (rc != 0) return rc;
    rc = readReply();
    if (rc != 0) return rc;
    trace(reply_.view());
    if (replyCode() != 235) return 2;
    trace("User/Password OK");
    return 0;
}

int32_t SmtpClient::authLogin() {
    int32_t rc = command("AUTH LOGIN");
    if (rc != 0) return rc;
    rc = command(encodeBase64(user_.data(), user_.size()));
    if (rc != 0) return rc;
    // Goes through sendCommand, as the AUTH PLAIN line does, because it carries the password.
    rc = sendCommand(encodeBase64(password_.data(), password_.size()));
    if (rc != 0) return rc;
    rc = readReply();
    if (rc != 0) return rc;
    trace(reply_.view());
    if (replyCode() != 235) return kResultBadReply;   // the password was refused
    trace("User/Password OK");
    return 0;
}

int32_t SmtpClient::mailFrom(const String& address) {
    return command(String("MAIL FROM:<") + address.view() + ">");
}

int32_t SmtpClient::rcptTo(const String& address) {
    return command(String("RCPT TO:<") + address.view() + ">");
}

int32_t SmtpClient::data() {
    int32_t rc = command("DATA");
    if (rc == 0) {
        // Set only once the server has accepted DATA; after a refusal, lines are still sent as
        // ordinary ones.
        multiLine_ = true;
        queuedText_.clear();
    }
    return rc;
}

bool SmtpClient::writeLine(std::string_view text, size_t& count) {
    count = 0;
    if (!multiLine_) return TcpClient::writeLine(text, count);
    return queueTextLine(text, &count);
}

bool SmtpClient::write(const void* data, size_t length, size_t& count) {
    // Queued lines go out first, or these bytes would overtake text written before them.
    if (!flushQueuedText()) {
        count = 0;
        return false;
    }
    return TcpClient::write(data, length, count);
}

// The final "." travels with the rest of the text, in one write.
int32_t SmtpClient::endData() {
    int32_t rc = finishQueuedText();
    if (rc == 0) multiLine_ = false;
    return rc;
}
