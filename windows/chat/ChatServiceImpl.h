#pragma once
// The program's chat: the chat window thread and the listener, started,
// stopped and restarted together, and the notice when the receive port
// cannot be had.

#include <memory>
#include "base/String.h"
#include "chat/ChatRequest.h"
#include "chat/MessageListener.h"
#include "windows/ChatService.h"
#include "windows/chat/WindowChatDesk.h"

class AppServices;
class ChatResolver;
class ChatWindow;
class ChatWindowThread;

class ChatServiceImpl : public ChatService {
public:
    explicit ChatServiceImpl(AppServices& app);
    ~ChatServiceImpl() override;

    bool start() override;
    void stop(int timeLimitMs) override;
    bool isRunning() const override;
    void showWindow() override;
    void reloadContacts() override;
    void restart() override;
    bool setReceiving(bool on) override;

    // Tests only: listen and send from this local address, name peers with
    // this resolver, tick the request's countdown this fast.
    void setTestNetwork(const String& localAddress, ChatResolver* resolver);
    void setRequestTickMs(int ms) { desk_.setRequestTickMs(ms); }
    ChatWindow* window() const;
    MessageListener& listener() { return listener_; }

private:
    bool startWindowThread();
    // Starts the listener. A port that cannot be had is told to the user
    // once per port (again after a settings change); any other failure to
    // start gets the restart box.
    bool startListener();
    void stopListener(int timeLimitMs);
    void stopWindowThread(int timeLimitMs);

    AppServices& app_;
    WindowChatDesk desk_;
    ChatMessageHandler handler_;
    MessageListener listener_;
    std::unique_ptr<ChatWindowThread> windowThread_;
    String localAddress_;
    ChatResolver* resolver_ = nullptr;
    int32_t noticeShownForPort_ = -1;
};
