#include "mail/FolderWriter.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include "mail/FolderDirectory.h"

FolderWriter::~FolderWriter() {
    if (file_.isOpen())
        discard();
}

namespace {

struct KnownNumbers {
    int32_t lowest = 0;
    int32_t highest = 0;
    struct timespec changed {};   // the directory's modification time then
    bool settled = false;         // that time tells of any later change
};

std::mutex numbersLock;
std::map<std::string, KnownNumbers> knownNumbers;

bool sameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

int64_t nanoseconds(const struct timespec& t) {
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A directory's modification time tells of a later change only when that
// change cannot share its clock tick: a file system that stamps with a
// coarse clock gives a change in the same tick the same time. A time at
// least one coarse tick older than the moment it was read is settled.
bool stampIsSettled(const struct timespec& changed) {
    struct timespec now, tick;
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (::clock_getres(CLOCK_REALTIME_COARSE, &tick) != 0)
        tick = {0, 10000000};
    return nanoseconds(changed) + nanoseconds(tick) < nanoseconds(now);
}

// Records the numbers with the directory's time. Under numbersLock.
void recordNumbers(const std::string& directory, int32_t lowest, int32_t highest) {
    struct stat after;
    if (::stat(directory.c_str(), &after) == 0)
        knownNumbers[directory] = {lowest, highest, after.st_mtim, stampIsSettled(after.st_mtim)};
    else
        knownNumbers.erase(directory);
}

// A time that is not settled may hide a change in the same tick. The only
// change that matters to the numbers is the removal of the highest file
// (its number is then free again), so that one is looked at; files added
// meanwhile are skipped when a new file is made.
bool highestStillThere(const String& directory, int32_t highest) {
    if (highest <= 0)
        return false;
    struct stat st;
    return ::lstat((directory + String::fromInt(highest).view() + ".eml").c_str(), &st) == 0 ||
           ::lstat((directory + sideFileName((String::fromInt(highest) + ".eml").view()).view()).c_str(), &st) == 0;
}

}  // namespace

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
    sideFile_.clear();
    created_ = false;
    FolderDirectory directory;
    int32_t index = 0;
    {
        // Listing a big folder for every new file would make a download
        // into it slow; the numbers seen last time serve as long as the
        // directory has not changed since (O_EXCL keeps names unique anyway)
        // and that could be told from its time (see stampIsSettled).
        std::lock_guard<std::mutex> hold(numbersLock);
        struct stat before;
        if (::stat(directory_.c_str(), &before) != 0) {
            lastError_ = errno;
            return lastError_;
        }
        auto known = knownNumbers.find(directory_.str());
        if (known != knownNumbers.end() && sameTime(known->second.changed, before.st_mtim) &&
            (known->second.settled || highestStillThere(directory_, known->second.highest))) {
            directory.startWith(directory_, known->second.lowest, known->second.highest);
        } else {
            int32_t error = directory.list(directory_, true);
            if (error != 0) {
                lastError_ = error;
                return error;
            }
        }
        if (directory.newMessageFile(index)) {
            lastError_ = directory.lastError() ? directory.lastError() : EIO;
            knownNumbers.erase(directory_.str());
            return lastError_;
        }
        recordNumbers(directory_.str(), directory.lowestNumber(), directory.highestNumber());
    }
    // The text goes to the side file the directory created; the message
    // takes its name only when close() has it whole.
    path_ = directory.pathOf(index);
    sideFile_ = directory_ + sideFileName(directory.nameOf(index).view());
    created_ = true;
    if (!file_.open(sideFile_, FileStream::WriteTruncate)) {
        lastError_ = file_.lastError();
        dropSideFile();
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
    sideFile_.clear();
    lastError_ = 0;
    path_ = directory_ + fileName.view();
    struct stat existing;
    if (::stat(path_.c_str(), &existing) != 0) {
        lastError_ = errno;
        return lastError_;
    }
    // Not named "*.eml": a side file left by a crash is never listed.
    String side = directory_ + sideFileName(fileName.view());
    unsigned mode = existing.st_mode & 0777;
    claimSideFile(side);
    if (!file_.createNew(side, mode) && file_.lastError() == EEXIST) {
        ::unlink(side.c_str());
        file_.createNew(side, mode);
    }
    if (!file_.isOpen()) {
        lastError_ = file_.lastError() ? file_.lastError() : EIO;
        releaseSideFile(side);
        return lastError_;
    }
    sideFile_ = side;
    stream = &file_;
    return 0;
}

int32_t FolderWriter::close() { return finish(true); }

int32_t FolderWriter::closeUnsynced() { return finish(false); }

// A file that could not be written out whole is removed again: a cut
// message must never look like a real one. A new message takes its name
// only once its text is all written (a writer killed half-way leaves only a
// hidden side file, which the listing never shows).
int32_t FolderWriter::finish(bool durable) {
    if (!file_.isOpen()) {
        lastError_ = EBADF;
        return lastError_;
    }
    bool written = durable ? file_.sync() : file_.flush();
    int32_t error = written ? 0 : file_.lastError();
    if (!file_.close() && error == 0)
        error = file_.lastError();
    if (error == 0)
        error = created_ ? publishNewMessage() : (::rename(sideFile_.c_str(), path_.c_str()) == 0 ? 0 : errno);
    if (durable && error == 0 && !syncDirectory(directory_))
        error = errno ? errno : EIO;
    if (error != 0) {
        lastError_ = error;
        if (::access(sideFile_.c_str(), F_OK) == 0)
            ::unlink(sideFile_.c_str());
        else if (created_)
            ::unlink(path_.c_str());
    }
    dropSideFile();
    created_ = false;
    return error;
}

namespace {
// Renames without replacing: EEXIST when `to` exists.
int renameNoReplace(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a hard link fails on an existing name too.
    if (::link(from, to) != 0)
        return errno;
    ::unlink(from);
    return 0;
}
}  // namespace

// The side file becomes "N.eml". Should a file of that name have appeared
// meanwhile (another program writing into the folder), it is left alone and
// the message takes the next free number.
int32_t FolderWriter::publishNewMessage() {
    int slash = path_.rfind("/");
    int32_t number = messageFileNumber(path_.view().substr(static_cast<size_t>(slash + 1)));
    for (int attempt = 0; attempt < 1000; ++attempt) {
        int error;
        {
            // The rename changes the directory's time: numbers that were
            // good before it stay good after it, with the new time.
            std::lock_guard<std::mutex> hold(numbersLock);
            struct stat before;
            auto known = knownNumbers.find(directory_.str());
            bool current = known != knownNumbers.end() && ::stat(directory_.c_str(), &before) == 0 &&
                           sameTime(known->second.changed, before.st_mtim);
            error = renameNoReplace(sideFile_.c_str(), path_.c_str());
            if (error == 0 && current)
                recordNumbers(directory_.str(), known->second.lowest, known->second.highest);
        }
        if (error != EEXIST)
            return error;
        if (number <= 0 || number == INT32_MAX)
            return EEXIST;
        ++number;
        path_ = directory_ + String::fromInt(number).view() + ".eml";
        std::lock_guard<std::mutex> hold(numbersLock);
        knownNumbers.erase(directory_.str());
    }
    return EEXIST;
}

void FolderWriter::dropSideFile() {
    if (!sideFile_.isEmpty())
        releaseSideFile(sideFile_);
    sideFile_.clear();
}

int32_t syncFolderFiles(const std::vector<String>& files) {
    // Concurrent fsyncs share the file system's journal commits, so a batch
    // synced by a few threads costs far fewer disk flushes than one by one.
    std::atomic<size_t> next{0};
    std::atomic<int32_t> firstError{0};
    auto worker = [&] {
        for (size_t i; (i = next.fetch_add(1)) < files.size();) {
            int fd = ::open(files[i].c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::fsync(fd) != 0) {
                int32_t error = errno ? errno : EIO;
                int32_t none = 0;
                firstError.compare_exchange_strong(none, error);
            }
            if (fd >= 0)
                ::close(fd);
        }
    };
    size_t threads = std::min<size_t>(8, files.size());
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t)
        pool.emplace_back(worker);
    worker();
    for (std::thread& thread : pool)
        thread.join();
    if (firstError != 0)
        return firstError;
    std::set<std::string> directories;
    for (const String& file : files) {
        int slash = file.rfind("/");
        directories.insert(slash > 0 ? file.left(slash + 1).str() : std::string("./"));
    }
    for (const std::string& directory : directories)
        if (!syncDirectory(String(directory)))
            return errno ? errno : EIO;
    return 0;
}

void FolderWriter::discard() {
    // A failed write of the caller is known only to the stream.
    if (lastError_ == 0)
        lastError_ = file_.lastError();
    if (file_.isOpen())
        file_.close();
    if (!sideFile_.isEmpty())
        ::unlink(sideFile_.c_str());
    dropSideFile();
    created_ = false;
}

String FolderWriter::errorText() const {
    return folderErrorText(lastError_);
}
