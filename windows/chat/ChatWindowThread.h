#pragma once
// The "ChatWin" window thread: creates the hidden chat window, runs its
// message loop until asked to stop, then destroys the window. The window
// object itself lives as long as this thread object, so that other threads
// holding the thread may still ask it things (they get "not shown") while
// the thread ends.

#include <atomic>
#include <memory>
#include "base/WindowThread.h"
#include "windows/chat/ChatWindow.h"

class ChatWindowThread : public WindowThread {
public:
    explicit ChatWindowThread(const ChatWindowSetup& setup);
    ~ChatWindowThread() override;

    // Starts the thread and waits until the window exists. 0 or the error.
    int32_t startAndWait();
    // The window, once created; null before.
    ChatWindow* window() const { return ready_.load() ? window_.get() : nullptr; }
    // Hands a message to the window's history (the strings are copied).
    bool postIncoming(const String& name, const String& text);

    int32_t onThreadMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

protected:
    void run() override;

private:
    std::unique_ptr<ChatWindow> window_;
    std::atomic<bool> ready_{false};
    std::atomic<bool> failed_{false};
};
