/*
 * Obtains a listening socket from a helper process and passes it across a Unix socket pair.
 * bindWithPortHelper() starts the helper with one end of the pair, waits for its answer in
 * receiveListeningSocket() and collects the ended child. The helper's side replies through
 * sendListeningSocket(), so the two functions must agree on the message: one int32_t status, with
 * the descriptor attached when it is 0.
 */
#include "chat/PortHelper.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kHelperAnswerMs = 5000;

std::string helperPath() {
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return std::string();
    // readlink() adds no terminator, so the length comes from its result.
    std::string path(self, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash + 1) + kPortHelperName;
}

}  // namespace

bool sendListeningSocket(int channel, int32_t status, int fd) {
    msghdr message{};
    iovec part{&status, sizeof status};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    // A failure travels as the bare status, with no descriptor attached.
    if (status == 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    // MSG_NOSIGNAL turns a vanished reader into an error return instead of a fatal SIGPIPE.
    return ::sendmsg(channel, &message, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof status);
}

bool receiveListeningSocket(int channel, int timeoutMs, int32_t& status, int& fd) {
    pollfd p{channel, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) != 1) return false;
    msghdr message{};
    iovec part{&status, sizeof status};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // A helper that ended without answering gives 0 bytes here, which counts as failure.
    if (::recvmsg(channel, &message, MSG_CMSG_CLOEXEC) != static_cast<ssize_t>(sizeof status)) return false;
    fd = -1;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
    // Success without a descriptor is refused, so a true result with status 0 always brings a
    // socket.
    if (status == 0 && fd < 0) return false;
    return true;
}

int32_t bindThroughPortHelper(int32_t port, int& fd) {
    std::string path = helperPath();
    return path.empty() ? ENOENT : bindWithPortHelper(path.c_str(), port, fd);
}

int32_t bindWithPortHelper(const char* path, int32_t port, int& fd) {
    if (port != kPortHelperPort || ::access(path, X_OK) != 0) return ENOENT;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return ENOENT;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate loses the close-on-exec flag and so survives into the helper.
    posix_spawn_file_actions_adddup2(&actions, pair[1], kPortHelperChannelFd);
    std::string portText = std::to_string(port);
    char* argv[] = {const_cast<char*>(kPortHelperName), portText.data(), nullptr};
    pid_t child = 0;
    int spawned = posix_spawn(&child, path, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pair[1]);
    int32_t status = ENOENT;
    int received = -1;
    if (spawned == 0) {
        // The parent has closed its copy of the child's end, so a helper that dies early shows as
        // end of data at once, not after 5000 ms.
        if (!receiveListeningSocket(pair[0], kHelperAnswerMs, status, received)) status = ENOENT;
        int ignored;
        ::waitpid(child, &ignored, 0);
    }
    ::close(pair[0]);
    // On failure the caller's fd is left untouched.
    if (status == 0) fd = received;
    return status;
}
