#pragma once
// The chat's default port (111) is below 1024, which only a privileged
// process may bind on Linux. Rather than give the whole program (and Qt) that
// privilege, an installed system-wide copy carries a tiny helper,
// "kesto-chat-port", beside the program, which alone holds the right to bind
// low ports (a file capability set at install time). It binds the default
// port on every local address, starts listening and hands the socket back
// over a socket pair; nothing else passes between the two.

#include <cstdint>

// The only port the helper binds: the default one, which peers rely on.
constexpr int32_t kPortHelperPort = 111;
constexpr const char* kPortHelperName = "kesto-chat-port";
// The descriptor on which the helper finds its end of the socket pair.
constexpr int kPortHelperChannelFd = 3;

// 0 with the listening socket in fd; ENOENT when there is no helper to ask
// (or the port is not its port); else the helper's bind or listen error.
// The helper looked for beside the running program.
int32_t bindThroughPortHelper(int32_t port, int& fd);
// The same with the helper at a path of the caller's (tests).
int32_t bindWithPortHelper(const char* helperPath, int32_t port, int& fd);

// Both sides of the hand-over: a status (0 or errno) and, on 0, the socket.
bool sendListeningSocket(int channel, int32_t status, int fd);
bool receiveListeningSocket(int channel, int timeoutMs, int32_t& status, int& fd);
