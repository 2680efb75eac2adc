/*
 * Keeps the counters in step with the configuration entry, if one is set, and gives the plain
 * header reading used where no read-ahead overrides it.
 */
#include "engine/MailboxAccess.h"

#include "config/Mailbox.h"
#include "mail/Message.h"

void MailboxAccess::setLastCount(int32_t v) {
    lastCount_ = v;
    if (mailbox_) mailbox_->lastTotal = v;
}

void MailboxAccess::setNewCount(int32_t v) {
    if (v < 0) v = 0;
    newCount_ = v;
    if (mailbox_) mailbox_->setNewCount(v);
    if (v < notifiedCount_) notifiedCount_ = v;
}

void MailboxAccess::raiseNotified(int32_t v) {
    // The old notified count plays no part: from 7, with 3 new and v = 5, it becomes 5.
    notifiedCount_ = v > newCount_ ? v : newCount_;
}

void MailboxAccess::loadCounts() {
    if (!mailbox_) return;
    lastCount_ = mailbox_->lastTotal;
    newCount_ = mailbox_->newCount();
}

void MailboxAccess::setName(const String& text) {
    name_ = text;
    // The entry keeps its totals, so loadCounts can still bring them back.
    lastCount_ = -1;
    newCount_ = 0;
    notifiedCount_ = 0;
}

int32_t MailboxAccess::nextHeaderObject(int32_t i, std::unique_ptr<Message>& message, int32_t& number, bool& done) {
    message = std::make_unique<Message>();
    int32_t result = nextHeader(i, *message, number, done);
    // A news overview fills the fields without parsing them.
    if (result == 0 && !done)
        message->splitLists();
    return result;
}

void MailboxAccess::recycleHeaders(std::vector<std::unique_ptr<Message>>& messages) {
    messages.clear();
}
