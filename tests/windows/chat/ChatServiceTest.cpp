// Two chats on loopback, one on 127.0.0.1 and one on 127.0.0.2 with the same
// ports, each the other's contact: chat requests with their automatic
// replies, several participants, the names senders get; then the service's
// starts, stops and the notice for a port it cannot have.
#include <gtest/gtest.h>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <chrono>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include "tests/chat/ChatTestSupport.h"
#include "tests/support/LoopbackListener.h"
#include "tests/ui/GuiTestSupport.h"
#include "tests/windows/chat/ChatTestApp.h"
#include "ui/Notifications.h"
#include "windows/chat/ChatMessages.h"
#include "windows/chat/ChatServiceImpl.h"
#include "windows/chat/ChatWindow.h"

namespace {

// The listener is closed before the return, so the number is not reserved: the caller should take
// the port straight away.
int freePort() {
    int port = 0;
    int fd = listenOnLoopback(&port);
    ::close(fd);
    return port;
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" in "aaa"
// gives 2. An empty part would match at every position, giving the length plus one.
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The visible chat request with this question, or null.
QWidget* requestDialog(const QString& question) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // A dialog that is closed but not yet deleted is still a top-level widget; skipping hidden
        // ones lets a null result mean that the request has left the screen.
        if (!top->isVisible() || top->windowTitle() != "Messaggio") continue;
        for (auto* e : top->findChildren<QPlainTextEdit*>())
            if (e->toPlainText() == question) return top;
    }
    return nullptr;
}

// The service is handed the app and the resolver, so it is declared last: members are destroyed in
// reverse order and it goes before both.
struct Side {
    ChatTestApp app;
    TableResolver resolver;
    std::unique_ptr<ChatServiceImpl> chat;

    // Sending and receiving share one port number, so two sides can talk only if opened with the
    // same port on different addresses. It does not start the service.
    void open(int port, const char* address) {
        app.config.chat.receivePort = port;
        app.config.chat.sendPort = port;
        chat = std::make_unique<ChatServiceImpl>(app);
        chat->setTestNetwork(address, &resolver);
    }
    ChatWindow& window() { return *chat->window(); }
    std::string history() { return window().historyText().str(); }
    // Acts as a user would: fills both fields, then posts the click on the send button. The post
    // does not wait for the sending, so tests must spin until the effect shows in a history.
    void send(const char* typed, const char* text) {
        gui::invoke([&] {
            window().setItemText(chatids::kContacts, typed);
            window().setItemText(chatids::kMessage, text);
        });
        window().post(WM_COMMAND, makeCommandParam(chatids::kSend, BN_CLICKED), 0);
    }
};

class TwoChats : public ::testing::Test {
protected:
    void SetUp() override {
        guiTestLoop();
        int port = freePort();
        // Aldo's machine knows Bea by address; Bea's knows Aldo by host name,
        // written in another letter case than the reverse name gives.
        aldo.app.book.add(new Contact{"Bea", "", "127.0.0.2", ""});
        bea.app.book.add(new Contact{"Aldo", "", "PC-ALDO", ""});
        bea.resolver.reverse = {{"127.0.0.1", "pc-aldo"}};
        bea.resolver.forward = {{"pc-aldo", {"127.0.0.1"}}, {"PC-ALDO", {"127.0.0.1"}}};
        aldo.open(port, "127.0.0.1");
        bea.open(port, "127.0.0.2");
        ASSERT_TRUE(aldo.chat->start());
        ASSERT_TRUE(bea.chat->start());
        // Bea's window is left hidden on purpose: that is what turns an incoming message into a
        // request. A test that wants direct delivery shows it first.
        aldo.chat->showWindow();
    }
    // A test may have stopped Bea's chat already, so stop() must bear a second call.
    void TearDown() override {
        aldo.chat->stop(2000);
        bea.chat->stop(2000);
    }

    // Declared before the two sides, so it outlives them.
    CountingTones tones;
    Side aldo, bea;
};

TEST_F(TwoChats, AHiddenWindowTurnsMessagesIntoRequestsAnsweredAutomatically) {
    const QString question = "Richiesta di chat da parte di 'Aldo'.";
    aldo.send("Bea", "ciao");
    QWidget* request = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (request = requestDialog(question)) != nullptr; }));
    ASSERT_TRUE(spinUntil([&] { return count(aldo.history(), "--Bea-- (Kesto) Richiesta in corso (10 secondi)...") == 1; }));
    EXPECT_EQ(count(bea.history(), "ciao"), 0u);   // shown only once accepted
    EXPECT_GT(tones.tones.load(), 0);

    for (auto* b : request->findChildren<QPushButton*>())
        if (b->text() == "OK") b->click();
    ASSERT_TRUE(spinUntil([&] { return count(aldo.history(), "--Bea-- (Kesto) Richiesta accettata...") == 1; }));
    ASSERT_TRUE(spinUntil([&] { return count(bea.history(), "--Aldo-- ciao") == 1; }));
    EXPECT_TRUE(bea.window().isVisible());

    // Hidden again, with a countdown that runs out at once.
    bea.window().post(WM_COMMAND, makeCommandParam(chatids::kClose, BN_CLICKED), 0);
    // The close is only posted. Sending before the window is really hidden could deliver the
    // message directly, with no request to expire.
    ASSERT_TRUE(spinUntil([&] { return !bea.window().isVisible(); }));
    bea.chat->setRequestTickMs(10);
    aldo.send("Bea", "di nuovo");
    ASSERT_TRUE(spinUntil([&] { return count(aldo.history(), "--Bea-- (Kesto) Richiesta scaduta...") == 1; }));
    // The history keeps the lines of both requests: two in progress, but still one accepted, so
    // the second was never accepted.
    EXPECT_EQ(count(aldo.history(), "Richiesta in corso"), 2u);
    EXPECT_EQ(count(aldo.history(), "Richiesta accettata"), 1u);
    EXPECT_EQ(count(bea.history(), "di nuovo"), 0u);
    // The sender's own echo carries an empty name and appears once per message, whether the
    // request was accepted or expired.
    EXPECT_EQ(count(aldo.history(), "---- ciao"), 1u);
    EXPECT_EQ(count(aldo.history(), "---- di nuovo"), 1u);
}

TEST_F(TwoChats, StoppingWhileARequestIsOnScreenEndsItAsExpired) {
    aldo.send("Bea", "ci sei?");
    ASSERT_TRUE(spinUntil([&] { return requestDialog("Richiesta di chat da parte di 'Aldo'.") != nullptr; }));
    auto started = std::chrono::steady_clock::now();
    bea.chat->stop(500);
    // The request announces 10 seconds, so ending within 3 shows that stop() cuts the countdown
    // short instead of waiting for it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_FALSE(bea.chat->listener().isRunning());
    ASSERT_TRUE(spinUntil([&] { return count(aldo.history(), "--Bea-- (Kesto) Richiesta scaduta...") == 1; }));
    EXPECT_EQ(requestDialog("Richiesta di chat da parte di 'Aldo'."), nullptr);
}

TEST_F(TwoChats, SeveralParticipantsGetOneConnectionAndOneEchoEach) {
    bea.chat->showWindow();
    uint64_t before = bea.chat->listener().connectionsHandled();
    aldo.window().participants().addAndSelect("Bea");
    // The typed address and the selected contact both lead to Bea's machine. They are not merged:
    // two deliveries, two echoes and two connections.
    aldo.send("127.0.0.2", "a tutti");
    ASSERT_TRUE(spinUntil([&] { return count(bea.history(), "--Aldo-- a tutti") == 2; }));
    ASSERT_TRUE(spinUntil([&] { return count(aldo.history(), "---- a tutti") == 2; }));
    EXPECT_EQ(bea.chat->listener().connectionsHandled() - before, 2u);

    // A machine that is no contact and has no reverse name: its address.
    int fd = connectTo("127.0.0.2", bea.chat->listener().boundPort(), "127.0.0.3");
    ASSERT_GE(fd, 0);
    // The message as it travels: the text line, then a line with --EOF-- that ends it.
    ASSERT_TRUE(writeAll(fd, "chi sono\r\n--EOF--\r\n"));
    ::close(fd);
    ASSERT_TRUE(spinUntil([&] { return count(bea.history(), "--127.0.0.3-- chi sono") == 1; }));
}

TEST(ChatService, APortItCannotHaveIsToldOnceAndASettingsChangeStartsAgain) {
    guiTestLoop();
    RecordingBoxes boxes;
    int port = 0;
    // This socket stays open until the end of the test, so the chat cannot have the port.
    int holder = listenOnLoopback(&port);
    ChatTestApp app;
    app.config.chat.receivePort = port;
    ChatServiceImpl chat(app);
    chat.setTestNetwork("127.0.0.1", nullptr);

    EXPECT_FALSE(chat.start());
    EXPECT_TRUE(chat.isRunning());   // the window runs all the same
    // A second failed attempt returns false again but adds no box, as the next check shows.
    EXPECT_FALSE(chat.setReceiving(true));
    ASSERT_EQ(boxes.texts().size(), 1u);
    const std::string text = boxes.texts()[0];
    const std::string head = "Impossibile ricevere messaggi di chat sulla porta " + std::to_string(port) + ": ";
    const std::string tail = ". Cambiare la porta nelle impostazioni del chat.";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // The reason between head and tail varies with the system, so it only has to be non-empty. The
    // check also keeps the subtraction below from wrapping round.
    ASSERT_GT(text.size(), head.size() + tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(boxes.flags()[0], MB_ICONERROR);

    int other = freePort();
    app.config.chat.receivePort = other;
    chat.restart();
    EXPECT_TRUE(chat.isRunning());
    EXPECT_TRUE(chat.listener().isRunning());
    EXPECT_EQ(chat.listener().boundPort(), other);
    EXPECT_EQ(boxes.texts().size(), 1u);

    // The result tells whether the change succeeded, not whether the chat is receiving: switching
    // off returns true as well.
    EXPECT_TRUE(chat.setReceiving(false));
    EXPECT_FALSE(chat.listener().isRunning());
    EXPECT_TRUE(chat.isRunning());
    EXPECT_TRUE(chat.setReceiving(true));

    app.config.chat.enabled = false;
    chat.restart();
    EXPECT_FALSE(chat.isRunning());
    EXPECT_FALSE(chat.listener().isRunning());
    // Here false means disabled, with isRunning() false too; after the port failure above, start()
    // also returned false but isRunning() was true. Being disabled raises no notice.
    EXPECT_FALSE(chat.start());
    EXPECT_EQ(boxes.texts().size(), 1u);
    ::close(holder);
}

}  // namespace
