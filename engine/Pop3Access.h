#pragma once
// The MailboxAccess of a POP3 mailbox: its Pop3Client's conversation, and
// the headers (TOP n 0) of the k newest messages, oldest first, with their
// sizes: from one LIST of the maildrop when the selection is a good part of
// it, else from a LIST n per message. A server that takes pipelined
// commands gets the next TOPs (and LIST n) while the last header is being
// read, so that the listing does not wait a round trip per message; replies
// still on the way when the listing ends early are read away before any
// other command.

#include <cstdint>
#include <deque>
#include <set>
#include <vector>
#include "engine/MailboxAccess.h"
#include "net/Pop3Client.h"

class Pop3Access : public MailboxAccess {
public:
    void setUp(const String& name, const String& host, const String& user, const String& password, int port);

    bool read(void* buffer, size_t maximum, size_t& count, bool peek) override {
        return client_.read(buffer, maximum, count, peek);
    }
    bool write(const void* data, size_t length, size_t& count) override { return client_.write(data, length, count); }
    bool atEnd() override { return client_.atEnd(); }
    bool readLine(String& line) override { return client_.readLine(line); }
    using LineStream::writeLine;
    bool writeLine(std::string_view text, size_t& count) override { return client_.writeLine(text, count); }

    CertificateIssue certificateIssue() override { return client_.certificateIssue(); }
    int32_t connect() override;
    int32_t disconnect() override;
    int32_t abort() override;
    int32_t login() override { return client_.login(); }
    int32_t status() override {
        settle(0);
        return client_.stat();
    }
    int32_t messageCount() override;
    // TOP n lines; with lines -1 the whole message (RETR).
    int32_t fetchHeaders(int32_t n, int32_t lines) override;
    int32_t retrieve(int32_t n) override {
        settle(0);
        return client_.retrieve(n);
    }
    // DELE n; the number stays taken until QUIT (see selectLatest).
    int32_t remove(int32_t n) override;
    int32_t selectLatest(int32_t k) override;
    int32_t nextHeader(int32_t i, Message& message, int32_t& number, bool& done) override;
    int32_t endHeaders() override { return settle(0); }
    // In a pipelined listing, the next header's reply is arriving already:
    // no wait for the server, so the listed headers need not go first.
    bool nextHeaderReady() override;
    bool isConnected() override { return client_.isAlive(); }
    bool canDelete() override { return true; }
    bool ping() override { return settle(0) == 0 && client_.noop() == 0; }
    String errorText() override { return client_.errorText(); }
    String messageName(int32_t n) override { return String::fromInt(n); }
    bool readFailed() override { return client_.readFailed(); }
    bool deletesAtDisconnect() override { return true; }

    Pop3Client& client() { return client_; }

    // One LIST serves the sizes when the maildrop has at most this many
    // messages per selected one (its line costs about as much as a round
    // trip's worth of TOP 0), and no more than kScanListingMaxLines.
    static constexpr int64_t kScanLinesPerSelected = 64;
    static constexpr int64_t kScanListingMaxLines = 1000000;
    // Messages whose TOP is on the way at most, when pipelining.
    static constexpr size_t kPipelineDepth = 64;

private:
    int32_t listSizes();
    int32_t startListing();
    int32_t nextNumber();
    // Sends the next commands of the listing when fewer than half a window
    // of them are on the way.
    int32_t sendAhead();
    // Reads away the replies still on the way; gives back rc, or when rc is
    // 0 the error of doing so.
    int32_t settle(int32_t rc);

    Pop3Client client_;
    // The selection of selectLatest: how many, the next number to look at,
    // how many were listed.
    int64_t selected_ = 0;
    int64_t cursor_ = 1;
    int64_t listed_ = 0;
    // The sizes of the selection by one LIST: sizes_[n - sizesFrom_].
    bool sizesByListing_ = false;
    int64_t sizesFrom_ = 0;
    int64_t highest_ = 0;
    std::vector<uint32_t> sizes_;
    // Pipelining: whether this listing does, how many of the selection were
    // sent, and the numbers whose replies are still to read, in order.
    bool pipelined_ = false;
    int64_t sent_ = 0;
    std::deque<int32_t> inFlight_;
    std::set<int32_t> deleted_;   // marked with DELE in this session
};
