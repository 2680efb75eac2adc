/*
 * Takes an flock on a file in the data directory and records that directory in a process-wide
 * list. acquire adds the entry and release removes it, both under a mutex, so isHeldFor can answer
 * from any thread without a DirectoryLock object.
 */
#include "base/DirectoryLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

namespace {
std::mutex heldLock;
std::vector<std::string> held;   // directories ending in "/"

String withSlash(const String& path) {
    if (path.isEmpty() || path.endsWith("/")) return path;
    return path + "/";
}
}  // namespace

int32_t DirectoryLock::acquire(const String& directory) {
    release();
    String dir = withSlash(directory);
    int fd = ::open((dir + kLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close, which may change errno.
        int error = errno == EWOULDBLOCK ? EWOULDBLOCK : errno;
        ::close(fd);
        return error;
    }
    fd_ = fd;
    directory_ = dir;
    std::lock_guard<std::mutex> hold(heldLock);
    held.push_back(dir.str());
    return 0;
}

void DirectoryLock::release() {
    if (fd_ < 0) return;
    {
        std::lock_guard<std::mutex> hold(heldLock);
        auto at = std::find(held.begin(), held.end(), directory_.str());
        if (at != held.end()) held.erase(at);
    }
    ::close(fd_);   // closing the only descriptor releases the flock
    fd_ = -1;
    directory_.clear();
}

// Compares text only, with a slash on both sides: a held "/data/mail/" matches "/data/mail" and
// "/data/mail/in", but not "/data/mail2". Relative and absolute spellings of one directory do not
// match.
bool DirectoryLock::isHeldFor(const String& path) {
    std::string target = withSlash(path).str();
    std::lock_guard<std::mutex> hold(heldLock);
    for (const std::string& dir : held)
        if (target.compare(0, dir.size(), dir) == 0) return true;
    return false;
}
