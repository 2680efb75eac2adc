/*
 * Posts messages to a loop with two windows and compares what each receiver logged with the
 * expected order. Loop records thread messages and Target those of a window, all in one shared
 * log, so the order across receivers is checked too. The windows are registered before the first
 * post and unregistered before they go out of scope.
 */
#include "base/MessageLoop.h"

#include <gtest/gtest.h>

namespace {
// Window 0 marks a message that went to the thread and not to a window.
struct Recorded { WindowHandle window; uint32_t message; uintptr_t wParam; };

class Loop : public MessageLoop {
public:
    std::vector<Recorded>* log;
    explicit Loop(std::vector<Recorded>* l) : log(l) {}
    int32_t onThreadMessage(uint32_t message, uintptr_t wParam, intptr_t) override {
        log->push_back({0, message, wParam});
        return 0;
    }
};

class Target : public MessageTarget {
public:
    Target(WindowHandle h, std::vector<Recorded>* l, uint32_t eats = 0) : h_(h), log_(l), eats_(eats) {}
    WindowHandle handle() const override { return h_; }
    // Adding 100000 to the number lets the log tell a message consumed here from one that was
    // dispatched.
    bool translateMessage(const ThreadMessage& m) override {
        if (m.message != eats_) return false;
        log_->push_back({h_, m.message + 100000, m.wParam});
        return true;
    }
    void dispatchMessage(const ThreadMessage& m) override { log_->push_back({h_, m.message, m.wParam}); }
private:
    WindowHandle h_;
    std::vector<Recorded>* log_;
    uint32_t eats_;
};
}  // namespace

TEST(MessageLoop, DispatchesInOrderAndDropsMessagesForUnknownWindows) {
    std::vector<Recorded> log;
    Loop loop(&log);
    Target first(7, &log, WM_KEYDOWN), second(8, &log, WM_KEYDOWN);
    loop.registerWindow(&first);
    loop.registerWindow(&second);
    loop.postToWindow(8, WM_COMMAND, 1, 0);
    loop.post(WM_USER + 3, 2, 0);
    loop.postToWindow(99, WM_COMMAND, 3, 0);   // a window that is gone
    // Although addressed to window 8, this is offered first to window 7, which was registered
    // earlier and eats it. Window 8 neither translates nor dispatches it.
    loop.postToWindow(8, WM_KEYDOWN, 4, 0);    // consumed by the first registered window
    loop.postToWindow(7, WM_CLOSE, 5, 0);
    loop.post(WM_QUIT, 42, 0);
    loop.post(WM_USER + 4, 6, 0);
    EXPECT_EQ(loop.pump(), 42);
    std::vector<std::tuple<WindowHandle, uint32_t, uintptr_t>> got;
    for (auto& r : log) got.emplace_back(r.window, r.message, r.wParam);
    std::vector<std::tuple<WindowHandle, uint32_t, uintptr_t>> expected = {
        {8, WM_COMMAND, 1}, {0, WM_USER + 3, 2}, {7, WM_KEYDOWN + 100000, 4}, {7, WM_CLOSE, 5}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(loop.pendingCount(), 1u);   // what follows the quit waits
    int32_t code = -1;
    // The quit ended only the earlier pump; the message left behind it is still delivered now.
    EXPECT_TRUE(loop.pumpPending(&code));
    EXPECT_EQ(log.back().message, WM_USER + 4);
    loop.unregisterWindow(&first);
    loop.unregisterWindow(&second);
}
