#pragma once
// A growable array of pointers whose operations hold its own lock. It does not
// own what it points to. Capacity grows by 10 entries at a time. Walking it by
// index (count, at) takes no lock.

#include <atomic>
#include <cstdint>
#include "base/Lock.h"

class LockedArray {
public:
    LockedArray() = default;
    ~LockedArray();
    LockedArray(const LockedArray&) = delete;
    LockedArray& operator=(const LockedArray&) = delete;

    int32_t append(void* item);       // index of the new entry, -1 when out of memory
    bool removeAt(int32_t index);
    int32_t indexOf(const void* item);
    bool remove(const void* item) { LockHolder h(lock_); return removeAt(indexOf(item)); }
    bool resize(int32_t n);           // count = capacity = n, every entry null
    void clear() { resize(0); }

    int32_t count() const { return count_.load(std::memory_order_acquire); }
    int32_t capacity() const { return capacity_; }
    void* at(int32_t index) const { return index >= 0 && index < count() ? items_[index] : nullptr; }
    void set(int32_t index, void* item) { LockHolder h(lock_); if (index >= 0 && index < count()) items_[index] = item; }
    template <class T> T* get(int32_t index) const { return static_cast<T*>(at(index)); }

    Lock& lock() { return lock_; }

private:
    Lock lock_;
    void** items_ = nullptr;
    std::atomic<int32_t> count_{0};
    int32_t capacity_ = 0;
};
