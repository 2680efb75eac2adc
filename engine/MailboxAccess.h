#pragma once
// One interface over a POP3 mailbox, a newsgroup and a local folder, so that
// the mail engine treats all three alike. It is also a LineStream: after
// fetchHeaders or retrieve the message is read through readLine, line by line,
// until readLine returns false, so a message can be parsed straight from it.
//
// The counters (last, new, notified) are shared by the automatic check and the
// mailbox window's worker, and are written through to the configuration's
// Mailbox entry. No lock guards an access object: its users avoid each other
// through isConnected; abort is the only call made from another thread.
//
// Results of the int32_t operations: a ResultCode (base/ResultCode.h) or an
// errno number: kResultOk; kResultNegative for a negative reply, a closed
// connection or a message that is not there; kResultBadReply for a reply that
// does not parse or a refused password; kResultNotOffered for an operation
// the kind does not offer; kResultSkipped from nextHeader for a message left
// out of the listing because it cannot be read.

#include <cstdint>
#include <memory>
#include <vector>
#include "base/LineStream.h"
#include "base/ResultCode.h"
#include "base/String.h"
#include "engine/AccessLending.h"
#include "net/TlsPolicy.h"

class Mailbox;
class Message;

class MailboxAccess : public LineStream {
public:
    MailboxAccess() = default;
    ~MailboxAccess() override = default;
    MailboxAccess(const MailboxAccess&) = delete;
    MailboxAccess& operator=(const MailboxAccess&) = delete;

    // The configuration entry the counters are written through to (none: null).
    void setMailbox(Mailbox* entry) { mailbox_ = entry; }
    Mailbox* mailbox() const { return mailbox_; }
    const String& name() const { return name_; }

    // Counters.
    int32_t lastCount() const { return lastCount_; }
    int32_t newCount() const { return newCount_; }
    int32_t notifiedCount() const { return notifiedCount_; }
    // last count = v, and the entry's lastTotal = v.
    void setLastCount(int32_t v);
    // v below 0 becomes 0; new count = v and the entry's new count = v; a
    // notified count above v comes down to v.
    void setNewCount(int32_t v);
    // notified count = the larger of v and the new count.
    void raiseNotified(int32_t v);
    // Loads last and new count from the entry (lastTotal, newCount) without
    // writing anything back; nothing happens without an entry.
    void loadCounts();

    // The access lent to a message window's loader (see AccessLending.h).
    // It goes with the access, not with one worker: a worker started anew
    // on the access (after a stop or a kill) finds a loan still out.
    const std::shared_ptr<AccessLending>& lending() const { return lending_; }

    // Kept for the main window's list.
    int32_t rowNumber = -1;
    int32_t countdown = 0;

    // LineStream (read, write, atEnd, readLine, writeLine): the server
    // connection with dot-stuffed lines undone, or the open message file.

    // Sets the name and forgets the counts: last -1, new 0, notified 0.
    virtual void setName(const String& text);

    virtual int32_t connect() = 0;
    virtual int32_t disconnect() = 0;
    // Ends the conversation at once; the only call allowed from another thread.
    virtual int32_t abort() = 0;
    virtual int32_t login() = 0;
    virtual int32_t status() = 0;
    virtual int32_t messageCount() = 0;
    // Starts reading message n: its header and then at most `lines` body
    // lines (-1: all of them). The lines follow through readLine.
    virtual int32_t fetchHeaders(int32_t n, int32_t lines) = 0;
    // Starts reading the whole of message n through readLine.
    virtual int32_t retrieve(int32_t n) = 0;
    virtual int32_t remove(int32_t n) = 0;
    // Prepares nextHeader for the k newest messages.
    virtual int32_t selectLatest(int32_t k) = 0;
    // The headers of the i-th of the selected messages (i from 1, oldest
    // first) into `message`, with its number on the server or in the folder;
    // `done` is set (and 0 returned) when there are no more.
    virtual int32_t nextHeader(int32_t i, Message& message, int32_t& number, bool& done) = 0;
    // The same into a Message of its own, with its address lists split, for
    // handing on to another thread; an access that reads ahead hands over
    // the one it read into, without a copy.
    virtual int32_t nextHeaderObject(int32_t i, std::unique_ptr<Message>& message, int32_t& number, bool& done);
    // True when the next nextHeaderObject gives its header without waiting
    // for a server or a disk (a read-ahead already holds it).
    virtual bool nextHeaderReady() { return false; }
    // Listed messages the window is done with, given back from its thread
    // (besides abort the only call from another thread): an access that
    // reads ahead parses into them again; the others let them go.
    virtual void recycleHeaders(std::vector<std::unique_ptr<Message>>& messages);
    virtual int32_t endHeaders() = 0;
    virtual bool isConnected() = 0;
    virtual bool canDelete() = 0;
    // Keeps the connection alive; false when that failed.
    virtual bool ping() = 0;
    // The text for the last failure: the system's text for an error number,
    // "Errore n. " + number when it has none, or "Server: " + the server's
    // last reply line. Never contains a password.
    virtual String errorText() = 0;
    virtual String messageName(int32_t n) = 0;

    // True when the last readLine that returned false did so because the
    // connection failed or closed before the end of the message, so that
    // what was read must not be taken for the whole message. errorText
    // then tells why.
    virtual bool readFailed() { return false; }

    // True when remove only marks the message and the deletion happens at
    // disconnect (POP3 deletes at QUIT); a folder deletes at once.
    virtual bool deletesAtDisconnect() { return false; }
    // The certificate refused by the last failed connect (kCertificateRefused),
    // for the question that lets the user accept it; empty host otherwise.
    virtual CertificateIssue certificateIssue() { return CertificateIssue(); }

protected:
    Mailbox* mailbox_ = nullptr;
    String name_;
    int32_t lastCount_ = -1;
    int32_t newCount_ = 0;
    int32_t notifiedCount_ = 0;
    std::shared_ptr<AccessLending> lending_ = std::make_shared<AccessLending>();
};
