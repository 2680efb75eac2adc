#pragma once
// A per-thread message queue and its pump. Messages carry a number, two
// pointer-sized parameters and an optional target window. The queue sits
// behind `post` and `waitMessage`, so that the main thread's loop can be
// driven by the user interface's own event loop instead of `pump`.

#include <condition_variable>
#include <deque>
#include <mutex>
#include "base/LockedArray.h"
#include "base/WindowMessages.h"

// What a window registered with a loop offers to it.
class MessageTarget {
public:
    virtual ~MessageTarget() = default;
    virtual WindowHandle handle() const = 0;
    // True when the window consumed the message (keyboard navigation of a dialog).
    virtual bool translateMessage(const ThreadMessage&) { return false; }
    virtual void dispatchMessage(const ThreadMessage& message) = 0;
};

class MessageLoop {
public:
    virtual ~MessageLoop() = default;

    // Posts a thread message (no window) to the owning thread.
    virtual bool post(uint32_t message, uintptr_t wParam, intptr_t lParam);
    // Posts a message for one of the windows registered with this loop.
    virtual bool postToWindow(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    // Offers the message to each registered window in registration order and
    // stops at the first that consumes it; true means nobody consumed it.
    virtual bool preTranslate(const ThreadMessage& message);
    virtual int32_t onThreadMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

    // Runs until WM_QUIT; returns its wParam.
    int32_t pump();
    // Handles every waiting message without blocking. Returns false when a
    // WM_QUIT was met (its wParam in *quitCode; the quit is consumed).
    bool pumpPending(int32_t* quitCode = nullptr);
    // Handles one message: dispatch to a window, or onThreadMessage.
    void handle(const ThreadMessage& message);

    // The windows registered with this loop (MessageTarget pointers).
    LockedArray& windows() { return windows_; }
    void registerWindow(MessageTarget* window) { windows_.append(window); }
    void unregisterWindow(MessageTarget* window) { windows_.remove(window); }

    size_t pendingCount();

protected:
    void enqueue(const ThreadMessage& message);
    // Blocks until a message is waiting (or timeoutMs passes; -1 = forever).
    bool waitMessage(ThreadMessage& message, int timeoutMs = -1);
    bool takeMessage(ThreadMessage& message);
    // Called after a message was queued (the user interface wakes its loop here).
    virtual void wake() {}

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<ThreadMessage> queue_;
    LockedArray windows_;
};
