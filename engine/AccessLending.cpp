/*
 * Hands out a numbered loan that giveBack or takeBack ends, while waitForReturn blocks until then;
 * mutex_ guards the flag, the number and the result.
 */
#include "engine/AccessLending.h"

#include <chrono>

uint64_t AccessLending::lend() {
    std::lock_guard<std::mutex> hold(mutex_);
    lent_ = true;
    whole_ = true;
    return ++lending_;
}

void AccessLending::giveBack(uint64_t lending, bool whole) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // lend raises the number each time, so a late return of loan 1 cannot end loan 2.
        if (!lent_ || lending != lending_)
            return;
        lent_ = false;
        whole_ = whole;
    }
    returned_.notify_all();
}

void AccessLending::takeBack() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        lent_ = false;
    }
    returned_.notify_all();
}

bool AccessLending::isLent() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return lent_;
}

uint64_t AccessLending::current() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return lending_;
}

bool AccessLending::waitForReturn(const std::function<bool()>& stopped, bool& whole) {
    std::unique_lock<std::mutex> hold(mutex_);
    while (lent_) {
        // Asked about every 100 ms even without a notification. It runs with mutex_ held, so it
        // must not call back into this object.
        if (stopped())
            return false;
        returned_.wait_for(hold, std::chrono::milliseconds(100));
    }
    whole = whole_;
    return true;
}
