#pragma once
// The chat request handling's view of the running chat: the chat window
// thread, the alert options, the ten-second question on the listener's
// thread, the automatic replies.

#include <atomic>
#include <mutex>
#include "chat/ChatRequest.h"

class AppServices;
class ChatWindowThread;
class MessageDialog;

class WindowChatDesk : public ChatDesk {
public:
    explicit WindowChatDesk(AppServices& app) : app_(app) {}

    // The window thread the messages go to (null: none); set while the
    // listener is stopped.
    void setWindowThread(ChatWindowThread* thread) { thread_ = thread; }
    // The countdown's tick (1000 ms; tests shorten it).
    void setRequestTickMs(int ms) { tickMs_ = ms; }

    bool isWindowThreadRunning() override;
    bool isWindowVisible() override;
    bool isWindowInFront() override;
    void alertUser() override;
    void showInWindow(const String& senderName, const String& text) override;
    void bringWindowForward() override;
    bool askChatRequest(const String& question) override;
    // Ends the question on screen; without one, the next question is
    // answered "no" at once (a stop came first) until allowRequests.
    void cancelRequest() override;
    void allowRequests();
    void sendReply(const String& recipient, const String& text) override;

private:
    AppServices& app_;
    std::atomic<ChatWindowThread*> thread_{nullptr};
    std::atomic<int> tickMs_{1000};
    std::mutex requestMutex_;
    MessageDialog* request_ = nullptr;   // the question on screen, under requestMutex_
    bool cancelled_ = false;
};
