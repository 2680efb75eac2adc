#include "mail/FolderWriter.h"

#include <unistd.h>
#include <cerrno>
#include "mail/FolderDirectory.h"

FolderWriter::~FolderWriter() {
    if (file_.isOpen())
        discard();
}

int32_t FolderWriter::setUp(const String& foldersDirectory, const String& folderName) {
    folderName_ = folderName;
    directory_ = foldersDirectory + folderName.view() + "/";
    return 0;
}

int32_t FolderWriter::createMessage(LineStream*& stream) {
    stream = nullptr;
    if (file_.isOpen())
        discard();
    lastError_ = 0;
    path_.clear();
    created_ = false;
    FolderDirectory directory;
    int32_t error = directory.list(directory_, true);
    if (error != 0) {
        lastError_ = error;
        return error;
    }
    int32_t index = 0;
    if (directory.newMessageFile(index)) {
        lastError_ = directory.lastError() ? directory.lastError() : EIO;
        return lastError_;
    }
    path_ = directory.pathOf(index);
    created_ = true;
    if (!file_.open(path_, FileStream::WriteTruncate)) {
        lastError_ = file_.lastError();
        ::unlink(path_.c_str());
        created_ = false;
        return lastError_;
    }
    stream = &file_;
    return 0;
}

int32_t FolderWriter::openMessage(const String& fileName, LineStream*& stream) {
    stream = nullptr;
    if (file_.isOpen())
        discard();
    created_ = false;
    lastError_ = 0;
    path_ = directory_ + fileName.view();
    if (!file_.open(path_, FileStream::WriteTruncate)) {
        lastError_ = file_.lastError();
        return lastError_;
    }
    stream = &file_;
    return 0;
}

int32_t FolderWriter::close() {
    if (!file_.isOpen()) {
        lastError_ = EBADF;
        return lastError_;
    }
    bool synced = file_.sync();
    int32_t error = synced ? 0 : file_.lastError();
    if (!file_.close() && error == 0)
        error = file_.lastError();
    if (error == 0 && !syncDirectory(directory_))
        error = errno ? errno : EIO;
    if (error != 0) {
        lastError_ = error;
        if (created_)
            ::unlink(path_.c_str());
        created_ = false;
        return error;
    }
    created_ = false;
    return 0;
}

void FolderWriter::discard() {
    // A failed write of the caller is known only to the stream.
    if (lastError_ == 0)
        lastError_ = file_.lastError();
    if (file_.isOpen())
        file_.close();
    if (created_ && !path_.isEmpty())
        ::unlink(path_.c_str());
    created_ = false;
}

String FolderWriter::errorText() const {
    return folderErrorText(lastError_);
}
