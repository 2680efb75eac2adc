/*
 * Owns a chat window and gives it a thread of its own, on which it is created, served and
 * destroyed. ready_ is the gate for other threads: window() hands the window out only from its
 * creation until the message loop ends.
 */
#include "windows/chat/ChatWindowThread.h"

#include <cerrno>
#include "base/WaitStep.h"
#include "windows/chat/ChatMessages.h"

namespace {
constexpr int kStartPollMs = 5;
}

ChatWindowThread::ChatWindowThread(const ChatWindowSetup& setup) : window_(std::make_unique<ChatWindow>(setup)) {
    setName("ChatWin");
}

ChatWindowThread::~ChatWindowThread() {
    // Waits without a limit, since the thread still uses window_ and the flags, which go away with
    // this object.
    if (threadAlive()) {
        requestStop();
        while (threadAlive()) waitStep(kStartPollMs);
    }
    join();
}

int32_t ChatWindowThread::startAndWait() {
    ready_ = false;
    failed_ = false;
    int32_t rc = start();
    if (rc != 0) return rc;
    while (!ready_.load() && !failed_.load() && threadAlive()) waitStep(kStartPollMs);
    // The wait also ends if the thread dies without setting a flag; every failure to create the
    // window is reported as ENOMEM.
    return ready_.load() ? 0 : ENOMEM;
}

void ChatWindowThread::run() {
    if (window_->createFromResource(this, nullptr, chatids::kDialog) != 0) {
        failed_ = true;
        return;
    }
    ready_ = true;
    pump();
    // Closed before the window is destroyed, so that new callers get null from then on.
    ready_ = false;
    window_->destroy();
}

bool ChatWindowThread::postIncoming(const String& name, const String& text) {
    ChatWindow* w = window();
    if (!w) return false;
    auto* n = new String(name);
    auto* t = new String(text);
    if (w->post(WM_CHAT_INCOMING, reinterpret_cast<uintptr_t>(n), reinterpret_cast<intptr_t>(t))) return true;
    delete n;
    delete t;
    return false;
}

int32_t ChatWindowThread::onThreadMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // The same message may come to the thread instead of the window.
    if (message == WM_CHAT_INCOMING) {
        if (window_) window_->takeIncoming(wParam, lParam);
        return 0;
    }
    return WindowThread::onThreadMessage(message, wParam, lParam);
}
