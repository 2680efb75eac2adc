// The port helper hands a listening socket on the default chat port back to
// the program, and binds nothing else.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include "chat/PortHelper.h"

TEST(PortHelper, HandsOverAListeningSocketOnTheDefaultPortOnly) {
    int fd = -1;
    EXPECT_EQ(bindWithPortHelper(KESTO_CHAT_PORT_HELPER, 112, fd), ENOENT);
    EXPECT_EQ(bindWithPortHelper("/nonexistent/kesto-chat-port", 111, fd), ENOENT);
    int32_t rc = bindWithPortHelper(KESTO_CHAT_PORT_HELPER, 111, fd);
    if (rc == EADDRINUSE || rc == EACCES) GTEST_SKIP() << "port 111 is not free here (" << rc << ")";
    ASSERT_EQ(rc, 0);
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    EXPECT_EQ(ntohs(bound.sin_port), 111);
    int listening = 0;
    length = sizeof listening;
    ASSERT_EQ(::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length), 0);
    EXPECT_EQ(listening, 1);
    ::close(fd);
}
