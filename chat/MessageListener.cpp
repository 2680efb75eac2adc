/*
 * Receives chat messages on a thread that serves one connection after another. start() opens the
 * listening socket on the caller's thread, and run() then polls it together with a wake pipe. Each
 * accepted connection goes to handleConnection(), which feeds a ChatTextReader until the message
 * ends, finds the sender's name and calls the sink. A stop sets the flag, writes to the pipe and
 * cancels the sink's wait, so whichever wait the thread is in can end.
 */
#include "chat/MessageListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include "chat/ChatDiagnostic.h"
#include "chat/ChatResolver.h"
#include "chat/ChatSenderName.h"
#include "chat/ChatTextReader.h"
#include "chat/ChatWire.h"
#include "chat/PortHelper.h"

namespace {

constexpr size_t kReceiveChunk = 64 * 1024;

// Accept failures that concern one connection only; the listener goes on.
bool isPassingAcceptError(int error) {
    return error == EINTR || error == EAGAIN || error == EWOULDBLOCK || error == ECONNABORTED || error == EPROTO ||
           error == ENETDOWN || error == ENOPROTOOPT || error == EHOSTDOWN || error == ENONET ||
           error == EHOSTUNREACH || error == EOPNOTSUPP || error == ENETUNREACH;
}

String dotted(const sockaddr_in& peer) {
    if (peer.sin_family != AF_INET) return String();
    char text[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text)) return String();
    return String(text);
}

}  // namespace

MessageListener::MessageListener() : readTimeoutMs_(chatwire::kReadTimeoutMs) {
    // Non-blocking at both ends: wake() cannot hang on a full pipe, and the drain in start() ends
    // when the pipe is empty.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = pipeFds[0];
        wakeWrite_ = pipeFds[1];
    }
}

MessageListener::~MessageListener() {
    // The thread must have ended before the descriptors are closed, because run() polls them.
    requestStop();
    join();
    closeSocket();
    if (wakeRead_ >= 0) ::close(wakeRead_);
    if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

void MessageListener::setup(int32_t port, ChatMessageSink* sink, AddressBook* book) {
    port_ = port;
    sink_ = sink;
    book_ = book;
    setName("MessageListener");
}

int32_t MessageListener::openSocket() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        // errno is saved first, since the calls that follow may change it.
        int error = errno;
        writeChatDiagnostic(name(), "Cannot startup message listener service.", error);
        return error;
    }
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(port_));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!localAddress_.isEmpty() && inet_pton(AF_INET, localAddress_.c_str(), &local.sin_addr) != 1) {
        ::close(fd);
        writeChatDiagnostic(name(), "Cannot bind socket", EINVAL);
        return EINVAL;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        int error = errno;
        ::close(fd);
        // A port below 1024 needs a privilege the program itself does not
        // hold: the installed port helper binds it and hands the socket over.
        int32_t helped = ENOENT;
        // The helper binds every local address, so it is no substitute when one particular address
        // was asked for. On success fd is replaced by a socket that already listens, which is why
        // listen() is called only in the other branch.
        if (error == EACCES && localAddress_.isEmpty()) helped = bindThroughPortHelper(port_, fd);
        if (helped != 0) {
            // ENOENT means that no helper could answer, so the original bind error is the one
            // reported.
            if (helped != ENOENT) error = helped;
            writeChatDiagnostic(name(), "Cannot bind socket", error);
            return error;
        }
    } else if (::listen(fd, SOMAXCONN) != 0) {
        int error = errno;
        ::close(fd);
        writeChatDiagnostic(name(), "Cannot go in listen mode", error);
        return error;
    }
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    // Asks the system for the port, because with port 0 the system picks one.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0) boundPort_ = ntohs(bound.sin_port);
    listenFd_ = fd;
    return 0;
}

void MessageListener::closeSocket() {
    if (listenFd_ >= 0) ::close(listenFd_);
    // Resetting to -1 makes a second call harmless; run(), start() and the destructor may each
    // close the socket.
    listenFd_ = -1;
    boundPort_ = 0;
}

int32_t MessageListener::start() {
    if (isRunning()) return EBUSY;
    join();
    closeSocket();
    char drain[64];
    // run() never reads the pipe, so a byte left from an earlier stop would make every poll() of
    // the new thread return at once.
    while (wakeRead_ >= 0 && ::read(wakeRead_, drain, sizeof drain) > 0) {
    }
    int32_t rc = openSocket();
    failedToOpen_ = rc != 0;
    if (rc != 0) return rc;
    rc = Thread::start();
    if (rc != 0) closeSocket();
    return rc;
}

void MessageListener::wake() {
    if (wakeWrite_ >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &byte, 1);
    }
}

int32_t MessageListener::requestStop() {
    // The flag is set before the wake-up, so the woken thread finds it when it looks.
    Runnable::requestStop();
    wake();
    if (sink_) sink_->cancelPending();
    return 0;
}

void MessageListener::onTerminate() {
    wake();
    if (sink_) sink_->cancelPending();
}

void MessageListener::run() {
    int32_t status = 0;
    while (!isStopRequested()) {
        pollfd waits[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        int n = ::poll(waits, 2, -1);
        // Tested before anything else, so a connection that arrives together with the stop is not
        // accepted.
        if (isStopRequested()) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            status = errno;
            writeChatDiagnostic(name(), "Accept failed.", status);
            break;
        }
        if (!(waits[0].revents & POLLIN)) continue;
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            int error = errno;
            if (isPassingAcceptError(error)) continue;
            status = error;
            writeChatDiagnostic(name(), "Accept failed.", error);
            break;
        }
        handleConnection(fd, dotted(peer));
        // Counted after the sink has returned, so a reader of the count knows that those messages
        // were delivered.
        handled_.fetch_add(1);
    }
    closeSocket();
    exitCode_ = status;
}

void MessageListener::handleConnection(int fd, const String& peerAddress) {
    ChatTextReader reader(chatwire::kMaxTextBytes);
    // Kept off the stack because of its 64 KB, and one per thread, so two listeners do not share
    // it.
    static thread_local char buffer[kReceiveChunk];
    while (!reader.finished()) {
        pollfd waits[2] = {{fd, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        // The time-out measures silence: each arrival starts a new wait.
        int n = ::poll(waits, 2, readTimeoutMs_);
        if (n < 0 && errno == EINTR) continue;
        // Time-out, poll failure and stop all end the message here, and the text read so far is
        // still delivered.
        if (n <= 0 || isStopRequested()) {
            reader.endOfData();
            break;
        }
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            reader.feed(buffer, static_cast<size_t>(got));
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            reader.endOfData();
        }
    }
    // A connection that sends just the end line still counts and delivers an empty text.
    if (reader.receivedAny()) {
        String sender = chatSenderName(peerAddress, book_, resolver_ ? *resolver_ : systemChatResolver());
        if (sink_) sink_->onChatMessage(sender, reader.text());
    }
    ::close(fd);
}
