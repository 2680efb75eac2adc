/*
 * Passes messages between threads through a first-in, first-out queue guarded by a mutex. Posting
 * appends and wakes the reader; pump or pumpPending takes messages off and gives each to handle,
 * which offers it to the registered windows before delivering it. Both pumps catch WM_QUIT
 * themselves, so it reaches no window.
 */
#include "base/MessageLoop.h"

bool MessageLoop::post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    enqueue(ThreadMessage{message, wParam, lParam, 0});
    return true;
}

bool MessageLoop::postToWindow(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    enqueue(ThreadMessage{message, wParam, lParam, window});
    return true;
}

void MessageLoop::enqueue(const ThreadMessage& message) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        queue_.push_back(message);
    }
    // The mutex is already released here, so the woken thread can take it at once and an override
    // of wake may use the queue without deadlocking.
    ready_.notify_one();
    wake();
}

bool MessageLoop::waitMessage(ThreadMessage& message, int timeoutMs) {
    std::unique_lock<std::mutex> guard(mutex_);
    // The predicate runs under the mutex, so a message queued before the wait is found and a
    // spurious wake-up goes back to waiting.
    if (timeoutMs < 0)
        ready_.wait(guard, [this] { return !queue_.empty(); });
    else if (!ready_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return !queue_.empty(); }))
        return false;
    message = queue_.front();
    queue_.pop_front();
    return true;
}

bool MessageLoop::takeMessage(ThreadMessage& message) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (queue_.empty()) return false;
    message = queue_.front();
    queue_.pop_front();
    return true;
}

size_t MessageLoop::pendingCount() {
    std::lock_guard<std::mutex> guard(mutex_);
    return queue_.size();
}

bool MessageLoop::preTranslate(const ThreadMessage& message) {
    for (int32_t i = 0; i < windows_.count(); ++i) {
        auto* w = windows_.get<MessageTarget>(i);
        if (w && w->translateMessage(message)) return false;
    }
    return true;
}

int32_t MessageLoop::onThreadMessage(uint32_t, uintptr_t, intptr_t) { return 0; }

void MessageLoop::handle(const ThreadMessage& message) {
    if (!preTranslate(message)) return;
    if (message.window == 0) {
        onThreadMessage(message.message, message.wParam, message.lParam);
        return;
    }
    // A message for a window that is gone is dropped.
    for (int32_t i = 0; i < windows_.count(); ++i) {
        auto* w = windows_.get<MessageTarget>(i);
        if (w && w->handle() == message.window) {
            w->dispatchMessage(message);
            // The walk ends here, so a window may unregister itself during its dispatch.
            return;
        }
    }
}

int32_t MessageLoop::pump() {
    for (;;) {
        ThreadMessage m;
        waitMessage(m);
        if (m.message == WM_QUIT) return static_cast<int32_t>(m.wParam);
        handle(m);
    }
}

bool MessageLoop::pumpPending(int32_t* quitCode) {
    ThreadMessage m;
    // Messages posted by a handler are taken in this same run; those behind a WM_QUIT stay queued.
    while (takeMessage(m)) {
        if (m.message == WM_QUIT) {
            if (quitCode) *quitCode = static_cast<int32_t>(m.wParam);
            return false;
        }
        handle(m);
    }
    return true;
}
