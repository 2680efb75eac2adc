#pragma once
// A conversation with a news server: reader mode, log-in when the server
// asks for it (480), GROUP, XOVER, ARTICLE, HEAD, LIST, NEWGROUPS and POST.
// Every trace text goes to standard output as "NntpClient:<name>: <text>".
//
// The lines of XOVER, LIST and NEWGROUPS and of articles have no length
// limit: a long References field is ordinary on real servers.

#include <cstdint>
#include <string>
#include "base/SystemTime.h"
#include "net/NewsListing.h"
#include "net/TcpClient.h"

class Message;

class NntpClient : public TcpClient {
public:
    static constexpr size_t kReplyCapacity = 2048;

    NntpClient() : TcpClient(kReplyCapacity) {}

    // Greeting, then MODE READER (logging in when asked).
    int32_t connect();
    int32_t login();
    int32_t selectGroup(const String& group);
    int32_t listOverviews(int32_t from, int32_t to);
    // The next XOVER line into `record`; `done` at the end of the listing.
    int32_t nextOverview(OverviewRecord& record, bool& done);
    // The same into a message: number, Subject (encoded words decoded), From,
    // Date, Message-ID, References, size and line count.
    int32_t nextOverview(Message& message, bool& done);
    int32_t fetchArticle(int32_t n);
    int32_t fetchHead(int32_t n);
    // LIST, or NEWGROUPS since the given time (a local time, as the server
    // takes a date without a zone word).
    int32_t listGroups(const SystemTime* since = nullptr);
    int32_t nextGroup(GroupRecord& record, bool& done);
    int32_t post();
    // One line of the article: a leading dot doubled (see appendStuffedLine).
    bool postLine(std::string_view text);
    int32_t endPost();

    // Group status from the last GROUP.
    int32_t groupCount() const { return groupCount_; }
    int32_t firstArticle() const { return firstArticle_; }
    int32_t lastArticle() const { return lastArticle_; }

    // The end of the response, not of the data: a connection that closed
    // before the "." line is found by the next readLine, which says so
    // (readFailed), rather than passing for the end of the message.
    bool atEnd() override { return !multiLine_; }
    bool readLine(String& line) override { return readDotLine(line); }

    // Whether trace texts are printed (on by default).
    void setPrintTrace(bool on) { printTrace_ = on; }

protected:
    bool isPositive(const String& reply) const override {
        return reply.size() > 0 && (reply[0] == '2' || reply[0] == '3');
    }
    void writeTrace(std::string_view text) override;

private:
    // CAPABILITIES, then STARTTLS when listed. 0 also for a server without
    // capability lists; the connection is closed on a failure.
    int32_t startTlsWhenOffered();
    // CAPABILITIES: what it lists of STARTTLS and MODE-READER (a server
    // that does not know the command lists nothing). 0 or the failure.
    int32_t readCapabilities(bool& startTls, bool& modeReader);
    // Sends the command; on 480 with credentials logs in and sends it once more.
    int32_t commandWithLogin(const String& line, bool retryAllowed = true);
    // The next line of a listing: false with `done` at its end; a failure
    // gives its code in `rc`.
    bool nextListingLine(String& line, bool& done, int32_t& rc);

    int32_t groupCount_ = 0;
    int32_t firstArticle_ = 0;
    int32_t lastArticle_ = 0;
    bool printTrace_ = true;
    bool posting_ = false;
    String line_;
    OverviewRecord record_;
};
