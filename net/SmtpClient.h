#pragma once
// Submits one message to an SMTP server: greeting, EHLO (HELO for a server
// that knows no EHLO), STARTTLS and EHLO again when the server offers it,
// optionally AUTH (PLAIN when offered, else LOGIN), MAIL FROM, RCPT TO for each recipient, DATA, the text line by line
// (a leading dot doubled), ".", QUIT. A new client serves one message.
//
// Replies may span several lines ("250-..." continuation lines): each is
// read through its last line and judged by that. The text after DATA is
// gathered and sent in large writes rather than one packet per line; a
// failed write shows at the next writeLine or at endData.

#include <cstdint>
#include <string>
#include "net/TcpClient.h"

class SmtpClient : public TcpClient {
public:
    static constexpr size_t kReplyCapacity = 512;

    SmtpClient() : TcpClient(kReplyCapacity) {}

    // Greeting, "EHLO " + greetingName (or HELO), encryption when offered,
    // then the log-in when authentication is on.
    int32_t connect(const String& greetingName = "domain");
    // AUTH PLAIN when the server listed it in its EHLO reply, else AUTH LOGIN.
    // 2 for refused credentials.
    int32_t authenticate();
    // User name and password are encoded whole, whatever their length.
    int32_t authLogin();
    int32_t authPlain();
    int32_t mailFrom(const String& address);
    int32_t rcptTo(const String& address);
    int32_t data();
    int32_t endData();

    // In DATA mode: the text with a leading dot doubled, then CR LF (see
    // appendStuffedLine for a CR or LF inside the text).
    bool writeLine(std::string_view text, size_t& count) override;
    using TcpClient::writeLine;
    bool write(const void* data, size_t length, size_t& count) override;

protected:
    bool isPositive(const String& reply) const override {
        return reply.size() > 0 && (reply[0] == '2' || reply[0] == '3');
    }
    bool isContinuation(const String& reply) const override;
    bool multiLineIsResponse() const override { return false; }

private:
    // EHLO, falling back to HELO; records the extensions offered.
    int32_t hello(const String& greetingName);

    bool offersStartTls_ = false;
    bool offersPlain_ = false;
};
