// The chat window on real widgets: who gets selected as messages come in,
// the history's lines, sending to every selected participant, the Delete
// key, the right button's menu, closing and the contact names.
#include <gtest/gtest.h>
#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <sys/socket.h>
#include <unistd.h>
#include "tests/support/LoopbackServer.h"
#include "tests/ui/GuiTestSupport.h"
#include "tests/windows/chat/ChatTestApp.h"
#include "ui/Notifications.h"
#include "windows/chat/ChatMessages.h"
#include "windows/chat/ChatWindowThread.h"

namespace {

using Names = std::vector<std::string>;

Names texts(const std::vector<String>& list) {
    Names out;
    for (const auto& s : list) out.push_back(s.str());
    return out;
}

// The window's messages are handled on a ChatWindowThread while the test body works on the
// widgets. A posted message has therefore not been handled when post() returns, and each check on
// its effect first waits with spinUntil(), settle() or a helper built on them.
class ChatWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        guiTestLoop();
        book.add(new Contact{"Anna", "", "127.0.0.1", ""});
        book.add(new Contact{"Bruno", "", "10.0.0.2", ""});
        book.add(new Contact{"Carla", "", "", ""});   // no computer: no chat
    }
    // The default port is for tests that send nothing; a test that sends passes its server's port.
    // A failed start leaves this helper early with window still null.
    void open(int sendPort = 1) {
        ChatWindowSetup setup;
        setup.book = &book;
        setup.sendPort = sendPort;
        thread = std::make_unique<ChatWindowThread>(setup);
        ASSERT_EQ(thread->startAndWait(), 0);
        window = thread->window();
    }
    // The thread is stopped before it is destroyed. The check covers a test that ended before
    // open() had made one.
    void TearDown() override {
        if (thread) thread->stop(2000);
        thread.reset();
    }
    void incoming(const String& name, const String& text) {
        // The count is read before posting. Read afterwards, it could already include the message,
        // and the wait for a higher count would run out.
        uint64_t before = window->shownCount();
        ASSERT_TRUE(thread->postIncoming(name, text));
        ASSERT_TRUE(spinUntil([&] { return window->shownCount() > before; }));
    }
    // Posts a command and waits until the window's thread has handled it.
    void command(int id) {
        window->post(WM_COMMAND, makeCommandParam(id, BN_CLICKED), 0);
        settle();
    }
    // Waits until the window's thread has handled everything posted so far,
    // and what that handling posted in turn (a key's command).
    void settle() {
        // WM_NULL does nothing but queue up behind the earlier messages, so an empty queue means
        // those were taken. One round is not enough for a key: handling it posts a command, which
        // then needs a round of its own.
        for (int round = 0; round < 3; ++round) {
            thread->post(WM_NULL, 0, 0);
            ASSERT_TRUE(spinUntil([&] { return thread->pendingCount() == 0; }));
        }
    }
    QWidget* control(int id) {
        QWidget* w = nullptr;
        // The widget is looked up through gui::invoke, which has to finish before w is returned
        // because the lambda fills it by reference.
        gui::invoke([&] { w = window->controlWidget(id); });
        return w;
    }

    AddressBook book;
    std::unique_ptr<ChatWindowThread> thread;
    ChatWindow* window = nullptr;
};

TEST_F(ChatWindowTest, IncomingMessagesChooseTheRecipientsAndFillTheHistory) {
    open();
    // Carla is left out because she has no computer to send to.
    EXPECT_EQ(texts(window->participants().entries()), (Names{"Anna", "Bruno"}));
    EXPECT_TRUE(window->participants().selected().empty());

    struct Step {
        const char* name;
        const char* text;
        Names selected;
    } steps[] = {
        {"Anna", "ciao", {"Anna"}},               // nobody selected: the sender is
        {"anna", "di nuovo", {"Anna"}},           // the same entry, whatever the case
        {"Dario", "eccomi", {}},                  // a new sender clears the choice
        {"Dario", "ancora", {"Dario"}},
        {"", "la mia risposta", {"Dario"}},       // the echo of a sent message
    };
    // Traced: with nobody selected, Anna's first message selects her, and "anna" matches the same
    // entry. Dario is new while Anna is selected, so he is added and the selection is emptied; his
    // second message finds nobody selected and selects him. The empty name of an echo adds no
    // entry and changes no selection.
    for (const Step& s : steps) {
        incoming(s.name, s.text);
        EXPECT_EQ(texts(window->participants().selected()), s.selected) << s.text;
    }
    EXPECT_EQ(texts(window->participants().entries()), (Names{"Anna", "Bruno", "Dario"}));
    // Each line is the name as it arrived between dashes, then the text: "anna" stays in lower
    // case here although it matched the entry Anna. An echo has no name, which leaves four dashes.
    // Breaks stand between lines, not after the last.
    const std::string history =
        "--Anna-- ciao\r\n--anna-- di nuovo\r\n--Dario-- eccomi\r\n--Dario-- ancora\r\n---- la mia risposta";
    EXPECT_EQ(window->historyText().str(), history);

    // The same messages arriving in one burst (taken together) end the same way.
    command(chatids::kClear);
    uint64_t before = window->shownCount();
    for (const Step& s : steps) ASSERT_TRUE(thread->postIncoming(s.name, s.text));
    // The count goes up by one for each message, so by 5 here, even when several are taken from
    // the queue together.
    ASSERT_TRUE(spinUntil([&] { return window->shownCount() == before + std::size(steps); }));
    EXPECT_EQ(window->historyText().str(), history);
    EXPECT_EQ(texts(window->participants().selected()), (Names{"Dario"}));
}

TEST_F(ChatWindowTest, ClearingAndClosingKeepWhatTheyShould) {
    open();
    incoming("Anna", "prima");
    window->show();
    command(chatids::kClose);
    // Closing hides the window and empties the selection, but the history stays and the window
    // still handles messages, as the clear command below shows.
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->participants().selected().empty());
    EXPECT_EQ(window->historyText().str(), "--Anna-- prima");

    command(chatids::kClear);
    incoming("Anna", "dopo");
    EXPECT_EQ(window->historyText().str(), "--Anna-- dopo");   // no leading break after a clear
}

TEST_F(ChatWindowTest, DeleteRemovesTheEntryUnderTheCaretOnlyInTheList) {
    open();
    window->show();
    auto* list = qobject_cast<QListWidget*>(control(chatids::kParticipants));
    auto* history = control(chatids::kHistory);
    ASSERT_TRUE(list && history);
    ASSERT_TRUE(spinUntil([&] { return window->widget()->isVisible(); }));
    // A widget has the focus in Qt's sense only while its window is active, so without this the
    // waits on hasFocus() could fail.
    window->widget()->activateWindow();

    // First the key goes to the history, where it must leave the participants alone. settle()
    // gives a wrongly posted delete command time to act before the list is checked.
    history->setFocus();
    ASSERT_TRUE(spinUntil([&] { return history->hasFocus(); }));
    QTest::keyClick(history, Qt::Key_Delete);
    settle();
    EXPECT_EQ(texts(window->participants().entries()), (Names{"Anna", "Bruno"}));

    list->setFocus();
    ASSERT_TRUE(spinUntil([&] { return list->hasFocus(); }));
    // NoUpdate moves the current row without selecting it. Bruno sits at row 1 and nobody is
    // selected, so his removal shows that the key follows the caret and not the selection.
    list->setCurrentRow(1, QItemSelectionModel::NoUpdate);   // the caret on Bruno, not selected
    QTest::keyClick(list, Qt::Key_Delete);
    settle();
    EXPECT_EQ(texts(window->participants().entries()), (Names{"Anna"}));
}

TEST_F(ChatWindowTest, TheRightButtonMenuIsForAParticipantOnly) {
    // Below the last participant the menu would act on whoever has the caret.
    open();
    window->show();
    auto* list = qobject_cast<QListWidget*>(control(chatids::kParticipants));
    ASSERT_TRUE(list);
    ASSERT_TRUE(spinUntil([&] { return window->widget()->isVisible(); }));
    // Item views take mouse events on their viewport, so the clicks go there and not to the list
    // itself.
    auto rightClick = [&](QPoint p) {
        QTest::mousePress(list->viewport(), Qt::RightButton, {}, p);
        QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, p);
        settle();
    };
    list->setCurrentRow(1, QItemSelectionModel::NoUpdate);   // the caret on Bruno
    // A point 20 pixels under the last row. The assertion after it makes sure the point is still
    // inside the viewport, as the click would otherwise prove nothing about the empty area.
    const QPoint below(5, list->visualItemRect(list->item(1)).bottom() + 20);
    ASSERT_LT(below.y(), list->viewport()->height());
    rightClick(below);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    rightClick(list->visualItemRect(list->item(0)).center());
    QWidget* menu = nullptr;
    // The menu is opened by the window's thread some time after the click, so it is waited for and
    // kept by the condition itself.
    ASSERT_TRUE(spinUntil([&] { return (menu = QApplication::activePopupWidget()) != nullptr; }));
    // Escape closes the menu with nothing chosen, so both participants must still be there.
    QTest::keyClick(menu, Qt::Key_Escape);
    settle();
    EXPECT_EQ(texts(window->participants().entries()), (Names{"Anna", "Bruno"}));
}

TEST_F(ChatWindowTest, ReloadingContactsKeepsTheTypedNameAndTheParticipants) {
    open();
    // The name is typed before the reload, which refills the drop-down items but must keep the
    // edit text. Elena turns up among the contacts and not among the participants, whose list was
    // made when the window opened.
    gui::invoke([&] { window->setItemText(chatids::kContacts, "scritto a mano"); });
    book.add(new Contact{"Elena", "", "10.0.0.9", ""});
    window->post(WM_CHAT_RELOAD_CONTACTS, 0, 0);
    settle();
    std::vector<std::string> items;
    for (int i = 0; i < window->contacts().count(); ++i) items.push_back(window->contacts().itemText(i).str());
    EXPECT_EQ(items, (Names{"Anna", "Bruno", "Elena"}));
    EXPECT_EQ(window->itemText(chatids::kContacts).str(), "scritto a mano");
    EXPECT_EQ(texts(window->participants().entries()), (Names{"Anna", "Bruno"}));
}

// Accepts connections and keeps each one's bytes.
class CaptureServer {
public:
    // The port stays 0 until the body copies it from the running server, and the test asserts that
    // it is above 0 before using it.
    CaptureServer() : server_([this](int c) { capture(c); }, LoopbackServer::Connections::UntilStopped) {
        port = server_.port();
    }
    std::vector<std::string> wires() {
        std::lock_guard<std::mutex> hold(mutex_);
        return wires_;
    }
    int port = 0;

private:
    void capture(int c) {
        std::string bytes;
        char buffer[4096];
        // Reads until the sender closes the connection or an error ends it, so one entry in wires_
        // is everything a connection sent, however the bytes were split.
        for (ssize_t n; (n = ::recv(c, buffer, sizeof buffer, 0)) > 0;) bytes.append(buffer, size_t(n));
        ::close(c);
        // The lock is taken after the reading is over, so a slow sender does not block wires(),
        // and the size of the list counts finished connections.
        std::lock_guard<std::mutex> hold(mutex_);
        wires_.push_back(bytes);
    }

    std::mutex mutex_;
    std::vector<std::string> wires_;
    LoopbackServer server_;   // last: its thread uses the members above
};

TEST_F(ChatWindowTest, SendGoesToEverySelectedParticipantAndATypedName) {
    CaptureServer server;
    ASSERT_GT(server.port, 0);
    open(server.port);
    window->show();
    incoming("Anna", "ciao");   // selects Anna
    window->participants().addAndSelect("localhost");
    gui::invoke([&] {
        window->setItemText(chatids::kContacts, "127.0.0.1");
        window->setItemText(chatids::kMessage, "uno\r\ndue");
    });
    window->post(WM_COMMAND, makeCommandParam(chatids::kSend, BN_CLICKED), 0);
    // Three connections and four shown messages: Anna's, plus one echo for each recipient. Both
    // counts are waited for because bytes can reach the server before the echo reaches the
    // history.
    ASSERT_TRUE(spinUntil([&] { return server.wires().size() == 3 && window->shownCount() == 4; }, 10000));
    // On the wire the text is followed by a line break and the line that ends a message.
    for (const auto& wire : server.wires()) EXPECT_EQ(wire, "uno\r\ndue\r\n--EOF--\r\n");
    EXPECT_EQ(window->historyText().str(), "--Anna-- ciao\r\n---- uno\r\ndue\r\n---- uno\r\ndue\r\n---- uno\r\ndue");
    // The typed address has become a selected participant, which is why the contacts field is
    // empty afterwards.
    EXPECT_EQ(texts(window->participants().selected()), (Names{"127.0.0.1", "Anna", "localhost"}));
    EXPECT_EQ(window->itemText(chatids::kMessage).str(), "uno\r\ndue");   // kept for the next one
    EXPECT_EQ(window->itemText(chatids::kContacts).str(), "");
}

TEST_F(ChatWindowTest, SendWithoutRecipientsSaysSo) {
    // Installed before the command is posted, so the box is answered at once and settle() is not
    // held up by it.
    RecordingBoxes boxes;
    open();
    command(chatids::kSend);
    EXPECT_EQ(boxes.texts(), (Names{"Selezionare i destinatari."}));
    EXPECT_EQ(boxes.flags(), (std::vector<uint32_t>{MB_ICONERROR}));
}

}  // namespace
