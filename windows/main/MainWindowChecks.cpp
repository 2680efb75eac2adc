// The main window's automatic checks: the timer, the agents, the outbox,
// the automatic downloads, the mailbox windows they open, and Exit.
#include <QLabel>
#include "base/MessageBox.h"
#include "base/Subject.h"
#include "config/Configuration.h"
#include "engine/MailboxAccess.h"
#include "ui/ConfirmDialog.h"
#include "ui/GuiThread.h"
#include "ui/Icons.h"
#include "ui/SelectionDialog.h"
#include "windows/AppServices.h"
#include "windows/ChatService.h"
#include "windows/MessageWindowOpener.h"
#include "windows/main/MainWindow.h"
#include "windows/main/MainWindowMessages.h"
#include "windows/main/StatusFile.h"

namespace {
void errorBox(uint64_t owner, const String& text) { showMessageBox(owner, text, "", MB_ICONERROR); }

const char* openKindText(MailboxOpenKind kind) {
    switch (kind) {
    case MailboxOpenKind::Open: return "Aperta";
    case MailboxOpenKind::Send: return "Invio...";
    case MailboxOpenKind::Download: return "Scaricamento...";
    case MailboxOpenKind::Empty: return "Svuotamento...";
    }
    return "";
}
}  // namespace

// setActive(true) reaches schedule_.start() through restartTimerIfActive, so the schedule is
// stopped first and that start does not meet one already running.
void MainWindow::startChecking() {
    schedule_.stop();
    setActive(true);
}

// Stops the ticking and clears the check marks but leaves active_ alone: setActive is what changes
// the user's setting. exitProgram relies on this, since Exit calls stopTimer before active_ is
// read there.
void MainWindow::stopTimer() {
    killTimer(kCheckTimer);
    schedule_.stop();
    Menu bar;
    if (bar.fromWindow(*this)) bar.check(MainCommand::Active, false);
    toolbar_.checkButton(MainCommand::Active, false);
}

void MainWindow::restartTimerIfActive(bool wasActive) {
    if (!wasActive) return;
    const int32_t ms = schedule_.start();
    // A start that gives no positive delay sets no timer, yet the menu and the toolbar still show
    // the checks as active.
    if (ms > 0) setTimer(kCheckTimer, ms);
    Menu bar;
    if (bar.fromWindow(*this)) bar.check(MainCommand::Active, true);
    toolbar_.checkButton(MainCommand::Active, true);
}

void MainWindow::onTimer(uintptr_t timerId) {
    if (timerId == kCheckTimer) onTimerTick();
}

void MainWindow::onTimerTick() {
    int32_t rearmMs = 0;
    // tick() fills rearmMs and tells whether a whole step has passed. An incomplete step sets the
    // timer again for rearmMs and touches no countdown; a complete one with rearmMs above zero
    // leaves the running timer as it is.
    const bool complete = schedule_.tick(rearmMs);
    if (rearmMs <= 0) killTimer(kCheckTimer);
    if (!complete) {
        setTimer(kCheckTimer, rearmMs);
        return;
    }
    Configuration& config = app_.configuration();
    for (auto& a : accesses_) {
        if (!a || !a->mailbox() || a->mailbox()->checkInterval <= 0) continue;
        a->countdown = CheckSchedule::countDown(a->countdown, schedule_.step());
        // Zero means the mailbox is due. The countdown is not reloaded here: sendOutbox and
        // download put checkInterval back when they are about to open a window.
        if (a->countdown != 0) continue;
        // The outbox is sent rather than checked, and without questions, because nobody may be at
        // the screen when the timer fires.
        if (a->mailbox() == config.outboxFolder) sendOutbox(false);
        else checkMailbox(*a, true);
    }
}

// A row without an agent is passed over silently.
void MainWindow::checkMailbox(MailboxAccess& access, bool announceFolders) {
    if (AgentChecker* agent = this->agent(access.rowNumber)) agent->startCheck(announceFolders);
}

// Ignores the countdowns and leaves them as they are; a mailbox that is already connected is
// skipped.
void MainWindow::updateAll() {
    for (auto& agent : agents_)
        if (agent && agent->includedInUpdateAll() && !agent->access().isConnected()) agent->startCheck(true);
}

// With ask false only the "nothing to send" message is silenced; a missing or busy outbox is still
// reported. The checks run from configuration to row to connection to count, so the user is asked
// about providers only when there is something to send.
void MainWindow::sendOutbox(bool ask) {
    Configuration& config = app_.configuration();
    if (!config.outboxFolder) {
        errorBox(handle(), "Nessuna cartella e' configurata come \"posta in uscita\"");
        return;
    }
    MailboxAccess* outbox = accessOf(config.outboxFolder);
    if (!outbox) {
        errorBox(handle(), "Server non trovato");
        return;
    }
    if (outbox->isConnected()) {
        errorBox(handle(), "Il server e' in uso.");
        return;
    }
    // A negative count, which stands for no count yet, ends here just like zero.
    if (outbox->lastCount() <= 0) {
        if (ask) errorBox(handle(), "Nessun messaggio da inviare.");
        return;
    }
    // Both providers stay null on an unasked send and go to the window request that way.
    Provider* mail = nullptr;
    Provider* news = nullptr;
    if (ask) {
        ConfirmDialog confirm;
        if (confirm.create(ownerLoop(), this, "Inviare i messaggi?", ConfirmDialog::Question) != 0) return;
        confirm.setCheckBox(true, "&Usa lo stesso provider per la posta e i newsgroup");
        const int32_t answer = confirm.runModal();
        // The box is read before destroy() takes the dialog away. When it is checked, the mail
        // provider also serves the news and the second chooser is not shown.
        const bool same = confirm.isChecked();
        confirm.destroy();
        if (answer != 1) return;
        mail = chooseProvider(this, config, true);
        if (!mail) return;
        news = same ? mail : chooseProvider(this, config, false);
        if (!news) return;
    }
    // Reloaded only after every refusal above, so a cancelled question or chooser does not change
    // when the outbox is next due.
    outbox->countdown = config.outboxFolder->checkInterval;
    openMailboxWindow(*outbox, MailboxOpenKind::Send, false, mail, news);
}

// A missing access or destination is told to the user, but a connected mailbox or one with no new
// messages ends quietly. The destination must be found in the configuration and be a folder, not
// another server mailbox.
void MainWindow::download(int32_t number, bool visible) {
    MailboxAccess* a = access(number);
    Mailbox* m = a ? a->mailbox() : nullptr;
    if (!m) {
        errorBox(handle(), "Server non trovato");
        return;
    }
    Mailbox* target = app_.configuration().findMailbox(m->destinationFolder);
    if (!target || !target->isFolder()) {
        errorBox(handle(), "Cartella per il download non trovata per la casella '" + m->name + "'.");
        return;
    }
    if (!a->isConnected() && a->newCount() > 0) {
        a->countdown = m->checkInterval;
        openMailboxWindow(*a, MailboxOpenKind::Download, visible, nullptr, nullptr);
    }
}

// Returns true when a window serves the access, be it a new one or the one already connected. In
// the second case kind, visible and the providers are not used.
bool MainWindow::openMailboxWindow(MailboxAccess& access, MailboxOpenKind kind, bool visible, Provider* mailProvider,
                                   Provider* newsProvider) {
    if (access.isConnected()) {
        // The window that serves this access comes forward (or shows itself).
        app_.windowRegistry().notify(1, &access);
        return true;
    }
    // The row shows the operation before the window starts; if the start fails, redrawMailbox
    // below replaces this text with one made from the mailbox.
    list_.setState(access.rowNumber, openKindText(kind));
    MailboxWindowRequest request;
    request.access = &access;
    request.row = access.rowNumber;
    request.kind = kind;
    request.visible = visible;
    request.mailProvider = mailProvider;
    request.newsProvider = newsProvider;
    if (startMailboxWindow(app_, request)) return true;
    redrawMailbox(access.mailbox());
    return false;
}

// active_ is set first because showIdleIcon picks its icon from it, and writeStatus comes last so
// that the status file gets the new tip.
void MainWindow::setActive(bool on) {
    active_ = on;
    const String tip = on ? "Ostravelia Kesto Attivo" : "Ostravelia Kesto Disattivato";
    tray_.setTip(tip);
    setItemText(MainResource::StatusLabel, tip);
    if (on) {
        restartTimerIfActive(true);
    } else {
        stopTimer();
    }
    Configuration& config = app_.configuration();
    // Off stops only the chat's reception: its window and history stay.
    if (ChatService* chat = app_.chat(); chat && config.chat.enabled) {
        // A chat that is not running is started only when turning on; turning off never starts one
        // just to silence it.
        if (chat->isRunning()) chat->setReceiving(on);
        else if (on) chat->start();
    }
    // A running animation keeps the tray icon, and the busy icon below follows the same rule.
    if (!tray_.isRunning() && tray_.isAdded()) {
        if (on) tray_.showFrame(0);
        else tray_.setIcon(resourceIcon(MainResource::IconInactive));
    }
    if (!busyIcon_.isRunning()) showIdleIcon();
    writeStatus();
}

void MainWindow::showIdleIcon() {
    const int id = active_ ? MainResource::IconActive : MainResource::IconInactive;
    const QIcon icon = resourceIcon(id);
    // The label is touched through gui::invoke. The lambda borrows icon from this frame, so it has
    // to run before the method returns.
    gui::invoke([&] {
        if (auto* l = qobject_cast<QLabel*>(controlWidget(MainResource::BusyIcon))) l->setPixmap(icon.pixmap(16, 16));
    });
}

// Gives the agents limitMs to end by themselves, and aborts them only if they are still running
// after that.
void MainWindow::stopAgents(int limitMs) {
    if (!agentGroup_.isRunning()) return;
    agentGroup_.stopAndWait(limitMs);
    if (agentGroup_.isRunning()) agentGroup_.abort();
}

bool MainWindow::stopConnections() {
    if (!agentGroup_.isRunning()) return true;
    // Asking for the stop first makes stopAll skip its request-and-return branch and go on to the
    // wait. The result tells whether the agents really ended.
    agentGroup_.requestStop();
    stopAll();
    return !agentGroup_.isRunning();
}

// Works in two stages: the first call only asks the agents to stop, and a later one, with the stop
// already requested, waits up to stopWaitMs_ and then offers to abort.
void MainWindow::stopAll() {
    if (!agentGroup_.isRunning()) return;
    if (!agentGroup_.isAnyStopRequested()) {
        agentGroup_.requestStop();
        return;
    }
    gui::waitUntil([this] { return !agentGroup_.isRunning(); }, stopWaitMs_);
    if (agentGroup_.isRunning() &&
        showMessageBox(handle(),
                       "Sto cercando di interrompere il collegamento con i server.\n\nVuoi terminare senza ulteriori "
                       "attese?",
                       "Ostravelia Kesto", MB_ICONQUESTION | MB_YESNO | MB_TASKMODAL | MB_SETFOREGROUND) == IDYES)
        agentGroup_.abort();
    // Reset whatever the answer was, so agents still running after a No can report their end
    // later; onRunningChecks allows for that.
    onRunningChecks(RunningChecks::Reset);
}

void MainWindow::onRunningChecks(intptr_t delta) {
    int32_t now;
    if (delta == RunningChecks::Reset) {
        runningChecks_ = 0;
        now = 0;
    } else {
        now = runningChecks_ += static_cast<int32_t>(delta);
        // An Ended that arrives after a Reset would take 0 to -1, and the next Started would then
        // give 0 and leave the busy icon still. Held at 0, the next Started gives 1.
        if (now < 0) runningChecks_ = now = 0;
    }
    if (now > 0) {
        if (!busyIcon_.isRunning()) busyIcon_.start();
        return;
    }
    busyIcon_.stop(100);
    if (active_) busyIcon_.showFrame(0);
    showIdleIcon();
}

// A mailbox without a row redraws nothing, but the status file is written all the same.
void MainWindow::redrawMailbox(const Mailbox* mailbox) {
    MailboxAccess* a = accessOf(mailbox);
    if (a && a->mailbox()) list_.redraw(a->rowNumber, *a->mailbox(), app_.configuration());
    writeStatus();
}

void MainWindow::writeStatus() {
    const std::string& path = statusFilePath();
    if (path.empty()) return;
    StatusPicture picture;
    picture.trayShown = tray_.isAdded();
    picture.tip = tray_.tip().str();
    for (int row = 0; row < list_.count(); ++row)
        picture.rows.push_back({list_.getItemText(row, MainList::kName).str(), list_.getItemText(row, MainList::kCounts).str(),
                                list_.getItemText(row, MainList::kState).str()});
    writeStatusFile(path, picture);
}

// A negative count means none is known, so n replaces it: -1 and n = 3 give 3, while 10 and n = 3
// give 13.
void MainWindow::onFolderWritten(Mailbox* folder, int32_t n) {
    MailboxAccess* a = accessOf(folder);
    if (!a) return;
    a->setLastCount(a->lastCount() < 0 ? n : a->lastCount() + n);
    a->setNewCount(a->newCount() < 0 ? n : a->newCount() + n);
    redrawMailbox(folder);
}

// A last count of 5 shows "5 in spedizione..."; zero clears the state.
void MainWindow::setSendingState(Mailbox* mailbox) {
    MailboxAccess* a = accessOf(mailbox);
    if (!a) return;
    list_.setState(a->rowNumber, a->lastCount() != 0 ? String::fromInt(a->lastCount()) + " in spedizione..." : String());
}

void MainWindow::setDownloadingState(Mailbox* mailbox) {
    MailboxAccess* a = accessOf(mailbox);
    if (!a) return;
    list_.setState(a->rowNumber, a->newCount() != 0 ? String::fromInt(a->newCount()) + " da scaricare..." : String());
}

// askingToExit_ keeps a second Exit from stacking its questions on the first, and exiting_ lets
// the shutdown below run once.
void MainWindow::exitProgram(bool askUser) {
    // The session's end does not wait for the questions of an Exit.
    if (exiting_ || (askUser && askingToExit_)) return;
    const bool wasActive = active_;
    Configuration& config = app_.configuration();
    if (askUser) {
        askingToExit_ = true;
        // A message being written is saved or dropped by the user, never
        // lost without a word; a Cancel in any window cancels the Exit.
        bool goOn = askMessageWindowsToClose(ownerLoop());
        MailboxAccess* outbox = accessOf(config.outboxFolder);
        if (goOn && outbox && outbox->lastCount() > 0)
            goOn = showMessageBox(handle(), "Ci sono messaggi da inviare. Uscire comunque?", "Avviso",
                                  MB_ICONQUESTION | MB_YESNO) == IDYES;
        askingToExit_ = false;
        if (exiting_) return;   // the session's end came while they were up
        if (!goOn) {
            // Exit stopped the timer first: a cancelled exit keeps checking.
            restartTimerIfActive(wasActive);
            return;
        }
    }
    exiting_ = true;
    // The timer goes first so that no tick starts a new check while the agents are being stopped.
    // The configuration is saved after them, and a failed save is reported but does not hold back
    // WM_QUIT.
    stopTimer();
    stopAgents(1000);
    tray_.requestStop();
    busyIcon_.stop(100);
    if (!app_.saveConfiguration())
        showMessageBox(handle(), "Errore durante il salvataggio della configurazione", "", MB_ICONERROR);
    app_.mainLoop()->post(WM_QUIT, 0, 0);
}
