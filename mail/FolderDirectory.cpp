/*
 * Reads a folder's message files into a sorted list addressed from 1, and reserves the next file
 * number when a message is to be written. A listing is filled by list, or started empty by
 * startWith with numbers already known; newMessageFile then counts up from the highest number,
 * claims a side file and creates it empty, and FolderWriter fills it, renames it and releases the
 * claim. The claims are one set shared by the whole process under its own mutex, while each
 * listing has its own lock. Paths are joined by plain concatenation, so a folder path must end in
 * "/".
 */
#include "mail/FolderDirectory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>
#include <set>
#include "base/FileStream.h"
#include "platform/SystemError.h"

// The limit is tested after each digit, so the 64-bit value cannot overflow however long the name
// is. "17.eml" gives 17, "notes.eml" stops at once with 0, and "1000000000.eml" reaches the limit
// with its last digit and gives 0.
int32_t messageFileNumber(std::string_view name) {
    int64_t value = 0;
    for (char c : name) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        // A number this program would never reach cannot lead the numbering:
        // with it as the highest, no new file could be made any more.
        if (value >= kLargestMessageNumber)
            return 0;
    }
    return static_cast<int32_t>(value);
}

// "17.eml" becomes ".17.eml.new", which ends in ".new" and so fails isMessageFileName.
String sideFileName(std::string_view name) {
    return String(".") + name + ".new";
}

namespace {
std::mutex sideFilesLock;
std::set<std::string> claimedSideFiles;
}  // namespace

void claimSideFile(const String& path) {
    std::lock_guard<std::mutex> hold(sideFilesLock);
    claimedSideFiles.insert(path.str());
}

void releaseSideFile(const String& path) {
    std::lock_guard<std::mutex> hold(sideFilesLock);
    claimedSideFiles.erase(path.str());
}

int32_t removeLeftoverSideFiles(const String& folderPath) {
    DIR* dir = ::opendir(folderPath.c_str());
    if (!dir)
        return -1;
    int32_t removed = 0;
    while (struct dirent* entry = ::readdir(dir)) {
        std::string_view name(entry->d_name);
        // Six characters are the least a side file name can have: the dot, one character of the
        // name, and ".new".
        if (name.size() < 6 || name[0] != '.' || name.substr(name.size() - 4) != ".new")
            continue;
        String path = folderPath + name;
        // Checked and removed under the claims' lock: a writer of this
        // process claims a side file before it creates it.
        std::lock_guard<std::mutex> hold(sideFilesLock);
        // Claims are compared as whole path strings, so folderPath must be spelled just as the
        // writers spell their directory.
        if (claimedSideFiles.count(path.str()))
            continue;
        if (::unlink(path.c_str()) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

bool isMessageFileName(std::string_view name) {
    return name.size() >= 4 && equalsIgnoreCase(name.substr(name.size() - 4), ".eml");
}

String folderErrorText(int32_t error) {
    if (error == 0)
        return "Errore sconosciuto.";
    return systemErrorText(error);
}

int32_t makeFolderDirectory(const String& path) {
    String dir = path;
    // Without its trailing slashes "/a/b/" becomes "/a/b", so that the search for the last slash
    // below finds the parent "/a" and not the folder itself.
    while (dir.length() > 1 && dir[dir.length() - 1] == '/')
        dir.resize(dir.size() - 1);
    if (::mkdir(dir.c_str(), 0700) == 0)
        return 0;
    int error = errno;
    if (error == ENOENT) {
        // The folders root itself is missing: make it, then the folder.
        int slash = dir.rfind("/");
        // Only one missing level is made: when the parent's own parent is missing too, the first
        // mkdir fails and its error is returned.
        if (slash > 0 && ::mkdir(dir.left(slash).c_str(), 0700) == 0 && ::mkdir(dir.c_str(), 0700) == 0)
            return 0;
        error = errno;
    }
    return error;
}

int32_t removeEmptyFolderDirectory(const String& path) {
    // rmdir refuses a directory that holds anything at all, so a hidden side file keeps the folder
    // in place too.
    return ::rmdir(path.c_str()) == 0 ? 0 : errno;
}

void FolderDirectory::noteNumber(int32_t number) {
    if (number > highest_)
        highest_ = number;
    if (number < lowest_ || lowest_ == 0)
        lowest_ = number;
}

int32_t FolderDirectory::list(const String& path, bool ascending) {
    LockHolder hold(lock_);
    path_ = path;
    entries_.clear();
    DIR* dir = ::opendir(path.c_str());
    if (!dir) {
        lastError_ = errno;
        return lastError_;
    }
    int32_t result = 0;
    int fd = ::dirfd(dir);
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells the two apart.
        errno = 0;
        struct dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) {
                lastError_ = errno;
                result = 1;
            }
            break;
        }
        std::string_view name(entry->d_name);
        if (!isMessageFileName(name))
            continue;
        // Only regular files are messages; the file type comes with the entry
        // on most file systems, so listing costs no call per file.
        if (entry->d_type != DT_REG) {
            if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK)
                continue;
            struct stat st;
            // The flag 0 follows symbolic links, so a link to a regular file is listed and a
            // dangling one is not.
            if (::fstatat(fd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
                continue;
        }
        FolderFileRecord record;
        record.name = String(name);
        record.number = messageFileNumber(name);
        noteNumber(record.number);
        entries_.push_back(std::move(record));
    }
    ::closedir(dir);
    auto byNumber = [ascending](const FolderFileRecord& a, const FolderFileRecord& b) {
        // Names can share a number, such as "7.eml" and "07.eml", or all those that count as 0;
        // the name then decides, which keeps the order the same from one listing to the next.
        if (a.number != b.number)
            return ascending ? a.number < b.number : a.number > b.number;
        return ascending ? a.name < b.name : b.name < a.name;
    };
    std::sort(entries_.begin(), entries_.end(), byNumber);
    return result;
}

int32_t FolderDirectory::create(const String& path, bool ascending) {
    LockHolder hold(lock_);
    // list takes lock_ again while it is held here, so the lock must allow nesting in one thread.
    int32_t listError = list(path, ascending);
    if (listError == 0) {
        // Only the entries go: the numbers list noted stay, and new files are numbered above those
        // already there.
        entries_.clear();
        return 1;
    }
    int32_t error = makeFolderDirectory(path);
    if (error == EEXIST)
        error = listError;   // there but unreadable: the listing's reason says why
    if (error != 0) {
        lastError_ = error;
        return error;
    }
    entries_.clear();
    return 0;
}

void FolderDirectory::startWith(const String& path, int32_t lowest, int32_t highest) {
    LockHolder hold(lock_);
    path_ = path;
    entries_.clear();
    lowest_ = lowest;
    highest_ = highest;
}

int32_t FolderDirectory::clear() {
    LockHolder hold(lock_);
    entries_.clear();
    return 0;
}

bool FolderDirectory::newMessageFile(int32_t& index) {
    LockHolder hold(lock_);
    FileStream file;
    String name;
    String side;
    for (;;) {
        // Tested before the increment, which would overflow at this value.
        if (highest_ == INT32_MAX) {
            lastError_ = EOVERFLOW;
            return true;
        }
        ++highest_;
        name = String::fromInt(highest_) + ".eml";
        if (lowest_ == 0)
            lowest_ = highest_;
        // A message of that name that was not listed (unreadable) keeps it.
        struct stat st;
        // lstat does not follow links, so even a dangling link occupies its name. With 17 as the
        // highest and "18.eml" present, the loop goes on to 19.
        if (::lstat((path_ + name).c_str(), &st) == 0)
            continue;
        // O_EXCL on the side file: a number another writer took in the
        // meantime is skipped, never shared.
        side = path_ + sideFileName(name.view());
        // The claim must come before the file exists, or removeLeftoverSideFiles could delete it
        // in between. On success it stays held, and whoever writes the message has to release it.
        claimSideFile(side);
        if (file.createNew(side, 0600))
            break;
        releaseSideFile(side);
        // Only a taken name leads to the next number; another error, such as a full disk, would
        // come back for every number and ends the search.
        if (file.lastError() != EEXIST) {
            lastError_ = file.lastError();
            return true;
        }
    }
    if (!file.close()) {
        lastError_ = file.lastError();
        ::unlink(side.c_str());
        releaseSideFile(side);
        return true;
    }
    FolderFileRecord record;
    record.name = name;
    record.size = 0;
    record.number = highest_;
    entries_.push_back(std::move(record));
    index = static_cast<int32_t>(entries_.size());
    return false;
}

// Takes no lock itself: callers hold lock_, and the pointer is good only until entries_ next
// changes.
const FolderFileRecord* FolderDirectory::entry(int32_t n) const {
    if (n < 1 || n > static_cast<int32_t>(entries_.size()))
        return nullptr;
    return &entries_[static_cast<size_t>(n - 1)];
}

// The entry stays in the listing, so the positions of the other messages do not move; drop is what
// takes an entry out.
int32_t FolderDirectory::remove(int32_t n) {
    LockHolder hold(lock_);
    const FolderFileRecord* record = entry(n);
    if (!record) {
        lastError_ = ENOENT;
        return 1;
    }
    if (::unlink((path_ + record->name).c_str()) != 0) {
        lastError_ = errno;
        return 1;
    }
    int32_t k = record->number;
    // The ends move by one without a look at which files remain: with 3, 5 and 9, removing 9
    // leaves 8 as the highest, and the next new file is 9 again.
    if (k == lowest_)
        lowest_ = k + 1;
    if (k == highest_)
        highest_ = k - 1;
    // Removing the last number, say 4 when both ends are 4, gives 5 and 3; crossed ends mean an
    // empty range, which is kept as 0 and 0.
    if (lowest_ > highest_) {
        lowest_ = 0;
        highest_ = 0;
    }
    return 0;
}

void FolderDirectory::drop(int32_t n) {
    LockHolder hold(lock_);
    if (entry(n))
        entries_.erase(entries_.begin() + (n - 1));
}

String FolderDirectory::pathOf(int32_t n) {
    LockHolder hold(lock_);
    const FolderFileRecord* record = entry(n);
    return record ? path_ + record->name : String();
}

String FolderDirectory::nameOf(int32_t n) {
    LockHolder hold(lock_);
    const FolderFileRecord* record = entry(n);
    return record ? record->name : String();
}

int32_t FolderDirectory::numberOf(int32_t n) {
    LockHolder hold(lock_);
    const FolderFileRecord* record = entry(n);
    return record ? record->number : 0;
}

int64_t FolderDirectory::sizeOf(int32_t n) {
    LockHolder hold(lock_);
    if (n < 1 || n > static_cast<int32_t>(entries_.size()))
        return 0;
    FolderFileRecord& record = entries_[static_cast<size_t>(n - 1)];
    // Asked on first use rather than while listing: a stat per file would
    // make listing a big folder several times slower than reading it.
    if (record.size < 0) {
        struct stat st;
        // A failed stat is stored as 0 as well, so the file is not asked about again.
        record.size = ::stat((path_ + record.name).c_str(), &st) == 0 ? st.st_size : 0;
    }
    return record.size;
}

int32_t FolderDirectory::count() {
    LockHolder hold(lock_);
    return static_cast<int32_t>(entries_.size());
}

// Successful calls do not reset lastError_, so the text is meaningful only right after a failure.
String FolderDirectory::errorText() {
    LockHolder hold(lock_);
    return folderErrorText(lastError_);
}
