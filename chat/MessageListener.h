#pragma once
// The chat's receiving thread ("MessageListener"): accepts one connection
// at a time on the receive port, reads its message, works out the sender's
// name and hands both to the sink, then takes the next connection.
//
// A bad connection (closed early, silent past the read time-out, a line too
// long, a text past the size cap) delivers what it brought and the listener
// goes on: no single peer can stop or exhaust the chat. Connections waiting
// meanwhile sit in the system's listen backlog (its largest).

#include <atomic>
#include <cstdint>
#include "base/String.h"
#include "base/Thread.h"

class AddressBook;
class ChatResolver;

class ChatMessageSink {
public:
    virtual ~ChatMessageSink() = default;
    // On the listener's thread; the listener waits until it returns.
    virtual void onChatMessage(const String& senderName, const String& text) = 0;
    // From any thread, when the listener is asked to stop: end a wait that
    // onChatMessage may be in (the chat request).
    virtual void cancelPending() {}
};

class MessageListener : public Thread {
public:
    MessageListener();
    ~MessageListener() override;

    void setup(int32_t port, ChatMessageSink* sink, AddressBook* book);
    void setPort(int32_t port) { port_ = port; }
    int32_t port() const { return port_; }
    // Tests only: listen on this local address instead of every one, and
    // name peers with this resolver.
    void setLocalAddress(const String& address) { localAddress_ = address; }
    void setResolver(ChatResolver* resolver) { resolver_ = resolver; }
    void setReadTimeoutMs(int ms) { readTimeoutMs_ = ms; }

    // Opens the listening socket here, so that a port that cannot be had is
    // known to the caller at once (the diagnostic line is written too), then
    // starts the thread. 0 or the errno value.
    int32_t start() override;
    // The last start failed at the socket (not at the thread).
    bool failedToOpen() const { return failedToOpen_; }
    int32_t requestStop() override;
    // The port actually listened on (for port 0 in tests); 0 when closed.
    int32_t boundPort() const { return boundPort_.load(); }
    // Connections handled so far (any outcome).
    uint64_t connectionsHandled() const { return handled_.load(); }

protected:
    void run() override;
    void onTerminate() override;

private:
    int32_t openSocket();
    void closeSocket();
    // One connection: read, name, deliver. Owns and closes fd.
    void handleConnection(int fd, const String& peerAddress);
    void wake();

    int32_t port_ = 0;
    ChatMessageSink* sink_ = nullptr;
    AddressBook* book_ = nullptr;
    ChatResolver* resolver_ = nullptr;
    String localAddress_;
    int readTimeoutMs_;
    bool failedToOpen_ = false;
    int listenFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::atomic<int32_t> boundPort_{0};
    std::atomic<uint64_t> handled_{0};
};
