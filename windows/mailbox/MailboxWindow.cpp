// The mailbox window: building it, the worker's side of it, and the
// worker's notifications.
#include "windows/mailbox/MailboxWindow.h"

#include "engine/AcceptedCertificates.h"
#include "windows/CertificateQuestion.h"

#include <QPlainTextEdit>
#include <chrono>
#include <climits>
#include <thread>
#include "base/MessageBox.h"
#include "config/AddressBook.h"
#include "config/Configuration.h"
#include "engine/MailCommands.h"
#include "engine/MailboxAccess.h"
#include "mail/Message.h"
#include "ui/GuiThread.h"
#include "windows/AppServices.h"
#include "windows/MessageWindowOpener.h"
#include "windows/mailbox/MailboxControls.h"

void MailboxWindow::Events::onNotify(int32_t, int32_t event, void* data) {
    if (!registry_) {
        if (event == 1)
            window_.post(MailboxSelf::MessageSaved, 0, 0);
    } else if (event == 1 && data == window_.access_) {
        window_.post(MailboxSelf::Summoned, 0, 0);
    } else if (event == 2) {
        window_.post(MailboxSelf::FontsChanged, 0, 0);
    }
}

MailboxWindow::MailboxWindow(AppServices& app, const MailboxWindowRequest& request)
    : app_(app), configuration_(app.configuration()), request_(request), access_(request.access) {
    checker_ = std::make_unique<MailChecker>(access_, this, &configuration_, app.foldersDirectory());
    registryEvents_ = std::make_unique<Events>(*this, true);
    messageEvents_ = std::make_unique<Events>(*this, false);
    openedAt_ = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count();
}

MailboxWindow::~MailboxWindow() {
    // The worker calls back into this object: it ends first.
    checker_.reset();
    retired_.clear();
}

Mailbox* MailboxWindow::mailbox() const { return access_ ? access_->mailbox() : nullptr; }
bool MailboxWindow::isFolder() const { return mailbox() && mailbox()->isFolder(); }
bool MailboxWindow::isNewsgroup() const { return mailbox() && mailbox()->isNntp(); }
bool MailboxWindow::isPop() const { return !isFolder() && !isNewsgroup(); }

MessageLoop* MailboxWindow::mainLoop() { return app_.mainLoop(); }
WindowHandle MailboxWindow::mainWindowHandle() { return app_.mainWindowHandle(); }

int32_t MailboxWindow::create(MessageLoop* loop) {
    if (createFromResource(loop, nullptr, MailboxControl::Dialog) != 0)
        return 1;
    app_.windowRegistry().attach(registryEvents_.get(), 1);
    return 0;
}

bool MailboxWindow::onInitDialog() {
    setText(access_->name());
    if (Mailbox* entry = mailbox(); entry && entry->isFolder())
        setIcon(entry == configuration_.trashFolder ? MailboxIcon::Trash : MailboxIcon::Folder);
    else
        setIcon(isNewsgroup() ? MailboxIcon::Newsgroup : MailboxIcon::Pop3);

    list_.attachList(this, MailboxControl::List);
    preview_.attach(this, MailboxControl::Preview);
    log_.attach(this, MailboxControl::Log);
    folders_.attach(this, MailboxControl::Folders);
    connection_.attach(this, MailboxControl::Connection);
    connection_.addFrame(101, 200);
    for (int icon : {510, 511, 514, 516, 517})
        connection_.addFrame(icon, 50);
    connection_.stop();

    // The preview and the log are boxes of text to read: framed and with the
    // text background of a box, read-only, and with no undo history.
    gui::invoke([&] {
        for (int id : {MailboxControl::Preview, MailboxControl::Log})
            if (auto* edit = qobject_cast<QPlainTextEdit*>(controlWidget(id))) {
                edit->setReadOnly(true);
                edit->setUndoRedoEnabled(false);
            }
    });
    checkItem(MailboxControl::WithBody, true);
    checkItem(MailboxControl::WithHeader, false);
    checkItem(MailboxControl::FixedFont, false);
    showItem(MailboxCommand::MoveTo, access_->canDelete());
    int selected = -1;
    for (int32_t i = 0; i < configuration_.mailboxCount(); ++i) {
        Mailbox* entry = configuration_.mailbox(i);
        if (!entry->isFolder())
            continue;
        int index = folders_.addString(entry->name);
        folders_.setItemData(index, lend(entry));
        if (selected < 0 || entry == configuration_.mainFolder)
            selected = index;
        if (entry == configuration_.mainFolder)
            break;
    }
    // The folders after the main one.
    for (int32_t i = 0, seen = 0; i < configuration_.mailboxCount(); ++i) {
        Mailbox* entry = configuration_.mailbox(i);
        if (!entry->isFolder())
            continue;
        if (seen++ <= selected)
            continue;
        int index = folders_.addString(entry->name);
        folders_.setItemData(index, lend(entry));
    }
    folders_.setCurrentIndex(selected);

    loadAccelerators(MailboxControl::Accelerators);
    buildToolbar(*this, toolbar_);

    anchor(MailboxControl::List, 100, 50, 0, 0);
    for (int id : {MailboxControl::FixedFont, MailboxControl::WithBody, MailboxControl::WithHeader})
        anchor(id, 0, 0, 0, 50);
    for (int id : {MailboxCommand::MoveTo, MailboxCommand::CopyTo, MailboxControl::Folders, MailboxControl::Connection})
        anchor(id, 0, 0, 100, 50);
    anchor(MailboxControl::Preview, 100, 30, 0, 50);
    anchor(MailboxControl::LogLabel, 0, 0, 0, 80);
    anchor(MailboxControl::Log, 100, 20, 0, 80);
    list_.addColumns();
    applyPreviewFont();
    return Dialog::onInitDialog();
}

void MailboxWindow::postOpeningPlan() {
    int32_t savedNew = access_->newCount();
    // A folder shows all its messages. One never counted yet has no last
    // count to take as its new count: every message is new then.
    int32_t last = access_->lastCount();
    if (isFolder())
        postCommand(MailCommand::SetNewCount, static_cast<uintptr_t>(last >= 0 ? last : INT32_MAX));
    postCommand(MailCommand::Connect);
    postCommand(MailCommand::Check);
    if (isFolder())
        postCommand(MailCommand::SetNewCount, static_cast<uintptr_t>(savedNew));
    switch (request_.kind) {
    case MailboxOpenKind::Send:
        postCommand(MailCommand::RelaySendAll, lend<uintptr_t>(request_.mailProvider), lend(request_.newsProvider));
        break;
    case MailboxOpenKind::Download:
        postCommand(MailCommand::RelayDownloadAll);
        break;
    case MailboxOpenKind::Empty:
        postCommand(MailCommand::RelayEmpty);
        break;
    case MailboxOpenKind::Open:
        break;
    }
}

int32_t MailboxWindow::postCommand(uint32_t id, uintptr_t wParam, intptr_t lParam) {
    if (id == MailCommand::Connect && !connection_.isRunning()) {
        connection_.start();
    } else if (id == MailCommand::Disconnect) {
        connection_.stop();
    }
    return checker_->postCommand(id, wParam, lParam, handle());
}

void MailboxWindow::connectFirst() {
    if (!isPop())
        postCommand(MailCommand::Connect);
}

int MailboxWindow::box(const String& text, const String& caption, uint32_t flags) {
    return showMessageBox(handle(), text, caption, flags);
}

int32_t MailboxWindow::selectedNumber() const {
    std::vector<int32_t> numbers = list_.selectedNumbers();
    return numbers.empty() ? 0 : numbers.front();
}

// --- the worker's side (worker thread) ---

void MailboxWindow::clearMessageList() { post(MailboxSelf::ClearList, 0, 0); }

void MailboxWindow::setPreviewText(const String& text) {
    postOwned<uintptr_t>(std::make_unique<String>(text),
                         [&](uintptr_t copy) { return post(MailboxSelf::SetPreview, copy, 0); });
}

void MailboxWindow::showNormal() {
    hidden_ = false;
    post(MailboxSelf::ShowNormal, 0, 0);
}

String MailboxWindow::contactDisplayName(const String& address) {
    AddressBook* book = app_.addressBook();
    return book ? book->contactDisplayName(address, false) : address;
}

// --- notifications (window thread) ---

intptr_t MailboxWindow::onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case MailboxNotify::LogLine:
        appendLog(takeNotifyObject<MailboxNotify::LogLine>(wParam)->view());
        return 0;
    case MailboxNotify::Retrieved:
        openMessageWindowFor(static_cast<int32_t>(wParam), kMessageModeShow, nullptr);
        return 0;
    case MailboxNotify::OpenedAs: {
        int32_t n = static_cast<int32_t>(wParam);
        int mode = lParam == OpenKind::ReplyAll ? kMessageModeReplyAll
                   : lParam == OpenKind::ReplyTo ? kMessageModeReplyTo
                                                 : kMessageModeReply;
        Provider* provider = configuration_.defaultMailProvider;
        if (lParam == OpenKind::ReplyAll) {
            const MailboxRow* row = list_.row(n);
            if (isNewsgroup())
                provider = mailbox()->provider;
            else if (row && row->isNews())
                provider = configuration_.defaultNewsProvider;
        }
        openMessageWindowFor(n, mode, provider);
        return 0;
    }
    case MailboxNotify::ForwardReady:
        openMessageWindowFor(static_cast<int32_t>(wParam), kMessageModeForward, configuration_.defaultMailProvider);
        return 0;
    case MailboxNotify::Headers:
        addHeaders(*takeNotifyObject<MailboxNotify::Headers>(wParam));
        return 0;
    case MailboxNotify::Deleted:
        removeMessageRow(static_cast<int32_t>(wParam), lParam != 0);
        return 0;
    case MailboxNotify::SendAllNow:
        sendAll(borrowed<Provider>(wParam), borrowed<Provider>(lParam));
        return 0;
    case MailboxNotify::DownloadAllNow:
        downloadAll();
        return 0;
    case MailboxNotify::EmptyNow:
        emptyNow();
        return 0;
    case MailboxNotify::CertificateRefused: {
        std::unique_ptr<CertificateIssue> issue = takeNotifyObject<MailboxNotify::CertificateRefused>(wParam);
        AcceptedCertificates* accepted = app_.acceptedCertificates();
        if (accepted && askToAcceptCertificate(*accepted, handle(), *issue)) refresh(true);
        return 0;
    }
    case MailboxSelf::ClearList:
        list_.clearRows();
        lastHit_ = -1;
        return 0;
    case MailboxSelf::SetPreview: {
        std::unique_ptr<String> text = takeOver<String>(wParam);
        preview_.setTextUtf8(*text);
        return 0;
    }
    case MailboxSelf::ShowNormal:
        closing_ = false;
        showWindow(SW_SHOWNORMAL);
        return 0;
    case MailboxSelf::Summoned:
        showInFront();
        return 0;
    case MailboxSelf::FontsChanged:
        applyPreviewFont();
        return 0;
    case MailboxSelf::MessageSaved:
        refresh(true);
        return 0;
    default:
        return Dialog::onMessage(message, wParam, lParam);
    }
}

void MailboxWindow::showInFront() {
    hidden_ = false;
    showWindow(SW_SHOWNORMAL);
    activate();
}

void MailboxWindow::hideWindow() {
    hidden_ = true;
    hide();
}

void MailboxWindow::appendLog(std::string_view line) {
    if (!logEmpty_ || !logText_.isEmpty())
        logText_ += "\r\n";
    logText_ += line;
    ++logLines_;
    // Lines are shown together every few tens of milliseconds: a listing of
    // thousands of headers is one hand-over per batch, not one per line.
    if (!logTimer_) {
        logTimer_ = true;
        setTimer(kLogTimer, kLogPeriodMs);
    }
}

void MailboxWindow::flushLog() {
    if (logTimer_) {
        logTimer_ = false;
        killTimer(kLogTimer);
    }
    if (logText_.isEmpty())
        return;
    log_.appendText(logText_);
    logText_.clear();
    logLines_ = 0;
    logEmpty_ = false;
}

void MailboxWindow::flushPending() {
    list_.flushRows();
    flushLog();
}

void MailboxWindow::flushLogPart() {
    // Each line is a paragraph the log's document inserts on the user
    // interface's thread, while this thread waits: while rows are still
    // waiting to be added the lines wait for them (up to a limit), and they
    // go at most kLogLinesPerFlush at a time, so that no insertion holds
    // the user interface long.
    MessageLoop* loop = ownerLoop();
    if (loop && loop->pendingCount() > 0 && logLines_ < kLogLinesWaiting)
        return;
    if (logLines_ <= kLogLinesPerFlush) {
        flushLog();
        return;
    }
    // The end of the kLogLinesPerFlush-th line (each line but a first one
    // of the log comes after its CR LF).
    const int first = logText_.startsWith("\r\n") ? 2 : 0;
    int cut = first;
    for (int n = 0; n < kLogLinesPerFlush && cut >= 0; ++n)
        cut = logText_.find("\r\n", n == 0 ? first : cut + 2);
    if (cut < 0) {
        flushLog();
        return;
    }
    log_.appendText(logText_.left(cut));
    logText_ = logText_.mid(cut);
    logLines_ -= kLogLinesPerFlush;
    logEmpty_ = false;
}

void MailboxWindow::onTimer(uintptr_t timerId) {
    if (timerId == kLogTimer)
        flushLogPart();
    else
        Dialog::onTimer(timerId);
}

namespace {
// The rows of a hand-over, made on the worker's thread.
struct PreparedRows : PreparedHeaders {
    std::vector<MailboxRow> rows;
};
}  // namespace

void MailboxWindow::prepareHeaders(ListedHeaders& headers) {
    // The rows are made here, on the worker's thread, which otherwise waits
    // for the files or the server: the window's thread, which feeds the
    // list, has enough to do with them (it gives the messages back to the
    // access afterwards). The configuration and the address book are only
    // read, as contactDisplayName reads them.
    auto prepared = std::make_unique<PreparedRows>();
    prepared->rows.reserve(headers.entries.size());
    const AddressBook* book = app_.addressBook();
    for (const ListedHeader& listed : headers.entries)
        prepared->rows.push_back(makeMailboxRow(*listed.header, listed.number, configuration_, book));
    headers.prepared = std::move(prepared);
}

void MailboxWindow::addHeaders(ListedHeaders& headers) {
    auto* prepared = dynamic_cast<PreparedRows*>(headers.prepared.get());
    const AddressBook* book = app_.addressBook();
    for (size_t i = 0; i < headers.entries.size(); ++i) {
        const ListedHeader& listed = headers.entries[i];
        appendLog(listed.logLine.view());
        if (prepared && i < prepared->rows.size())
            list_.addRow(std::move(prepared->rows[i]));
        else if (listed.header)
            list_.addRow(makeMailboxRow(*listed.header, listed.number, configuration_, book));
    }
    // The messages go back to the access, whose reading threads reuse them.
    std::vector<std::unique_ptr<Message>> done;
    done.reserve(headers.entries.size());
    for (ListedHeader& listed : headers.entries)
        if (listed.header)
            done.push_back(std::move(listed.header));
    access_->recycleHeaders(done);
}

void MailboxWindow::removeMessageRow(int32_t number, bool selectNext) {
    int index = list_.indexOf(number);
    if (index < 0)
        return;
    int next = -1;
    if (index == list_.focusRow()) {
        list_.clearFocusRow();
        preview_.setText("");
        // The row that follows moves up into this place; after the last row
        // the one before it is next.
        next = index + 1 < list_.count() ? index : index - 1;
    }
    list_.setSelected(index, false);
    list_.removeRow(number);
    int32_t count = lastCheckCount_.load();
    if (count > 0)
        lastCheckCount_ = count - 1;
    if (selectNext && next >= 0)
        list_.selectOnly(next);
}

void MailboxWindow::endForShutdown(int limitMs) {
    if (finished_)
        return;
    if (checker_->isRunning() && access_->isConnected()) {
        // What was moved from a POP3 server is deleted there only by the
        // QUIT of the worker's disconnect: it runs even now.
        errorSeen_ = false;
        checker_->postCommand(MailCommand::Disconnect, 0, 0, handle());
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (access_->isConnected() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    finishWindow();
}

void MailboxWindow::onFinalDestroy() {
    app_.windowRegistry().detach(registryEvents_.get());
    Dialog::onFinalDestroy();
}
