#pragma once
// The lock of a data directory: an flock on a lock file inside it, held for
// the life of the object. Only one running copy of the program holds a data
// directory's lock, so whatever only a crashed copy can have left behind
// (the hidden side files of a message being written, the temporary file of
// a save) may be removed while it is held, and never otherwise.
//
// The lock is advisory and goes with the process: a copy killed with -9
// releases it at once. It is also known process-wide (isHeldFor), so that
// the folder store can ask whether its folder lies in a locked directory.

#include "base/String.h"

class DirectoryLock {
public:
    static constexpr const char* kLockFileName = ".kesto.lock";

    DirectoryLock() = default;
    ~DirectoryLock() { release(); }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    // Takes the lock of `directory` (ending in "/" or not) without waiting.
    // 0; EWOULDBLOCK when another running copy holds it; else the errno of
    // creating or locking the lock file.
    int32_t acquire(const String& directory);
    void release();
    bool isHeld() const { return fd_ >= 0; }
    const String& directory() const { return directory_; }

    // True when this process holds the lock of a directory that contains
    // `path` (or is it).
    static bool isHeldFor(const String& path);

private:
    int fd_ = -1;
    String directory_;   // ends in "/"
};
