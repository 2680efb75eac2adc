// The socket's two line readers, its read-ahead buffer, connecting, time-outs
// and abort, against small scripted servers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <arpa/inet.h>
#include <netdb.h>
#include <thread>
#include "net/Socket.h"
#include "platform/SystemError.h"
#include "tests/net/Dialogue.h"
#include "tests/net/FakeServer.h"
#include "tests/support/LineCases.h"
#include "net/Pop3Client.h"

namespace {

// Connects a fresh socket to the fake server.
void connectTo(Socket& socket, const FakeServer& server) {
    ASSERT_EQ(socket.create(), 0);
    socket.port = static_cast<uint16_t>(server.port());
    ASSERT_EQ(socket.connect("127.0.0.1"), 0);
}

// What is still waiting after a read, up to the peer's close.
std::string rest(Socket& socket) {
    std::string all;
    char buffer[256];
    size_t n;
    while (socket.read(buffer, sizeof buffer, n, false) && n > 0) all.append(buffer, n);
    return all;
}

struct ReplyCase {
    const char* sent;      // all bytes, in one write, then the server closes
    int result;
    const char* line;
    const char* left;      // what the next reads see
};

}  // namespace

TEST(SocketReplyLine, TerminatorsAndWhatIsConsumed) {
    const ReplyCase cases[] = {
        {"abc\r\nNEXT", 0, "abc", "NEXT"},               // exactly five bytes consumed
        {"a\nb\r\n", 0, "a\nb", ""},                      // a CR LF anywhere wins over a lone LF
        {"a\nb", 0, "a", "b"},                            // no CR LF: the lone LF ends it
        {"a\rb", 0, "a", "b"},                            // the lone CR likewise
        {"a\rb\r\nc", 0, "a\rb", "c"},
        {"\r\nx", 0, "", "x"},
        {"abc\r", 0, "abc", ""},                          // CR as the last byte, then the close
        {"", 1, "", ""},                                  // closed before any byte
        {"no end", 1, "", ""},                            // closed in the middle of the line
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.sent)));
        FakeServer server([&](FakeConnection& connection) { connection.send(c.sent); });
        Socket socket;
        connectTo(socket, server);
        server.join();   // every byte is waiting, the peer has closed
        String line("junk");
        EXPECT_EQ(socket.readReplyLine(line, 1021), c.result);
        if (c.result == 0) {
            EXPECT_EQ(line.str(), c.line);
            EXPECT_EQ(rest(socket), c.left);
        }
    }
}

TEST(SocketReplyLine, CrLfSplitAcrossTwoArrivals) {
    FakeServer server([](FakeConnection& connection) {
        connection.send("+OK ready\r");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        connection.send("\n+OK two\r\n");
    });
    Socket socket;
    connectTo(socket, server);
    String line;
    ASSERT_EQ(socket.readReplyLine(line, 1021), 0);
    EXPECT_EQ(line.str(), "+OK ready");
    ASSERT_EQ(socket.readReplyLine(line, 1021), 0);
    EXPECT_EQ(line.str(), "+OK two");
}

TEST(SocketReplyLine, LengthLimit) {
    std::string fits(1021, 'x');
    std::string tooLong(1022, 'y');
    FakeServer server([&](FakeConnection& connection) { connection.send(fits + "\r\n" + tooLong + "\r\n"); });
    Socket socket;
    connectTo(socket, server);
    String line;
    ASSERT_EQ(socket.readReplyLine(line, 1021), 0);
    EXPECT_EQ(line.size(), 1021u);
    EXPECT_EQ(socket.readReplyLine(line, 1021), Socket::kReplyLineMissing);
}

TEST(SocketLineStream, OnlyCrLfEndsAMessageLine) {
    std::string huge(300000, 'h');   // far beyond any buffer, and the read-ahead
    FakeServer server([&](FakeConnection& connection) {
        connection.send("a\r\nb\rc\nd\r\n\r\n" + huge + "\r\nlast");
    });
    Socket socket;
    connectTo(socket, server);
    String line;
    ASSERT_TRUE(socket.readLine(line));
    EXPECT_EQ(line.str(), "a");
    ASSERT_TRUE(socket.readLine(line));
    EXPECT_EQ(line.str(), "b\rc\nd");
    ASSERT_TRUE(socket.readLine(line));
    EXPECT_EQ(line.str(), "");
    ASSERT_TRUE(socket.readLine(line));
    EXPECT_EQ(line.str(), huge);
    EXPECT_FALSE(socket.readLine(line));   // the data ends without CR LF
    EXPECT_EQ(line.str(), "last");
    EXPECT_FALSE(socket.readLine(line));
    EXPECT_EQ(line.str(), "");
}

TEST(SocketLineStream, KeepsTheLineRule) {
    for (const LineCase& c : lineCases()) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes.substr(0, 40)));
        FakeServer server([&](FakeConnection& connection) { connection.send(c.bytes); });
        Socket socket;
        connectTo(socket, server);
        EXPECT_EQ(readEveryLine(socket), c.lines);
        String line("x");
        EXPECT_FALSE(socket.readLine(line));   // and it stays at its end
        EXPECT_EQ(line.str(), "");
    }
}

// A response's lines are whole lines (the "." line ends it), so the client
// gives every one as terminated and then false with nothing.
TEST(Pop3ClientLineStream, KeepsTheLineRule) {
    for (const LineCase& c : lineCases()) {
        bool allTerminated = true;
        std::string response = "+OK\r\n";
        for (const auto& [text, terminated] : c.lines) {
            allTerminated = allTerminated && terminated;
            response += (text.starts_with(".") ? "." : "") + text + "\r\n";
        }
        if (!allTerminated) continue;
        SCOPED_TRACE(::testing::PrintToString(c.bytes.substr(0, 40)));
        Dialogue d;
        d.greeting = "+OK ready\r\n";
        d.replies = {response + ".\r\n"};
        Pop3Client client;
        client.setUp("test", "127.0.0.1", "anna", "s3cret", d.start()->port());
        ASSERT_EQ(client.connect(), 0);
        ASSERT_EQ(client.retrieve(1), 0);
        EXPECT_EQ(readEveryLine(client), c.lines);
        EXPECT_FALSE(client.readFailed());
    }
}

TEST(SocketLineStream, ReplyLinesAndMessageLinesShareOneStream) {
    // Fed one byte at a time, the two readers still see the stream in order.
    const std::string data = "+OK 2 lines\r\nfirst\r\nsecond\r\n+OK next\r\n";
    FakeServer server([&](FakeConnection& connection) {
        for (char c : data) {
            connection.send(std::string(1, c));
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    Socket socket;
    connectTo(socket, server);
    String line;
    ASSERT_EQ(socket.readReplyLine(line, 1021), 0);
    EXPECT_EQ(line.str(), "+OK 2 lines");
    ASSERT_TRUE(socket.readLine(line));
    EXPECT_EQ(line.str(), "first");
    char peeked[3] = {};
    size_t n;
    ASSERT_TRUE(socket.read(peeked, 2, n, true));
    ASSERT_GE(n, 1u);
    EXPECT_EQ(peeked[0], 's');
    ASSERT_TRUE(socket.readLine(line));
    EXPECT_EQ(line.str(), "second");
    ASSERT_EQ(socket.readReplyLine(line, 1021), 0);
    EXPECT_EQ(line.str(), "+OK next");
}

TEST(SocketState, PeerCloseIsSeenByIsAliveAndAtEnd) {
    FakeServer server([](FakeConnection& connection) { connection.send("x"); });
    Socket socket;
    connectTo(socket, server);
    server.join();
    EXPECT_TRUE(socket.isAlive());   // a byte is still waiting
    EXPECT_EQ(socket.bytesAvailable(), 1);
    char c;
    size_t n;
    ASSERT_TRUE(socket.read(&c, 1, n, false));
    EXPECT_FALSE(socket.isAlive());
    EXPECT_TRUE(socket.atEnd());
}

TEST(SocketConnect, DottedAddressRefusedAndUnknownName) {
    // A port that nobody listens on: take one and let it go.
    int port;
    { FakeServer probe([](FakeConnection&) {}); port = probe.port(); Socket s; s.create(); s.port = static_cast<uint16_t>(port); s.connect("127.0.0.1"); }
    Socket refused;
    ASSERT_EQ(refused.create(), 0);
    refused.port = static_cast<uint16_t>(port);
    EXPECT_EQ(refused.connect("127.0.0.1"), ECONNREFUSED);

    Socket unknown;
    ASSERT_EQ(unknown.create(), 0);
    unknown.port = 110;
    EXPECT_EQ(unknown.connect("no-such-host.invalid"), EINVAL);
    EXPECT_FALSE(unknown.lookupError().isEmpty());
}

TEST(SocketTimeouts, SilentServerEndsWithTimedOut) {
    FakeServer server([](FakeConnection& connection) { connection.readAll(); });
    Socket socket;
    connectTo(socket, server);
    socket.setTimeouts(Socket::kDefaultConnectTimeoutMs, 200);
    String line;
    EXPECT_EQ(socket.readReplyLine(line, 1021), ETIMEDOUT);
    EXPECT_EQ(systemErrorText(ETIMEDOUT).str(), std::strerror(ETIMEDOUT));
    socket.close();
}

TEST(SocketAbort, AnotherThreadEndsABlockedReadAtOnce) {
    FakeServer server([](FakeConnection& connection) { connection.readAll(); });
    Socket socket;
    connectTo(socket, server);   // default time-outs: only abort can end the wait
    std::atomic<int64_t> abortedAt{0};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        abortedAt = std::chrono::steady_clock::now().time_since_epoch().count();
        socket.abort();
    });
    String line;
    int32_t rc = socket.readReplyLine(line, 1021);
    int64_t returnedAt = std::chrono::steady_clock::now().time_since_epoch().count();
    stopper.join();
    EXPECT_EQ(rc, ECONNABORTED);
    EXPECT_FALSE(socket.isAlive());
    std::printf("abort ended the blocked read after %.3f ms\n", (returnedAt - abortedAt.load()) / 1e6);
}

TEST(SocketListener, AcceptsAConnectionAndAbortEndsTheWait) {
    Socket listener;
    ASSERT_EQ(listener.create(), 0);
    listener.port = 0;   // any free port
    ASSERT_EQ(listener.bind(), 0);
    ASSERT_EQ(listener.listen(), 0);
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(listener.handle(), reinterpret_cast<sockaddr*>(&address), &length), 0);

    std::thread peer([&] {
        Socket client;
        client.create();
        client.port = ntohs(address.sin_port);
        if (client.connect("127.0.0.1") == 0) client.sendLine("hello");
    });
    Socket accepted;
    ASSERT_EQ(listener.accept(accepted), 0);
    String line;
    EXPECT_TRUE(accepted.readLine(line));
    EXPECT_EQ(line.str(), "hello");
    peer.join();

    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        listener.abort();
    });
    Socket never;
    EXPECT_EQ(listener.accept(never), ECONNABORTED);
    stopper.join();
}

TEST(SocketHosts, NamesAndAddresses) {
    EXPECT_FALSE(Socket::localHostName().isEmpty());
    String dotted;
    ASSERT_TRUE(Socket::addressOfHost("localhost", dotted));
    EXPECT_EQ(dotted.str().rfind("127.", 0), 0u) << dotted.str();
    EXPECT_FALSE(Socket::addressOfHost("no-such-host.invalid", dotted));
    String name;
    EXPECT_FALSE(Socket::hostOfAddress("not an address", name));
}

namespace {

// A listener whose queue (backlog 0) is full after one connection that is
// never accepted: further connects get no answer to their SYN.
struct FullListener {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    uint16_t port = 0;
    Socket first;
    FullListener() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd, 0);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        first.create();
        first.port = port;
        first.connect("127.0.0.1");
    }
    ~FullListener() { ::close(fd); }
};

}  // namespace

TEST(SocketTimeouts, ConnectWithoutAnswerTimesOutOrIsAborted) {
    FullListener full;
    Socket late;
    ASSERT_EQ(late.create(), 0);
    late.port = full.port;
    late.setTimeouts(200, Socket::kDefaultIdleTimeoutMs);
    EXPECT_EQ(late.connect("127.0.0.1"), ETIMEDOUT);

    Socket aborted;   // the default 30 s connect time-out: only abort ends it
    ASSERT_EQ(aborted.create(), 0);
    aborted.port = full.port;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        aborted.abort();
    });
    EXPECT_EQ(aborted.connect("127.0.0.1"), ECONNABORTED);
    stopper.join();
}

// isAlive is asked from other threads (is the mailbox connected?) while the
// owner reads: data that arrives and is read in between must not make a
// live connection look closed.
TEST(SocketState, IsAliveOnAnotherThreadWhileTheOwnerReadsStaysTrue) {
    constexpr int kLines = 20000;
    FakeServer server([](FakeConnection& connection) {
        for (int i = 0; i < kLines; ++i)
            if (!connection.send("riga\r\n")) return;
        connection.readLine();   // the reader's "fine": only then the close
    });
    Socket socket;
    connectTo(socket, server);
    std::atomic<bool> read{false};
    std::thread owner([&] {
        String line;
        for (int i = 0; i < kLines && socket.readLine(line); ++i) {
        }
        read = true;
        socket.sendLine("fine");
    });
    int looksClosed = 0;
    // The server closes only after the "fine" that follows `read`: a false
    // answer while `read` is still unset was wrong.
    while (!read.load())
        if (!socket.isAlive() && !read.load()) ++looksClosed;
    owner.join();
    server.join();
    EXPECT_EQ(looksClosed, 0);
}
