#pragma once
// The chat window (dialog 505): the participants, the message to send, and
// the history of the conversation. It lives hidden for the whole run of the
// chat on its own window thread; closing it only hides it.

#include <atomic>
#include <utility>
#include <vector>
#include "base/String.h"
#include "chat/ChatSender.h"
#include "ui/Control.h"
#include "ui/Dialog.h"
#include "ui/ListBox.h"
#include <QToolBar>
#include "ui/Toolbar.h"
#include "windows/chat/ParticipantList.h"

class AddressBook;
class ChatResolver;

struct ChatWindowSetup {
    AddressBook* book = nullptr;
    int32_t sendPort = 0;
    String localAddress;               // tests only: the address to send from
    ChatResolver* resolver = nullptr;  // tests only: null for the system's
};

class ChatWindow : public Dialog, public ChatEcho {
public:
    explicit ChatWindow(const ChatWindowSetup& setup);

    bool onInitDialog() override;
    intptr_t onCommand(int code, uintptr_t wParam, intptr_t lParam) override;
    intptr_t onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void onClose() override;
    void onOk() override {}
    void onCancel() override { hideWindow(); }
    void onActivate(bool active, bool byClick, bool minimised) override;
    intptr_t onNotify(int controlId, int code, WindowHandle control, const NotifyRecord& record) override;
    void onRightClick(int controlId, WindowHandle control) override;

    // Takes a WM_CHAT_INCOMING's two strings (and frees them).
    void takeIncoming(uintptr_t wParam, intptr_t lParam);
    // Queues the message for the history; it goes in (with the participants'
    // choice) once the messages already waiting have been taken, all of
    // them in one piece.
    void showIncoming(const String& name, const String& text);
    void flushIncoming();
    void reloadContacts();
    void addParticipant();
    // One message to one recipient; with progress a progress dialog shows it
    // over the window (the result is the dialog's), else the call waits.
    int32_t sendChatMessage(const String& recipient, const String& text, bool withProgress);
    // ChatEcho: a delivered message goes into the history under no name.
    void echoSent(const String& text) override;

    // Shown normally and made active (command 1518).
    void present();
    // Shown normally, active and raised above the others (an accepted request).
    void bringForward();
    // Whether the window is shown / is the active window, kept as it changes
    // so that the listener asks without a hand-over per message (any thread).
    bool isShown() const { return shownState_.load(); }
    bool isActive() const { return activeState_.load(); }

    ChatSendSetup sendSetup();
    ParticipantList& participants() { return participants_; }
    String historyText() const { return history_.text(); }
    ComboBox& contacts() { return contacts_; }
    // Incoming messages shown so far (tests and the benchmark count them).
    uint64_t shownCount() const { return shown_.load(); }

private:
    void send();
    void clearAll();
    void hideWindow();
    void refreshMachine();
    void deleteParticipant();

    ChatWindowSetup setup_;
    Control message_;
    Control history_;
    ComboBox contacts_;
    ParticipantList participants_;
    Control machine_;
    Toolbar toolbar_;
    bool historyEmpty_ = true;
    std::vector<std::pair<String, String>> pending_;   // incoming, not yet shown
    bool flushPosted_ = false;
    std::atomic<uint64_t> shown_{0};
    std::atomic<bool> shownState_{false};
    std::atomic<bool> activeState_{false};
};
