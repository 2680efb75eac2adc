/*
 * Ties the configured mailboxes to list rows, access objects and checking agents, with the row
 * number as the common index. rebuildList creates all three together after stopping the old
 * agents. Agents call the AgentHost methods on their own threads and post messages, which
 * onMessage turns into work on the GUI thread. Questions asked by agents are kept in a list under
 * a mutex so that a stop can end them. Hiding, closing and minimising depend on whether a
 * notification area was found in create.
 */
#include "windows/main/MainWindow.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QToolBar>
#include <QWidget>
#include "base/MessageBox.h"
#include "base/Subject.h"
#include "config/Configuration.h"
#include "engine/FolderAccess.h"
#include "engine/NntpAccess.h"
#include "engine/Pop3Access.h"
#include "mail/FolderDirectory.h"
#include "ui/GuiThread.h"
#include "ui/Icons.h"
#include "ui/MessageDialog.h"
#include "ui/Notifications.h"
#include "windows/AppServices.h"
#include "windows/main/DesktopNotice.h"
#include "windows/main/MainWindowMessages.h"

namespace {

// Builds the access that fits the mailbox's kind. The result is null for an unknown kind, or for a
// POP or news entry without a provider, and callers must allow for that. The access keeps a
// pointer to the mailbox, so the configuration entry has to outlive it.
std::unique_ptr<MailboxAccess> makeAccess(Mailbox& m, const String& foldersDirectory) {
    std::unique_ptr<MailboxAccess> access;
    if (m.isPop()) {
        if (!m.provider) return nullptr;
        const ServerSettings& s = m.provider->pop3;
        auto pop = std::make_unique<Pop3Access>();
        pop->setUp(m.name, s.host, m.user, m.password, s.port);
        access = std::move(pop);
    } else if (m.isNntp()) {
        if (!m.provider) return nullptr;
        const ServerSettings& s = m.provider->nntp;
        auto news = std::make_unique<NntpAccess>();
        news->setUp(m.name, s.host, m.user, s.port, s.authenticate, s.user, s.password);
        access = std::move(news);
    } else if (m.isFolder()) {
        FolderDirectory directory;
        directory.create(foldersDirectory + m.name.view() + "/", m.receivesDownloads);
        auto folder = std::make_unique<FolderAccess>();
        folder->setUp(foldersDirectory, m.name, m.receivesDownloads);
        access = std::move(folder);
    } else {
        return nullptr;
    }
    access->setMailbox(&m);
    access->loadCounts();
    // Start with a full interval, the same value a finished check puts back.
    access->countdown = m.checkInterval;
    return access;
}

}  // namespace

MainWindow::MainWindow(AppServices& app, FontHost* fonts) : app_(app), fonts_(fonts) {}

MainWindow::~MainWindow() {
    // Agents use the accesses and, through AgentHost, this window with its question list and
    // mutex. They are therefore destroyed here in the body, before the accesses and while the
    // members still exist. The limit bounds only this first wait; each agent's destructor waits
    // until its thread has ended.
    stopAgents(1000);
    agents_.clear();
    accesses_.clear();
    tray_.requestStop();
    busyIcon_.requestStop();
}

int32_t MainWindow::create() {
    // Find this out before the window exists, because onSize and onClose decide by it whether the
    // window may be hidden.
    trayAvailable_ = TaskBarIcon::isAvailable();
    const int32_t r = createFromResource(app_.mainLoop(), nullptr, MainResource::Dialog);
    if (r != 0) return r;
    tray_.setup(this, TRAY_ICON_ID, WM_TRAYICON);
    tray_.addFrame(MainResource::IconActive, 750);
    tray_.addFrame(MainResource::IconBlink, 250);
    return 0;
}

bool MainWindow::onInitDialog() {
    list_.attach(this, MainResource::ListControl);
    list_.setUpColumns();
    // The lookup reads accesses_ at the time of the call, so it stays valid when rebuildList
    // replaces the contents.
    list_.setMailboxLookup(
        [this](int32_t number) -> const Mailbox* {
            MailboxAccess* a = access(number);
            return a ? a->mailbox() : nullptr;
        },
        &app_.configuration());
    busyIcon_.attach(this, MainResource::BusyIcon);
    busyIcon_.addFrame(MainResource::IconActive, 200);
    for (int frame : {510, 511, 514, 516, 517}) busyIcon_.addFrame(frame, 50);
    popups_.load(MainResource::Popups);
    loadAccelerators(MainResource::Accelerators);
    buildToolbar();
    setIcon(MainResource::IconActive);
    rebuildList();
    placeControls();
    return true;
}

void MainWindow::buildToolbar() {
    // The window also works without a toolbar: placeControls then starts the list at the top edge.
    if (toolbar_.create(*this, 0, MainResource::ToolbarControl) != 0) return;
    const int standard = toolbar_.addStandardBitmap(IDB_STD_LARGE_COLOR);
    const int own = toolbar_.addBitmap(MainResource::ToolbarBitmap, 16, 16);
    auto button = [&](int image, int command, uint8_t style = TBSTYLE_BUTTON) {
        toolbar_.addButton(image, command, TBSTATE_ENABLED, style, 0, 0);
    };
    auto separator = [&] { toolbar_.addButton(0, 0, 0, TBSTYLE_SEP, 0, 0); };
    // Each image set is optional. A negative index means its images did not load, and the buttons
    // that need them are left out.
    if (standard >= 0) {
        button(standard + STD_FILENEW, MainCommand::NewMail);
        button(standard + STD_FILEOPEN, MainCommand::OpenMailbox);
        separator();
    }
    if (own >= 0) {
        button(own + 0, MainCommand::UpdateAll);
        button(own + 1, MainCommand::SendOutbox);
        button(own + 2, MainCommand::StopAll);
        button(own + 3, MainCommand::Active, TBSTYLE_CHECK);
        separator();
        button(own + 4, MainCommand::Chat);
        button(own + 5, MainCommand::AddressBook);
        button(own + 6, MainCommand::Mailboxes);
    }
    // The button is created unchecked, so bring it into line with active_.
    toolbar_.checkButton(MainCommand::Active, active_);
    toolbar_.autoSize();
}

// The list fills the client area between the toolbar and the line that holds
// the busy icon and the status text.
void MainWindow::placeControls() {
    gui::invoke([this] {
        QWidget* listWidget = controlWidget(MainResource::ListControl);
        QWidget* icon = controlWidget(MainResource::BusyIcon);
        QWidget* label = controlWidget(MainResource::StatusLabel);
        QWidget* client = listWidget ? listWidget->parentWidget() : nullptr;
        if (!client) return;
        const int top = toolbar_.widget() ? toolbar_.widget()->sizeHint().height() : 0;
        // With a client of 300 x 200, a toolbar 30 high and a label hint of 18, the line is 22
        // high. The list then gets 200 - 30 - 22 = 148, the label starts at 178 and the icon,
        // centred in the line, at 181.
        const int line = std::max(20, label ? label->sizeHint().height() + 4 : 20);
        const int w = client->width(), h = client->height();
        listWidget->setGeometry(0, top, w, std::max(0, h - top - line));
        if (icon) icon->setGeometry(2, h - line + (line - 16) / 2, 16, 16);
        if (label) label->setGeometry(22, h - line, std::max(0, w - 24), line);
        if (auto* l = qobject_cast<QLabel*>(icon)) l->setScaledContents(true);
        // The columns keep their shares of the width: 45, 17 and 35 %.
        if (auto* view = qobject_cast<QTreeView*>(listWidget)) {
            const int inner = std::max(0, w - 2 * view->frameWidth());
            // The shares add up to 97, which leaves a little room: an inner width of 400 gives
            // 180, 68 and 140, with 12 to spare.
            const int shares[] = {45, 17, 35};
            for (int c = 0; c < 3 && c < view->header()->count(); ++c)
                view->header()->resizeSection(c, inner * shares[c] / 100);
        }
    });
}

void MainWindow::onSize(uintptr_t kind, intptr_t, int) {
    // Minimised, the window goes to the notification area (when there is one).
    if (kind == SIZE_MINIMIZED) {
        if (!noNotificationArea()) {
            hide();
            hidden_ = true;
        }
        // Without a notification area the window just stays minimised. The controls keep their
        // layout, as there is no useful size to fit them to.
        return;
    }
    placeControls();
}

void MainWindow::onEndSession(bool ending) {
    if (ending) exitProgram(false);
}

void MainWindow::onRightButtonUp(uintptr_t, intptr_t) { showPopup(MainResource::PopupTraybar); }

void MainWindow::rebuildList() {
    // The order matters: stop the agents, take them out of the group, destroy them, and only then
    // destroy the accesses they refer to. Destroying an agent waits for its thread, so no check is
    // using an access when it goes.
    stopAgents(1000);
    for (auto& a : agents_) agentGroup_.remove(a.get());
    agents_.clear();
    accesses_.clear();
    list_.deleteAll();
    Configuration& config = app_.configuration();
    for (int32_t i = 0; i < config.mailboxCount(); ++i) {
        Mailbox* m = config.mailbox(i);
        // Inactive entries get no row, so row numbers differ from configuration indexes: with the
        // second of three entries inactive, the third becomes row 1.
        if (!m || !m->active) continue;
        const auto number = static_cast<int32_t>(accesses_.size());
        list_.addRow(number, *m, config);
        std::unique_ptr<MailboxAccess> a = makeAccess(*m, app_.foldersDirectory());
        std::unique_ptr<AgentChecker> agent;
        if (a) {
            a->rowNumber = number;
            // A folder with a check interval takes part in the update of all mailboxes even when
            // its own option is off.
            const bool included = m->includeInUpdateAll || (m->isFolder() && m->checkInterval > 0);
            // The agent holds a reference to the access object. Moving the unique_ptr into the
            // vector below does not move the object, so the reference stays valid.
            agent = std::make_unique<AgentChecker>(*a, *this, included);
            agentGroup_.add(agent.get());
        }
        // Null entries are stored as well, which keeps both vectors aligned with the row numbers.
        accesses_.push_back(std::move(a));
        agents_.push_back(std::move(agent));
    }
    // Inactive mailboxes count here too: an active interval of 120 and an inactive one of 45 give
    // a period of 15.
    std::vector<int32_t> intervals;
    for (int32_t i = 0; i < config.mailboxCount(); ++i)
        if (Mailbox* m = config.mailbox(i)) intervals.push_back(m->checkInterval);
    schedule_.computePeriod(intervals);
}

// Null means either a number out of range or a row whose access could not be built; message
// handlers rely on this to ignore stale row numbers.
MailboxAccess* MainWindow::access(int32_t number) const {
    if (number < 0 || number >= static_cast<int32_t>(accesses_.size())) return nullptr;
    return accesses_[static_cast<size_t>(number)].get();
}

// Compares addresses and does not read through the argument, so a posted pointer to a mailbox that
// is no longer listed simply finds nothing.
MailboxAccess* MainWindow::accessOf(const Mailbox* mailbox) const {
    if (!mailbox) return nullptr;
    for (const auto& a : accesses_)
        if (a && a->mailbox() == mailbox) return a.get();
    return nullptr;
}

AgentChecker* MainWindow::agent(int32_t number) const {
    if (number < 0 || number >= static_cast<int32_t>(agents_.size())) return nullptr;
    return agents_[static_cast<size_t>(number)].get();
}

void MainWindow::toggleVisible() {
    // A minimised window counts as not showing, so toggling brings it to the front instead of
    // hiding it.
    if (isVisible() && !hidden_ && !isMinimized()) {
        hide();
        hidden_ = true;
    } else {
        showInFront();
    }
}

void MainWindow::showInFront() {
    hidden_ = false;
    bringToFront();
}

// --- AgentHost ---

Configuration& MainWindow::configuration() { return app_.configuration(); }

void MainWindow::setStateText(int32_t row, const String& text) { list_.setState(row, text); }

bool MainWindow::postToMain(uint32_t message, uintptr_t wParam, intptr_t lParam) { return post(message, wParam, lParam); }

// The qualified name is needed: a plain isForeground() would call this override again without end.
bool MainWindow::isForeground() { return Window::isForeground(); }

void MainWindow::startBlinking() {
    // Several agents may report mail at once; the first starts the blinking and the others leave
    // it running.
    if (tray_.isRunning()) return;
    // A blinking that was just stopped ends after its current frame.
    if (tray_.threadAlive()) gui::waitUntil([this] { return !tray_.threadAlive(); }, 1000);
    tray_.start();
}

void MainWindow::stopBlinking() {
    // onActivate calls this on each activation, so return without touching the icon when nothing
    // blinks.
    if (!tray_.isRunning()) return;
    tray_.requestStop();
    // The blinking may have stopped on either frame, so put back the resting icon that matches
    // active_.
    if (active_) tray_.showFrame(0);
    else tray_.setIcon(resourceIcon(MainResource::IconInactive));
}

// Runs on the agent's thread and blocks it until the user answers, the countdown ends or
// cancelQuestions steps in. Only IDOK counts as yes; a dialog that cannot be created counts as no.
bool MainWindow::askToOpen(const String& mailboxName) {
    MessageDialog question;
    if (question.create(nullptr, nullptr, "C'e' posta su " + mailboxName + ". Vuoi vederla adesso?", kQuestionSeconds,
                        IDCANCEL) != 0)
        return false;
    question.setTickPeriod(questionTickMs_);
    question.setTopmost(true);
    {
        // The mutex covers only the list, not the run below. Held during the question, it would
        // make cancelQuestions wait for the very answer it is meant to cut short.
        std::lock_guard<std::mutex> hold(questionsMutex_);
        questions_.push_back(&question);
    }
    const int32_t answer = question.run();
    {
        // Take the dialog off the list before it is destroyed, so that cancelQuestions cannot
        // reach a dead one.
        std::lock_guard<std::mutex> hold(questionsMutex_);
        std::erase(questions_, &question);
    }
    question.destroy();
    return answer == IDOK;
}

void MainWindow::cancelQuestions() {
    // Holding the lock through the loop keeps each dialog alive while it is being ended. The list
    // is shared, so stopping one agent also ends the questions of the others.
    std::lock_guard<std::mutex> hold(questionsMutex_);
    for (Dialog* d : questions_) d->endModal(IDCANCEL);
}

void MainWindow::notifyDesktop(const String& mailboxName, int32_t newCount) {
    showDesktopNotice("Ostravelia Kesto", newMessagesNotice(mailboxName, newCount));
}

bool MainWindow::saveConfiguration() { return app_.saveConfiguration(); }

// --- messages ---

intptr_t MainWindow::onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Depending on the message, wParam holds a mailbox pointer, a row number or a change in the
    // number of running checks.
    switch (message) {
    case MainMessage::RedrawRow:
        redrawMailbox(reinterpret_cast<const Mailbox*>(wParam));
        return 0;
    case MainMessage::CheckRequest:
        // A mailbox that is already connected is in use, so the request is dropped. The false
        // keeps folders from being announced.
        if (MailboxAccess* a = accessOf(reinterpret_cast<const Mailbox*>(wParam)); a && !a->isConnected())
            checkMailbox(*a, false);
        return 0;
    case MainMessage::OpenRow:
        // The row may have gone, or have no access, by the time the message arrives.
        if (MailboxAccess* a = access(static_cast<int32_t>(wParam)))
            openMailboxWindow(*a, MailboxOpenKind::Open, true, nullptr, nullptr);
        return 0;
    case MainMessage::FolderWritten:
        onFolderWritten(reinterpret_cast<Mailbox*>(wParam), static_cast<int32_t>(lParam));
        return 0;
    case MainMessage::Sending:
        setSendingState(reinterpret_cast<Mailbox*>(wParam));
        return 0;
    case MainMessage::Downloading:
        setDownloadingState(reinterpret_cast<Mailbox*>(wParam));
        return 0;
    case MainMessage::RunningChecks:
        // run() sends the value as unsigned; the cast back to signed lets a negative one keep its
        // sign.
        onRunningChecks(static_cast<intptr_t>(wParam));
        return 0;
    case MainMessage::DownloadRow:
        download(static_cast<int32_t>(wParam), false);
        return 0;
    case WM_TRAYICON:
        if (wParam == TRAY_ICON_ID) onTray(lParam);
        return 0;
    default:
        return Dialog::onMessage(message, wParam, lParam);
    }
}

intptr_t MainWindow::onNotify(int controlId, int code, WindowHandle control, const NotifyRecord& record) {
    if (controlId == MainResource::ListControl) {
        // Double click and Enter both open the selected row.
        if (code == NM_DBLCLK || code == NM_RETURN) {
            openSelected();
            return 0;
        }
        if (code == NM_RCLICK) {
            showPopup(MainResource::PopupMain);
            return 0;
        }
    }
    return Dialog::onNotify(controlId, code, control, record);
}

void MainWindow::onClose() {
    // With no tray icon to bring it back, a hidden window would be out of reach. Closing then
    // means leaving the program, and only after a Yes.
    if (noNotificationArea()) {
        if (showMessageBox(handle(),
                           "L'area di notifica non e' disponibile: chiudendo la finestra Kesto termina. Uscire?",
                           "Conferma", MB_ICONQUESTION | MB_YESNO) == IDYES)
            exitProgram(true);
        return;
    }
    hide();
    hidden_ = true;
}

void MainWindow::onOk() { openSelected(); }
// Cancel stops the running work. The base class is not called, so the dialog stays open.
void MainWindow::onCancel() { stopAll(); }

void MainWindow::onActivate(bool active, bool, bool minimised) {
    // Bringing the window into view counts as noticing the mail; activation while hidden or
    // minimised leaves the tray blinking.
    if (active && !minimised && isVisible()) stopBlinking();
}
