/*
 * Drives a POP3 session, one command at a time or in batches. In a batch, sendCommands writes
 * several commands at once and the replies are then taken in the same order by readSizeReply,
 * readResponseStart or readAwayReplies. A multi-line answer starts with a positive reply, after
 * which beginResponse opens it and readDotLine delivers its lines. What CAPA said is remembered in
 * capabilitiesKnown_ and pipelining_ until connect resets them.
 */
#include "net/Pop3Client.h"

#include "net/Capabilities.h"

#include "net/ReplyParsing.h"

#include <cerrno>
#include <chrono>

void Pop3Client::setUp(const String& name, const String& host, const String& user, const String& password,
                       int port) {
    TcpClient::setUp(name, host, port, false, user, password);
}

int32_t Pop3Client::connect() {
    // What an earlier connection learned need not hold for this server.
    capabilitiesKnown_ = false;
    pipelining_ = false;
    int32_t rc = openConnection();
    if (rc == 0 && tlsMode() == TlsMode::WhenOffered) rc = startTlsWhenOffered();
    if (rc == 0) trace("OK");
    return rc;
}

// Failing here closes the connection, so connect never returns an error from this step with a
// session half set up. A server that lacks CAPA or does not list STLS is no failure: the session
// goes on unencrypted.
int32_t Pop3Client::startTlsWhenOffered() {
    int32_t rc = command("CAPA");
    if (rc == kResultNegative && lastError() == 0) {   // no CAPA: a server without TLS
        capabilitiesKnown_ = true;
        return kResultOk;
    }
    bool offered = false;
    if (rc == kResultOk) rc = readCapabilities(&offered);
    if (rc == kResultOk && offered) {
        rc = startTls("STLS");
        // What the server said before encryption may have been changed by
        // someone on the way: asked again when needed.
        if (isEncrypted()) capabilitiesKnown_ = false;
    }
    if (rc != kResultOk) closeConnection();
    return rc;
}

// `stls` may be null and is only ever set to true, so the caller must start it at false.
// capabilitiesKnown_ is set only after the whole list was read; a list cut short is asked for
// again.
int32_t Pop3Client::readCapabilities(bool* stls) {
    beginResponse();
    String line;
    pipelining_ = false;
    int lines = 0;
    while (readDotLine(line)) {
        // Bounds a list that never ends. The unread rest would be taken for the next reply, so the
        // connection is closed, and reply_ then shows the count instead of the "+OK" line.
        if (++lines > kCapabilityLinesLimit) {
            trace("CAPA too long");
            reply_ = String("CAPA: ") + String::fromInt(lines).view();
            closeConnection();
            return unreadableReply();
        }
        if (namesCapability(line.view(), "STLS") && stls) *stls = true;
        if (namesCapability(line.view(), "PIPELINING")) pipelining_ = true;
    }
    if (readFailed()) return lastError() != 0 ? lastError() : kResultNegative;
    capabilitiesKnown_ = true;
    return kResultOk;
}

// Asks at most once while the answer is known; a refusal is remembered too, as a server without
// pipelining.
int32_t Pop3Client::askCapabilities() {
    if (capabilitiesKnown_) return kResultOk;
    int32_t rc = command("CAPA");
    if (rc == kResultNegative && lastError() == 0) {
        capabilitiesKnown_ = true;
        pipelining_ = false;
        return kResultOk;
    }
    return rc == kResultOk ? readCapabilities(nullptr) : rc;
}

int32_t Pop3Client::login() {
    int32_t rc = refuseCredentialsInClear();
    if (rc != kResultOk) return rc;
    rc = command(String("USER ") + user_.view());
    if (rc != 0) return rc;
    rc = command(String("PASS ") + password_.view());
    // A different code from a refused USER, which returns kResultNegative, so the caller can tell
    // that the password was the problem.
    if (rc == kResultNegative) return kResultBadReply;   // the password was refused
    if (rc != 0) return rc;
    trace("User/Password OK");
    return 0;
}

int32_t Pop3Client::stat() {
    int32_t rc = command("STAT");
    if (rc != 0) return rc;
    trace("STAT OK");
    uint64_t values[2];
    // "+OK 3 1200" gives 3 messages and 1200 bytes in all. If either number is missing, the
    // earlier totals stay.
    if (scanNumbers(reply_.view(), "+OK", values, 2, true) < 2) {
        trace("Cannot scan STAT result");
        return unreadableReply();
    }
    messageCount_ = static_cast<uint32_t>(values[0]);
    totalSize_ = static_cast<uint32_t>(values[1]);
    trace(String("Messages: ") + String::fromInt(messageCount_).view() + " - Total size: " +
          String::fromInt(totalSize_).view());
    return 0;
}

int32_t Pop3Client::messageSize(int32_t n, uint32_t& size) {
    int32_t rc = command(String("LIST ") + String::fromInt(n).view());
    return rc != 0 ? rc : sizeFromReply(size);
}

// Reads reply_, so it must run right after the reply to LIST with a number: "+OK 2 200" gives size
// 200. Shared by messageSize and the batched readSizeReply.
int32_t Pop3Client::sizeFromReply(uint32_t& size) {
    trace("LIST OK");
    uint64_t values[2];
    if (scanNumbers(reply_.view(), "+OK", values, 2, true) < 2) {
        trace("Cannot scan LIST result");
        return unreadableReply();
    }
    size = static_cast<uint32_t>(values[1]);
    trace(String("Message: ") + String::fromInt(static_cast<int64_t>(values[0])).view() + " - size: " +
          String::fromInt(size).view());
    return 0;
}

// Sends the text exactly as given, so it must already hold the line end of each command. Every
// command sent here owes a reply, which has to be read before a later command's reply can be
// understood.
int32_t Pop3Client::sendCommands(std::string_view lines) {
    if (int32_t rc = startCommand(); rc != 0) return rc;
    size_t count = 0;
    if (!socket_.write(lines.data(), lines.size(), count) || count != lines.size())
        return socketFailed(socket_.lastError());
    return 0;
}

int32_t Pop3Client::readSizeReply(uint32_t& size) {
    int32_t rc = readReply();
    if (rc != 0) return rc;
    trace(reply_.view());
    if (!isPositive(reply_)) return kResultNegative;
    return sizeFromReply(size);
}

// The batched counterpart of startResponse: the command has already gone out, so only its first
// line is read here before the response is opened.
int32_t Pop3Client::readResponseStart(const char* okTrace) {
    int32_t rc = readReply();
    if (rc != 0) return rc;
    trace(reply_.view());
    if (!isPositive(reply_)) return kResultNegative;
    beginResponse();
    trace(okTrace);
    return 0;
}

// Takes the replies still owed after a batch is abandoned, so that the next command meets its own
// reply. `responses` has one entry per outstanding command, true where a positive reply is
// followed by a multi-line text: {true, false} fits a RETR followed by a DELE.
int32_t Pop3Client::readAwayReplies(const std::vector<bool>& responses) {
    if (responses.empty() || !socket_.isAlive()) return 0;
    if (lastError_ != 0) {
        // The connection failed under a reply (a time limit, a short write):
        // its rest may still come, whole or in part, and no line read from
        // here on can be told to be whose.
        closeConnection();
        return lastError_;
    }
    // Reading on overwrites the reply and error state; it is put back at the end, so the caller
    // still sees what made it stop. A failure in here shows in the return value.
    String reply = reply_;
    int32_t error = lastError_;
    String errorText = lastErrorText_;
    bool unreadable = unreadableReply_, failed = readFailed_;
    // The response now open comes before the owed replies on the wire, so its rest has to go
    // first.
    int32_t rc = multiLine_ ? skipResponse() : 0;
    for (size_t i = 0; rc == 0 && i < responses.size(); ++i) {
        rc = readReply();
        // A refused command sends no text; skipping one here would swallow the replies after it.
        if (rc == 0 && responses[i] && isPositive(reply_)) {
            beginResponse();
            rc = skipResponse();
        }
    }
    if (rc != 0) closeConnection();
    reply_ = reply;
    lastError_ = error;
    lastErrorText_ = errorText;
    unreadableReply_ = unreadable;
    readFailed_ = failed;
    return rc;
}

// Fills `sizes`, whose length the caller sets, for messages from `first` on: with first 5 and
// three entries it takes messages 5, 6 and 7. Other numbers are passed over, and an entry whose
// message is not listed keeps its value. After a failure the entries may be partly filled.
int32_t Pop3Client::listSizes(uint32_t first, std::vector<uint32_t>& sizes, uint64_t maxLines) {
    int32_t rc = command("LIST");
    if (rc != 0) return rc;
    beginResponse();
    socket_.setLineLimit(kScanLineLimit);
    trace("LIST OK");
    // One limit for the whole listing: a server that sends its lines slowly but steadily would
    // never exceed a limit on a single read.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(scanListingDeadlineMs_);
    uint64_t lines = 0;
    String line;
    while (readDotLine(line)) {
        uint32_t number = 0, size = 0;
        if (++lines > maxLines || !parseScanLine(line.view(), number, size)) {
            trace(lines > maxLines ? "LIST longer than the maildrop" : "Cannot scan LIST result");
            reply_ = line.size() > kReplyCapacity - 3 ? String(line.view().substr(0, kReplyCapacity - 3)) : line;
            // The rest of the listing is still to come and would be read as replies to later
            // commands.
            closeConnection();
            return unreadableReply();
        }
        // The first test must come first: with unsigned numbers, number - first would wrap around
        // for a smaller number.
        if (number >= first && number - first < sizes.size()) sizes[number - first] = size;
        if (std::chrono::steady_clock::now() > deadline) {
            trace("LIST too slow");
            closeConnection();
            return socketFailed(ETIMEDOUT);
        }
    }
    if (readFailed()) {
        closeConnection();
        return lastError() != 0 ? lastError() : kResultNegative;
    }
    trace(String("Sizes listed: ") + String::fromInt(static_cast<int64_t>(lines)).view());
    return 0;
}

// Sends one command and opens its multi-line answer; the caller then reads the lines. On a refusal
// no response is opened.
int32_t Pop3Client::startResponse(std::string_view line, const char* okTrace) {
    int32_t rc = command(line);
    if (rc != 0) return rc;
    beginResponse();
    trace(okTrace);
    return 0;
}

int32_t Pop3Client::top(int32_t n, int32_t lines) {
    return startResponse(String("TOP ") + String::fromInt(n).view() + " " + String::fromInt(lines).view(),
                         "TOP OK");
}

int32_t Pop3Client::retrieve(int32_t n) {
    return startResponse(String("RETR ") + String::fromInt(n).view(), "RETR OK");
}

int32_t Pop3Client::remove(int32_t n) {
    int32_t rc = command(String("DELE ") + String::fromInt(n).view());
    if (rc == 0) trace("DELE OK");
    return rc;
}

int32_t Pop3Client::noop() { return command("NOOP"); }
