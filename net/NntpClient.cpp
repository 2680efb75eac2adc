/*
 * Drives an NNTP session on top of TcpClient. Commands that may need a log-in go through
 * commandWithLogin; once a multi-line answer is accepted, beginResponse opens it and the caller
 * takes its lines one by one through nextOverview, nextGroup or readLine. Posting runs the other
 * way: post, then postLine for the lines, then endPost. reply_ holds the last reply, and line_ and
 * record_ are reused from one listing line to the next.
 */
#include "net/NntpClient.h"

#include "net/Capabilities.h"

#include <cstdio>
#include "mail/HeaderWords.h"
#include "mail/Message.h"
#include "net/ReplyParsing.h"

void NntpClient::writeTrace(std::string_view text) {
    if (!printTrace_) return;
    // The text is a view that need not end in NUL, so its length is passed along.
    std::printf("NntpClient:%s: %.*s\n", name_.c_str(), static_cast<int>(text.size()), text.data());
    std::fflush(stdout);
}

// The second attempt runs with retryAllowed false, so a server that answers 480 again gets
// kResultNegative rather than an endless round of log-ins. A failed log-in gives its own code and
// the command is not sent again.
int32_t NntpClient::commandWithLogin(const String& line, bool retryAllowed) {
    int32_t rc = sendCommand(line.view());
    if (rc != 0) return rc;
    rc = readReply();
    if (rc != 0) return rc;
    trace(reply_.view());
    if (isPositive(reply_)) return 0;
    if (retryAllowed && replyCode() == 480 && useAuthentication_ && !user_.isEmpty()) {
        rc = login();
        if (rc != 0) return rc;
        return commandWithLogin(line, false);
    }
    return kResultNegative;
}

int32_t NntpClient::connect() {
    posting_ = false;
    queuedText_.clear();
    int32_t rc = openConnection();
    if (rc != 0) return rc;
    trace("Hello received.");
    // Encryption comes before MODE READER because that command can set off a log-in, which would
    // otherwise send the name and password in clear.
    if (tlsMode() == TlsMode::WhenOffered) {
        rc = startTlsWhenOffered();
        if (rc != 0) return rc;
    }
    rc = commandWithLogin("MODE READER");
    if (rc != 0) closeConnection();
    return rc;
}

// Both flags are cleared first, so they describe this one answer and nothing from an earlier call.
int32_t NntpClient::readCapabilities(bool& startTls, bool& modeReader) {
    startTls = modeReader = false;
    int32_t rc = command("CAPABILITIES");
    // 101 is not a positive reply for the other commands: a list follows.
    // Only 101 announces a list; any other reply, positive or not, means a
    // server without capability lists (and without TLS).
    if (replyCode() != 101) {
        // A refusal with no connection error is an answer like any other: no list, but the session
        // can go on.
        if (rc == kResultOk || (rc == kResultNegative && lastError() == 0)) return kResultOk;
        return rc;   // the connection failed
    }
    beginResponse();
    bool reader = false;
    String line;
    while (readDotLine(line)) {
        if (namesCapability(line.view(), "STARTTLS")) startTls = true;
        if (namesCapability(line.view(), "MODE-READER")) modeReader = true;
        if (namesCapability(line.view(), "READER")) reader = true;
    }
    // A server that lists READER is in reader mode already, so switching would bring nothing new.
    if (reader) modeReader = false;
    return readFailed() ? lastError() : kResultOk;
}

int32_t NntpClient::startTlsWhenOffered() {
    bool offered = false;
    bool modeReader = false;
    int32_t rc = readCapabilities(offered, modeReader);
    // The second list replaces the first one's flags, as the reader may offer other things than
    // the transit server did. If MODE READER is refused, the whole attempt fails and the
    // connection is closed below.
    if (rc == kResultOk && !offered && modeReader) {
        // A transit server offers encryption only once it has handed the
        // connection to its reader.
        rc = command("MODE READER");
        if (rc == kResultOk) rc = readCapabilities(offered, modeReader);
    }
    if (rc == kResultOk && offered) rc = startTls("STARTTLS");
    if (rc != kResultOk) closeConnection();
    return rc;
}

// Uses command, not commandWithLogin, so a 480 during the log-in cannot start another one. A
// refused password becomes kResultBadReply, which callers of commandWithLogin can tell from a
// refused command (kResultNegative).
int32_t NntpClient::login() {
    int32_t rc = refuseCredentialsInClear();
    if (rc != kResultOk) return rc;
    rc = command(String("AUTHINFO USER ") + user_.view());
    if (rc != 0) return rc;
    // 281 to the user name alone: the server wants no password.
    if (replyCode() != 281) rc = command(String("AUTHINFO PASS ") + password_.view());
    if (rc == kResultNegative) return kResultBadReply;   // the password was refused
    if (rc != 0) return rc;
    trace("User/Password OK");
    return 0;
}

int32_t NntpClient::selectGroup(const String& group) {
    int32_t rc = commandWithLogin(String("GROUP ") + group.view());
    if (rc != 0) return rc;
    int64_t values[4];
    // The status code is the first of the four numbers: "211 3 10 12 misc" gives count 3, first 10
    // and last 12. With fewer numbers the figures of the previous group stay.
    if (scanSignedNumbers(reply_.view(), values, 4) < 4) {
        trace("Cannot scan GROUP result");
        return unreadableReply();
    }
    groupCount_ = static_cast<int32_t>(values[1]);
    firstArticle_ = static_cast<int32_t>(values[2]);
    lastArticle_ = static_cast<int32_t>(values[3]);
    trace(String("Messages: ") + String::fromInt(groupCount_).view() + " - First: " +
          String::fromInt(firstArticle_).view() + " - Last: " + String::fromInt(lastArticle_).view());
    return 0;
}

int32_t NntpClient::listOverviews(int32_t from, int32_t to) {
    int32_t rc = commandWithLogin(String("XOVER ") + String::fromInt(from).view() + "-" +
                                  String::fromInt(to).view());
    if (rc == 0) beginResponse();
    return rc;
}

// Has three outcomes: true with a line; false with `done` at the end; false with a nonzero `rc` on
// failure. With no response open it reports the end at once instead of waiting on the socket.
bool NntpClient::nextListingLine(String& line, bool& done, int32_t& rc) {
    done = false;
    rc = 0;
    if (!multiLine_) {
        done = true;
        return false;
    }
    if (readDotLine(line)) return true;
    if (readFailed_) {
        // A failed read may leave no error code; kResultNegative keeps it from looking like
        // success.
        rc = lastError_ ? lastError_ : kResultNegative;
        return false;
    }
    done = true;
    return false;
}

// At the end of the listing the result is 0 and `record` keeps its old content, so test `done`
// before using it.
int32_t NntpClient::nextOverview(OverviewRecord& record, bool& done) {
    int32_t rc;
    if (nextListingLine(line_, done, rc)) parseOverviewLine(line_.view(), record);
    return rc;
}

int32_t NntpClient::nextOverview(Message& message, bool& done) {
    int32_t rc = nextOverview(record_, done);
    if (rc != 0 || done) return rc;
    message.subject = decodeHeaderWords(record_.subject.view());
    // Kept as it came as well when it had encoded words: they name their charsets.
    message.rawSubject = message.subject == record_.subject ? String() : String(record_.subject.view());
    message.from.str().assign(record_.from.view());
    message.date.str().assign(record_.date.view());
    message.messageId.str().assign(record_.messageId.view());
    message.references.str().assign(record_.references.view());
    message.size = record_.bytes;
    message.lineCount = record_.lines;
    message.articleNumber = record_.number;
    return 0;
}

int32_t NntpClient::fetchArticle(int32_t n) {
    int32_t rc = commandWithLogin(String("ARTICLE ") + String::fromInt(n).view());
    if (rc == 0) beginResponse();
    return rc;
}

int32_t NntpClient::fetchHead(int32_t n) {
    int32_t rc = commandWithLogin(String("HEAD ") + String::fromInt(n).view());
    if (rc == 0) beginResponse();
    return rc;
}

int32_t NntpClient::listGroups(const SystemTime* since) {
    String line = since ? String("NEWGROUPS ") + newGroupsDateTime(*since).view() : String("LIST");
    int32_t rc = commandWithLogin(line);
    if (rc == 0) beginResponse();
    return rc;
}

// A line that cannot be parsed gives kResultBadReply but leaves the response open, so the next
// call goes on with the following line.
int32_t NntpClient::nextGroup(GroupRecord& record, bool& done) {
    int32_t rc;
    if (!nextListingLine(line_, done, rc)) return rc;
    if (!parseGroupLine(line_.view(), record)) {
        trace("Cannot scan LIST result");
        return kResultBadReply;
    }
    return 0;
}

int32_t NntpClient::post() {
    int32_t rc = commandWithLogin("POST");
    if (rc == 0) {
        // Set only once the server has agreed to take an article; from here on postLine queues its
        // text.
        posting_ = true;
        queuedText_.clear();
    }
    return rc;
}

// Outside a post the line goes straight to TcpClient::writeLine, without passing through the
// queue.
bool NntpClient::postLine(std::string_view text) {
    if (!posting_) {
        size_t count;
        return TcpClient::writeLine(text, count);
    }
    return queueTextLine(text);
}

int32_t NntpClient::endPost() {
    // Cleared before the result is known, so that even after a failure later lines are no longer
    // taken as article text.
    posting_ = false;
    return finishQueuedText();
}
