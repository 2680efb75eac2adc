#pragma once
// The common part of the tests' small servers and relays: a listening socket
// on 127.0.0.1 with a port the system picks, and a thread of its own that
// accepts connections and hands each, in turn, to the serving function,
// which owns the descriptor (and closes it). It serves the first connection
// only, or every one until it is stopped. Stopping (and the destructor)
// takes no new connection and waits for the serving function to return: a
// function that waits on its client should look at stopping() now and then.

#include <atomic>
#include <functional>
#include <thread>

class LoopbackServer {
public:
    enum class Connections { One, UntilStopped };

    LoopbackServer(std::function<void(int fd)> serve, Connections connections);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    bool stopping() const { return stop_; }
    // Waits until the thread has ended: after its one connection, or a stop.
    void join();
    void stop();

private:
    void acceptLoop(const std::function<void(int)>& serve, Connections connections);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A socket connected to host:port (127.0.0.1 by default), with TCP_NODELAY;
// -1 when nobody answers there.
int connectToLoopback(int port, const char* host = "127.0.0.1");
