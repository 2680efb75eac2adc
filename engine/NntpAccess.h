#pragma once
// The MailboxAccess of a newsgroup subscription: its NntpClient's
// conversation in the subscribed group. Article numbers are the message
// numbers; the newest k come from one XOVER listing.

#include <cstdint>
#include "base/ResultCode.h"
#include "engine/MailboxAccess.h"
#include "net/NntpClient.h"

class NntpAccess : public MailboxAccess {
public:
    void setUp(const String& name, const String& host, const String& group, int port, bool useAuthentication,
               const String& user, const String& password);

    bool read(void* buffer, size_t maximum, size_t& count, bool peek) override {
        return client_.read(buffer, maximum, count, peek);
    }
    bool write(const void* data, size_t length, size_t& count) override { return client_.write(data, length, count); }
    bool atEnd() override { return client_.atEnd(); }
    // The article's lines; after fetchHeaders with a line budget the lines
    // past it are read and dropped, and the message ends there.
    bool readLine(String& line) override;
    using LineStream::writeLine;
    bool writeLine(std::string_view text, size_t& count) override { return client_.writeLine(text, count); }

    CertificateIssue certificateIssue() override { return client_.certificateIssue(); }
    int32_t connect() override { return client_.connect(); }
    int32_t disconnect() override { return client_.quit(); }
    int32_t abort() override;
    // Selects the subscribed group.
    int32_t login() override { return client_.selectGroup(group_); }
    int32_t status() override { return 0; }
    // The highest article number of the group.
    int32_t messageCount() override { return client_.lastArticle(); }
    // HEAD n for 0 lines, else ARTICLE n read up to `lines` body lines (-1: all).
    int32_t fetchHeaders(int32_t n, int32_t lines) override;
    int32_t retrieve(int32_t n) override { return fetchHeaders(n, -1); }
    int32_t remove(int32_t) override { return kResultNotOffered; }
    // XOVER for the k newest article numbers.
    int32_t selectLatest(int32_t k) override;
    int32_t nextHeader(int32_t i, Message& message, int32_t& number, bool& done) override;
    int32_t endHeaders() override;
    bool isConnected() override { return client_.isAlive(); }
    bool canDelete() override { return false; }
    bool ping() override { return true; }
    String errorText() override { return client_.errorText(); }
    String messageName(int32_t n) override { return String::fromInt(n); }
    bool readFailed() override { return client_.readFailed(); }

    NntpClient& client() { return client_; }
    const String& group() const { return group_; }

private:
    NntpClient client_;
    String group_;
    bool listing_ = false;
    int32_t listFrom_ = 0, listTo_ = 0;   // the range of the listing asked for
    int32_t rowsLeft_ = 0;
    int32_t bodyBudget_ = -1;   // body lines still to deliver; -1 = no limit
    bool inHeader_ = false;
};
