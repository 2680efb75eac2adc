/*
 * Turns commands and posted messages into changes of the participants, the message box and the
 * history. Incoming text goes from WM_CHAT_INCOMING into pending_, and a flush posted behind it
 * appends all that has gathered in one piece; commands and hiding flush first, so they act on the
 * current state. Sending uses one ChatSender per recipient, and a delivered text returns through
 * echoSent on the same path as incoming ones. pending_, flushPosted_ and historyEmpty_ have no
 * lock and belong to the window's message handling, while the atomic members may be read from
 * other threads.
 */
#include "windows/chat/ChatWindow.h"

#include <QComboBox>
#include <QMenu>
#include <QPlainTextEdit>
#include "base/MessageBox.h"
#include "chat/LocalMachine.h"
#include "config/AddressBook.h"
#include "ui/GuiThread.h"
#include "ui/Menu.h"
#include "ui/ProgressDialog.h"
#include "ui/VirtualKeys.h"
#include "windows/chat/ChatMessages.h"

using namespace chatids;

namespace {
constexpr uint32_t kDeleteKey = 46;
}

ChatWindow::ChatWindow(const ChatWindowSetup& setup) : setup_(setup) {}

// The setup holds a pointer to this window as the echo, so the window must outlive the send that
// uses it.
ChatSendSetup ChatWindow::sendSetup() {
    ChatSendSetup s;
    s.book = setup_.book;
    s.sendPort = setup_.sendPort;
    s.localAddress = setup_.localAddress;
    s.resolver = setup_.resolver;
    s.echo = this;
    return s;
}

bool ChatWindow::onInitDialog() {
    setIcon(kIcon);
    toolbar_.create(*this, 0, kToolbar);
    // The two pictures follow each other from the index addBitmap returns: with first = 6, send is
    // 6 and clear is 7. A bitmap that cannot be added leaves -1, and the buttons are still
    // created.
    int sendImage = -1, clearImage = -1;
    int first = toolbar_.addBitmap(kToolbarBitmap, kToolbarImageWidth, kToolbarImageHeight);
    if (first >= 0) sendImage = first + kSendImage, clearImage = first + kClearImage;
    int standard = toolbar_.addStandardBitmap(IDB_STD_LARGE_COLOR);
    toolbar_.addButton(sendImage, kSend, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0);
    toolbar_.addButton(0, 0, 0, TBSTYLE_SEP, 0, 0);
    toolbar_.addButton(standard < 0 ? -1 : standard + STD_DELETE, kDelete, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0);
    toolbar_.addButton(0, 0, 0, TBSTYLE_SEP, 0, 0);
    toolbar_.addButton(clearImage, kClear, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0);
    toolbar_.autoSize();

    anchor(kHistory, 100, 100, 0, 0);
    anchor(kContacts, 0, 0, 100, 0);
    anchor(kAddParticipant, 0, 0, 100, 0);
    anchor(kParticipants, 0, 100, 100, 0);
    anchor(kLabelMessage, 0, 0, 0, 100);
    anchor(kMessage, 100, 0, 0, 100);
    anchor(kSend, 0, 0, 100, 100);
    anchor(kClear, 0, 0, 100, 100);
    message_.attach(this, kMessage);
    history_.attach(this, kHistory);
    contacts_.attach(this, kContacts);
    participants_.attach(this, kParticipants);
    machine_.attach(this, kMachine);
    history_.addKeyCommand(kDeleteKey, kDelete);
    participants_.box().addKeyCommand(kDeleteKey, kDelete);

    contacts_.setText("");
    message_.setText("");
    reloadContacts();
    // Qt widgets may be touched only on the GUI thread, and this runs on the window's thread. If a
    // control is of another widget class, the cast gives null and its setting is skipped.
    gui::invoke([&] {
        // Typed names stay names: Enter sends instead of adding them to the list.
        if (auto* c = qobject_cast<QComboBox*>(controlWidget(kContacts))) c->setInsertPolicy(QComboBox::NoInsert);
        // The conversation is a framed box like the message box, only not
        // editable (a read-only edit of the resource would be drawn as a
        // label); a long history keeps no undo steps.
        if (auto* h = qobject_cast<QPlainTextEdit*>(controlWidget(kHistory))) {
            h->setReadOnly(true);
            h->setUndoRedoEnabled(false);
        }
    });
    // The participants start as a copy of the contact names. A later reloadContacts changes only
    // the contacts box, so participants added or removed meanwhile stay as they are.
    for (int i = 0; i < contacts_.count(); ++i) participants_.box().addString(contacts_.itemText(i));
    refreshMachine();
    Dialog::onInitDialog();
    // The message box takes the typing, not the first control in order.
    focusItem(kMessage);
    // False, as in Win32 dialogs, says that the focus has been set here and must not be moved to
    // the default control.
    return false;
}

void ChatWindow::reloadContacts() {
    // A name half typed when the address book is saved is put back after the list has been
    // rebuilt.
    String kept = contacts_.text();
    contacts_.deleteAll();
    if (setup_.book) {
        // Held over the whole walk, so that the count and the contact pointers stay valid while
        // they are used.
        LockHolder hold(setup_.book->contacts.lock());
        for (int32_t i = 0; i < setup_.book->count(); ++i) {
            const Contact* c = setup_.book->contact(i);
            // A contact without a computer is left out of the list; the others appear under their
            // alias.
            if (c && !c->computer.isEmpty()) contacts_.addString(c->alias);
        }
    }
    contacts_.setText(kept);
}

void ChatWindow::refreshMachine() { machine_.setText(localMachineText()); }

void ChatWindow::addParticipant() {
    String name = contacts_.text();
    if (name.isEmpty()) return;
    participants_.addAndSelect(name);
    contacts_.setText("");
}

void ChatWindow::send() {
    // A name still in the contacts box joins those already selected, so typing a name and sending
    // needs no separate add. With an empty box this does nothing.
    addParticipant();
    std::vector<String> recipients = participants_.selected();
    if (recipients.empty()) {
        showMessageBox(handle(), "Selezionare i destinatari.", "", MB_ICONERROR);
        return;
    }
    // The loop works on a copy of the selection, so a change of the list during a send does not
    // alter who gets the message. The result is not looked at: a failure with one recipient does
    // not keep the next from being tried.
    for (const String& recipient : recipients) {
        message_.setFocus();
        // Selects the whole text, which stays in the box after sending, so the next typing
        // replaces it.
        message_.setSelection(0, -1);
        sendChatMessage(recipient, message_.text(), true);
    }
}

namespace {
// The progress dialog as a sender's progress.
class DialogProgress : public ChatProgress {
public:
    explicit DialogProgress(ProgressDialog& dialog) : dialog_(dialog) {}
    void reset() override { dialog_.reset(); }
    void setText(const String& text) override { dialog_.setText(text); }
    void setProgress(int percent) override { dialog_.setProgress(percent); }
    void complete(bool success) override { dialog_.complete(success); }

private:
    ProgressDialog& dialog_;
};
}  // namespace

// Without progress the calling thread waits for the send and gets 0 whatever came of it; only the
// dialog's result can tell success from failure.
int32_t ChatWindow::sendChatMessage(const String& recipient, const String& text, bool withProgress) {
    if (!withProgress) {
        sendChatAndWait(recipient, text, sendSetup());
        return 0;
    }
    ProgressDialog dialog;
    DialogProgress progress(dialog);
    ChatSender sender(recipient, text, sendSetup(), &progress);
    if (dialog.create(ownerLoop(), this, &sender) != 0) return 1;
    int32_t result = dialog.run();
    // The sender reports into the dialog through progress, so its thread must have ended before
    // the dialog is destroyed and the locals go.
    sender.join();
    dialog.destroy();
    return result;
}

// Posts instead of writing directly, since a reply is sent on another thread than the window's.
// Both strings belong to the message once it is posted; if posting fails nobody else will free
// them. The empty name makes the history line read "---- text".
void ChatWindow::echoSent(const String& text) {
    auto* name = new String();
    auto* copy = new String(text);
    if (!post(WM_CHAT_INCOMING, reinterpret_cast<uintptr_t>(name), reinterpret_cast<intptr_t>(copy))) {
        delete name;
        delete copy;
    }
}

void ChatWindow::takeIncoming(uintptr_t wParam, intptr_t lParam) {
    auto* name = reinterpret_cast<String*>(wParam);
    auto* text = reinterpret_cast<String*>(lParam);
    // Null pointers count as empty strings. showIncoming keeps its own copies, so the originals
    // can be deleted right after.
    showIncoming(name ? *name : String(), text ? *text : String());
    delete name;
    delete text;
}

void ChatWindow::showIncoming(const String& name, const String& text) {
    pending_.emplace_back(name, text);
    // If three messages wait in the queue, the first posts the flush behind the other two, these
    // only join pending_, and the flush then writes all three. If posting fails, the text is
    // written at once, as no flush would come for it.
    if (!flushPosted_) flushPosted_ = post(WM_CHAT_FLUSH, 0, 0);
    if (!flushPosted_) flushIncoming();
}

void ChatWindow::flushIncoming() {
    // Reset before the empty check: after a command has flushed early, the posted flush still
    // arrives, finds nothing and must leave the flag ready for the next message.
    flushPosted_ = false;
    if (pending_.empty()) return;
    std::vector<String> senders;
    String lines;
    for (const auto& [name, text] : pending_) {
        if (!name.isEmpty()) senders.push_back(name);
        // The line break goes before a line, not after it, so the history neither starts nor ends
        // with an empty line. Sender "PC1" with text "ciao" gives "--PC1-- ciao".
        if (!historyEmpty_) lines.append("\r\n");
        lines.append("--");
        lines.append(name.view());
        lines.append("-- ");
        lines.append(text.view());
        historyEmpty_ = false;
    }
    const size_t count = pending_.size();
    pending_.clear();
    // Echoes of sent messages have no name and so leave the participants' selection alone.
    if (!senders.empty()) participants_.noteSenders(senders);
    // Appended, not rebuilt: the text is the same, the cost stays per line.
    history_.appendText(lines);
    // Counted only after the append, so whoever sees the new count can expect the text in the
    // history.
    shown_.fetch_add(count);
}

void ChatWindow::clearAll() {
    message_.setText("");
    history_.setText("");
    // Must go together with emptying the history, or the next message would start with a line
    // break. The participants stay in the list, only unselected.
    historyEmpty_ = true;
    participants_.clearSelection();
}

void ChatWindow::hideWindow() {
    // Comes before the selection is cleared, because a waiting message would otherwise select its
    // sender again later.
    flushIncoming();
    shownState_ = false;
    participants_.clearSelection();
    hide();
}

void ChatWindow::present() {
    showWindow(SW_SHOWNORMAL);
    shownState_ = true;
    activate();
    message_.setFocus();
}

void ChatWindow::bringForward() {
    bringToFront();
    shownState_ = true;
}

void ChatWindow::deleteParticipant() {
    // The Delete key in the history sends the same command, so without the focus check it would
    // remove a participant from there.
    if (participants_.hasFocus()) participants_.removeCaretEntry();
}

intptr_t ChatWindow::onCommand(int code, uintptr_t wParam, intptr_t lParam) {
    flushIncoming();   // every command sees the history and the choice as they came
    switch (commandId(wParam)) {
    case kSend: send(); return 0;
    case kClear: clearAll(); return 0;
    case kAddParticipant: addParticipant(); return 0;
    case kRefreshMachine: refreshMachine(); return 0;
    case kDelete: deleteParticipant(); return 0;
    case kClose: hideWindow(); return 0;
    default: return Dialog::onCommand(code, wParam, lParam);
    }
}

intptr_t ChatWindow::onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == WM_CHAT_INCOMING) {
        takeIncoming(wParam, lParam);
        return 0;
    }
    if (message == WM_CHAT_FLUSH) {
        flushIncoming();
        return 0;
    }
    if (message == WM_CHAT_RELOAD_CONTACTS) {
        reloadContacts();
        return 0;
    }
    return Dialog::onMessage(message, wParam, lParam);
}

void ChatWindow::onClose() { hideWindow(); }

void ChatWindow::onActivate(bool active, bool byClick, bool minimised) {
    // A minimised window can be reported as active, but the user does not see it, so it does not
    // count as in front.
    activeState_ = active && !minimised;
    if (active) refreshMachine();
    Dialog::onActivate(active, byClick, minimised);
}

intptr_t ChatWindow::onNotify(int controlId, int code, WindowHandle control, const NotifyRecord& record) {
    // A right click below the last participant names nobody: the menu's
    // "Elimina" would remove whoever had the caret.
    if (controlId == kParticipants && code == NM_RCLICK && record.item < 0) return 0;
    return Dialog::onNotify(controlId, code, control, record);
}

void ChatWindow::onRightClick(int controlId, WindowHandle control) {
    if (controlId != kParticipants) {
        Dialog::onRightClick(controlId, control);
        return;
    }
    Menu menu;
    if (menu.load(kPopupMenu)) menu.popupAtCursor(*this, 0, false);
}
