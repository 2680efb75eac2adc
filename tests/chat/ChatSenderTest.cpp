// Sending: the bytes on the wire, the recipient's alias turned into its
// computer, the progress texts, and the echo of what was delivered.
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "chat/ChatSender.h"
#include "config/AddressBook.h"
#include "tests/chat/ChatTestSupport.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/LoopbackServer.h"

namespace {

// Takes both the progress and the echo of a sender. The sender's thread calls it, so the lists are
// locked; the plain numbers are read only after the join.
struct Recorder : ChatProgress, ChatEcho {
    std::mutex mutex;
    std::vector<std::string> texts, echoes;
    int progress = 0;
    // -1 means that complete was not called, as against 0 for a failure and 1 for success.
    int completed = -1;
    void reset() override {}
    void setText(const String& t) override { std::lock_guard<std::mutex> h(mutex); texts.push_back(t.str()); }
    void setProgress(int p) override { progress = p; }
    void complete(bool s) override { completed = s; }
    void echoSent(const String& t) override { std::lock_guard<std::mutex> h(mutex); echoes.push_back(t.str()); }
};

// Keeps every byte of one connection until the peer closes.
std::string captureOne(int fd) {
    std::string bytes;
    char buffer[4096];
    // recv gives 0 when the peer closes and a negative number on an error; both end the loop.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) bytes.append(buffer, size_t(n));
    ::close(fd);
    return bytes;
}

TEST(ChatSender, WritesTheTextAndEndLineToTheContactsComputer) {
    std::string captured;
    // Port 0 is not asked for here: the server picks its port, and the sender is pointed at it
    // through the setup.
    LoopbackServer server([&](int fd) { captured = captureOne(fd); }, LoopbackServer::Connections::One);
    int port = server.port();
    AddressBook book;
    // The sender is given only the alias "Anna"; the connection can reach the server only if the
    // alias is turned into 127.0.0.1.
    book.add(new Contact{"Anna", "", "127.0.0.1", ""});
    Recorder r;
    ChatSendSetup setup;
    setup.book = &book;
    setup.sendPort = port;
    setup.echo = &r;
    ChatSender sender("Anna", "Ciao\r\na domani", setup, &r);
    ASSERT_EQ(sender.start(), 0);
    // The server's handler writes captured, so it must be finished before the text is compared.
    server.join();
    sender.join();
    EXPECT_EQ(captured, "Ciao\r\na domani\r\n--EOF--\r\n");
    EXPECT_TRUE(sender.delivered());
    EXPECT_EQ(r.texts, (std::vector<std::string>{"Connessione in corso...", "Invio messaggio in corso...", "Messaggio inviato."}));
    EXPECT_EQ(r.progress, 100);
    EXPECT_EQ(r.completed, 1);
    // The echo is the text as typed, without the end line that went over the wire.
    EXPECT_EQ(r.echoes, (std::vector<std::string>{"Ciao\r\na domani"}));
}

TEST(ChatSender, AFailedConnectionSaysSoAndEchoesNothing) {
    int port = 0;
    // Opened only to learn a port number that was free a moment ago; once closed, connecting to it
    // is refused.
    int listenFd = listenOnLoopback(&port);
    ::close(listenFd);   // nobody listens there now
    Recorder r;
    ChatSendSetup setup;
    setup.sendPort = port;
    setup.echo = &r;
    // An empty table makes the second host fail to resolve without asking a real name server.
    TableResolver none;
    setup.resolver = &none;
    for (const char* host : {"127.0.0.1", "nessun-host.invalid"}) {
        r.texts.clear();
        ChatSender sender(host, "x", setup, &r);
        ASSERT_EQ(sender.start(), 0);
        sender.join();
        EXPECT_FALSE(sender.delivered());
        // Only the last text counts; a refused connection and an unknown name end with the same
        // wording.
        EXPECT_EQ(r.texts.back(), std::string("Connessione fallita a ") + host + ".");
        EXPECT_EQ(r.completed, 0);
    }
    EXPECT_TRUE(r.echoes.empty());
    EXPECT_FALSE(sendChatAndWait("127.0.0.1", "x", setup));
}

}  // namespace
