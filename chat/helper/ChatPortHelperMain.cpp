// kesto-chat-port: binds the chat's default port on every local address,
// listens, and hands the socket to the program that started it (over
// descriptor 3), then ends. It is installed with the one privilege of binding
// low ports and does nothing else: no other port, no other input.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include "chat/PortHelper.h"

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "111") != 0) return 2;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int32_t status = fd < 0 ? errno : 0;
    if (status == 0) {
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(static_cast<uint16_t>(kPortHelperPort));
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || ::listen(fd, SOMAXCONN) != 0)
            status = errno;
    }
    bool sent = sendListeningSocket(kPortHelperChannelFd, status, fd);
    return sent && status == 0 ? 0 : 1;
}
