#pragma once
// A POP3 conversation for one mailbox: log in with USER and PASS, STAT,
// LIST n, LIST (the sizes of many messages at once), TOP n lines, RETR n,
// DELE n, NOOP, QUIT. After top or retrieve the caller reads the message
// through readLine (dot-stuffing undone) until it returns false at the
// terminating "." line, and must read that far before the next command
// (skipResponse does it).
//
// A server that lists PIPELINING in CAPA takes commands sent together: the
// caller sends several (sendCommands) and reads their replies later, in
// order (readSizeReply, readResponseStart, readAwayReplies).

#include <cstdint>
#include <vector>
#include "net/TcpClient.h"

class Pop3Client : public TcpClient {
public:
    static constexpr size_t kReplyCapacity = 1024;
    // Bounds of a scan listing (LIST without argument). A line is a number
    // and a size, and what little a server may add; the whole listing of a
    // big maildrop arrives in seconds even over a slow line.
    static constexpr size_t kScanLineLimit = 1000;
    static constexpr int kScanListingDeadlineMs = 120 * 1000;
    // A capability list longer than this is not a server's honest answer.
    static constexpr int kCapabilityLinesLimit = 200;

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
    // The sizes of messages first .. first + sizes.size() - 1 from one LIST:
    // each listed number of that range sets its place in `sizes`, the others
    // stay as they were. At most maxLines lines, each a number and a size,
    // all within the deadline: a listing that breaks a bound is not read on
    // (its rest cannot be trusted to end) and the connection is closed, with
    // kResultBadReply (the error text shows the line) or ETIMEDOUT.
    // kResultNegative for a refused LIST (the conversation goes on).
    int32_t listSizes(uint32_t first, std::vector<uint32_t>& sizes, uint64_t maxLines);
    // Whether the server takes commands sent together (CAPA lists
    // PIPELINING). The capabilities asked before the log-in hold after it;
    // those asked before encryption do not count once it has started.
    // askCapabilities sends CAPA when this connection has no answer yet: 0
    // (a server without CAPA offers nothing), or the error.
    int32_t askCapabilities();
    bool offersPipelining() const { return capabilitiesKnown_ && pipelining_; }
    // Pipelining: command lines, each ended by CR LF, in one write; 0 or the
    // error. Their replies are then read in the order sent.
    int32_t sendCommands(std::string_view lines);
    // The reply of a LIST n sent ahead: as messageSize.
    int32_t readSizeReply(uint32_t& size);
    // The status line of a TOP or RETR sent ahead; when positive, the
    // message follows through readLine.
    int32_t readResponseStart(const char* okTrace);
    // Reads and drops the replies of commands sent ahead and not read, with
    // their messages (responses[i]: the i-th brings one when positive), so
    // that the conversation is in step again. The failure that made the
    // caller stop stays the one errorText tells. 0, or the error of a
    // connection that failed before (a reply cut by the time limit cannot
    // be put back in step) or meanwhile; it is then closed.
    int32_t readAwayReplies(const std::vector<bool>& responses);
    // For tests: the scan listing's deadline.
    void setScanListingDeadline(int ms) { scanListingDeadlineMs_ = ms; }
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
    int scanListingDeadlineMs_ = kScanListingDeadlineMs;
    bool capabilitiesKnown_ = false;
    bool pipelining_ = false;
    int32_t readCapabilities(bool* stls);
    int32_t sizeFromReply(uint32_t& size);
private:
    int32_t startTlsWhenOffered();
};
