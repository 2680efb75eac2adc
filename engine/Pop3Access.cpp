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
    return lines < 0 ? client_.retrieve(n) : client_.top(n, lines);
}

int32_t Pop3Access::selectLatest(int32_t k) {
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

int32_t Pop3Access::nextHeader(int32_t i, Message& message, int32_t& number, bool& done) {
    // Asked in order: i is one past the last one listed.
    if (i < 1 || i > selected_ || i != listed_ + 1) {
        done = true;
        return 0;
    }
    done = false;
    if (i == 1 && sizesByListing_) {
        int32_t rc = listSizes();
        if (rc != 0) return rc;
    }
    while (deleted_.count(static_cast<int32_t>(cursor_)))
        ++cursor_;
    number = static_cast<int32_t>(cursor_++);
    ++listed_;
    uint32_t size = 0;
    if (sizesByListing_)
        size = sizes_[static_cast<size_t>(number - sizesFrom_)];
    else if (client_.messageSize(number, size) != 0)
        size = 0;
    int32_t rc = client_.top(number, 0);
    if (rc != 0) return rc;
    message.parseHeaders(*this);
    message.size = size;
    rc = client_.skipResponse();
    if (rc != 0 || client_.readFailed()) return rc != 0 ? rc : kResultNegative;
    return 0;
}

int32_t Pop3Access::connect() {
    deleted_.clear();
    return client_.connect();
}

int32_t Pop3Access::disconnect() {
    deleted_.clear();
    return client_.quit();
}

int32_t Pop3Access::remove(int32_t n) {
    int32_t rc = client_.remove(n);
    if (rc == 0) deleted_.insert(n);
    return rc;
}
