#pragma once
// Waiting for something the GUI thread finishes later (a message box, a
// popup menu, a file dialog) without blocking the waiting thread's queue:
// the caller handles its loop's messages until `finish` is called (from any
// thread). On the GUI thread this nests Qt's loop, as a modal run there does.

#include <atomic>
#include <mutex>
#include <cstdint>
#include "base/MessageLoop.h"

class ModalWait {
public:
    // loop: the calling thread's loop (nullptr: gui::threadLoop()).
    explicit ModalWait(MessageLoop* loop = nullptr);
    // Handles messages until finish; returns the code given to finish (0
    // when a WM_QUIT for the whole thread came first; that quit is passed on).
    // Share the object with whatever calls finish, which may come later.
    int32_t wait();
    void finish(int32_t code);
    bool isFinished() const { return finished_.load(); }

private:
    MessageLoop* loop_;
    // Held by finish while it posts: the waiter, once woken, may end its
    // thread and with it the loop, so it returns only after finish is done.
    std::mutex posting_;
    std::atomic<bool> finished_{false};
    std::atomic<int32_t> code_{0};
    // The wait ended on a thread quit: a later finish posts nothing (the
    // loop may be gone, and a second quit would end its next run).
    bool abandoned_ = false;   // under posting_
};
