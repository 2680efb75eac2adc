#include "engine/Pop3Access.h"

#include "base/ResultCode.h"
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
    latest_ = k < 0 ? 0 : k;
    return 0;
}

int32_t Pop3Access::nextHeader(int32_t i, Message& message, int32_t& number, bool& done) {
    int32_t count = messageCount();
    // More new messages than the mailbox holds (the server lost some): list
    // what there is rather than ask for numbers below 1.
    int32_t k = latest_ < count ? latest_ : count;
    if (i > count || i > k) {
        done = true;
        return 0;
    }
    done = false;
    number = count - k + i;
    uint32_t size = 0;
    if (client_.messageSize(number, size) != 0) size = 0;
    int32_t rc = client_.top(number, 0);
    if (rc != 0) return rc;
    message.parseHeaders(*this);
    message.size = size;
    rc = client_.skipResponse();
    if (rc != 0 || client_.readFailed()) return rc != 0 ? rc : kResultNegative;
    return 0;
}
