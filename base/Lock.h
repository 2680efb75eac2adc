#pragma once
#include <mutex>

// A recursive mutual-exclusion lock: the thread that holds it may take it again.
class Lock {
public:
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    bool tryLock() { return mutex_.try_lock(); }
private:
    std::recursive_mutex mutex_;
};

class LockHolder {
public:
    explicit LockHolder(Lock& lock) : lock_(lock) { lock_.lock(); }
    ~LockHolder() { lock_.unlock(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
private:
    Lock& lock_;
};
