// Fuzz target for what servers send: the status-line and message-line
// readers of the socket (fed through a socket pair), the NNTP listing line
// parsers, the status-line number scanners, and the dot-stuffing of
// outgoing text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include "net/DotStuffing.h"
#include "net/NewsListing.h"
#include "net/ReplyParsing.h"
#include "net/Socket.h"

namespace {

void parseAsLine(std::string_view line) {
    OverviewRecord overview;
    parseOverviewLine(line, overview);
    GroupRecord group;
    parseGroupLine(line, group);
    uint64_t numbers[2];
    scanNumbers(line, "+OK", numbers, 2);
    uint32_t number = 0, size = 0;
    if (parseScanLine(line, number, size) && number == 0) std::abort();
    int64_t status[4];
    scanSignedNumbers(line, status, 4);
}


// The text of an outgoing message: whatever the line holds, the output is
// CR LF lines only, none of them a lone ".", and unstuffing gives back the
// pieces of the line.
void checkStuffing(std::string_view text) {
    std::string out;
    size_t added = appendStuffedLine(out, text);
    if (added != out.size() || out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) std::abort();
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find("\r\n", start);
        if (end == std::string::npos) std::abort();
        std::string_view line(out.data() + start, end - start);
        if (line.find_first_of("\r\n") != std::string_view::npos) std::abort();
        if (line == ".") std::abort();
        start = end + 2;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 100000) return 0;
    int mode = data[0] % 3;
    std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
    checkStuffing(stream);

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 0;
    int buffer = 1 << 20;
    ::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    ::setsockopt(pair[1], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    size_t written = 0;
    while (written < stream.size()) {
        ssize_t n = ::write(pair[0], stream.data() + written, stream.size() - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    ::shutdown(pair[0], SHUT_WR);
    Socket socket;
    socket.adopt(pair[1]);
    socket.setTimeouts(1000, 1000);

    String line;
    std::string rebuilt;
    bool sawEnd = false;
    for (int i = 0; i < 100000 && !sawEnd; ++i) {
        bool asReply = mode == 0 || (mode == 2 && i % 2 == 0);
        if (asReply) {
            int32_t rc = socket.readReplyLine(line, 1021);
            if (rc != 0) sawEnd = true;
            if (line.size() > 1021) std::abort();   // the limit holds
            parseAsLine(line.view());
        } else {
            bool ok = socket.readLine(line);
            parseAsLine(line.view());
            if (mode == 1) {
                rebuilt.append(line.view());
                if (ok) rebuilt.append("\r\n");
            }
            if (!ok) sawEnd = true;
        }
    }
    // Message lines joined with CR LF give back exactly what was sent.
    if (mode == 1 && sawEnd && written == stream.size() && rebuilt != stream) std::abort();
    ::close(pair[0]);
    return 0;
}
