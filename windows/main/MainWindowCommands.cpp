// The main window's commands: menu 508, popup 509, toolbar, accelerators.
#include <sys/stat.h>
#include "base/MessageBox.h"
#include "base/Subject.h"
#include "config/Configuration.h"
#include "engine/MailboxAccess.h"
#include "ui/FileRunner.h"
#include "ui/FontChoice.h"
#include "ui/SelectionDialog.h"
#include "windows/AppServices.h"
#include "windows/ChatService.h"
#include "windows/Entries.h"
#include "windows/MessageWindowOpener.h"
#include "windows/main/MainWindow.h"
#include "windows/main/MainWindowMessages.h"

namespace {
void errorBox(uint64_t owner, const char* text) { showMessageBox(owner, text, "", MB_ICONERROR); }
// Neither value can be taken for a message count, as runCommand passes on a count only when it is
// above zero.
constexpr int kReadAll = -1;
constexpr int kMarkRead = 0;
}  // namespace

intptr_t MainWindow::onCommand(int, uintptr_t wParam, intptr_t) {
    const int id = commandId(wParam);
    if (id == IDOK) onOk();
    else if (id == IDCANCEL) onCancel();
    else runCommand(id);
    return 0;
}

// Runs the command of a menu, the toolbar or an accelerator. Ids it does not know are ignored.
void MainWindow::runCommand(int id) {
    Configuration& config = app_.configuration();
    switch (id) {
    case MainCommand::NewMail: newMessage(false); break;
    case MainCommand::NewNews: newMessage(true); break;
    case MainCommand::OpenMailbox: openSelected(); break;
    case MainCommand::SendOutbox: sendOutbox(false); break;
    case MainCommand::SendOutboxWithProvider: sendOutbox(true); break;
    case MainCommand::Empty: emptyTrash(); break;
    case MainCommand::Active: setActive(!active_); break;
    case MainCommand::Exit:
        // Stopped before the questions so that no check starts while they are up. active_ keeps
        // its value, and from it exitProgram restarts the timer if the user cancels.
        stopTimer();
        exitProgram(true);
        break;
    case MainCommand::UpdateAll: updateAll(); break;
    case MainCommand::StopAll: stopAll(); break;
    case MainCommand::UpdateSelected: updateSelected(); break;
    case MainCommand::ReadAll: readCommand(kReadAll); break;
    case MainCommand::ReadLast: {
        // Zero or less ends the command; passed on, 0 would be read as kMarkRead and -1 as
        // kReadAll.
        const int32_t n = askLastMessageCount(this);
        if (n > 0) readCommand(n);
        break;
    }
    case MainCommand::MarkRead: readCommand(kMarkRead); break;
    case MainCommand::Chat:
        // Posted to the main loop rather than run here, as are the three settings commands below,
        // so this handler returns before they are carried out.
        if (config.chat.enabled) app_.mainLoop()->post(WM_COMMAND, makeCommandParam(MainCommand::Chat, 0), 0);
        else errorBox(handle(), "Chat non abilitato.");
        break;
    case MainCommand::Mailboxes:
    case MainCommand::ChatSettings:
    case MainCommand::Options:
        app_.mainLoop()->post(WM_COMMAND, makeCommandParam(id, 0), 0);
        break;
    case MainCommand::AddressBook: runAddressBookWindow(app_, this); break;
    case MainCommand::Signatures: openSignatures(); break;
    case MainCommand::Font:
        if (fonts_) chooseFont(this, *fonts_);
        break;
    case MainCommand::Help: openHelp(); break;
    case MainCommand::About: runAboutDialog(app_, this); break;
    case MainCommand::ShowHide: toggleVisible(); break;
    default: break;
    }
}

// The provider is the default one for the kind of message; the font stays null unless the
// configuration has a custom one.
void MainWindow::newMessage(bool news) {
    Configuration& config = app_.configuration();
    MessageWindowParams params;
    params.newsMode = news;
    params.provider = news ? config.defaultNewsProvider : config.defaultMailProvider;
    params.font = config.customFont ? app_.uiFont() : nullptr;
    openMessageWindow(app_, params);
}

void MainWindow::openSelected() {
    const int32_t number = list_.selectedNumber();
    // A negative number means no row is selected, which is not an error; a selected row without an
    // access is.
    if (number < 0) return;
    MailboxAccess* a = access(number);
    if (!a) {
        errorBox(handle(), "Server non trovato");
        return;
    }
    openMailboxWindow(*a, MailboxOpenKind::Open, true, nullptr, nullptr);
}

// mode: kReadAll, kMarkRead, or the number of newest messages to read.
void MainWindow::readCommand(int mode) {
    const int32_t number = list_.selectedNumber();
    if (number < 0) return;
    MailboxAccess* a = access(number);
    if (!a) {
        errorBox(handle(), "Server non trovato.");
        return;
    }
    if (mode == kReadAll) {
        // Every message counts as new, so the window opened below starts from the full count.
        a->setNewCount(a->lastCount());
    } else if (mode == kMarkRead) {
        a->setNewCount(0);
    } else {
        int32_t n = mode;
        // Cuts the request to what the mailbox holds: 25 asked with a last count of 10 gives 10.
        // With a negative last count there is nothing to compare with, and 25 stays.
        if (a->lastCount() >= 0 && n > a->lastCount()) n = a->lastCount();
        a->setNewCount(n);
    }
    redrawMailbox(a->mailbox());
    // The new count must be set before this, as the window is opened on the same access. Marking
    // as read only changes the row.
    if (mode != kMarkRead) openMailboxWindow(*a, MailboxOpenKind::Open, true, nullptr, nullptr);
}

void MainWindow::emptyTrash() {
    const int32_t number = list_.selectedNumber();
    MailboxAccess* a = access(number);
    // Only the configured trash folder can be emptied; a selection of anything else ends without a
    // message.
    if (!a || !a->mailbox() || a->mailbox() != app_.configuration().trashFolder) return;
    if (showMessageBox(handle(), "Svuotare la cartella?", "Avviso", MB_ICONWARNING | MB_YESNO) != IDYES) return;
    // Tested after the question, since the mailbox may have become connected while the box was up.
    if (!a->isConnected()) openMailboxWindow(*a, MailboxOpenKind::Empty, false, nullptr, nullptr);
}

// A connected mailbox is left alone, and so is an empty selection if it gives no access.
void MainWindow::updateSelected() {
    MailboxAccess* a = access(list_.selectedNumber());
    if (a && !a->isConnected()) checkMailbox(*a, true);
}

void MainWindow::openSignatures() {
    // Any window in the registry refuses the command, so the signatures are not edited while
    // another window is open.
    if (app_.windowRegistry().count() > 0) {
        errorBox(handle(), "Per accedere alle firme chiudere tutte le altre finestre aperte.");
        return;
    }
    runSignaturesWindow(app_, this);
    // The signatures live in the configuration file: a save that failed
    // (a full disk, a directory that cannot be written) is told, or the
    // edits would go at exit without a word. They stay in memory for the
    // next save.
    if (!app_.saveConfiguration()) errorBox(handle(), "Errore durante il salvataggio della configurazione.");
}

void MainWindow::openHelp() {
    const String path = app_.programDirectory() + "index.htm";
    struct stat st;
    // Looked for first, so that a missing guide gives a clear message instead of a failed launch.
    if (::stat(path.c_str(), &st) != 0) {
        showMessageBox(handle(), "La guida in linea non e' disponibile.", "Avviso", MB_ICONINFORMATION);
        return;
    }
    runFile(path, "open");
}

// Acts on the button's release; either button stops the blinking before anything is shown.
void MainWindow::onTray(intptr_t mouseMessage) {
    if (mouseMessage == WM_LBUTTONUP) {
        stopBlinking();
        toggleVisible();
    } else if (mouseMessage == WM_RBUTTONUP) {
        stopBlinking();
        showPopup(MainResource::PopupTraybar);
    }
}

void MainWindow::showPopup(int submenu) {
    // stopTimer and restartTimerIfActive update the menu bar and the toolbar but not this popup,
    // so its mark is set at each opening, from the schedule itself.
    popups_.check(MainCommand::Active, schedule_.isRunning());
    popups_.popupAtCursor(*this, submenu, false);
    // The customary empty message after a tray popup on Windows, which helps the menu close
    // properly when the user clicks elsewhere.
    post(WM_NULL, 0, 0);
}
