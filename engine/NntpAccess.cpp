#include "engine/NntpAccess.h"

#include "mail/Message.h"

void NntpAccess::setUp(const String& name, const String& host, const String& group, int port,
                       bool useAuthentication, const String& user, const String& password) {
    name_ = name;
    group_ = group;
    client_.setUp(name, host, port, useAuthentication, user, password);
}

int32_t NntpAccess::abort() {
    client_.abort();
    return 0;
}

int32_t NntpAccess::fetchHeaders(int32_t n, int32_t lines) {
    bodyBudget_ = -1;
    if (lines == 0) return client_.fetchHead(n);
    int32_t rc = client_.fetchArticle(n);
    if (rc == 0) {
        bodyBudget_ = lines;
        inHeader_ = true;
    }
    return rc;
}

bool NntpAccess::readLine(String& line) {
    if (bodyBudget_ < 0 || !client_.multiLineMode()) return client_.readLine(line);
    if (!inHeader_ && bodyBudget_ == 0) {
        // The budget is spent: the rest of the article is not wanted, but
        // must leave the connection before the next command.
        client_.skipResponse();
        bodyBudget_ = -1;
        line.clear();
        return false;
    }
    if (!client_.readLine(line)) {
        bodyBudget_ = -1;
        return false;
    }
    if (inHeader_) {
        if (line.isEmpty()) inHeader_ = false;
    } else {
        --bodyBudget_;
    }
    return true;
}

int32_t NntpAccess::selectLatest(int32_t k) {
    listing_ = false;
    int32_t highest = client_.lastArticle();
    if (k <= 0 || highest <= 0) return 0;
    int32_t from = highest - k + 1;
    if (from < 1) from = 1;
    int32_t rc = client_.listOverviews(from, highest);
    listing_ = rc == 0;
    listFrom_ = from;
    listTo_ = highest;
    rowsLeft_ = highest - from + 1;
    return rc;
}

int32_t NntpAccess::nextHeader(int32_t, Message& message, int32_t& number, bool& done) {
    if (!listing_) {
        done = true;
        return 0;
    }
    message.reset();
    int32_t rc = client_.nextOverview(message, done);
    if (rc != 0 || done) {
        listing_ = false;
        return rc;
    }
    // Only rows of the range asked for, at most one per article: a server
    // that sends more is not believed, and the rest is read away.
    if (rowsLeft_ <= 0 || message.articleNumber < listFrom_ || message.articleNumber > listTo_) {
        client_.skipResponse();
        listing_ = false;
        done = true;
        return 0;
    }
    --rowsLeft_;
    message.newsgroups = group_;
    number = message.articleNumber;
    return 0;
}

int32_t NntpAccess::endHeaders() {
    // A listing broken off early still has lines on the way.
    if (listing_ && client_.multiLineMode()) client_.skipResponse();
    listing_ = false;
    return 0;
}
