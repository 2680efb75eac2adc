#include "net/SmtpClient.h"

#include "mail/Base64.h"

bool SmtpClient::isContinuation(const String& reply) const {
    return reply.size() >= 4 && reply[0] >= '0' && reply[0] <= '9' && reply[1] >= '0' && reply[1] <= '9' &&
           reply[2] >= '0' && reply[2] <= '9' && reply[3] == '-';
}

int32_t SmtpClient::connect(const String& greetingName) {
    queuedText_.clear();
    int32_t rc = openConnection();
    if (rc != 0) return rc;
    trace("Hello received.");
    rc = command(String("HELO ") + greetingName.view());
    if (rc == 0 && useAuthentication_) rc = authLogin();
    if (rc != 0) {
        closeConnection();
        return rc;
    }
    trace("OK");
    return 0;
}

int32_t SmtpClient::authLogin() {
    int32_t rc = command("AUTH LOGIN");
    if (rc != 0) return rc;
    rc = command(encodeBase64(user_.data(), user_.size()));
    if (rc != 0) return rc;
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
