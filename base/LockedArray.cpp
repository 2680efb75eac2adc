/*
 * Keeps a pointer table whose changes are made under one recursive lock. The length is an atomic
 * count, stored with release order after the entries are in place, so a reader that sees a larger
 * count also sees the entry behind it.
 */
#include "base/LockedArray.h"

#include <cstring>
#include <new>

LockedArray::~LockedArray() { delete[] items_; }

int32_t LockedArray::append(void* item) {
    LockHolder h(lock_);
    int32_t n = count_.load();
    if (n == capacity_) {
        void** grown = new (std::nothrow) void*[static_cast<size_t>(capacity_) + 10];
        if (!grown) return -1;
        if (n > 0) std::memcpy(grown, items_, sizeof(void*) * static_cast<size_t>(n));
        delete[] items_;
        items_ = grown;
        // Ten entries in a capacity of 10 move to a block of 20, and the new one gets index 10.
        capacity_ += 10;
    }
    items_[n] = item;
    count_.store(n + 1, std::memory_order_release);
    return n;
}

bool LockedArray::removeAt(int32_t index) {
    LockHolder h(lock_);
    int32_t n = count_.load();
    // Also catches the -1 that remove passes on when indexOf finds nothing.
    if (index < 0 || index >= n) return false;
    if (index < n - 1)
        std::memmove(items_ + index, items_ + index + 1, sizeof(void*) * static_cast<size_t>(n - index - 1));
    count_.store(n - 1, std::memory_order_release);
    return true;
}

int32_t LockedArray::indexOf(const void* item) {
    LockHolder h(lock_);
    int32_t n = count_.load();
    for (int32_t i = 0; i < n; ++i)
        if (items_[i] == item) return i;
    return -1;
}

// Existing entries are discarded, not carried over; when the allocation fails, they stay as they
// were.
bool LockedArray::resize(int32_t n) {
    LockHolder h(lock_);
    if (n < 0) return false;
    void** fresh = nullptr;
    if (n > 0) {
        fresh = new (std::nothrow) void*[static_cast<size_t>(n)];
        if (!fresh) return false;
        std::memset(fresh, 0, sizeof(void*) * static_cast<size_t>(n));
    }
    delete[] items_;
    items_ = fresh;
    capacity_ = n;
    count_.store(n, std::memory_order_release);
    return true;
}
