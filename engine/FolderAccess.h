#pragma once
// The MailboxAccess of a local folder: its "connection" is the listing of the
// folder directory, its messages are the message files, read one at a time
// through the LineStream face with a budget of lines (see fetchHeaders).
//
// abort may come from another thread (a stop request): it only marks the
// access closed; the worker's next read then fails and closes the file on the
// worker's own thread, since a file stream must not be closed under a reader.
//
// The listing (nextHeader for 1, 2, 3 ...) is read ahead by a
// FolderHeaderReader from a snapshot of the files' paths; a call out of that
// order starts a new read-ahead from the message asked for.

#include <atomic>
#include <cstdint>
#include <memory>
#include "base/FileStream.h"
#include "engine/FolderHeaderReader.h"
#include "engine/MailboxAccess.h"
#include "mail/FolderDirectory.h"

class FolderAccess : public MailboxAccess {
public:
    FolderAccess() = default;
    ~FolderAccess() override = default;

    // root is the folders directory ending in "/"; the folder directory is
    // root + name + "/". ascending: the folder receives downloads and lists
    // oldest first like a server; otherwise newest first.
    void setUp(const String& root, const String& name, bool ascending);

    bool read(void* buffer, size_t maximum, size_t& count, bool peek) override;
    bool write(const void* data, size_t length, size_t& count) override;
    bool atEnd() override;
    bool readLine(String& line) override;

    void setName(const String& text) override;
    int32_t connect() override;
    int32_t disconnect() override;
    int32_t abort() override;
    int32_t login() override { return 0; }
    int32_t status() override { return 0; }
    int32_t messageCount() override;
    int32_t fetchHeaders(int32_t n, int32_t lines) override;
    int32_t retrieve(int32_t n) override { return fetchHeaders(n, -1); }
    int32_t remove(int32_t n) override;
    int32_t selectLatest(int32_t) override { return 0; }
    int32_t nextHeader(int32_t i, Message& message, int32_t& number, bool& done) override;
    int32_t nextHeaderObject(int32_t i, std::unique_ptr<Message>& message, int32_t& number, bool& done) override;
    bool nextHeaderReady() override { return reader_.nextReady(); }
    void recycleHeaders(std::vector<std::unique_ptr<Message>>& messages) override { reader_.recycle(messages); }
    int32_t endHeaders() override;
    bool isConnected() override { return open_.load(); }
    bool canDelete() override { return true; }
    bool ping() override { return true; }
    String errorText() override;
    String messageName(int32_t n) override;
    bool readFailed() override { return readFailed_; }

    // The full path of message file n while open, else "".
    String messagePath(int32_t n);
    String folderPath() const { return root_ + name_.view() + "/"; }
    FolderDirectory& directory() { return directory_; }

private:
    void fail(int32_t error);
    bool checkOpen();
    bool fileOpen() const { return file_ && file_->isOpen(); }
    void closeFile() { file_.reset(); }
    // The read-ahead outcome of message i of the listing (see nextHeader).
    int32_t takeListed(int32_t i, FolderHeaderReader::Outcome& outcome, int32_t& number, bool& done);
    void startReading(int32_t i);
    void stopReading();

    FolderDirectory directory_;
    // A fresh stream per message, so that its error state is that message's.
    std::unique_ptr<FileStream> file_;
    String root_;
    bool ascending_ = false;
    std::atomic<bool> open_{false};
    int32_t linesRemaining_ = -1;
    bool inHeader_ = true;
    int32_t lastError_ = 0;
    bool readFailed_ = false;
    String skippedName_;   // the file the last nextHeader left out
    // The read-ahead: its position 0 is message listingStart_; every file
    // left out since moves the messages after it up by one.
    FolderHeaderReader reader_{open_};
    int32_t listingStart_ = 0;
    int32_t skippedSince_ = 0;
};
