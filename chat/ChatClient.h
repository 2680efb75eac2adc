#pragma once
// One outgoing chat connection: connect to the recipient's machine, write
// the message with its end line, close.

#include <atomic>
#include <cstdint>
#include "base/String.h"

class ChatResolver;

class ChatClient {
public:
    ChatClient() = default;
    ~ChatClient() { close(); }
    ChatClient(const ChatClient&) = delete;
    ChatClient& operator=(const ChatClient&) = delete;

    // A dotted address is used as it stands, anything else is looked up.
    // localAddress: the address to send from ("" lets the system choose).
    // 0 or an errno value (EINVAL for a name that does not resolve).
    int32_t connect(const String& host, int32_t port, const String& localAddress, ChatResolver& resolver);
    // The message and its end line; 0 or an errno value.
    int32_t sendMessage(const String& text);
    void close();
    // Any thread: a connect or send under way fails at once.
    void abort();

private:
    int32_t waitWritable();
    std::atomic<int> fd_{-1};
    std::atomic<bool> aborted_{false};
};
