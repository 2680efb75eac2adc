// The real listener on loopback: the bytes a peer writes and the text that
// is delivered, the peers that misbehave, and the names given to senders.
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include "chat/ChatSenderName.h"
#include "chat/MessageListener.h"
#include "config/AddressBook.h"
#include "tests/chat/ChatTestSupport.h"

namespace {

// Gives each test a started listener on loopback with its own empty address book and name tables.
// Those tables can be filled by a test, but are not here, so senders keep their bare address as
// name.
class ListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Port 0 lets the system choose a free port, which is known only after the start;
        // boundPort then tells it.
        listener.setup(0, &sink, &book);
        listener.setLocalAddress("127.0.0.1");
        listener.setResolver(&resolver);
        ASSERT_EQ(listener.start(), 0);
        port = listener.boundPort();
        ASSERT_GT(port, 0);
    }
    void TearDown() override { listener.stop(2000); }

    AddressBook book;
    TableResolver resolver;
    RecordingSink sink;
    // Declared after the book, resolver and sink it points to, so it is destroyed before them.
    MessageListener listener;
    int port = 0;
};

TEST_F(ListenerTest, DeliversExactlyTheTextOfEachWire) {
    struct Case {
        std::string wire, text;
    } table[] = {
        {"\r\n--EOF--\r\n", ""},
        {"Ciao\r\na domani\r\n--EOF--\r\n", "Ciao\r\na domani"},
        {"sopra\r\n--EOF--\r\nsotto\r\n--EOF--\r\n", "sopra"},
        {"fine riga\r\n\r\n--EOF--\r\n", "fine riga\r\n"},
        {"cr\rlf\nfine\r\n--EOF--\r\n", "cr\r\nlf\r\nfine"},
        {std::string(1021, 'a') + "\r\n--EOF--\r\n", std::string(1021, 'a')},
        {"prima\r\n" + std::string(1022, 'b') + "\r\n--EOF--\r\n", "prima"},
    };
    // The connections are made one after the other, and the comparison below expects the
    // deliveries in that same order.
    for (const Case& c : table) ASSERT_TRUE(sendRaw(port, c.wire));
    ASSERT_TRUE(sink.waitFor(std::size(table)));
    auto got = sink.messages();
    for (size_t i = 0; i < std::size(table); ++i) {
        EXPECT_EQ(got[i].text, table[i].text) << "case " << i;
        // The address itself, since neither a contact nor a reverse name matches.
        EXPECT_EQ(got[i].name, "127.0.0.1");
    }
    EXPECT_TRUE(listener.isRunning());   // the over-long line ended only its own message
}

TEST_F(ListenerTest, HostilePeersNeitherStopNorHoldTheListener) {
    // The time-out is changed between two runs of the same listener. The new start may bind
    // another port, so port is read again below.
    listener.requestStop();
    listener.join();
    listener.setReadTimeoutMs(200);
    ASSERT_EQ(listener.start(), 0);
    port = listener.boundPort();

    // Closes before the end line: what came is delivered.
    ASSERT_TRUE(sendRaw(port, "a meta"));
    // A port scan: connections that bring nothing deliver nothing.
    for (int i = 0; i < 50; ++i) {
        // Opened and closed without a byte. If these were delivered as empty texts, the count of
        // exactly three messages below would fail.
        int fd = connectTo("127.0.0.1", port);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    // Connects and stays silent: dropped at the read time-out.
    int silent = connectTo("127.0.0.1", port);
    ASSERT_GE(silent, 0);
    // Ten megabytes: cut at the cap.
    std::thread flood([&] {
        int fd = connectTo("127.0.0.1", port);
        std::string line(1000, 'z');
        line += "\r\n";
        // Lines of 1002 bytes with their break, far past the cap in total. A failed write ends the
        // loop, since the listener may close the connection before all is sent.
        for (size_t sent = 0; fd >= 0 && sent < 10u * 1024 * 1024; sent += line.size())
            if (!writeAll(fd, line)) break;
        if (fd >= 0) ::close(fd);
    });
    ASSERT_TRUE(sendRaw(port, "dopo tutto\r\n--EOF--\r\n"));
    // Three messages are due: the one cut short, the truncated flood and the last regular one. The
    // silent connection is still open here and must not hold the others up.
    ASSERT_TRUE(sink.waitFor(3, 20000));
    flood.join();
    ::close(silent);

    auto got = sink.messages();
    ASSERT_EQ(got.size(), 3u);
    // Sent before the flood started, so its place is fixed.
    EXPECT_EQ(got[0].text, "a meta");
    bool sawTruncated = false, sawLast = false;
    // The flood and the last message come from two threads and may arrive in either order, so both
    // are looked for.
    for (size_t i = 1; i < got.size(); ++i) {
        if (got[i].text == "dopo tutto") sawLast = true;
        const std::string tail = "\r\n(Kesto) messaggio troncato";
        // The size is checked first because the subtraction is unsigned and would wrap around for
        // a shorter text.
        if (got[i].text.size() > tail.size() && got[i].text.compare(got[i].text.size() - tail.size(), tail.size(), tail) == 0) {
            sawTruncated = true;
            // At most the 1 MiB cap plus the truncation line with its leading break.
            EXPECT_LE(got[i].text.size(), 1024u * 1024 + tail.size());
            // The first line must have come through whole: 1000 characters and its CR LF make
            // 1002.
            EXPECT_EQ(got[i].text.substr(0, 1002), std::string(1000, 'z') + "\r\n");
        }
    }
    EXPECT_TRUE(sawTruncated);
    EXPECT_TRUE(sawLast);
    EXPECT_TRUE(listener.isRunning());
}

TEST_F(ListenerTest, BurstOfSendersLosesNothing) {
    constexpr int kSenders = 8, kEach = 50;
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s)
        senders.emplace_back([&, s] {
            // The result of sendRaw is not looked at; a failed send shows up as a missing message
            // in the count. The numbers run from 0 to 399 without repeats.
            for (int i = 0; i < kEach; ++i) sendRaw(port, "m" + std::to_string(s * kEach + i) + "\r\n--EOF--\r\n");
        });
    for (auto& t : senders) t.join();
    ASSERT_TRUE(sink.waitFor(kSenders * kEach, 20000));
    // Exactly 8 * 50 = 400, so a message delivered twice would fail as well.
    EXPECT_EQ(sink.messages().size(), size_t(kSenders * kEach));
}

TEST_F(ListenerTest, StopEndsTheListenerAndFreesThePort) {
    EXPECT_EQ(listener.stop(2000), 0);
    EXPECT_FALSE(listener.isRunning());
    // A refused connection gives -1. TearDown then stops the listener a second time, which must do
    // no harm.
    EXPECT_LT(connectTo("127.0.0.1", port), 0);
}

TEST(MessageListener, APortTakenIsReportedAtStart) {
    RecordingSink sink;
    MessageListener first, second;
    first.setup(0, &sink, nullptr);
    first.setLocalAddress("127.0.0.1");
    ASSERT_EQ(first.start(), 0);
    // Given the port the first listener really holds, so the clash is certain.
    second.setup(first.boundPort(), &sink, nullptr);
    second.setLocalAddress("127.0.0.1");
    // The bind error comes back from start itself, as an errno value, and no thread is left
    // running.
    EXPECT_EQ(second.start(), EADDRINUSE);
    EXPECT_FALSE(second.isRunning());
    first.stop(2000);
}

TEST(ChatSenderName, ContactsThenConfirmedHostNameThenAddress) {
    AddressBook book;
    book.add(new Contact{"Anna", "", "10.0.0.5", ""});
    book.add(new Contact{"Bruno", "", "pc-bruno.lan", ""});
    // A contact without a computer must not match a sender whose address is empty.
    book.add(new Contact{"Nessuno", "", "", ""});
    TableResolver r;
    r.reverse = {{"10.0.0.6", "PC-Bruno.LAN"}, {"10.0.0.7", "pc-carla.lan"}, {"10.0.0.8", "pc-bruno.lan"},
                 {"10.0.0.5", "ignored"}};
    // The table compares names exactly, so both spellings of Bruno's host are listed. For
    // pc-carla.lan the sender's address is only the second one, which is enough to confirm the
    // name.
    r.forward = {{"PC-Bruno.LAN", {"10.0.0.6"}}, {"pc-carla.lan", {"10.0.0.1", "10.0.0.7"}},
                 {"pc-bruno.lan", {"10.0.0.6"}}};
    struct {
        const char* address;
        const char* name;
    } table[] = {
        {"10.0.0.5", "Anna"},           // computer given as address
        {"10.0.0.6", "Bruno"},          // host name in another letter case
        {"10.0.0.7", "pc-carla.lan"},   // a host that is no contact
        {"10.0.0.8", "10.0.0.8"},       // reverse name that does not lead back
        {"10.0.0.9", "10.0.0.9"},       // no reverse name
        {"", ""},                       // peer address unknown
    };
    for (const auto& c : table) EXPECT_EQ(chatSenderName(c.address, &book, r).str(), c.name) << c.address;
}

}  // namespace
