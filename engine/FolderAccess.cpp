#include "engine/FolderAccess.h"

#include <cerrno>
#include "base/DirectoryLock.h"
#include "base/ResultCode.h"
#include "engine/WorkerTexts.h"
#include "mail/Message.h"

void FolderAccess::setUp(const String& root, const String& name, bool ascending) {
    open_ = false;
    root_ = root;
    ascending_ = ascending;
    lastError_ = 0;
    inHeader_ = true;
    setName(name);
}

void FolderAccess::setName(const String& text) {
    // Same as the base, restated here so that this class needs nothing but
    // the interface's header.
    name_ = text;
    lastCount_ = -1;
    newCount_ = 0;
    notifiedCount_ = 0;
}

void FolderAccess::fail(int32_t error) {
    lastError_ = error ? error : EIO;
    closeFile();
}

// An aborted access stops every read at once; the file is closed here, on
// the reading thread.
bool FolderAccess::checkOpen() {
    if (open_.load())
        return true;
    closeFile();
    return false;
}

bool FolderAccess::read(void* buffer, size_t maximum, size_t& count, bool peek) {
    count = 0;
    if (!checkOpen() || !fileOpen())
        return false;
    if (!file_->read(buffer, maximum, count, peek)) {
        fail(file_->lastError());
        return false;
    }
    return true;
}

bool FolderAccess::write(const void* data, size_t length, size_t& count) {
    count = 0;
    if (!checkOpen() || !fileOpen())
        return false;
    if (!file_->write(data, length, count)) {
        fail(file_->lastError());
        return false;
    }
    return true;
}

bool FolderAccess::atEnd() {
    if (!fileOpen())
        return true;
    if (!checkOpen()) {
        readFailed_ = true;
        return true;
    }
    if (file_->atEnd()) {
        closeFile();
        return true;
    }
    return false;
}

bool FolderAccess::readLine(String& line) {
    line.clear();
    if (!fileOpen())
        return false;
    if (!checkOpen()) {
        readFailed_ = true;
        lastError_ = ECANCELED;
        return false;
    }
    if (linesRemaining_ == 0 && !inHeader_) {
        closeFile();
        return false;
    }
    bool terminated = file_->readLine(line);
    if (!terminated) {
        int error = file_->lastError();
        if (error != 0) {
            // A read error: the message is cut.
            readFailed_ = true;
            lastError_ = error;
            line.clear();
        }
        // The end of the file; a last line without CR LF comes with it.
        closeFile();
        return false;
    }
    if (!line.isEmpty() && linesRemaining_ > 0)
        --linesRemaining_;
    if (line.isEmpty())
        inHeader_ = false;
    return true;
}

int32_t FolderAccess::connect() {
    closeFile();   // left open by a read an abort broke off
    stopReading();
    open_ = true;
    readFailed_ = false;
    lastError_ = 0;
    String path = folderPath();
    // Side files left by a writer that was killed half-way; only while this
    // copy of the program holds the data directory, so none is being written.
    if (DirectoryLock::isHeldFor(path))
        removeLeftoverSideFiles(path);
    int32_t result = directory_.list(path, ascending_);
    if (result != 0) {
        result = directory_.create(path, ascending_);
        if (result == FolderDirectory::kAlreadyThere)   // made by someone else in the meantime
            result = directory_.list(path, ascending_);
        if (result != 0)
            open_ = false;
    }
    return result;
}

int32_t FolderAccess::disconnect() {
    stopReading();
    directory_.clear();
    open_ = false;
    closeFile();
    return 0;
}

int32_t FolderAccess::abort() {
    open_ = false;
    return 0;
}

int32_t FolderAccess::messageCount() {
    return open_.load() ? directory_.count() : 0;
}

int32_t FolderAccess::fetchHeaders(int32_t n, int32_t lines) {
    if (!open_.load())
        return kResultNegative;
    closeFile();
    stopReading();
    linesRemaining_ = lines;
    inHeader_ = true;
    readFailed_ = false;
    String path = directory_.pathOf(n);
    if (path.isEmpty()) {
        lastError_ = ENOENT;
        return kResultNegative;
    }
    file_ = std::make_unique<FileStream>();
    if (!file_->open(path, FileStream::ReadShared)) {
        lastError_ = file_->lastError() ? file_->lastError() : ENOENT;
        closeFile();
        return kResultNegative;
    }
    lastError_ = 0;
    return 0;
}

int32_t FolderAccess::remove(int32_t n) {
    if (!open_.load())
        return kResultNegative;
    stopReading();
    lastError_ = 0;
    return directory_.remove(n);
}

void FolderAccess::startReading(int32_t i) {
    std::vector<String> paths;
    int32_t count = directory_.count();
    paths.reserve(static_cast<size_t>(count - i + 1));
    for (int32_t n = i; n <= count; ++n)
        paths.push_back(directory_.pathOf(n));
    listingStart_ = i;
    skippedSince_ = 0;
    reader_.start(std::move(paths));
}

void FolderAccess::stopReading() {
    reader_.stop();
}

int32_t FolderAccess::endHeaders() {
    stopReading();
    return 0;
}

int32_t FolderAccess::takeListed(int32_t i, FolderHeaderReader::Outcome& outcome, int32_t& number, bool& done) {
    if (!open_.load())
        return kResultNegative;
    if (i > messageCount()) {
        stopReading();
        done = true;
        return 0;
    }
    number = i;
    done = false;
    // Message i is the read-ahead's next one when asked in order (the same i
    // again after one left out); anything else starts it anew from i.
    size_t position = static_cast<size_t>(i - listingStart_ + skippedSince_);
    if (!reader_.isRunning() || i < listingStart_ || position != reader_.nextPosition() ||
        position >= reader_.size()) {
        startReading(i);
        position = 0;
    }
    if (!reader_.take(position, outcome))
        return kResultNegative;   // closed by a stop meanwhile
    if (outcome.error != 0) {
        lastError_ = outcome.error;
        // Deleted since the listing: the listing is a snapshot, and says so.
        if (lastError_ == ENOENT)
            return kResultNegative;
        // A file that cannot be read is no message of the listing: it is left
        // out (the messages after it move up by one) and the caller says so.
        skippedName_ = directory_.nameOf(i);
        directory_.drop(i);
        ++skippedSince_;
        return kResultSkipped;
    }
    skippedName_.clear();
    return 0;
}

int32_t FolderAccess::nextHeader(int32_t i, Message& message, int32_t& number, bool& done) {
    FolderHeaderReader::Outcome outcome;
    int32_t result = takeListed(i, outcome, number, done);
    if (result == 0 && !done) {
        message.reset();
        message.headers() = std::move(outcome.message->headers());
        message.splitLists();
    }
    return result;
}

int32_t FolderAccess::nextHeaderObject(int32_t i, std::unique_ptr<Message>& message, int32_t& number, bool& done) {
    FolderHeaderReader::Outcome outcome;
    int32_t result = takeListed(i, outcome, number, done);
    if (result == 0 && !done)
        message = std::move(outcome.message);
    return result;
}

String FolderAccess::errorText() {
    if (!skippedName_.isEmpty())
        return String(WorkerText::UnreadableSkippedPrefix) + skippedName_.view() + " (" +
               folderErrorText(lastError_).view() + ")";
    if (lastError_ != 0)
        return folderErrorText(lastError_);
    return directory_.errorText();
}

String FolderAccess::messageName(int32_t n) {
    return directory_.nameOf(n);
}

String FolderAccess::messagePath(int32_t n) {
    return open_.load() ? directory_.pathOf(n) : String();
}
