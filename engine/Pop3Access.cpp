#include "engine/Pop3Access.h"

#include "base/ResultCode.h"
#include <algorithm>
#include "mail/Message.h"

void Pop3Access::setUp(const String& name, const String& host, const String& user, const String& password,
                       int port) {
    name_ = name;
    client_.setUp(name, host, user, password, port);
}

int32_t Pop3Access::abort() {
    client_.abort();
    return 0;
}

int32_t Pop3Access::messageCount() {
    uint32_t count = client_.messageCount();
    return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

int32_t Pop3Access::fetchHeaders(int32_t n, int32_t lines) {
    settle(0);
    return lines < 0 ? client_.retrieve(n) : client_.top(n, lines);
}

int32_t Pop3Access::selectLatest(int32_t k) {
    settle(0);
    // Messages keep their numbers until QUIT: those marked for deletion in
    // this session are no longer counted by STAT but still hold their
    // numbers. The k newest are the highest numbers that are not marked,
    // found without a list of them (a lying STAT may claim billions): the
    // lowest number of the selection is moved down past each marked one.
    // More new messages than the mailbox holds (the server lost some): list
    // what there is.
    int64_t highest = int64_t(messageCount()) + static_cast<int64_t>(deleted_.size());
    int64_t wanted = std::min<int64_t>(k < 0 ? 0 : k, messageCount());
    int64_t lowest = highest - wanted + 1;
    for (;;) {
        int64_t marked = std::distance(deleted_.lower_bound(static_cast<int32_t>(std::max<int64_t>(lowest, 1))),
                                       deleted_.end());
        int64_t next = highest - wanted - marked + 1;
        if (next >= lowest) break;
        lowest = next;
    }
    selected_ = wanted;
    cursor_ = lowest < 1 ? 1 : lowest;
    listed_ = 0;
    sent_ = 0;
    highest_ = highest;
    sizesFrom_ = cursor_;
    sizes_.clear();
    sizes_.shrink_to_fit();
    sizesByListing_ = wanted > 1 && highest <= kScanListingMaxLines && highest <= wanted * kScanLinesPerSelected;
    return 0;
}

int32_t Pop3Access::listSizes() {
    sizes_.assign(static_cast<size_t>(highest_ - sizesFrom_ + 1), 0);
    int32_t rc = client_.listSizes(static_cast<uint32_t>(sizesFrom_), sizes_, static_cast<uint64_t>(highest_));
    if (rc == kResultNegative && client_.lastError() == 0 && client_.isAlive()) {
        // Refused: each message is asked on its own, as with a small selection.
        sizesByListing_ = false;
        sizes_.clear();
        return 0;
    }
    return rc;
}

int32_t Pop3Access::startListing() {
    pipelined_ = false;
    if (selected_ > 1) {
        int32_t rc = client_.askCapabilities();
        if (rc != 0) return rc;
        pipelined_ = client_.offersPipelining();
    }
    return sizesByListing_ ? listSizes() : 0;
}

int32_t Pop3Access::nextNumber() {
    while (deleted_.count(static_cast<int32_t>(cursor_)))
        ++cursor_;
    return static_cast<int32_t>(cursor_++);
}

int32_t Pop3Access::sendAhead() {
    // Topped up in batches: one write for half a window of commands.
    if (inFlight_.size() > kPipelineDepth / 2 || sent_ >= selected_) return 0;
    std::string lines;
    while (inFlight_.size() < kPipelineDepth && sent_ < selected_) {
        int32_t n = nextNumber();
        ++sent_;
        String number = String::fromInt(n);
        if (!sizesByListing_) lines.append("LIST ").append(number.view()).append("\r\n");
        lines.append("TOP ").append(number.view()).append(" 0\r\n");
        inFlight_.push_back(n);
    }
    return client_.sendCommands(lines);
}

int32_t Pop3Access::settle(int32_t rc) {
    if (inFlight_.empty()) return rc;
    std::vector<bool> responses;
    for (size_t i = 0; i < inFlight_.size(); ++i) {
        if (!sizesByListing_) responses.push_back(false);
        responses.push_back(true);
    }
    inFlight_.clear();
    sent_ = selected_;   // nothing more goes out for this selection
    int32_t read = client_.readAwayReplies(responses);
    return rc != 0 ? rc : read;
}

bool Pop3Access::nextHeaderReady() {
    return pipelined_ && !inFlight_.empty() && client_.socket().bytesAvailable() > 0;
}

int32_t Pop3Access::nextHeader(int32_t i, Message& message, int32_t& number, bool& done) {
    // Asked in order: i is one past the last one listed.
    if (i < 1 || i > selected_ || i != listed_ + 1) {
        done = true;
        return 0;
    }
    done = false;
    if (i == 1) {
        int32_t rc = startListing();
        if (rc != 0) return rc;
    }
    uint32_t size = 0;
    int32_t rc = 0;
    if (pipelined_) {
        rc = sendAhead();
        if (rc != 0) return settle(rc);
        number = inFlight_.front();
        inFlight_.pop_front();
    } else {
        number = nextNumber();
    }
    ++listed_;
    if (sizesByListing_) {
        size = sizes_[static_cast<size_t>(number - sizesFrom_)];
    } else {
        rc = pipelined_ ? client_.readSizeReply(size) : client_.messageSize(number, size);
        // A size refused or unreadable is unknown; a connection that failed
        // fails the TOP as well.
        if (rc != 0) size = 0;
    }
    rc = pipelined_ ? client_.readResponseStart("TOP OK") : client_.top(number, 0);
    if (rc != 0) return settle(rc);
    message.parseHeaders(*this);
    message.size = size;
    rc = client_.skipResponse();
    if (rc != 0 || client_.readFailed()) return settle(rc != 0 ? rc : kResultNegative);
    return 0;
}

int32_t Pop3Access::connect() {
    deleted_.clear();
    inFlight_.clear();
    return client_.connect();
}

int32_t Pop3Access::disconnect() {
    settle(0);
    deleted_.clear();
    return client_.quit();
}

int32_t Pop3Access::remove(int32_t n) {
    settle(0);
    int32_t rc = client_.remove(n);
    if (rc == 0) deleted_.insert(n);
    return rc;
}
