#pragma once
// One chat message to one recipient, on a thread of its own. The recipient
// is what the user picked: a contact's alias (sent to that contact's
// computer) or a host name or dotted address. A delivered message is echoed
// to the chat window with an empty sender name.

#include <atomic>
#include "base/String.h"
#include "base/Thread.h"
#include "chat/ChatClient.h"

class AddressBook;
class ChatResolver;

// Where a sender reports its progress (the progress dialog of the window).
class ChatProgress {
public:
    virtual ~ChatProgress() = default;
    virtual void reset() = 0;
    virtual void setText(const String& text) = 0;
    virtual void setProgress(int percent) = 0;
    virtual void complete(bool success) = 0;
};

// The chat window's side of sending.
class ChatEcho {
public:
    virtual ~ChatEcho() = default;
    // A delivered message, to be shown in the history under an empty name.
    virtual void echoSent(const String& text) = 0;
};

struct ChatSendSetup {
    AddressBook* book = nullptr;
    int32_t sendPort = 0;
    String localAddress;               // "" outside the tests
    ChatResolver* resolver = nullptr;  // null: the system's
    ChatEcho* echo = nullptr;
};

class ChatSender : public Thread {
public:
    ChatSender(const String& recipient, const String& text, const ChatSendSetup& setup, ChatProgress* progress);
    ~ChatSender() override;

    bool delivered() const { return delivered_.load(); }

protected:
    void run() override;
    void onTerminate() override { client_.abort(); }

private:
    void say(const String& text);

    String recipient_;
    String text_;
    ChatSendSetup setup_;
    ChatProgress* progress_;
    ChatClient client_;
    std::atomic<bool> delivered_{false};
};

// Sends without a progress dialog and waits (polling every 10 ms) until the
// sender has ended; failures are silent. True when the message was delivered.
bool sendChatAndWait(const String& recipient, const String& text, const ChatSendSetup& setup);
