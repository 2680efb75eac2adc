#pragma once
// A POP3 conversation for one mailbox: log in with USER and PASS, STAT,
// LIST n, TOP n lines, RETR n, DELE n, NOOP, QUIT. After top or retrieve the
// caller reads the message through readLine (dot-stuffing undone) until it
// returns false at the terminating "." line, and must read that far before
// the next command (skipResponse does it).

#include <cstdint>
#include "net/TcpClient.h"

class Pop3Client : public TcpClient {
public:
    static constexpr size_t kReplyCapacity = 1024;

    Pop3Client() : TcpClient(kReplyCapacity) {}

    // The POP3 order of the settings; no authentication flag.
    void setUp(const String& name, const String& host, const String& user, const String& password, int port);
    // Connects, reads the greeting and, when the server offers it (CAPA
    // lists STLS), encrypts the connection before anything else is sent.
    int32_t connect();
    int32_t login();
    int32_t stat();
    // The size of message n from LIST n.
    int32_t messageSize(int32_t n, uint32_t& size);
    int32_t top(int32_t n, int32_t lines);
    int32_t retrieve(int32_t n);
    int32_t remove(int32_t n);
    int32_t noop();

    // From the last successful stat, without asking the server.
    uint32_t messageCount() const { return messageCount_; }
    uint32_t totalSize() const { return totalSize_; }

    // The end of the response, not of the data: a connection that closed
    // before the "." line is found by the next readLine, which says so
    // (readFailed), rather than passing for the end of the message.
    bool atEnd() override { return !multiLine_; }
    bool readLine(String& line) override { return readDotLine(line); }

protected:
    bool isPositive(const String& reply) const override { return reply.size() > 0 && reply[0] == '+'; }

private:
    int32_t startResponse(std::string_view command, const char* okTrace);

    uint32_t messageCount_ = 0;
    uint32_t totalSize_ = 0;
private:
    int32_t startTlsWhenOffered();
};
