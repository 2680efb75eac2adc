#include "engine/MailboxAccess.h"

#include "config/Mailbox.h"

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
    notifiedCount_ = v > newCount_ ? v : newCount_;
}

void MailboxAccess::loadCounts() {
    if (!mailbox_) return;
    lastCount_ = mailbox_->lastTotal;
    newCount_ = mailbox_->newCount();
}

void MailboxAccess::setName(const String& text) {
    name_ = text;
    lastCount_ = -1;
    newCount_ = 0;
    notifiedCount_ = 0;
}
