/*
 * Fills mailbox records of the three kinds through one routine: setPop writes every member, and
 * the other setters call it and then correct what differs. The kind tag therefore has to be set
 * after that call.
 */
#include "config/Mailbox.h"

int32_t Mailbox::checkIntervalMinutes() const {
    if (checkInterval <= 0) return 0;
    // Adds in 64 bits, since 59 on top of an interval near the int32 maximum would overflow. 61
    // seconds give (61 + 59) / 60 = 2 minutes.
    return static_cast<int32_t>((static_cast<int64_t>(checkInterval) + 59) / 60);
}

void Mailbox::setPop(const String& newName, Provider* newProvider, int32_t interval, const String& newUser,
                     const String& newPassword, bool include, bool isActive, bool download, bool deleteAfter,
                     const String& destination, int32_t maxSize) {
    name = newName;
    kind = String(MailboxKind::Pop);
    provider = newProvider;
    checkInterval = interval;
    user = newUser;
    password = newPassword;
    lastTotal = kNoCheckYet;
    newCount_ = 0;
    includeInUpdateAll = include;
    active = isActive;
    downloadToFolder = download;
    deleteFromServer = deleteAfter;
    destinationFolder = destination;
    receivesDownloads = false;
    maxMessageSize = maxSize;
}

void Mailbox::setNntp(const String& newName, Provider* newProvider, int32_t interval, const String& group,
                      bool include, bool isActive, bool download, bool deleteAfter, const String& destination) {
    setPop(newName, newProvider, interval, group, String(), include, isActive, download, deleteAfter,
           destination, 0);
    kind = String(MailboxKind::Nntp);
}

void Mailbox::setFolder(const String& newName, bool receives) {
    setPop(newName, nullptr, 0, String(), String(), false, true, false, false, String(), 0);
    kind = String(MailboxKind::Folder);
    receivesDownloads = receives;
}

void Mailbox::startNewPop() {
    setPop(String(), nullptr, 0, String(), String(), true, true, false, false, String(), 0);
    // Has to follow setPop, which stores kNoCheckYet; a new POP3 mailbox starts from 0, while
    // startNewNntp leaves -1.
    lastTotal = 0;
}

void Mailbox::startNewNntp() {
    setNntp(String(), nullptr, 0, String(), true, true, false, false, String());
}
