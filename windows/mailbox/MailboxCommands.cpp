// The mailbox window's commands: menu 523, the toolbar, the accelerators,
// the list's keys, clicks and popup menu.
#include <QMenu>
#include <climits>
#include "base/MessageBox.h"
#include "config/Configuration.h"
#include "engine/FolderAccess.h"
#include "engine/MailboxAccess.h"
#include "mail/DisplayText.h"
#include "ui/FileRunner.h"
#include "ui/FontChoice.h"
#include "ui/Menu.h"
#include "ui/RequestDialog.h"
#include "ui/SelectionDialog.h"
#include "ui/VirtualKeys.h"
#include "windows/AppServices.h"
#include "windows/mailbox/MessageWindowLauncher.h"
#include "windows/mailbox/MailboxControls.h"
#include "windows/mailbox/MailboxWindow.h"

// Menu commands and clicks on the window's own controls share this switch. What is handled returns
// 0; unknown ids go to the base class.
intptr_t MailboxWindow::onCommand(int code, uintptr_t wParam, intptr_t lParam) {
    using namespace MailboxCommand;
    switch (commandId(wParam)) {
    case NewMessage: newMessage(); break;
    case Open: openSelected(); break;
    case OpenExternally: openExternally(); break;
    case Reply: reply(); break;
    case ReplyAll: replyAll(); break;
    case Forward: forward(); break;
    case Close: close(); break;
    case Delete: deleteSelected(); break;
    case Empty: emptyMailbox(); break;
    case Find: find(false); break;
    // Still asks for a text when nothing has been searched yet.
    case FindNext: find(true); break;
    case ReadAll: readAll(); break;
    case ReadLast: readLast(); break;
    case MarkRead: markAllRead(); break;
    case Stop: stop(); break;
    case Refresh: refresh(true); break;
    case Font: chooseFontCommand(); break;
    case Connect: connectCommand(); break;
    case Disconnect: disconnectCommand(); break;
    case MoveAll: copyAll(true); break;
    case CopyAll: copyAll(false); break;
    case CopyTo: copySelected(false); break;
    case MoveTo: copySelected(true); break;
    case MailboxControl::FixedFont: applyPreviewFont(); break;
    case MailboxControl::WithBody:
    case MailboxControl::WithHeader: previewSelection(); break;
    case IDOK:
    case IDCANCEL: break;   // Enter and Esc belong to the list, not to the dialog
    default: return Dialog::onCommand(code, wParam, lParam);
    }
    return 0;
}

intptr_t MailboxWindow::onNotify(int controlId, int code, WindowHandle control, const NotifyRecord& record) {
    if (controlId != MailboxControl::List)
        return Dialog::onNotify(controlId, code, control, record);
    switch (code) {
    case LVN_ITEMCHANGED:
        previewSelection();
        break;
    case NM_DBLCLK:
        // A double click on the empty part of the list has a negative item and must not open the
        // selected message. Enter needs no such test, as openSelected() checks the selection
        // itself.
        if (record.item >= 0)
            openSelected();
        break;
    case NM_RETURN:
        openSelected();
        break;
    case LVN_KEYDOWN:
        // For this notification the item field carries the key code, not a row.
        if (record.item == VK_DELETE)
            deleteSelected();
        break;
    case NM_RCLICK: {
        Menu popup;
        if (popup.load(MailboxControl::PopupMenu))
            popup.popupAtCursor(*this, 0, false);
        break;
    }
    default:
        break;
    }
    return 0;
}

// Needs no selection. In a newsgroup the message goes through that group's own provider in news
// mode; elsewhere the default mail provider is used.
void MailboxWindow::newMessage() {
    MessageWindowParams params;
    params.newMessage = true;
    params.font = app_.uiFont();
    if (isNewsgroup()) {
        params.provider = mailbox()->provider;
        params.newsMode = true;
    } else {
        params.provider = configuration_.defaultMailProvider;
    }
    launchMessageWindow(app_, params);
}

// Number 0 means that nothing is selected. The number travels with the posted command, so a later
// change of selection does not alter which message is opened.
void MailboxWindow::openSelected() {
    int32_t n = selectedNumber();
    if (n == 0)
        return;
    connectFirst();
    postCommand(MailCommand::Open, static_cast<uintptr_t>(n));
}

// Works only for folders because it builds a file path from the folder's name and the message's
// name. The folders directory is joined without a separator and so must end in one: "F/", "Casa"
// and "12" give "F/Casa/12".
void MailboxWindow::openExternally() {
    if (!isFolder()) {
        box("Funzione disponibile solo per le cartelle.", "Avviso", MB_OK | MB_ICONERROR);
        return;
    }
    int32_t n = selectedNumber();
    if (n == 0)
        return;
    // Any answer but Yes stops before the file is run. \xF2 is the single byte for an accented o
    // in Windows-1252, and the space after it ends the escape; a hex digit there would become part
    // of it.
    if (box("L'apertura del messaggio pu\xF2 causare un'infezione da virus. Continuare?", "Avviso",
            MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    String path = app_.foldersDirectory() + mailbox()->name.view() + "/" + access_->messageName(n).view();
    runFile(path, "open");
}

// Replies to one person, after up to two questions: whether leaving out the others is intended,
// and which address to use. Refusing either one drops the reply.
void MailboxWindow::reply() {
    int32_t n = selectedNumber();
    if (n == 0)
        return;
    const MailboxRow* row = list_.row(n);
    if (!row) {
        box("Messaggio non recuperabile.", "", MB_OK | MB_ICONERROR);
        return;
    }
    const char* warning = nullptr;
    // News is tested first, so a news message gets its own warning whatever its counts are. For
    // mail, two To addresses or two Cc addresses are enough to ask.
    if (row->isNews())
        warning = "Stai rispondendo alla persona e non al newsgroup.\n\nContinuare?";
    else if (row->toCount > 1 || row->ccCount > 1)
        warning = "Stai rispondendo alla persona e non a tutti i destinatari.\n\nContinuare?";
    if (warning && box(warning, "Conferma", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    int32_t kind = OpenKind::ReplySender;
    // Asked only when the two addresses differ; otherwise the reply goes to the sender. Once the
    // user agrees, the option's state in toReplyTo picks the address.
    if (replyToDiffers(*row)) {
        bool toReplyTo = false;
        // The addresses are display text (UTF-8), and so is the question.
        if (!confirm("Il mittente e' " + String(row->from()) + ". Rispondere?", ConfirmDialog::Question,
                     "&Rispondere a " + String(row->replyTo()) + ".", true, &toReplyTo, true))
            return;
        kind = toReplyTo ? OpenKind::ReplyTo : OpenKind::ReplySender;
    }
    openRequest(kind);
}

void MailboxWindow::replyAll() {
    int32_t n = selectedNumber();
    if (n == 0)
        return;
    const MailboxRow* row = list_.row(n);
    // Unlike in reply(), a missing row is no error here: the question is skipped and the request
    // still goes out. News messages are not asked about either.
    if (row && !row->isNews() &&
        box("Stai rispondendo a tutti i destinatari.\n\nContinuare?", "Conferma", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    openRequest(OpenKind::ReplyAll);
}

void MailboxWindow::forward() {
    int32_t n = selectedNumber();
    if (n == 0)
        return;
    connectFirst();
    postCommand(MailCommand::Forward, static_cast<uintptr_t>(n));
}

// Searches the subjects, from the top for a new text or from just after the last hit for a repeat.
// After a hit at row 4 the repeat starts at 5; after a miss of -1 it starts at 0 again, so the
// search wraps round.
void MailboxWindow::find(bool next) {
    int from = 0;
    if (!next || searchText_.isEmpty()) {
        RequestDialog ask;
        if (ask.create(ownerLoop(), this, "Trova oggetto") != 0)
            return;
        ask.setTextUtf8(searchText_);
        int answer = ask.runModal();
        // Read before destroy(), while the input control still exists. An empty text counts as a
        // cancel and leaves the earlier search text in place.
        String text = ask.getTextUtf8();
        ask.destroy();
        if (answer != IDOK || text.isEmpty())
            return;
        searchText_ = text;
    } else {
        from = lastHit_ + 1;
    }
    const String wanted = foldCase(searchText_.view());
    int hit = list_.findSubject(wanted, from);
    lastHit_ = hit;
    if (hit < 0) {
        box("Ricerca terminata.", "Ricerca", MB_OK | MB_ICONINFORMATION);
        return;
    }
    list_.selectOnly(hit);
}

// Makes the whole mailbox count as new and refreshes. The mark and the count are set first so that
// the refresh starts from them.
void MailboxWindow::readAll() {
    readMark_ = 0;
    access_->setNewCount(access_->lastCount());
    refresh(false);
}

void MailboxWindow::readLast() {
    int32_t count = askLastMessageCount(this);
    if (count <= 0)
        return;
    // A negative lastCount() means there is no total to limit by, so the number is taken as typed.
    // With a total of 20, asking for 50 gives 20.
    if (access_->lastCount() >= 0 && count > access_->lastCount())
        count = access_->lastCount();
    readMark_ = 0;
    access_->setNewCount(count);
    refresh(false);
}

// The mark goes to the top of its type, which no message number can exceed, and the new count to
// 0. Both are set before close(), while the window is still in use.
void MailboxWindow::markAllRead() {
    readMark_ = INT32_MAX;
    access_->setNewCount(0);
    close();
}

// Only the result 1 calls for a new checker; with any other the present one stays. The old object
// moves to retired_ and is not destroyed, because its worker may still be using it.
void MailboxWindow::stop() {
    if (checker_->stopFromWindow(handle()) == 1) {
        // The killed worker still unwinds; a fresh one takes the next commands.
        retired_.push_back(std::move(checker_));
        checker_ = std::make_unique<MailChecker>(access_, this, &configuration_, app_.foldersDirectory());
    }
}

// A POP mailbox has no separate connect step here: connecting means refreshing it. Other kinds get
// a Connect command.
void MailboxWindow::connectCommand() {
    if (isPop())
        refresh(true);
    else
        postCommand(MailCommand::Connect);
}

void MailboxWindow::disconnectCommand() {
    // Cleared before the command is posted, so an error noted earlier does not carry over past the
    // disconnect.
    errorSeen_ = false;
    postCommand(MailCommand::Disconnect);
}

// If the application object is not a FontHost, the cast gives null and the command does nothing.
void MailboxWindow::chooseFontCommand() {
    // The program's fonts belong to the Application, which is their host.
    if (auto* host = dynamic_cast<FontHost*>(&app_))
        chooseFont(this, *host);
}
