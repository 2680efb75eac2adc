#pragma once
// Pieces shared by the chat tests: a resolver with a fixed table, a sink
// that records what the listener delivers, raw connections that write
// exactly the bytes a test gives.

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include "base/String.h"
#include "chat/ChatResolver.h"
#include "chat/MessageListener.h"

// Reverse and forward names from two tables; anything else does not resolve.
class TableResolver : public ChatResolver {
public:
    std::map<std::string, std::string> reverse;               // address -> name
    std::map<std::string, std::vector<std::string>> forward;  // name -> addresses

    bool nameOfAddress(const String& address, String& name) override {
        std::lock_guard<std::mutex> hold(mutex_);
        auto it = reverse.find(address.str());
        if (it == reverse.end()) return false;
        name = String(it->second);
        return true;
    }
    bool addressesOfName(const String& name, std::vector<String>& addresses) override {
        std::lock_guard<std::mutex> hold(mutex_);
        auto it = forward.find(name.str());
        if (it == forward.end()) return false;
        for (const auto& a : it->second) addresses.emplace_back(a);
        return true;
    }

private:
    std::mutex mutex_;
};

struct Delivered {
    std::string name;
    std::string text;
};

class RecordingSink : public ChatMessageSink {
public:
    void onChatMessage(const String& name, const String& text) override {
        std::lock_guard<std::mutex> hold(mutex_);
        messages_.push_back({name.str(), text.str()});
        changed_.notify_all();
    }
    // Waits (with a limit) until at least n messages arrived.
    bool waitFor(size_t n, int limitMs = 5000) {
        std::unique_lock<std::mutex> hold(mutex_);
        return changed_.wait_for(hold, std::chrono::milliseconds(limitMs), [&] { return messages_.size() >= n; });
    }
    std::vector<Delivered> messages() {
        std::lock_guard<std::mutex> hold(mutex_);
        return messages_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Delivered> messages_;
};

// A connected socket to address:port from an optional local address; -1 on failure.
inline int connectTo(const char* address, int port, const char* from = nullptr) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (from) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &peer.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline bool writeAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// One connection that writes the bytes and closes.
inline bool sendRaw(int port, const std::string& bytes, const char* from = nullptr) {
    int fd = connectTo("127.0.0.1", port, from);
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes);
    ::close(fd);
    return ok;
}
